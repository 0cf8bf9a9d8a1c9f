/*
 * Turns the program state's pixels and strokes into a specimen mask, then into statistics, report
 * text, a row of figures and a graph. The functions pass their work on through ProgramState, so
 * order matters: the mask must be written before CalcResults measures it, and the calibration
 * notes need the statistics. CalculateSpecimen runs that chain and gathers the notes on the way.
 * PaintResultsGraph works from the returned statistics and changes nothing in the state.
 */
#include "app/specimen/AnalysisCommands.h"

#include "analysis/ResultsGraph.h"
#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/PhotographNotes.h"
#include "common/NumberFormat.h"
#include "common/Rounding.h"
#include "common/StrRes.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mixalys {

namespace {

// With no picture (a width or height of 0 or less) the grid must be empty; otherwise both sides
// must match exactly.
template <class Grid>
bool HasImageSize(const Grid& g, int w, int h) {
    if (w <= 0 || h <= 0) return g.Empty();
    return g.Width() == w && g.Height() == h;
}

// Keeps the last part of the path: "photos/gum.jpg" gives "gum.jpg".
std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Scientific(float value) { return Format(StrRes::ScientificFormat, {static_cast<double>(value)}); }

}  // namespace

std::optional<std::int32_t> CalibrationColourSpaceSwitch(const ProgramState& state) {
    const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex);
    // No gum selected and a gum already in the current space both mean that nothing has to change.
    if (!gum || gum->space == state.ColourSpace) return std::nullopt;
    return gum->space;
}

TMessage CalibrationSpaceChangeMessage(std::int32_t space) {
    return {TMessageKind::Information, TMessageButton::Close,
            Format(StrRes::CalibrationSpaceChangeFormat, {ColourSpaceName(space)})};
}

TSegmentationResult Calculate(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    // Checked before anything is changed, so a throw here leaves the state as it was.
    if (!HasImageSize(state.PixelColours, w, h) || !HasImageSize(state.ScribbleMap, w, h) ||
        !HasImageSize(state.ForegroundMask, w, h))
        throw std::logic_error("per-pixel grids do not have the working image's size");

    bool switched = false;
    // Must come before the segmentation: ChangeColourSpace converts PixelColours anew, and those
    // are the values segmented below. If the conversion throws, the old space is put back and no
    // calculation is recorded.
    if (const auto space = CalibrationColourSpaceSwitch(state)) {
        ChangeColourSpace(state, *space);
        switched = true;
    }
    TSegmentationResult result =
        SegmentSpecimen(state.PixelColours, state.ScribbleMap, state.DensityBandwidth, state.ErodeForeground,
                        state.ThresholdThumbnail, state.ForegroundMask, state.Thumbnail);
    result.ColourSpaceChanged = switched;
    ++state.MaskSerial;
    // Recorded after the switch, so that the snapshot holds the new colour space. Taken earlier,
    // it would differ from the state at once and ResultsStanding would report changed inputs.
    RecordCalculation(state, result.MaskCounts[1] > 0);
    return result;
}

TSpecimenCalculation CalculateSpecimen(ProgramState& state) {
    TSpecimenCalculation calculation;
    // Asked before Calculate, because afterwards the state is already in the gum's space and the
    // answer would be nothing.
    if (const auto space = CalibrationColourSpaceSwitch(state))
        calculation.Notes.push_back(CalibrationSpaceChangeMessage(*space).Text);
    calculation.Segmentation = Calculate(state);
    calculation.Statistics = CalcResults(state);
    calculation.Measures = CalcMeasures(state, calculation.Statistics);
    for (std::string& note : CalibrationNotes(state, calculation.Statistics))
        calculation.Notes.push_back(std::move(note));
    for (std::string& note : ColourProfileNotes(state)) calculation.Notes.push_back(std::move(note));
    return calculation;
}

TResultStatistics CalcResults(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    const bool hasImage = w > 0 && h > 0;
    if (hasImage && (state.ForegroundMask.Width() != w || state.ForegroundMask.Height() != h ||
                     state.PixelColours.Width() != w || state.PixelColours.Height() != h))
        throw std::logic_error("mask and pixel grids do not have the working image's size");

    TResultStatistics result;
    // Cleared ahead of the early returns, so no text from an earlier specimen survives a run
    // without a picture or specimen pixel.
    state.MemoResults.clear();
    if (!hasImage) return result;

    // Fills just the measured base part of the result; Cycles and Calibration are set further
    // down, once there are specimen pixels.
    static_cast<TSpecimenMeasure&>(result) =
        MeasureSpecimen(state.ForegroundMask, state.PixelColours, state.ColourSpace == csHSI);
    if (result.N == 0) return result;
    const std::int32_t n = result.N;
    const std::array<float, 3>& averages = result.Averages;
    const std::array<float, 3>& stDevs = result.StDevs;

    // Text that cannot be read counts as 0 cycles here; turning it down is left to
    // CalculateRefusal.
    const std::int32_t cycles = ReadChewingCycles(state.ChewCyclesText).value_or(0);
    const std::string spaceName = ColourSpaceName(state.ColourSpace);
    const std::string file1 = state.ExportFullPath ? state.ImageFileName1 : FileNameOnly(state.ImageFileName1);
    const std::string file2 = state.ExportFullPath ? state.ImageFileName2 : FileNameOnly(state.ImageFileName2);

    auto& memo = state.MemoResults;
    memo.push_back(Format(StrRes::ResultImageFilesFormat, {file1, file2}));
    memo.push_back(Format(StrRes::ResultColourSpaceFormat, {spaceName}));
    memo.push_back(Format(StrRes::ResultNumberOfPixelsFormat, {n}));
    memo.push_back(Format(StrRes::ResultChewingCyclesFormat, {cycles}));
    for (int c = 0; c < 3; ++c) {
        memo.push_back(Format(StrRes::ResultChannelAverageFormat, {c, static_cast<double>(averages[c])}));
        memo.push_back(Format(StrRes::ResultChannelStDevFormat, {c, static_cast<double>(stDevs[c])}));
    }

    // The order is fixed by position: average and deviation alternate channel by channel, and the
    // constriction comes last. The second file name appears in the results text but not in this
    // row.
    state.ResultNumbers = {file1,
                           std::to_string(cycles),
                           spaceName,
                           std::to_string(n),
                           Scientific(averages[0]),
                           Scientific(stDevs[0]),
                           Scientific(averages[1]),
                           Scientific(stDevs[1]),
                           Scientific(averages[2]),
                           Scientific(stDevs[2]),
                           std::to_string(state.ErodeForeground)};
    result.Cycles = cycles;

    if (const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex)) {
        // The comparison may yield nothing; the four calibration lines are then left out, and
        // CalibrationNotes gives the reason.
        result.Calibration = CompareWithCalibration(*gum, cycles, stDevs);
        if (const auto& cmp = result.Calibration) {
            memo.push_back(Format(StrRes::ResultReferenceFormat, {cmp->Name, cmp->Channel}));
            memo.push_back(Format(StrRes::ResultNormalStDevFormat, {cycles, cmp->Expected}));
            memo.push_back(Format(StrRes::ResultStDevSpreadFormat, {cycles, cmp->Spread}));
            memo.push_back(Format(StrRes::ResultZScoreFormat, {cmp->ZScore}));
        }
    }
    return result;
}

void PaintResultsGraph(const ProgramState& state, const TResultStatistics& statistics, TBitmap24& target) {
    const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex);
    // The marker needs both a gum and a comparison. Its deviation is taken from the channel that
    // was compared, so it agrees with the z score beside it. Otherwise -1 cycles and zeros are
    // passed, and the gum may be null.
    if (gum && statistics.Calibration) {
        const TCalibrationComparison& cmp = *statistics.Calibration;
        PaintResultsDisplay(target, state.GraphType, gum, statistics.Cycles,
                            statistics.StDevs[static_cast<std::size_t>(cmp.Channel)], ToSingle(cmp.ZScore));
    } else {
        PaintResultsDisplay(target, state.GraphType, gum, -1, 0.0f, 0.0f);
    }
}

}  // namespace mixalys
