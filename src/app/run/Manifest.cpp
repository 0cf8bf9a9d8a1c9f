#include "app/run/Manifest.h"

#include "app/settings/IniFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mixalys {

std::optional<std::size_t> TManifestTable::ColumnOf(std::string_view name) const {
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
        throw EManifestError(e.what());
    }
    if (table.Records.empty()) throw EManifestError(StrRes::ManifestEmpty);

    const TCsvRecord& header = table.Records[0];
    for (std::size_t i = 0; i < header.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SameTextIgnoringCase(TrimBlanks(header[i]), TrimBlanks(header[j])))
                throw EManifestError(Format(StrRes::ManifestColumnTwiceFormat, {TrimBlanks(header[i])}));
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

TManifestRow ManifestRowOf(const TManifestTable& table, std::size_t index, bool strokesProposed) {
    const TCsvRecord& rec = table.Records.at(index);
    const std::size_t width = table.Records[0].size();
    TManifestRow row;
    row.Line = table.Lines.at(index);
    auto cell = [&](const char* name) -> std::optional<std::string> {
        const auto column = table.ColumnOf(name);
        if (!column || *column >= rec.size()) return std::nullopt;
        std::string value(TrimBlanks(rec[*column]));
        if (value.empty()) return std::nullopt;
        return value;
    };
    if (rec.size() != width)
        row.Error = Format(StrRes::ManifestFieldCountFormat,
                           {static_cast<long long>(rec.size()), static_cast<long long>(width)});
    row.Image = cell("image").value_or("");
    row.Image2 = cell("image2").value_or("");
    row.Scribbles = cell("scribbles").value_or("");
    row.Id = cell("id").value_or("");
    row.Side = cell("side").value_or("");
    row.Overrides.Cycles = cell("cycles");
    row.Overrides.ColourSpace = cell("colour_space");
    row.Overrides.Gum = cell("gum");
    row.Overrides.Constriction = cell("constriction");
    if (row.Error.empty() && row.Image.empty()) row.Error = StrRes::ManifestImageEmpty;
    if (row.Error.empty() && row.Scribbles.empty() && !strokesProposed) row.Error = StrRes::ManifestScribblesEmpty;
    return row;
}

std::vector<TManifestRow> ParseManifest(std::string_view text, bool strokesProposed) {
    const TManifestTable table = ParseManifestTable(text, strokesProposed);
    std::vector<TManifestRow> rows;
    for (std::size_t r = 1; r < table.Records.size(); ++r)
        if (!IsBlankRecord(table.Records[r])) rows.push_back(ManifestRowOf(table, r, strokesProposed));
    return rows;
}

std::string ReadManifestText(const std::filesystem::path& manifest) {
    auto fail = [&](const std::string& why) {
        return std::runtime_error(Format(StrRes::FileProblemFormat, {Utf8FromPath(manifest), why}));
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(manifest, ec);
    if (ec) throw fail(ec.message());
    if (size > kMaxManifestBytes) throw fail(StrRes::ManifestTooLarge);
    std::ifstream in(manifest, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw fail(StrRes::ManifestUnreadable);
    return text.str();
}

std::vector<TManifestRow> ReadManifestFile(const std::filesystem::path& manifest, bool strokesProposed) {
    const std::string text = ReadManifestText(manifest);
    try {
        return ParseManifest(text, strokesProposed);
    } catch (const EManifestError& e) {
        throw std::runtime_error(Format(StrRes::FileProblemFormat, {Utf8FromPath(manifest), e.what()}));
    }
}

std::filesystem::path ResolveManifestPath(const std::filesystem::path& manifest, const std::string& cell) {
    const std::filesystem::path p = PathFromUtf8(cell);
    if (p.is_absolute()) return p;
    return manifest.parent_path() / p;
}

}  // namespace mixalys
