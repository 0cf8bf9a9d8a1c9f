#pragma once
// The report of a study or a batch (PDF): a summary page of every row, then
// one page per specimen done, each as the specimen's own report shows it.
//
// A page is made by analysing its row again from the files on disk, so it
// is made only where those files are still the ones the row's audit names
// (their SHA-256, and the calibration gum's record): otherwise the page
// would show another analysis beside the row's hashes. The summary's
// figures are the numbers of an analysis, never read back from the results'
// text, whose number format is the user's choice.

#include "app/run/Manifest.h"
#include "app/run/ResultsTable.h"
#include "app/settings/Settings.h"
#include "export/Report.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// What a results row says of its audit, for the specimen's page.
TReportAudit ReportAuditOf(const TCsvRecord& results, const std::filesystem::path& manifest);

// The summary's figures of each row, where the caller still has the
// analysis that made the row's results (StudyReportRow of it, as the batch
// tool keeps them); an entry left empty, or a list shorter than the rows,
// is made by analysing the row again.
using TStudyReportFigures = std::vector<std::optional<TStudyReportRow>>;

// A study's report before it is written: the summary, and the rows that get
// a page (indices into the rows, in order).
struct TStudyReportPlan {
    TStudySummary Summary;
    std::vector<std::size_t> Pages;
};

// The plan of the report of `rows` of `manifest` and their `results` (one
// each, in the same order), analysed as AnalyseManifestRow analyses them
// with `settings` and `options`. A failed row gives its error; a row done
// gives its figures and a page, unless a file it names is no longer the one
// its audit recorded, cannot be read, the gum's record changed, or analysed
// again it gives another count of pixels, cycles, colour space or
// constriction: then the summary says why it has no page (NoPage). Reads
// every file a row done names; changes nothing.
TStudyReportPlan PlanStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                                 const std::vector<TCsvRecord>& results, const TSettings& settings,
                                 const TRowAnalysisOptions& options, const std::string& studyName,
                                 const TStudyReportFigures& figures = {});

// Writes that report to `fileName`, whole or not at all: the summary, then
// the pages, each row analysed again for its pictures, one at a time, and
// checked once more against its audit. Runs on the thread that paints (the
// Qt GUI functions). Throws EFileError when the file cannot be written,
// std::runtime_error when no painting is installed or a row's files changed
// while the report was being made (nothing is written then).
void SaveStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                     const std::vector<TCsvRecord>& results, const TSettings& settings,
                     const TRowAnalysisOptions& options, const std::string& studyName,
                     const std::filesystem::path& fileName, const TStudyReportFigures& figures = {});

}  // namespace mixalys
