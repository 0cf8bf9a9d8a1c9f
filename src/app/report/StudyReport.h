#pragma once
// The report of a study or a batch (PDF): a summary page of every row, then
// one page per specimen done, each as the specimen's own report shows it.

#include "app/run/Manifest.h"
#include "app/run/ResultsTable.h"
#include "app/settings/Settings.h"
#include "export/Report.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mixalys {

// The summary's row of a results row (as AnalyseManifestRow made it): its
// id, side, cycles, pixels, the spread of the gum's reference channel, VOH,
// z score and equivalent cycles; a failed row gives its error.
TStudyReportRow StudyReportRowOf(const TCsvRecord& results);

// What a results row says of its audit, for the specimen's page.
TReportAudit ReportAuditOf(const TCsvRecord& results, const std::filesystem::path& manifest);

// Writes the report of `rows` of `manifest` and their `results` (one each,
// in the same order) to `fileName`, whole or not at all. Each row done is
// analysed again as AnalyseManifestRow analyses it, for its pictures, one
// at a time. Runs on the thread that paints (the Qt GUI functions). Throws
// EFileError when the file cannot be written, std::runtime_error when no
// painting is installed.
void SaveStudyReport(const std::filesystem::path& manifest, const std::vector<TManifestRow>& rows,
                     const std::vector<TCsvRecord>& results, const TSettings& settings,
                     const TRowAnalysisOptions& options, const std::string& studyName,
                     const std::filesystem::path& fileName);

}  // namespace mixalys
