// TIFF files through libtiff and the program's conversion to 24-bit colour,
// straight from memory: every layout the own reader leaves aside.
#include "image/Decoders.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::DecodeTiffWithLibTiff(std::span<const std::uint8_t>(data, size), "fuzz.tif");
    return 0;
}
