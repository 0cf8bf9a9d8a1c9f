// Opening JPEG files through libjpeg and the program's row delivery.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mixalys::fuzz::SilenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::fuzz::OpenImageFile(data, size, ".jpg");
    return 0;
}
