// Mixalys: the window.
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cfenv>
#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    // Module start: the user's locale for every number shown or typed, and
    // no floating-point exception ever traps (infinities and NaN are results).
    std::setlocale(LC_ALL, "");
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    mixalys::SetUserFormatSettings(mixalys::SystemFormatSettings());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(mixalys::StrRes::ProductName));
    QApplication::setApplicationVersion(MIXALYS_VERSION);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mixalys.png")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Measures how well a two-colour chewing gum has been mixed, from one or two photographs of a specimen.\n"
        "Without arguments the window starts empty; IMAGE and IMAGE2 are opened as \"Open Images...\" opens them.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption scribbles("scribbles", "Strokes to load after the photographs (a scribble file).", "FILE");
    parser.addOption(scribbles);
    parser.addPositionalArgument("IMAGE", "A photograph to open (BMP, PNG, JPEG or TIFF).", "[IMAGE [IMAGE2]]");
    parser.process(app);

    mixalys::TStartOptions options;
    options.Executable = QCoreApplication::applicationFilePath().toStdString();
    for (const QString& file : parser.positionalArguments()) options.Images.emplace_back(file.toStdString());
    if (parser.isSet(scribbles)) options.Scribbles = parser.value(scribbles).toStdString();
    if (options.Images.size() > 2) {
        std::cerr << "mixalys: at most two photographs can be opened together\n";
        return 2;
    }
    if (!options.Scribbles.empty() && options.Images.empty()) {
        std::cerr << "mixalys: --scribbles needs the photographs it belongs to\n";
        return 2;
    }

    mixalys::TMainForm window(std::move(options));
    window.show();
    return app.exec();
}
