#pragma once
// The batch manifest: a CSV table whose header row names its columns, in any
// order and letter case. Required: image, scribbles (unless strokes are
// proposed), cycles; optional: image2 (absent or empty: no second
// photograph), colour_space, gum, constriction, and a study's id and side.
// Other columns are ignored by the analysis (a study keeps them). Paths are
// taken relative to the manifest's folder.

#include "app/run/AnalysisChoices.h"
#include "common/Csv.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

class EManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TManifestRow {
    std::size_t Line = 0;                  // the line of the manifest where the row starts, header = 1
    std::string Image, Image2, Scribbles;  // as written, blanks around them taken off
    std::string Id, Side;                  // a study's columns id and side, as written
    TSpecimenOptions Overrides;            // the non-empty optional cells and cycles
    std::string Error;                     // the row cannot be used as written
};

// The table as read: every record, the header first, cells exactly as
// written; and the line on which each record starts.
struct TManifestTable {
    std::vector<TCsvRecord> Records;
    std::vector<std::size_t> Lines;
    // The column of that name in the header (blanks around the header's
    // names and letter case ignored).
    std::optional<std::size_t> ColumnOf(std::string_view name) const;
};

// Throws EManifestError for a table that cannot be read at all (bad CSV, no
// header, a column named twice, required columns missing). With
// `strokesProposed` the scribbles column may be left out.
TManifestTable ParseManifestTable(std::string_view text, bool strokesProposed = false);
// A record of no specimen: every cell blank (an empty line).
bool IsBlankRecord(const TCsvRecord& record);
// The row of record `index` (> 0, not blank). With `strokesProposed` an
// empty scribbles cell is no error: the row's strokes are proposed.
TManifestRow ManifestRowOf(const TManifestTable& table, std::size_t index, bool strokesProposed = false);

// The columns a row is read from. Looking them up takes a pass over the
// header: for many rows, look them up once and give them to ManifestRowOf,
// which then takes no longer for a wide header.
struct TManifestColumns {
    std::optional<std::size_t> Image, Image2, Scribbles, Id, Side, Cycles, ColourSpace, Gum, Constriction;
};
TManifestColumns ManifestColumnsOf(const TManifestTable& table);
TManifestRow ManifestRowOf(const TManifestTable& table, const TManifestColumns& columns, std::size_t index,
                           bool strokesProposed = false);

// Every row that is not blank, in order; throws as ParseManifestTable.
std::vector<TManifestRow> ParseManifest(std::string_view text, bool strokesProposed = false);

// The file's whole text (at most kMaxManifestBytes). Throws
// std::runtime_error naming the file when it cannot be read.
inline constexpr std::uintmax_t kMaxManifestBytes = 64u << 20;
std::string ReadManifestText(const std::filesystem::path& manifest);
// Its rows; throws std::runtime_error naming the file (unreadable, too
// large, or a table that ParseManifestTable refuses).
std::vector<TManifestRow> ReadManifestFile(const std::filesystem::path& manifest, bool strokesProposed = false);

// A path of the manifest relative to its folder; absolute ones stay.
std::filesystem::path ResolveManifestPath(const std::filesystem::path& manifest, const std::string& cell);

}  // namespace mixalys
