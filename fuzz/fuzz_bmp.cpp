// Opening BMP files through Qt's reader and the program's checks around it.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mixalys::fuzz::SilenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::fuzz::OpenImageFile(data, size, ".bmp");
    return 0;
}
