// Mixalys: the window.
#include "app/settings/Settings.h"
#include "common/ProgramVersion.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "export/SpreadsheetSender.h"
#include "window/MainForm.h"
#include "window/WindowUserInterface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    // Module start: the user's locale for every number shown or typed, and
    // no floating-point exception ever traps (infinities and NaN are results).
    std::setlocale(LC_ALL, "");
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    mixalys::SetUserFormatSettings(mixalys::SystemFormatSettings());

    TApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QApplication::setApplicationVersion(mixalys::ProgramVersion());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mixalys.png")));

    const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
    const mixalys::TSettingsFileLocation settingsFile = mixalys::LocateSettingsFile(executable);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Measures how well a two-colour chewing gum has been mixed, from one or two photographs of a specimen.\n"
        "Without arguments the window starts empty; IMAGE and IMAGE2 are opened as \"Open Images...\" opens them.\n\n" +
        QString::fromStdString(mixalys::Format(mixalys::StrRes::WindowSettingsHelpFormat,
                                               {mixalys::Utf8FromPath(settingsFile.ReadFrom),
                                                mixalys::Utf8FromPath(settingsFile.WriteTo)})));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption scribbles("scribbles", "Strokes to load after the photographs (a scribble file).", "FILE");
    parser.addOption(scribbles);
    const QCommandLineOption study("study", "A study file to open: its specimens are walked one after another.",
                                   "FILE.csv");
    parser.addOption(study);
    parser.addPositionalArgument("IMAGE", "A photograph to open (BMP, PNG, JPEG or TIFF).", "[IMAGE [IMAGE2]]");
    parser.process(app);

    mixalys::TStartOptions options;
    options.Executable = executable;
    for (const QString& file : parser.positionalArguments()) options.Images.emplace_back(file.toStdString());
    if (parser.isSet(scribbles)) options.Scribbles = parser.value(scribbles).toStdString();
    if (parser.isSet(study)) options.Study = parser.value(study).toStdString();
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
