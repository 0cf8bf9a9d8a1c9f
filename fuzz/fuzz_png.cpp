// Opening PNG files through libpng and the program's conversion to 24-bit colour.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mixalys::fuzz::SilenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::fuzz::OpenImageFile(data, size, ".png");
    return 0;
}
