// Mixalys: the window.
#include "app/settings/Settings.h"
#include "common/ProgramVersion.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "export/SpreadsheetSender.h"
#include "window/MainForm.h"
#include "window/WindowUserInterface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include <cerrno>
#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Last resort for a failure that no handler reported itself: it is told in
// an error box, after the event that raised it, and the program goes on
// (an exception left to leave the event loop would end the program with
// the user's unsaved strokes). One box at a time, however many follow.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            Report(mixalys::StrRes::NotEnoughMemory);
        } catch (const std::exception& e) {
            Report(e.what());
        }
        return false;
    }

private:
    void Report(const std::string& why) {
        if (m_reporting) return;
        m_reporting = true;
        const QString text = QString::fromStdString(mixalys::Format(mixalys::StrRes::CommandFailedFormat, {why}));
        QTimer::singleShot(0, this, [this, text] {
            mixalys::ShowMessageBox(activeWindow(), mixalys::TMessageKind::Error, mixalys::TMessageButton::Close, text);
            m_reporting = false;
        });
    }

    bool m_reporting = false;
};

// The window's command line.
class TCommandLine {
public:
    explicit TCommandLine(const mixalys::TSettingsFileLocation& settingsFile) {
        m_parser.setApplicationDescription(
            "Measures how well a two-colour chewing gum has been mixed, from one or two photographs of a specimen.\n"
            "Without arguments the window starts empty; IMAGE and IMAGE2 are opened as \"Open Images...\" opens "
            "them.\n\n" +
            QString::fromStdString(mixalys::Format(mixalys::StrRes::WindowSettingsHelpFormat,
                                                   {mixalys::Utf8FromPath(settingsFile.ReadFrom),
                                                    mixalys::Utf8FromPath(settingsFile.WriteTo)})));
        m_parser.addHelpOption();
        m_parser.addVersionOption();
        m_parser.addOption(m_scribbles);
        m_parser.addOption(m_study);
        m_parser.addPositionalArgument("IMAGE", "A photograph to open (BMP, PNG, JPEG or TIFF).", "[IMAGE [IMAGE2]]");
    }

    // False when the arguments hold an option it does not know.
    bool Parse(const QStringList& arguments) { return m_parser.parse(arguments); }
    // --help-all: Qt's options too, the window's among them.
    bool AsksForQtsOptions() const { return m_parser.isSet(QStringLiteral("help-all")); }

    // What the window is to open. Help, the version and an unknown option
    // are printed and end the program; a usage error is told on standard
    // error and its exit status returned.
    int Read(const QCoreApplication& app, mixalys::TStartOptions& options) {
        m_parser.process(app);
        for (const QString& file : m_parser.positionalArguments()) options.Images.emplace_back(file.toStdString());
        if (m_parser.isSet(m_scribbles)) options.Scribbles = m_parser.value(m_scribbles).toStdString();
        if (m_parser.isSet(m_study)) options.Study = m_parser.value(m_study).toStdString();
        if (options.Images.size() > 2) {
            std::cerr << "mixalys: at most two photographs can be opened together\n";
            return 2;
        }
        if (!options.Study.empty() && !options.Images.empty()) {
            std::cerr << "mixalys: --study opens the study's own photographs; give no IMAGE with it\n";
            return 2;
        }
        if (!options.Scribbles.empty() && options.Images.empty()) {
            std::cerr << "mixalys: --scribbles needs the photographs it belongs to\n";
            return 2;
        }
        return 0;
    }

private:
    QCommandLineParser m_parser;
    const QCommandLineOption m_scribbles{"scribbles", "Strokes to load after the photographs (a scribble file).",
                                         "FILE"};
    const QCommandLineOption m_study{"study", "A study file to open: its specimens are walked one after another.",
                                     "FILE.csv"};
};

void SetApplicationNames() {
    QCoreApplication::setApplicationName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QCoreApplication::setApplicationVersion(mixalys::ProgramVersion());
}

// Whether Qt may find a window system: an option the parser does not know
// may then be one of Qt's own (-platform, -style, ...), which only the
// window's application takes out of the arguments, and --help-all is best
// told by that application, which knows them all.
bool MayHaveADisplay(const QStringList& arguments) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
}

// Help and the version go to standard output, and Qt's parser ends the
// program itself (exit(0)) once it has printed them: a write error there
// (a full disk, a closed pipe) is found only here, at the exit, and then
// fails the program rather than passing for success.
extern "C" void FailOnStandardOutputError() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return;
    using namespace mixalys;
    const std::string message = !flushed && error ? Format(StrRes::StandardOutputFailedFormat, {std::strerror(error)})
                                                   : std::string(StrRes::StandardOutputFailed);
    std::fprintf(stderr, "mixalys: %s\n", message.c_str());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(FailOnStandardOutputError);
    // Module start: the user's locale for every number shown or typed, and
    // no floating-point exception ever traps (infinities and NaN are results).
    std::setlocale(LC_ALL, "");
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    mixalys::SetUserFormatSettings(mixalys::SystemFormatSettings());

    // The command line is read before anything needs a display, so that
    // --help, --version and a usage error are told without one.
    mixalys::TStartOptions options;
    mixalys::TSettingsFileLocation settingsFile;
    bool read = false;
    {
        QCoreApplication core(argc, argv);
        SetApplicationNames();
        options.Executable = QCoreApplication::applicationFilePath().toStdString();
        settingsFile = mixalys::LocateSettingsFile(options.Executable);
        TCommandLine commandLine(settingsFile);
        const bool parsed = commandLine.Parse(core.arguments());
        if (!MayHaveADisplay(core.arguments()) || (parsed && !commandLine.AsksForQtsOptions())) {
            if (const int status = commandLine.Read(core, options)) return status;
            read = true;
        }
    }

    TApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setApplicationDisplayName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mixalys.png")));
    if (!read) {
        TCommandLine commandLine(settingsFile);
        if (const int status = commandLine.Read(app, options)) return status;
    }

    int status = 0;
    {
        mixalys::TMainForm window(std::move(options));
        window.show();
        status = app.exec();
    }
    // The settings are written; a transfer to a spreadsheet that never
    // answered must not meet its libraries being taken apart.
    if (mixalys::SpreadsheetTransferStillRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
