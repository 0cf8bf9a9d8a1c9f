// The program's own TIFF reader, straight from memory.
#include "FuzzSupport.h"
#include "image/Tiff.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::TTiffImage tiff;
    tiff.LoadFromStream(std::span<const std::uint8_t>(data, size));
    return 0;
}
