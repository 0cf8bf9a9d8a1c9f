/*
 * Reads a batch manifest from CSV text into rows ready for analysis. ReadManifestFile loads the
 * text and hands it to ParseManifest, which checks the table as a whole, looks the columns up once
 * and builds a row from each record that is not blank. Faults of the table throw, while a fault of
 * a single row is kept in its Error so that the other rows stay usable. Columns are found by name
 * through ColumnOf, whose idea of equal names ColumnKey has to share.
 */
#include "app/run/Manifest.h"

#include "app/settings/IniFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace mixalys {

namespace {

// A header's name as ColumnOf compares it: blanks around it taken off,
// letters A-Z in lower case.
std::string ColumnKey(std::string_view name) {
    std::string key(TrimBlanks(name));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

std::optional<std::size_t> TManifestTable::ColumnOf(std::string_view name) const {
    // The first match is returned; in a table from ParseManifestTable it is the only one, since
    // repeated names are refused there.
    if (Records.empty()) return std::nullopt;
    const TCsvRecord& header = Records[0];
    for (std::size_t i = 0; i < header.size(); ++i)
        if (SameTextIgnoringCase(TrimBlanks(header[i]), name)) return i;
    return std::nullopt;
}

TManifestTable ParseManifestTable(std::string_view text, bool strokesProposed) {
    TManifestTable table;
    try {
        table.Records = ParseCsv(text, &table.Lines);
    } catch (const ECsvError& e) {
        // Passed on as EManifestError, so callers have one type to catch for any table that is
        // refused.
        throw EManifestError(e.what());
    }
    if (table.Records.empty()) throw EManifestError(StrRes::ManifestEmpty);

    // One pass, whatever the width of the header: a set of the names as
    // ColumnOf compares them.
    std::unordered_set<std::string> names;
    // "Id" and " id " give the same key and are refused. So are two columns with blank names, as
    // both keys are empty.
    for (const std::string& name : table.Records[0])
        if (!names.insert(ColumnKey(name)).second)
            throw EManifestError(Format(StrRes::ManifestColumnTwiceFormat, {TrimBlanks(name)}));
    // All missing names are collected before throwing, so a header with only "image" is told
    // "scribbles, cycles" at once.
    std::string missing;
    for (const char* required : {"image", "scribbles", "cycles"})
        if (!table.ColumnOf(required) && !(strokesProposed && std::string_view(required) == "scribbles"))
            missing += std::string(missing.empty() ? "" : ", ") + required;
    if (!missing.empty()) throw EManifestError(Format(StrRes::ManifestColumnsMissingFormat, {missing}));
    return table;
}

bool IsBlankRecord(const TCsvRecord& record) {
    return std::all_of(record.begin(), record.end(), [](const std::string& f) { return TrimBlanks(f).empty(); });
}

TManifestColumns ManifestColumnsOf(const TManifestTable& table) {
    TManifestColumns c;
    c.Image = table.ColumnOf("image");
    c.Image2 = table.ColumnOf("image2");
    c.Scribbles = table.ColumnOf("scribbles");
    c.Id = table.ColumnOf("id");
    c.Side = table.ColumnOf("side");
    c.Cycles = table.ColumnOf("cycles");
    c.ColourSpace = table.ColumnOf("colour_space");
    c.Gum = table.ColumnOf("gum");
    c.Constriction = table.ColumnOf("constriction");
    return c;
}

TManifestRow ManifestRowOf(const TManifestTable& table, const TManifestColumns& columns, std::size_t index,
                           bool strokesProposed) {
    // `index` is checked by at(), which throws std::out_of_range; record 0 is the header and must
    // not be asked for.
    const TCsvRecord& rec = table.Records.at(index);
    const std::size_t width = table.Records[0].size();
    TManifestRow row;
    row.Line = table.Lines.at(index);
    // A column the header lacks, a record too short to reach it and a blank cell all give nullopt.
    // In Overrides that leaves the choice to the layer below, where an empty string would be taken
    // as a value and refused.
    auto cell = [&](const std::optional<std::size_t>& column) -> std::optional<std::string> {
        if (!column || *column >= rec.size()) return std::nullopt;
        std::string value(TrimBlanks(rec[*column]));
        if (value.empty()) return std::nullopt;
        return value;
    };
    // The cells are still read when the count is wrong, so a failed row can name its image and id.
    // This error is set first, and the checks further down keep it instead of replacing it.
    if (rec.size() != width)
        row.Error = Format(StrRes::ManifestFieldCountFormat,
                           {static_cast<long long>(rec.size()), static_cast<long long>(width)});
    row.Image = cell(columns.Image).value_or("");
    row.Image2 = cell(columns.Image2).value_or("");
    row.Scribbles = cell(columns.Scribbles).value_or("");
    row.Id = cell(columns.Id).value_or("");
    row.Side = cell(columns.Side).value_or("");
    row.Overrides.Cycles = cell(columns.Cycles);
    row.Overrides.ColourSpace = cell(columns.ColourSpace);
    row.Overrides.Gum = cell(columns.Gum);
    row.Overrides.Constriction = cell(columns.Constriction);
    if (row.Error.empty() && row.Image.empty()) row.Error = StrRes::ManifestImageEmpty;
    if (row.Error.empty() && row.Scribbles.empty() && !strokesProposed) row.Error = StrRes::ManifestScribblesEmpty;
    return row;
}

TManifestRow ManifestRowOf(const TManifestTable& table, std::size_t index, bool strokesProposed) {
    return ManifestRowOf(table, ManifestColumnsOf(table), index, strokesProposed);
}

std::vector<TManifestRow> ParseManifest(std::string_view text, bool strokesProposed) {
    const TManifestTable table = ParseManifestTable(text, strokesProposed);
    const TManifestColumns columns = ManifestColumnsOf(table);
    std::vector<TManifestRow> rows;
    // Starts at 1 to pass over the header. Rows with an Error are kept, so the caller can report
    // them.
    for (std::size_t r = 1; r < table.Records.size(); ++r)
        if (!IsBlankRecord(table.Records[r])) rows.push_back(ManifestRowOf(table, columns, r, strokesProposed));
    return rows;
}

std::string ReadManifestText(const std::filesystem::path& manifest) {
    auto fail = [&](const std::string& why) {
        return std::runtime_error(Format(StrRes::FileProblemFormat, {Utf8FromPath(manifest), why}));
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(manifest, ec);
    if (ec) throw fail(ec.message());
    // The size is tested before anything is read, so an oversized file never gets into memory.
    if (size > kMaxManifestBytes) throw fail(StrRes::ManifestTooLarge);
    std::ifstream in(manifest, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests `in`, which carries a failed open. An empty file sets the fail state of `text`
    // instead, so it passes here as "".
    if (!in) throw fail(StrRes::ManifestUnreadable);
    return text.str();
}

std::vector<TManifestRow> ReadManifestFile(const std::filesystem::path& manifest, bool strokesProposed) {
    const std::string text = ReadManifestText(manifest);
    // Only the parsing is wrapped: the errors of ReadManifestText already name the file.
    try {
        return ParseManifest(text, strokesProposed);
    } catch (const EManifestError& e) {
        throw std::runtime_error(Format(StrRes::FileProblemFormat, {Utf8FromPath(manifest), e.what()}));
    }
}

// With the manifest "study/list.csv" the cell "a.jpg" gives "study/a.jpg". A manifest named
// without a folder has an empty parent, so its cells are relative to the working directory.
std::filesystem::path ResolveManifestPath(const std::filesystem::path& manifest, const std::string& cell) {
    const std::filesystem::path p = PathFromUtf8(cell);
    if (p.is_absolute()) return p;
    return manifest.parent_path() / p;
}

}  // namespace mixalys
