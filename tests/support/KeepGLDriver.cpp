// Keeps Mesa's driver loaded until the process ends. OpenGL unloads it when
// the last context goes, and the leak checker, which runs at exit, could then
// no longer tell that the driver's own small leaks are the driver's: the
// suppressions of display-leaks.supp name the library a stack runs through.
#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool kKept = [] {
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"})
        if (dlopen(driver, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) return true;
    return false;
}();

}  // namespace
