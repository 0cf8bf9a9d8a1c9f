// The batch manifest: CSV, then the columns and cells of each row.
#include "app/Manifest.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        mixalys::ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const mixalys::EManifestError&) {
    }
    return 0;
}
