// mixalys-cli: the program's analysis without a window.
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/QtGuiModule.h"
#include "common/AtomicFile.h"
#include "common/Memory.h"
#include "common/NumberFormat.h"
#include "common/ProgramVersion.h"
#include "common/StrRes.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <system_error>

namespace {

// Qt's own notes (such as its runtime-folder warning) are not the tool's
// output; only its fatal errors are passed on.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::cerr << "mixalys-cli: " << text.toStdString() << "\n";
}

// An interruption leaves no temporary file behind; then the signal takes its
// usual course.
extern "C" void OnInterrupt(int signal) {
    mixalys::RemoveTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// What the tool printed is part of its result: a full disk or a closed
// pipe behind standard output is a failure, not a success with its text
// lost. Text still buffered is written now, which tells why it fails; a
// write that failed earlier (when the buffer filled, or before a note on
// standard error) left only its mark.
int FinishStandardOutput(int status) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
    using namespace mixalys;
    std::cerr << "mixalys-cli: "
              << (!flushed && error ? Format(StrRes::StandardOutputFailedFormat, {std::strerror(error)})
                                    : std::string(StrRes::StandardOutputFailed))
              << "\n";
    return status == cli::kExitOk ? cli::kExitFailure : status;
}

}  // namespace

// Every large block of the tool, not only the pixel grids, comes from
// AllocateBuffer: the analysis keeps its working arrays in ordinary vectors,
// and a run is short, so nearly all it touches is fresh memory whose 4 KB
// pages would each cost a fault. Every unaligned form is replaced, the
// nothrow ones included, so that each block is freed by the family that
// allocated it (a sanitizer, which brings its own forms, checks the pairs).
void* operator new(std::size_t bytes) {
    for (;;) {
        if (void* p = mixalys::TryAllocateBuffer(bytes)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
    return ::operator new(bytes, tag);
}

void operator delete(void* p) noexcept { mixalys::FreeBuffer(p); }
void operator delete(void* p, std::size_t) noexcept { mixalys::FreeBuffer(p); }
void operator delete[](void* p) noexcept { mixalys::FreeBuffer(p); }
void operator delete[](void* p, std::size_t) noexcept { mixalys::FreeBuffer(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { mixalys::FreeBuffer(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { mixalys::FreeBuffer(p); }

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietQtMessages);
    mixalys::cli::UseQtGuiModule();
    std::setlocale(LC_ALL, "");
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, OnInterrupt);
    // Numbers appear as the user's locale writes them, as in the window.
    mixalys::SetUserFormatSettings(mixalys::SystemFormatSettings());

    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code ec;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) executable = std::filesystem::absolute(argv[0], ec);
    const std::string command = args.empty() ? "" : args.front();
    if (!args.empty()) args.erase(args.begin());

    using namespace mixalys::cli;
    int status = kExitUsage;
    if (command == "analyse" || command == "analyze") {
        status = RunAnalyseCommand(args, executable);
    } else if (command == "batch") {
        status = RunBatchCommand(args, executable);
    } else if (command == "calibrate") {
        status = RunCalibrateCommand(args);
    } else if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kGeneralHelp;
        status = kExitOk;
    } else if (command == "--version") {
        std::cout << "mixalys-cli " << mixalys::ProgramVersion() << "\n";
        status = kExitOk;
    } else {
        std::cerr << (command.empty() ? std::string("mixalys-cli: no command given")
                                      : "mixalys-cli: unknown command \"" + command + "\"")
                  << "\n\n" << kGeneralHelp;
    }
    StopTextDrawing();
    return FinishStandardOutput(status);
}
