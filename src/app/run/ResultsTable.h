#pragma once
// The results table: one row per specimen of a manifest, as `mixalys-cli
// batch` writes RESULTS.csv and a study keeps its results file, made by the
// same functions so that the two are equal byte for byte.
//
// Columns, in order: row (the manifest line where the row starts), image,
// image2, scribbles (the cells as written), the eleven result fields (file
// .. constriction, as the window transfers them but the channels' figures
// written as data, see ResultsRowOf), calibration_gum,
// calibration_channel, expected_stdev, stdev_spread, z_score, status ("ok" or
// "error"), error, notes, the measures (kMeasureColumns), strokes ("file" or
// "proposed"), the audit (image_sha256, image2_sha256, scribbles_sha256,
// gum_record_sha256, program_version, analysed_at), a study's id and side
// (the manifest's cells; empty without such columns), and the columns added
// since: the areas (kLaterMeasureColumns), image_dpi, image2_dpi and upright.

#include "app/run/Analysis.h"
#include "app/run/Audit.h"
#include "app/run/Manifest.h"
#include "app/specimen/MeasureFields.h"
#include "app/settings/Settings.h"
#include "app/run/AnalysisChoices.h"
#include "common/Csv.h"
#include "common/NumberFormat.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace mixalys {

enum TResultsColumn : std::size_t {
    kRowColumn,
    kImageColumn,
    kImage2Column,
    kScribblesColumn,
    kFirstFigureColumn,  // the figures of the results, "file" to "constriction"
    kCalibrationGumColumn = kFirstFigureColumn + std::tuple_size_v<decltype(ProgramState::ResultNumbers)>,
    kCalibrationChannelColumn,
    kExpectedStdevColumn,
    kStdevSpreadColumn,
    kZScoreColumn,
    kStatusColumn,
    kErrorColumn,
    kNotesColumn,
    kFirstMeasureColumn,  // then the measures (kMeasureColumns)
    kStrokesColumn = kFirstMeasureColumn + kMeasureColumns.size(),  // whose strokes: file or proposed
    kImageSha256Column,
    kImage2Sha256Column,
    kScribblesSha256Column,
    kGumRecordSha256Column,
    kProgramVersionColumn,
    kAnalysedAtColumn,
    kIdColumn,
    kSideColumn,
    // Added later, after every column that tables written before have.
    kFirstLaterMeasureColumn,  // the areas (kLaterMeasureColumns)
    kImageDpiColumn = kFirstLaterMeasureColumn + kLaterMeasureColumns.size(),
    kImage2DpiColumn,
    kUprightColumn,  // "1" when a photograph was turned upright, else "0"
    kResultsColumnCount
};
// The columns of a results table written before the later ones were added;
// such a table is read as one whose later cells are empty.
inline constexpr std::size_t kEarlierResultsColumnCount = kFirstLaterMeasureColumn;

// The header row: the columns' names.
const TCsvRecord& ResultsTableHeader();

// The results row of a manifest row analysed into `outcome`: an error row
// (NoSpecimenReason) when the analysis found no specimen pixel. Figures are
// written in `numbers` ("." whatever the locale unless the caller asks for
// the user's); one that is not finite is an empty cell, and a note names it
// and says why (AddEmptiedCellsNotes).
TCsvRecord ResultsRowOf(const TManifestRow& row, const TAnalysisOutcome& outcome, const TAudit& audit,
                        const TFormatSettings& numbers = DataFormatSettings());
// The same for a specimen the window calculated: the state as
// CalculateSpecimen left it and what that returned.
TCsvRecord ResultsRowOf(const TManifestRow& row, const ProgramState& state, const TSpecimenCalculation& calculation,
                        bool strokesProposed, const TAudit& audit,
                        const TFormatSettings& numbers = DataFormatSettings());
// The row of a manifest row that could not be analysed: its cells, status
// "error", `error`, and the audit as far as it is known. `strokes` is
// "file" or "proposed", or "" when the analysis could not even be asked for.
TCsvRecord FailedResultsRow(const TManifestRow& row, const std::string& error, const TAudit& audit,
                            std::string_view strokes = "");
bool IsOkResultsRow(const TCsvRecord& results);

// How the rows of a manifest are analysed: the defaults of every row (over
// the settings file, under the row's own cells) and whether rows without a
// scribble file get proposed strokes. `mixalys-cli batch` fills it from its
// command line: no option given is a default-constructed value.
struct TRowAnalysisOptions {
    TSpecimenOptions Defaults;
    bool ProposeStrokes = false;
    // How the results row writes its figures; each row is given them, so
    // rows analysed side by side never share a switch of the format.
    TFormatSettings Numbers = DataFormatSettings();
};

// Analyses one row as `mixalys-cli batch` does and gives its results row;
// never throws (a failure is an error row, std::bad_alloc included).
// Paths are relative to `manifest`'s folder. `settings` is the settings file
// as read (ReadSettings: its General section and its gums with their
// records). Thread-safe: rows may be analysed side by side.
//
// The window, to give the batch tool's rows for a study, passes the settings
// read from the settings file that `mixalys-cli batch --settings FILE` is
// given, and Defaults empty: every choice then comes from that file and the
// row's cells. Choices of its own that differ from the file (a colour space,
// gum, constriction, rescale or full-path setting changed in this session)
// go into Defaults; the batch tool then needs the same options
// (--colour-space, --gum, --constriction, --rescale / --no-rescale,
// --full-path / --no-full-path, --graph-type) to give the same rows.
//
// `analysed`, when given, is handed the analysis of a row that succeeded
// before the row is returned (on the same thread), for what the row's text
// does not carry whole: a report's figures.
TCsvRecord AnalyseManifestRow(const TManifestRow& row, const std::filesystem::path& manifest,
                              const TSettings& settings, const TRowAnalysisOptions& options,
                              const std::function<void(const TAnalysisOutcome&)>& analysed = {});

// The table as a CSV text: the header and `rows`, each line ended by CR LF.
std::string ResultsTableText(const std::vector<TCsvRecord>& rows);

}  // namespace mixalys
