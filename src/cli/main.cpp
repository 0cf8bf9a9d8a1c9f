// mixalys-cli: the program's analysis without a window.
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "common/Memory.h"
#include "common/NumberFormat.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>

namespace {

// Qt's own notes (such as its runtime-folder warning) are not the tool's
// output; only its fatal errors are passed on.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::cerr << "mixalys-cli: " << text.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietQtMessages);
    // The results graph draws text, which needs Qt's font machinery but no screen.
    // Our arguments are taken before Qt looks at the command line for its own.
    std::vector<std::string> args(argv + 1, argv + argc);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // Numbers appear as the user's locale writes them, as in the window.
    mixalys::SetUserFormatSettings(mixalys::SystemFormatSettings());
    mixalys::ConfigureAllocator();

    const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
    const std::string command = args.empty() ? "" : args.front();
    if (!args.empty()) args.erase(args.begin());

    using namespace mixalys::cli;
    if (command == "analyse" || command == "analyze") return RunAnalyseCommand(args, executable);
    if (command == "batch") return RunBatchCommand(args, executable);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kGeneralHelp;
        return kExitOk;
    }
    if (command == "--version") {
        std::cout << "mixalys-cli " MIXALYS_VERSION "\n";
        return kExitOk;
    }
    std::cerr << (command.empty() ? std::string("mixalys-cli: no command given") : "mixalys-cli: unknown command \"" + command + "\"")
              << "\n\n" << kGeneralHelp;
    return kExitUsage;
}
