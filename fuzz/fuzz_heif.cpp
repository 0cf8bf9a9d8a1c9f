// HEIF / HEIC files through libheif and the program's conversion to 24-bit
// colour, straight from memory.
#include "image/Decoders.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mixalys::DecodeHeifBytes(std::span<const std::uint8_t>(data, size), "fuzz.heic");
    return 0;
}
