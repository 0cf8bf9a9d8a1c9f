#include "app/report/StudyReport.h"

#include "app/run/AnalysisChoices.h"
#include "app/report/ReportBuilder.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ProgramVersion.h"
#include "common/Text.h"
#include "image/ImageLoading.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace mixalys {

namespace {

std::size_t MeasureColumn(std::string_view name) {
    const auto at = std::find_if(kMeasureColumns.begin(), kMeasureColumns.end(),
                                 [&](const char* column) { return name == column; });
    return kFirstMeasureColumn + static_cast<std::size_t>(std::distance(kMeasureColumns.begin(), at));
}

// A number of the results table ("1.09900000000000E+000", "20").
std::optional<double> NumberIn(const std::string& cell) {
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size()) return std::nullopt;
    return value;
}

}  // namespace

TStudyReportRow StudyReportRowOf(const TCsvRecord& results) {
    TStudyReportRow row;
    row.Id = results[kIdColumn];
    row.Side = results[kSideColumn];
    if (!IsOkResultsRow(results)) {
        row.Error = results[kErrorColumn];
        return row;
    }
    row.Cycles = ParseDecimalInteger(results[kFirstFigureColumn + 1]).value_or(0);
    row.N = ParseDecimalInteger(results[kFirstFigureColumn + 3]).value_or(0);
    row.Spread = NumberIn(results[kStdevSpreadColumn]);
    row.Voh = NumberIn(results[MeasureColumn("hue_voh")]);
    row.ZScore = NumberIn(results[kZScoreColumn]);
    // As the measures table writes them: one decimal, "<" or ">" beyond the gum's points.
    if (const auto cycles = NumberIn(results[MeasureColumn("equivalent_cycles")])) {
        const std::string& bound = results[MeasureColumn("equivalent_cycles_bound")];
        char text[32];
        std::snprintf(text, sizeof text, "%s%.1f", bound == "below" ? "< " : bound == "above" ? "> " : "", *cycles);
        row.EquivalentCycles = text;
    }
    return row;
}

TReportAudit ReportAuditOf(const TCsvRecord& results, const std::filesystem::path& manifest) {
    TReportAudit audit;
    audit.ProgramVersion = results[kProgramVersionColumn];
    audit.AnalysedAt = results[kAnalysedAtColumn];
    audit.ImageSha256 = results[kImageSha256Column];
    audit.Image2Sha256 = results[kImage2Sha256Column];
    audit.ScribblesSha256 = results[kScribblesSha256Column];
    audit.GumRecordSha256 = results[kGumRecordSha256Column];
    audit.StrokesProposed = results[kStrokesColumn] == "proposed";
    if (!audit.StrokesProposed && !results[kScribblesColumn].empty())
        audit.ScribblesFile = AbsoluteFileName(ResolveManifestPath(manifest, results[kScribblesColumn]));
    return audit;
}

void SaveStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                     const std::vector<TCsvRecord>& results, const TSettings& settings,
                     const TRowAnalysisOptions& options, const std::string& studyName,
                     const std::filesystem::path& fileName) {
    TStudySummary summary;
    summary.StudyName = studyName;
    summary.ProgramVersion = ProgramVersion();
    summary.MadeAt = AnalysisTimeNow();
    std::vector<std::size_t> done;  // the rows with a page
    for (std::size_t r = 0; r < rows.size() && r < results.size(); ++r) {
        summary.Rows.push_back(StudyReportRowOf(results[r]));
        if (IsOkResultsRow(results[r])) done.push_back(r);
    }
    TAtomicFile file(fileName);
    WriteStudyReportPdf(summary, done.size(), [&](std::size_t page) {
        const std::size_t r = done[page];
        const TManifestRow& row = rows[r];
        std::vector<std::filesystem::path> images{ResolveManifestPath(manifest, row.Image)};
        if (!row.Image2.empty()) images.push_back(ResolveManifestPath(manifest, row.Image2));
        const bool propose = results[r][kStrokesColumn] == "proposed";
        TAnalysisRequest request = BuildRequest(settings, options.Defaults, &row.Overrides, std::move(images),
                                                propose ? std::filesystem::path()
                                                        : ResolveManifestPath(manifest, row.Scribbles));
        request.ProposeStrokes = propose;
        TSpecimenReport report = BuildSpecimenReport(RunAnalysis(request), ReportAuditOf(results[r], manifest));
        report.StudyName = studyName;
        report.SpecimenId = row.Id;
        report.Side = row.Side;
        return report;
    }, file);
    file.Commit();
}

}  // namespace mixalys
