#pragma once
// The reports: one page per specimen for the record or the patient's file,
// and a study's report (a summary page, then a page per specimen done). What
// a page shows is plain data here; SpecimenReportPage and StudySummaryPage
// compose it into the blocks of a document (image/Document.h), and the
// writers below hand that to the Qt GUI part, which writes the PDF.

#include "common/AtomicFile.h"
#include "common/Bitmap24.h"
#include "common/TypesMisc.h"
#include "image/Document.h"
#include "image/ViewComposition.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// Where a specimen's results come from, as the caller has it: the program's
// version, the time of the analysis (ISO 8601 with offset) and the SHA-256
// (64 hex digits) of each file. An empty hash is shown as not recorded.
struct TReportAudit {
    std::string ProgramVersion;
    std::string AnalysedAt;
    std::string ImageSha256;
    std::string Image2Sha256;
    // Of the scribble file, or with proposed strokes of the scribble file
    // they would make.
    std::string ScribblesSha256;
    std::string GumRecordSha256;  // of the calibration gum's record as read
    // The scribble file's name; empty when the strokes come from no file
    // (painted and not saved, or proposed).
    std::string ScribblesFile;
    bool StrokesProposed = false;  // the strokes were the program's proposal
};

// An input of the results: what it is ("Photograph", ...), its name and hash.
struct TReportFile {
    std::string Role;
    std::string Name;
    std::string Sha256;
};

struct TReportTable {
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;  // each as long as Header
};

// One specimen's page.
struct TSpecimenReport {
    std::string ProgramVersion;
    std::string AnalysedAt;
    // Within a study: its name and the row's id and side; empty otherwise.
    std::string StudyName;
    std::string SpecimenId;
    std::string Side;
    std::vector<TReportFile> Files;
    // The working picture as the view draws it (ReportWorkingPicture), the
    // thumbnail and the results graph; a missing or empty one is left out.
    std::shared_ptr<const TBitmap24> WorkingPicture;
    std::shared_ptr<const TBitmap24> Thumbnail;
    std::shared_ptr<const TBitmap24> Graph;
    std::vector<std::string> ResultsText;  // the results text's lines, "label<TAB>figure"
    TReportTable Measures;                 // the measures table as the window shows it
    std::vector<std::string> Settings;     // "label<TAB>value" lines
    TReportTable GumPoints;                // the calibration gum's points; empty without a gum
    std::vector<std::string> Notes;        // sentences
};

// One row of a study's summary table.
struct TStudyReportRow {
    std::string Id;
    std::string Side;
    std::optional<std::int32_t> Cycles;  // none: the figures are not at hand (see NoPage)
    std::optional<std::int32_t> N;
    // The specimen's standard deviation on the gum's reference channel (not
    // the gum's tabulated one); none without a gum.
    std::optional<double> Spread;
    std::optional<double> Voh;
    std::optional<double> ZScore;
    std::string EquivalentCycles;  // as the measures table writes them ("21.2", "< 5.0"); empty: none
    std::string Error;             // why the row has no results; empty for a specimen done
    std::string NoPage;            // why a specimen done has no page of its own; empty when it has one
};

struct TStudySummary {
    std::string StudyName;
    std::string ProgramVersion;
    std::string MadeAt;                 // when the report was made (ISO 8601 with offset)
    std::vector<TStudyReportRow> Rows;  // in the study's order
};

// The longest side a report's picture keeps; larger working pictures are
// reduced to it.
inline constexpr int ReportLongestSide = 2400;

// The working picture as the image view draws it: strokes tinted and the
// specimen outlined in `border` (ComposeViewBuffer), pixel for pixel; a
// picture longer than ReportLongestSide on a side is reduced to it (the
// longer side) as the view reduces it, strokes and outline kept visible
// (MarkThinDetails). `scribbles` and `mask` have the picture's size
// (std::invalid_argument otherwise).
TBitmap24 ReportWorkingPicture(const TBitmap24& picture, const T2DIntegerArray& scribbles, const T2DByteArray& mask,
                               TBgrColour border);

// The blocks of a specimen's page: title, program, time and study row;
// the files with their hashes; the working picture as large as the sheet
// allows; thumbnail, graph and settings (with the gum's points); results
// text and measures side by side; the notes. Numbers are shown as given.
TDocPage SpecimenReportPage(const TSpecimenReport& report);

// The blocks of a study's first page: title, study, program, time, the
// count of specimens done and with errors, the table of id, side, cycles, n,
// the specimen's spread of the reference channel (%.5f), VOH (%.5f), z score
// (%.3f) and equivalent cycles per row (a row with an error has its id and
// side alone), then the errors, then the specimens done without a page.
TDocPage StudySummaryPage(const TStudySummary& summary);

// Write the report into `file` without committing it (the caller commits it
// with its other outputs, or discards it). Throws std::runtime_error
// (ReportWriterMissing) when no Qt GUI functions are installed, and what
// WriteDocumentPdf throws.
void WriteSpecimenReportPdf(const TSpecimenReport& report, TAtomicFile& file);
// The summary page, then page(i) for i = 0 .. pages-1 (each asked for once,
// in order, so that a study need not be held whole).
void WriteStudyReportPdf(const TStudySummary& summary, std::size_t pages,
                         const std::function<TSpecimenReport(std::size_t)>& page, TAtomicFile& file);

}  // namespace mixalys
