// Reading scribble files: any PNG, then the check of every pixel's colour.
#include "FuzzSupport.h"
#include "image/ImageErrors.h"
#include "image/ScribbleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = mixalys::fuzz::WriteScratchFile(data, size, ".png");
    try {
        const mixalys::T2DIntegerArray labels = mixalys::ReadScribbleFile(path);
        if (static_cast<std::int64_t>(labels.Size()) > mixalys::MaxWorkingPixels) std::abort();
    } catch (const mixalys::EImageError&) {
    }
    return 0;
}
