#pragma once
// The batch manifest: a CSV table whose header row names its columns.
// Required: image, image2, scribbles (unless strokes are proposed), cycles;
// optional: colour_space, gum, constriction. Other columns are ignored. Paths are taken relative to the
// manifest's folder.

#include "cli/CliOptions.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys::cli {

class EManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TManifestRow {
    std::size_t Line = 0;  // the line of the manifest where the row starts, header = 1
    std::string Image, Image2, Scribbles;  // as written
    TSpecimenOptions Overrides;            // the non-empty optional cells and cycles
    std::string Error;                     // the row cannot be used as written
};

// Throws EManifestError for a table that cannot be read at all (bad CSV, no
// header, missing columns). With `strokesProposed` the scribbles column may
// be left out and an empty scribbles cell is no error: the row's strokes
// are proposed.
std::vector<TManifestRow> ParseManifest(std::string_view text, bool strokesProposed = false);

// A path of the manifest relative to its folder; absolute ones stay.
std::filesystem::path ResolveManifestPath(const std::filesystem::path& manifest, const std::string& cell);

}  // namespace mixalys::cli
