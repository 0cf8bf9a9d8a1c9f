/*
 * Plans and writes a study's PDF by comparing each finished row's recorded audit with its files as
 * they are now. RowRequest rebuilds the row's request, and both the plan and the page writer use
 * it, so a row is analysed the same way each time. The plan checks hashes first and analyses a row
 * only when the caller gave no figures for it. Saving makes the plan, then analyses each row that
 * gets a page again and checks it before its page is built. Rows, results and figures are matched
 * by index, so their order must agree.
 */
#include "app/report/StudyReport.h"

#include "app/report/ReportBuilder.h"
#include "app/run/AnalysisChoices.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ProgramVersion.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageLoading.h"

#include <array>
#include <new>
#include <stdexcept>
#include <utility>

namespace mixalys {

namespace {

// The request that analyses the row again as AnalyseManifestRow analysed it.
TAnalysisRequest RowRequest(const std::filesystem::path& manifest, const TManifestRow& row,
                            const TCsvRecord& results, const TSettings& settings,
                            const TRowAnalysisOptions& options) {
    std::vector<std::filesystem::path> images{ResolveManifestPath(manifest, row.Image)};
    if (!row.Image2.empty()) images.push_back(ResolveManifestPath(manifest, row.Image2));
    // Whether strokes are proposed is read from the recorded results, not from the present
    // options, so the row is repeated the way it was first done. The scribble path is then left
    // empty.
    const bool propose = results[kStrokesColumn] == "proposed";
    TAnalysisRequest request =
        BuildRequest(settings, options.Defaults, &row.Overrides, std::move(images),
                     propose ? std::filesystem::path() : ResolveManifestPath(manifest, row.Scribbles));
    request.ProposeStrokes = propose;
    return request;
}

// An empty hash stands for a file that could not be read, which gets a different message from a
// file whose hash is simply another one.
std::string InputProblem(const char* role, const std::filesystem::path& file, const std::string& hashNow) {
    return Format(hashNow.empty() ? StrRes::ReportInputUnreadableFormat : StrRes::ReportInputChangedFormat,
                  {role, Utf8FromPath(file)});
}

// Why `now`, the audit of the row's inputs as they are, is not the audit its
// results recorded; empty when it is. Proposed strokes are compared only
// once an analysis has proposed them again.
std::string AuditDiffers(const TCsvRecord& results, const TAnalysisRequest& request, const TAudit& now) {
    // Each photograph's role is paired with its results column, so index 0 is checked against the
    // first hash column and index 1 against the second. The first difference found is returned and
    // the later checks are skipped.
    constexpr std::array<std::pair<const char*, std::size_t>, 2> photographs{
        {{StrRes::ReportRolePhotograph, kImageSha256Column}, {StrRes::ReportRolePhotograph2, kImage2Sha256Column}}};
    for (std::size_t i = 0; i < request.Images.size() && i < photographs.size(); ++i)
        if (now.ImageSha256[i] != results[photographs[i].second])
            return InputProblem(photographs[i].first, request.Images[i], now.ImageSha256[i]);
    if (!request.ProposeStrokes && now.ScribblesSha256 != results[kScribblesSha256Column])
        return InputProblem(StrRes::ReportRoleScribbles, request.Scribbles, now.ScribblesSha256);
    // Proposed strokes have no file to name, so the message gives the heading of the hash column
    // instead.
    if (now.StrokesProposed && now.ScribblesSha256 != results[kScribblesSha256Column])
        return Format(StrRes::ReportAnalysisChangedFormat, {ResultsTableHeader()[kScribblesSha256Column]});
    // The gum's present name is used if there is one; otherwise the message falls back on the name
    // the results recorded.
    if (now.GumRecordSha256 != results[kGumRecordSha256Column])
        return Format(StrRes::ReportGumChangedFormat,
                      {now.GumName.empty() ? results[kCalibrationGumColumn] : now.GumName});
    return {};
}

// The audit of the files a row names as they are now, without analysing them.
TAudit InputsNow(const TAnalysisRequest& request) {
    // No outcome is passed, and a row with proposed strokes gets an empty scribble path. Its
    // strokes therefore cannot be compared here, but only in AnalysisDiffers.
    return AuditOf(request.Images, request.ProposeStrokes ? std::filesystem::path() : request.Scribbles, nullptr,
                   SelectedCalibrationGum(request.CalibrationGums, request.CalibrationIndex), {});
}

// Why `outcome`, the row analysed again, is not the analysis its results
// recorded; empty when it is. Beyond the files, the cells that no number
// format touches are compared: another count of pixels, say, is another
// analysis (the study's choices or the program changed since).
std::string AnalysisDiffers(const TManifestRow& row, const TCsvRecord& results, const TAnalysisRequest& request,
                            const TAnalysisOutcome& outcome) {
    // This audit includes the outcome, so strokes proposed again are now compared by hash as well.
    // Any difference in the audit is returned before the cells are looked at.
    const TAudit audit = AuditOf(request, &outcome, {});
    if (std::string why = AuditDiffers(results, request, audit); !why.empty()) return why;
    const TCsvRecord again = ResultsRowOf(row, outcome, audit);
    std::string differ;
    // These offsets must follow the column order that ResultsRowOf writes. If a figure column is
    // inserted or moved, they have to change with it, or the wrong cells are compared.
    constexpr std::size_t kCycles = kFirstFigureColumn + 1, kColourSpace = kFirstFigureColumn + 2,
                          kPixels = kFirstFigureColumn + 3, kConstriction = kFirstFigureColumn + 10;
    // All differing columns are collected, not just the first, and their headings are joined with
    // ", " into one message.
    for (const std::size_t column : {std::size_t{kStatusColumn}, kCycles, kColourSpace, kPixels, kConstriction})
        if (again[column] != results[column]) differ += (differ.empty() ? "" : ", ") + ResultsTableHeader()[column];
    return differ.empty() ? std::string() : Format(StrRes::ReportAnalysisChangedFormat, {differ});
}

// The summary's row of a row done, and why it gets no page (empty: it does).
std::pair<TStudyReportRow, std::string> SummaryRowOf(const std::filesystem::path& manifest, const TManifestRow& row,
                                                     const TCsvRecord& results, const TSettings& settings,
                                                     const TRowAnalysisOptions& options,
                                                     const std::optional<TStudyReportRow>& figures) {
    TStudyReportRow summary;
    // Figures from the caller are taken over first, then Id and Side are set from the manifest
    // row, so these two always come from the manifest.
    if (figures) summary = *figures;
    summary.Id = row.Id;
    summary.Side = row.Side;
    std::string why;
    try {
        const TAnalysisRequest request = RowRequest(manifest, row, results, settings, options);
        // Comparing hashes costs far less than an analysis, so a changed or unreadable file is
        // found before RunAnalysis is started.
        why = AuditDiffers(results, request, InputsNow(request));
        // With figures at hand the row is not analysed here; its cells are first compared when its
        // page is made. Without them, the new figures enter the summary only if the analysis
        // matches, so a row that differs shows its Id and Side without figures.
        if (why.empty() && !figures) {
            const TAnalysisOutcome outcome = RunAnalysis(request);
            why = AnalysisDiffers(row, results, request, outcome);
            if (why.empty())
                summary = StudyReportRow(row.Id, row.Side, outcome.State, outcome.Statistics, outcome.Measures);
        }
    } catch (const std::bad_alloc&) {
        // A failure becomes this row's reason for having no page, and the remaining rows are still
        // planned. The handler for bad_alloc must stand before the one for std::exception, its
        // base class, or it would never be reached.
        why = StrRes::OutOfMemory;
    } catch (const std::exception& e) {
        why = e.what();
    }
    return {std::move(summary), why};
}

}  // namespace

TReportAudit ReportAuditOf(const TCsvRecord& results, const std::filesystem::path& manifest) {
    TReportAudit audit;
    // The strings are those recorded with the results, not hashes taken now; the callers' checks
    // make sure that the two agree.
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

TStudyReportPlan PlanStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                                 const std::vector<TCsvRecord>& results, const TSettings& settings,
                                 const TRowAnalysisOptions& options, const std::string& studyName,
                                 const TStudyReportFigures& figures) {
    TStudyReportPlan plan;
    plan.Summary.StudyName = studyName;
    plan.Summary.ProgramVersion = ProgramVersion();
    plan.Summary.MadeAt = AnalysisTimeNow();
    // The loop ends with the shorter list, so a row without a result is neither summarised nor
    // given a page.
    for (std::size_t r = 0; r < rows.size() && r < results.size(); ++r) {
        if (!IsOkResultsRow(results[r])) {
            TStudyReportRow failed;
            failed.Id = rows[r].Id;
            failed.Side = rows[r].Side;
            failed.Error = results[r][kErrorColumn];
            plan.Summary.Rows.push_back(std::move(failed));
            continue;
        }
        // An index past the end of the figures counts as no figures, which makes the default empty
        // list valid.
        const std::optional<TStudyReportRow> known = r < figures.size() ? figures[r] : std::nullopt;
        auto [row, why] = SummaryRowOf(manifest, rows[r], results[r], settings, options, known);
        // Each row reaches the summary, but only those without a reason against it reach Pages. If
        // rows 0 and 2 pass and row 1 failed, the summary has three rows and Pages is {0, 2}.
        if (why.empty()) plan.Pages.push_back(r);
        else row.NoPage = Format(StrRes::ReportNoPageFormat, {why});
        plan.Summary.Rows.push_back(std::move(row));
    }
    return plan;
}

void SaveStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                     const std::vector<TCsvRecord>& results, const TSettings& settings,
                     const TRowAnalysisOptions& options, const std::string& studyName,
                     const std::filesystem::path& fileName, const TStudyReportFigures& figures) {
    // The plan is complete before the output file is opened, so an exception while planning leaves
    // the target untouched.
    const TStudyReportPlan plan = PlanStudyReport(manifest, rows, results, settings, options, studyName, figures);
    TAtomicFile file(fileName);
    WriteStudyReportPdf(plan.Summary, plan.Pages.size(), [&](std::size_t page) {
        // The page number counts pages, not rows, and must go through Pages: with {0, 2}, page 1
        // is row 2. The outcome lives for one call, so the pictures of several analyses are not
        // held at once by this function.
        const std::size_t r = plan.Pages[page];
        const TManifestRow& row = rows[r];
        const TAnalysisRequest request = RowRequest(manifest, row, results[r], settings, options);
        const TAnalysisOutcome outcome = RunAnalysis(request);
        // The files were checked for the summary; one replaced since must not
        // give a page beside the summary's word that it is the row's.
        if (const std::string why = AnalysisDiffers(row, results[r], request, outcome); !why.empty())
            throw std::runtime_error(
                Format(StrRes::ReportChangedMeanwhileFormat, {static_cast<long long>(row.Line), why}));
        // The page shows the recorded audit, which the check above has just matched to this
        // analysis. Study name, Id and Side are added afterwards because BuildSpecimenReport does
        // not set them.
        TSpecimenReport report = BuildSpecimenReport(outcome, ReportAuditOf(results[r], manifest));
        report.StudyName = studyName;
        report.SpecimenId = row.Id;
        report.Side = row.Side;
        return report;
    }, file);
    // An exception from any page leaves the function before this line, so a report with some of
    // its pages is never committed.
    file.Commit();
}

}  // namespace mixalys
