/*
 * Gathers a calculated specimen's state, statistics, measures and notes into one report value, and
 * separately into a study's summary row. The selected calibration gum is looked up once per build
 * and handed to the helpers as a pointer; null means no gum, and each helper then leaves out its
 * gum part. The overload for an analysis without a window merges the notes and then uses the main
 * builder, so both ways give the same page. Saving is a separate step that writes a finished
 * report and turns exceptions into a message.
 */
#include "app/report/ReportBuilder.h"

#include "app/specimen/AnalysisCommands.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageLoading.h"
#include "image/Rescale.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace mixalys {

namespace {

std::string Field(const char* label, const std::string& value) { return std::string(label) + "\t" + value; }

// A note as a sentence of its own on one line: messages made for a box
// carry line breaks and their own full stop.
std::string NoteSentence(const std::string& text) {
    // A carriage return is dropped only when a line feed follows, and the line feed becomes a
    // space: "First.\r\nSecond." gives "First. Second.", not two spaces. The index test keeps the
    // look-ahead inside the text, so a carriage return at the very end is kept.
    std::string note;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        note += text[i] == '\n' ? ' ' : text[i];
    }
    // A note that already ends in a full stop is returned as it is, without passing through
    // AsSentence. The test for empty must come first, since back() on an empty string is
    // undefined.
    return !note.empty() && note.back() == '.' ? note : AsSentence(note);
}

// The first photograph and the strokes always get an entry, even where the name or hash is empty.
// The second photograph is listed when the state names one, the gum record when a gum is selected.
std::vector<TReportFile> Files(const ProgramState& state, const TGumCalibrationData* gum, const TReportAudit& audit) {
    std::vector<TReportFile> files{{StrRes::ReportFilePhotograph, state.ImageFileName1, audit.ImageSha256}};
    if (!state.ImageFileName2.empty())
        files.push_back({StrRes::ReportFilePhotograph2, state.ImageFileName2, audit.Image2Sha256});
    // A scribble file's name wins over the proposed flag, so whoever fills the audit must leave
    // ScribblesFile empty for proposed strokes to be named as such.
    const std::string strokes = !audit.ScribblesFile.empty() ? audit.ScribblesFile
                                : audit.StrokesProposed      ? std::string(StrRes::ReportProposedStrokes)
                                                             : std::string(StrRes::ReportPaintedStrokes);
    files.push_back({StrRes::ReportFileScribbles, strokes, audit.ScribblesSha256});
    if (gum) files.push_back({StrRes::ReportFileGumRecord, gum->name, audit.GumRecordSha256});
    return files;
}

std::vector<std::string> Settings(const ProgramState& state, const TGumCalibrationData* gum) {
    std::vector<std::string> lines{Field(StrRes::ReportSettingColourSpace, ColourSpaceName(state.ColourSpace)),
                                   Field(StrRes::ReportSettingGum, gum ? gum->name : std::string(StrRes::None))};
    if (gum) lines.push_back(Field(StrRes::ReportSettingChannel, std::to_string(gum->channel)));
    // A radius of 0 means no constriction and is shown as the word for none rather than as a
    // number of pixels.
    lines.push_back(Field(StrRes::ReportSettingConstriction,
                          state.ErodeForeground == 0 ? std::string(StrRes::None)
                                                     : Format(StrRes::PixelsFormat, {state.ErodeForeground})));
    lines.push_back(Field(StrRes::ReportSettingCycles, state.ChewCyclesText));
    lines.push_back(Field(StrRes::ReportSettingRescale, state.RescaleImage ? StrRes::ReportYes : StrRes::ReportNo));
    lines.push_back(Field(StrRes::ReportSettingPicture,
                          Format(StrRes::ReportPictureSizeFormat, {state.ImageWidth, state.ImageHeight})));
    return lines;
}

TReportTable GumPoints(const TGumCalibrationData* gum) {
    TReportTable table;
    if (!gum) return table;
    // The header is set after the null test, so a specimen without a gum gets a table with neither
    // header nor rows.
    table.Header = {StrRes::ReportGumColumnCycles, StrRes::ReportGumColumnNormal, StrRes::ReportGumColumnSpread};
    // The record as it is, uneven arrays included: a cell without its value stays empty.
    const std::size_t n = std::max({gum->cycles.size(), gum->means.size(), gum->stdevs.size()});
    // The longest of the three arrays sets the row count. With 3 cycles, 3 means and 2 deviations
    // there are 3 rows, and the last has an empty third cell; each index is tested before its
    // array is read.
    for (std::size_t i = 0; i < n; ++i)
        table.Rows.push_back({i < gum->cycles.size() ? std::to_string(gum->cycles[i]) : std::string(),
                              i < gum->means.size() ? FormatFixed(gum->means[i], 5) : std::string(),
                              i < gum->stdevs.size() ? FormatFixed(gum->stdevs[i], 5) : std::string()});
    return table;
}

}  // namespace

TSpecimenReport BuildSpecimenReport(const ProgramState& state, const TResultStatistics& statistics,
                                    const TSpecimenMeasures& measures, const std::vector<std::string>& notes,
                                    const TReportAudit& audit) {
    const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex);
    TSpecimenReport report;
    report.ProgramVersion = audit.ProgramVersion;
    report.AnalysedAt = audit.AnalysedAt;
    report.Files = Files(state, gum, audit);
    report.WorkingPicture = std::make_shared<const TBitmap24>(
        ReportWorkingPicture(state.SourceBitmap, state.ScribbleMap, state.ForegroundMask, state.BorderColour));
    // Only a thumbnail whose longer side exceeds the limit is reduced; one exactly at the limit
    // keeps its size.
    if (std::max(state.Thumbnail.Width(), state.Thumbnail.Height()) > ReportLongestSide) {
        const TImageSize size = RescaledSize(state.Thumbnail.Width(), state.Thumbnail.Height(), ReportLongestSide);
        report.Thumbnail =
            std::make_shared<const TBitmap24>(RescaleAreaAverage(state.Thumbnail, size.Width, size.Height));
    } else {
        report.Thumbnail = std::make_shared<const TBitmap24>(state.Thumbnail);
    }
    // Twice the window's size: the graph's lines and text stay sharp in print.
    auto graph = std::make_shared<TBitmap24>(2 * ResultsGraphWidth, 2 * ResultsGraphHeight, 255);
    // The graph is painted while it can still be changed, then moved into the report, which holds
    // it from there on like the other pictures.
    PaintResultsGraph(state, statistics, *graph);
    report.Graph = std::move(graph);
    report.ResultsText = state.MemoResults;
    const TMeasuresTable table = MeasuresTable(measures, statistics);
    report.Measures = {table.Header, table.Rows};
    report.Settings = Settings(state, gum);
    report.GumPoints = GumPoints(gum);
    for (const std::string& note : notes) report.Notes.push_back(NoteSentence(note));
    return report;
}

TSpecimenReport BuildSpecimenReport(const TAnalysisOutcome& outcome, const TReportAudit& audit) {
    // The analysis notes come first and keep their order. A measures note is added only if the
    // list built so far does not hold the same text, so a repeat among the measures notes is
    // dropped too.
    std::vector<std::string> notes = outcome.Notes;
    for (const std::string& note : outcome.Measures.Notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    // The audit arrives as const, so a copy takes the outcome's flag, whatever the caller had set.
    TReportAudit proposed = audit;
    proposed.StrokesProposed = outcome.StrokesProposed;
    return BuildSpecimenReport(outcome.State, outcome.Statistics, outcome.Measures, notes, proposed);
}

TStudyReportRow StudyReportRow(std::string id, std::string side, const ProgramState& state,
                               const TResultStatistics& statistics, const TSpecimenMeasures& measures) {
    TStudyReportRow row;
    row.Id = std::move(id);
    row.Side = std::move(side);
    row.Cycles = statistics.Cycles;
    row.N = statistics.N;
    const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex);
    // The channel comes from the user's settings file and indexes StDevs, so it must be 0, 1 or 2
    // before the cast. With no gum, another channel or no pixels, Spread keeps its initial value.
    if (gum && gum->channel >= 0 && gum->channel <= 2 && statistics.N > 0)
        row.Spread = statistics.StDevs[static_cast<std::size_t>(gum->channel)];
    if (measures.N > 0) row.Voh = measures.Hue.Voh;
    if (statistics.Calibration) row.ZScore = statistics.Calibration->ZScore;
    row.EquivalentCycles = EquivalentCyclesText(measures.Equivalent);
    return row;
}

std::filesystem::path ProposedReportFileName(const std::string& imageFileName1) {
    if (imageFileName1.empty()) return {};
    const std::filesystem::path image = PathFromUtf8(imageFileName1);
    // stem() removes the last extension alone, so "gum.3.jpg" becomes "gum.3.report.pdf".
    return image.parent_path() / (image.stem().string() + ".report.pdf");
}

std::optional<TMessage> SaveSpecimenReport(const TSpecimenReport& report, const std::filesystem::path& fileName) {
    try {
        TAtomicFile file(fileName);
        WriteSpecimenReportPdf(report, file);
        // Commit comes after the whole report is written; an exception while writing skips it and
        // ends in one of the handlers below.
        file.Commit();
    } catch (const EFileError& e) {
        // This handler takes the file and reason from the error itself; the general one below can
        // only name the file that was asked for.
        return TMessage{TMessageKind::Error, TMessageButton::Close,
                        Format(StrRes::CouldNotSaveReportFormat, {e.File.string(), e.Reason})};
    } catch (const std::exception& e) {
        return TMessage{TMessageKind::Error, TMessageButton::Close,
                        Format(StrRes::CouldNotSaveReportFormat, {fileName.string(), e.what()})};
    }
    return std::nullopt;
}

TReportAudit ReportAuditOf(const TAudit& audit, const std::filesystem::path& scribblesFile) {
    TReportAudit report;
    report.ProgramVersion = audit.ProgramVersion;
    report.AnalysedAt = audit.AnalysedAt;
    // The hashes stand in the order of the photographs, and the list may be shorter than two, so
    // each place is tested before it is read.
    if (!audit.ImageSha256.empty()) report.ImageSha256 = audit.ImageSha256[0];
    if (audit.ImageSha256.size() > 1) report.Image2Sha256 = audit.ImageSha256[1];
    report.ScribblesSha256 = audit.ScribblesSha256;
    report.GumRecordSha256 = audit.GumRecordSha256;
    report.StrokesProposed = audit.StrokesProposed;
    // The file name is withheld for proposed strokes because Files would otherwise show it in
    // place of the word for proposed strokes.
    if (!audit.StrokesProposed && !scribblesFile.empty()) report.ScribblesFile = AbsoluteFileName(scribblesFile);
    return report;
}

}  // namespace mixalys
