/*
 * Turns the text of a batch manifest into rows and resolves the paths in them. Faults of the table
 * as a whole, such as bad CSV or missing columns, throw and yield no rows. Faults of a single row
 * are stored in that row's Error instead, so the other rows stay usable and the caller must look
 * at Error before using a row.
 */
#include "cli/Manifest.h"

#include "app/IniFile.h"
#include "cli/Csv.h"

#include <algorithm>
#include <optional>

namespace mixalys::cli {

std::vector<TManifestRow> ParseManifest(std::string_view text, bool strokesProposed) {
    std::vector<TCsvRecord> records;
    std::vector<std::size_t> lines;
    try {
        records = ParseCsv(text, &lines);
    } catch (const ECsvError& e) {
        throw EManifestError(e.what());
    }
    if (records.empty()) throw EManifestError("the manifest is empty; its first row must name the columns");

    // Column names in any letter case.
    const TCsvRecord& header = records[0];
    // Looks only at the first `before` columns. The duplicate check passes its own index, so a
    // column is compared with those to its left: in "Image,cycles,IMAGE" the third finds the first
    // and is refused.
    auto columnOf = [&](std::string_view name, std::size_t before) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < before; ++i)
            if (SameTextIgnoringCase(TrimBlanks(header[i]), name)) return i;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < header.size(); ++i)
        if (columnOf(TrimBlanks(header[i]), i))
            throw EManifestError("the column \"" + std::string(TrimBlanks(header[i])) + "\" is named twice");
    // Collects all the missing names before throwing. The header "image,cycles" reports "image2,
    // scribbles", or just "image2" when strokes are proposed.
    std::string missing;
    for (const char* required : {"image", "image2", "scribbles", "cycles"})
        if (!columnOf(required, header.size()) && !(strokesProposed && std::string_view(required) == "scribbles"))
            missing += std::string(missing.empty() ? "" : ", ") + required;
    if (!missing.empty()) throw EManifestError("the header row lacks the column(s) " + missing);

    std::vector<TManifestRow> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const TCsvRecord& rec = records[r];
        // A completely empty line is no specimen.
        if (std::all_of(rec.begin(), rec.end(), [](const std::string& f) { return TrimBlanks(f).empty(); })) continue;
        TManifestRow row;
        row.Line = lines[r];
        // An absent column, a row too short to reach it and a blank cell all give nullopt, so an
        // override stays unset instead of becoming an empty text.
        auto cell = [&](const char* name) -> std::optional<std::string> {
            const auto index = columnOf(name, header.size());
            if (!index || *index >= rec.size()) return std::nullopt;
            std::string value(TrimBlanks(rec[*index]));
            if (value.empty()) return std::nullopt;
            return value;
        };
        // The first fault found is the one kept, as the later checks run only while Error is
        // empty. The cells are still read, and the row is still returned.
        if (rec.size() != records[0].size())
            row.Error = "the row has " + std::to_string(rec.size()) + " fields but the header " +
                        std::to_string(records[0].size());
        row.Image = cell("image").value_or("");
        row.Image2 = cell("image2").value_or("");
        row.Scribbles = cell("scribbles").value_or("");
        row.Overrides.Cycles = cell("cycles");
        row.Overrides.ColourSpace = cell("colour_space");
        row.Overrides.Gum = cell("gum");
        row.Overrides.Constriction = cell("constriction");
        if (row.Error.empty() && row.Image.empty()) row.Error = "the image cell is empty";
        if (row.Error.empty() && row.Scribbles.empty() && !strokesProposed) row.Error = "the scribbles cell is empty";
        rows.push_back(std::move(row));
    }
    return rows;
}

// With the manifest "study/m.csv", the cell "img/a.png" gives "study/img/a.png". A manifest named
// without a folder has an empty parent path, which leaves the cell relative to the working
// directory.
std::filesystem::path ResolveManifestPath(const std::filesystem::path& manifest, const std::string& cell) {
    const std::filesystem::path p = PathFromUtf8(cell);
    if (p.is_absolute()) return p;
    return manifest.parent_path() / p;
}

}  // namespace mixalys::cli
