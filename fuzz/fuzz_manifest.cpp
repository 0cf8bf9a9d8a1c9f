// The batch manifest: CSV, then the columns and cells of each row.
#include "cli/Manifest.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        mixalys::cli::ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const mixalys::cli::EManifestError&) {
    }
    return 0;
}
