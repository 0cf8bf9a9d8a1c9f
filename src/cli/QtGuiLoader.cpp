// The program's side of the Qt GUI module (see QtGuiModule.h): the provider
// that opens the module the first time the core asks for its functions.
#include "cli/QtGuiModule.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mixalys::cli {

namespace {

std::atomic<const TQtGuiFunctions*> g_module{nullptr};

// Beside the program (the build folder), else where it is installed.
std::filesystem::path ModuleFile() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path beside = folder / kQtGuiModuleFile;
    const std::filesystem::path installed = (folder / MIXALYS_CLI_MODULE_DIR / kQtGuiModuleFile).lexically_normal();
    return std::filesystem::exists(beside, ec) || !std::filesystem::exists(installed, ec) ? beside : installed;
}

// A failed attempt is not remembered: the next use tries again and says why.
const TQtGuiFunctions& ModuleFunctions() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::filesystem::path file = ModuleFile();
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = handle ? reinterpret_cast<TQtGuiModuleEntry>(::dlsym(handle, kQtGuiModuleEntry)) : nullptr;
        if (!entry) {
            const char* why = ::dlerror();
            throw std::runtime_error("\"" + file.string() + "\", the part of the tool that reads BMP files, draws " +
                                     "the results graph and writes reports, cannot be loaded" + (why ? std::string(": ") + why : ""));
        }
        g_module = entry();
    });
    return *g_module.load();
}

}  // namespace

void UseQtGuiModule() { SetQtGuiProvider(&ModuleFunctions); }

void StopTextDrawing() {
    if (const TQtGuiFunctions* module = g_module.load()) module->EndTextDrawing();
}

}  // namespace mixalys::cli
