#pragma once
// The report of the specimen on hand (export/Report.h) made from the program
// state after a Calculate, for "Save Report..." and the tool's --report-out,
// and a study's summary row of a specimen.

#include "analysis/Statistics.h"
#include "app/run/Analysis.h"
#include "app/run/Audit.h"
#include "app/specimen/ProgramState.h"
#include "app/specimen/MeasureCommands.h"
#include "common/Message.h"
#include "export/Report.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// The page of the specimen that the last Calculate and CalcResults measured:
// `statistics` is what CalcResults returned, `measures` CalcMeasures' result
// on it, `notes` what the user was told beside the figures (clauses or
// sentences; each shown as a sentence). The audit's strings are shown as
// given. Reads SourceBitmap, ScribbleMap, ForegroundMask, BorderColour,
// Thumbnail, MemoResults, the photographs' names, ColourSpace,
// ErodeForeground, ChewCyclesText, RescaleImage, CalibrationGums,
// CalibrationIndex and GraphType; changes nothing. The results graph is
// painted through the installed Qt GUI functions (PaintResultsGraph), at
// twice the window's size. The caller checks first that the results belong
// to what the state holds (ResultsRefusal).
//
// Throws std::invalid_argument when the grids do not have the picture's size.
TSpecimenReport BuildSpecimenReport(const ProgramState& state, const TResultStatistics& statistics,
                                    const TSpecimenMeasures& measures, const std::vector<std::string>& notes,
                                    const TReportAudit& audit);

// The same for an analysis without a window (RunAnalysis): its notes and
// the measures' notes; StrokesProposed is taken from the outcome.
TSpecimenReport BuildSpecimenReport(const TAnalysisOutcome& outcome, const TReportAudit& audit);

// The report's account of an analysis's audit; `scribblesFile` is the
// scribble file the strokes came from (empty: painted or proposed).
TReportAudit ReportAuditOf(const TAudit& audit, const std::filesystem::path& scribblesFile);

// A study's summary row of a specimen measured as above: its cycles and
// pixels, the spread of the selected gum's reference channel (none without
// a gum), the whole specimen's VOH, the z score (none where the gum gives
// none) and the equivalent cycles as the measures table writes them.
TStudyReportRow StudyReportRow(std::string id, std::string side, const ProgramState& state,
                               const TResultStatistics& statistics, const TSpecimenMeasures& measures);

// The name the save dialog proposes: "<base name of the first photograph>
// .report.pdf" in its folder ("/photos/gum 3.jpg" gives
// "/photos/gum 3.report.pdf"). Empty when no photograph is open.
std::filesystem::path ProposedReportFileName(const std::string& imageFileName1);

// Writes the report to `fileName` whole or not at all (nothing is left
// behind when it fails). The error message to show, if any
// (CouldNotSaveReportFormat).
std::optional<TMessage> SaveSpecimenReport(const TSpecimenReport& report, const std::filesystem::path& fileName);

}  // namespace mixalys
