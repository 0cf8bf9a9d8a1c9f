/*
 * Builds the CSV table of batch results, from one manifest row to the finished text.
 * AnalyseManifestRow resolves the row's paths, builds the request, runs the analysis and audits
 * it, then has the outcome written as a row of fixed width. Successful and failed rows both begin
 * with RowStart, so the origin and audit cells are filled alike. Cells are addressed by column
 * constants, and the header's names must stand in that same order.
 */
#include "app/run/ResultsTable.h"

#include "analysis/Statistics.h"
#include "app/specimen/CommandRules.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

namespace mixalys {

namespace {

// The names must follow the order of the column constants, because cells are placed by constant
// and the header by position. The compiler checks the count only, so two swapped names would go
// unnoticed.
constexpr std::array<const char*, kFirstMeasureColumn> kLeadingColumnNames = {
    "row",          "image",      "image2",     "scribbles",  "file",       "cycles",
    "colour_space", "pixels",     "ch0_average", "ch0_stdev", "ch1_average", "ch1_stdev",
    "ch2_average",  "ch2_stdev",  "constriction", "calibration_gum", "calibration_channel", "expected_stdev",
    "stdev_spread", "z_score",    "status",     "error",      "notes"};
// Too many names do not compile, but too few leave null pointers at the end of the array, which
// this catches.
static_assert(kLeadingColumnNames.back() != nullptr, "a column has no name");
// These columns come after the measures; their number is fixed by the distance from kStrokesColumn
// to the end of the table.
constexpr std::array<const char*, kResultsColumnCount - kStrokesColumn> kTrailingColumnNames = {
    "strokes",           "image_sha256",    "image2_sha256", "scribbles_sha256", "gum_record_sha256",
    "program_version",   "analysed_at",     "id",            "side",             "area_mm2",
    "side1_area_mm2",    "side2_area_mm2",  "image_dpi",     "image2_dpi",       "upright"};
static_assert(kTrailingColumnNames.back() != nullptr, "a column has no name");

// The cells every row has: where it comes from, and its audit.
TCsvRecord RowStart(const TManifestRow& row, const TAudit& audit) {
    // The record has its full width from the start, so a cell that nobody sets is written empty
    // and the later columns do not shift.
    TCsvRecord out(kResultsColumnCount);
    out[kRowColumn] = std::to_string(row.Line);
    out[kImageColumn] = row.Image;
    out[kImage2Column] = row.Image2;
    out[kScribblesColumn] = row.Scribbles;
    // An audit may hold fewer entries than there are columns, as when a row fails before its
    // photographs are resolved, hence the size checks.
    if (!audit.ImageSha256.empty()) out[kImageSha256Column] = audit.ImageSha256[0];
    if (audit.ImageSha256.size() > 1) out[kImage2Sha256Column] = audit.ImageSha256[1];
    out[kScribblesSha256Column] = audit.ScribblesSha256;
    out[kGumRecordSha256Column] = audit.GumRecordSha256;
    out[kProgramVersionColumn] = audit.ProgramVersion;
    out[kAnalysedAtColumn] = audit.AnalysedAt;
    out[kIdColumn] = row.Id;
    out[kSideColumn] = row.Side;
    if (!audit.ImageDpi.empty()) out[kImageDpiColumn] = DpiText(audit.ImageDpi[0]);
    if (audit.ImageDpi.size() > 1) out[kImage2DpiColumn] = DpiText(audit.ImageDpi[1]);
    out[kUprightColumn] = audit.Upright ? "1" : "0";
    return out;
}

}  // namespace

const TCsvRecord& ResultsTableHeader() {
    // Built once, on the first call; the returned reference stays valid until the program ends.
    static const TCsvRecord header = [] {
        TCsvRecord h(kLeadingColumnNames.begin(), kLeadingColumnNames.end());
        h.insert(h.end(), kMeasureColumns.begin(), kMeasureColumns.end());
        h.insert(h.end(), kTrailingColumnNames.begin(), kTrailingColumnNames.end());
        return h;
    }();
    return header;
}

// The cells for figures and measures stay empty, so a failed row cannot be mistaken for one with
// results.
TCsvRecord FailedResultsRow(const TManifestRow& row, const std::string& error, const TAudit& audit,
                            std::string_view strokes) {
    TCsvRecord out = RowStart(row, audit);
    out[kStatusColumn] = "error";
    out[kErrorColumn] = error;
    out[kStrokesColumn] = strokes;
    return out;
}

namespace {

// The eleven fields as the window transfers them, but the channels'
// figures written as data: in `numbers`, empty when not finite.
void FigureCells(TCsvRecord& out, const ProgramState& state, const TResultStatistics& statistics,
                 const TFormatSettings& numbers, TEmptiedCells& emptied) {
    const auto& figures = state.ResultNumbers;
    // All the window's texts are copied first and the six channel cells are then overwritten, so
    // the order of the two loops matters.
    for (std::size_t i = 0; i < figures.size(); ++i) out[kFirstFigureColumn + i] = figures[i];
    for (std::size_t c = 0; c < 3; ++c) {
        const std::string ch = "ch" + std::to_string(c);
        // Averages and deviations alternate from the fifth figure on: channel 1 goes to offsets 6
        // and 7, ch1_average and ch1_stdev.
        out[kFirstFigureColumn + 4 + 2 * c] =
            DataCell(static_cast<double>(statistics.Averages[c]), numbers, ch + "_average", emptied);
        out[kFirstFigureColumn + 5 + 2 * c] =
            DataCell(static_cast<double>(statistics.StDevs[c]), numbers, ch + "_stdev", emptied);
    }
}

TCsvRecord RowOfFigures(const TManifestRow& row, const ProgramState& state, const TResultStatistics& statistics,
                        const TSpecimenMeasures& measures, const std::vector<std::string>& notes,
                        bool strokesProposed, const TAudit& audit, const TFormatSettings& numbers) {
    const std::string strokes = strokesProposed ? "proposed" : "file";
    // A calculation without a single pixel becomes an error row with the reason, although the
    // analysis itself did not throw.
    if (statistics.N == 0) return FailedResultsRow(row, NoSpecimenReason(state), audit, strokes);
    TCsvRecord out = RowStart(row, audit);
    out[kStrokesColumn] = strokes;
    // Passed to every step that writes a number, to collect the cells left empty;
    // AddEmptiedCellsNotes must therefore run after the last of them.
    TEmptiedCells emptied;
    FigureCells(out, state, statistics, numbers, emptied);
    // Without a calibration these five cells stay empty.
    if (const auto& c = statistics.Calibration) {
        out[kCalibrationGumColumn] = c->Name;
        out[kCalibrationChannelColumn] = std::to_string(c->Channel);
        out[kExpectedStdevColumn] = DataCell(c->Expected, numbers, "expected_stdev", emptied);
        out[kStdevSpreadColumn] = DataCell(c->Spread, numbers, "stdev_spread", emptied);
        out[kZScoreColumn] = DataCell(c->ZScore, numbers, "z_score", emptied);
    }
    const std::vector<std::string> measureCells = MeasureColumns(measures, numbers, emptied);
    std::copy(measureCells.begin(), measureCells.end(), out.begin() + kFirstMeasureColumn);
    // The areas stand among the trailing columns, apart from the other measures, so they are
    // fetched and placed separately. std::copy checks no bounds: each list must fit the columns
    // reserved for it.
    const std::vector<std::string> areaCells = MeasureColumns(measures, numbers, emptied, kLaterMeasureColumns);
    std::copy(areaCells.begin(), areaCells.end(), out.begin() + kFirstLaterMeasureColumn);
    out[kStatusColumn] = "ok";
    std::vector<std::string> allNotes = notes;
    AddMeasureNotes(allNotes, measures);
    AddEmptiedCellsNotes(allNotes, emptied, measures);
    std::string& joined = out[kNotesColumn];
    // The separator is put before every note but the first, so "a" and "b" give "a; b" and no
    // notes give an empty cell.
    for (const auto& note : allNotes) joined += (joined.empty() ? "" : "; ") + note;
    return out;
}

}  // namespace

TCsvRecord ResultsRowOf(const TManifestRow& row, const TAnalysisOutcome& outcome, const TAudit& audit,
                        const TFormatSettings& numbers) {
    return RowOfFigures(row, outcome.State, outcome.Statistics, outcome.Measures, outcome.Notes,
                        outcome.StrokesProposed, audit, numbers);
}

TCsvRecord ResultsRowOf(const TManifestRow& row, const ProgramState& state, const TSpecimenCalculation& calculation,
                        bool strokesProposed, const TAudit& audit, const TFormatSettings& numbers) {
    return RowOfFigures(row, state, calculation.Statistics, calculation.Measures, calculation.Notes, strokesProposed,
                        audit, numbers);
}

bool IsOkResultsRow(const TCsvRecord& results) {
    // The size is tested first, so a record too short to hold a status counts as not ok.
    return results.size() > kStatusColumn && results[kStatusColumn] == "ok";
}

TCsvRecord AnalyseManifestRow(const TManifestRow& row, const std::filesystem::path& manifest,
                              const TSettings& settings, const TRowAnalysisOptions& options,
                              const std::function<void(const TAnalysisOutcome&)>& analysed) {
    // Declared outside the try block so that `failed` can see how far the row got: before the
    // request exists it audits the paths found so far, afterwards the request with its gum.
    std::string analysedAt;
    std::vector<std::filesystem::path> images;
    std::filesystem::path scribbles;
    std::optional<TAnalysisRequest> request;
    std::string strokes;
    // The audit as far as the row got: the files it names, the gum once the
    // request names one.
    auto failed = [&](const std::string& error) {
        TAudit audit;
        try {
            audit = request ? AuditOf(*request, nullptr, analysedAt)
                            : AuditOf(images, scribbles, nullptr, nullptr, analysedAt);
        } catch (const std::exception&) {
            // If the audit throws as well, the row is still returned, with only the time in its
            // audit.
            audit.AnalysedAt = analysedAt;
        }
        return FailedResultsRow(row, error, audit, strokes);
    };
    try {
        analysedAt = AnalysisTimeNow();
        // A row already marked unusable is answered without touching its files, and its strokes
        // cell stays empty.
        if (!row.Error.empty()) return FailedResultsRow(row, row.Error, AuditOf({}, {}, nullptr, nullptr, analysedAt));
        images.push_back(ResolveManifestPath(manifest, row.Image));
        if (!row.Image2.empty()) images.push_back(ResolveManifestPath(manifest, row.Image2));
        // A scribble file named in the row wins over proposing; strokes are proposed only where
        // that cell is empty.
        const bool propose = options.ProposeStrokes && row.Scribbles.empty();
        if (!propose) scribbles = ResolveManifestPath(manifest, row.Scribbles);
        // The paths are copied, not moved: when BuildRequest refuses a value, say cycles of "abc",
        // `failed` still needs them for the audit.
        request = BuildRequest(settings, options.Defaults, &row.Overrides, images, scribbles);
        request->ProposeStrokes = propose;
        strokes = propose ? "proposed" : "file";
        const TAnalysisOutcome outcome = RunAnalysis(*request);
        TCsvRecord results = ResultsRowOf(row, outcome, AuditOf(*request, &outcome, analysedAt), options.Numbers);
        // Called only for rows with status ok. It runs inside the try block, so a std::exception
        // it throws turns the row into an error row.
        if (analysed && IsOkResultsRow(results)) analysed(outcome);
        return results;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, which would otherwise take it and report
        // the library's own text.
        return failed(StrRes::OutOfMemory);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

std::string ResultsTableText(const std::vector<TCsvRecord>& rows) {
    // The header is written even when there are no rows.
    std::string table = CsvLine(ResultsTableHeader());
    for (const auto& r : rows) table += CsvLine(r);
    return table;
}

}  // namespace mixalys
