/*
 * Decides whether Calculate may run and whether its results still belong to what the state holds.
 * RecordCalculation stores a snapshot of the inputs, and ResultsStanding compares it with a fresh
 * one; the refusals and the check for repeated sending build on that answer. RecordCalculation
 * therefore has to run after the inputs have settled, and RecordSending after the Calculate whose
 * results were sent.
 */
#include "app/specimen/CommandRules.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>
#include <cmath>

namespace mixalys {

std::optional<std::int32_t> ValidChewingCycles(std::string_view text) {
    const std::optional<std::int32_t> cycles = ReadChewingCycles(text);
    if (!cycles || *cycles < 0) return std::nullopt;
    return cycles;
}

std::string ChewingCyclesRefusal(std::string_view text) {
    if (ValidChewingCycles(text)) return {};
    // Spaces and tabs alone count as nothing typed; other unusable text, such as "abc", is quoted
    // back in the message.
    if (text.find_first_not_of(" \t") == std::string_view::npos) return StrRes::ChewingCyclesMissing;
    return Format(StrRes::ChewingCyclesInvalidFormat, {std::string(text)});
}

TStrokeKinds StrokeKindsOf(const T2DIntegerArray& scribbles) {
    TStrokeKinds kinds;
    // Stops as soon as both kinds are seen, so the whole map is read only when a kind is missing
    // or turns up late. An empty map gives neither.
    for (std::size_t i = 0; i < scribbles.Size() && !kinds.Both(); ++i) {
        kinds.Gum = kinds.Gum || scribbles.Data()[i] == 1;
        kinds.Background = kinds.Background || scribbles.Data()[i] == 2;
    }
    return kinds;
}

std::string MissingStrokes(TStrokeKinds kinds) {
    if (kinds.Both()) return {};
    if (!kinds.Gum && !kinds.Background) return StrRes::StrokesMissingAll;
    return !kinds.Gum ? StrRes::StrokesMissingGum : StrRes::StrokesMissingBackground;
}

std::optional<std::string> CalculateRefusal(const ProgramState& state) {
    if (state.ImageWidth <= 0 || state.ImageHeight <= 0) return StrRes::NoPictureToCalculate;
    if (std::string refusal = ChewingCyclesRefusal(state.ChewCyclesText); !refusal.empty()) return refusal;
    if (const std::string missing = MissingStrokes(StrokeKindsOf(state.ScribbleMap)); !missing.empty())
        return Format(StrRes::StrokesNeededFormat, {missing});
    return std::nullopt;
}

TResultInputs CurrentResultInputs(const ProgramState& state) {
    // The gum is copied, not pointed to, so editing its points later shows as a difference even
    // though the index stays the same.
    std::optional<TGumCalibrationData> gum;
    if (const TGumCalibrationData* selected = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex))
        gum = *selected;
    // Serials stand for the picture and strokes, which saves comparing pixels. The cycles go in as
    // typed, so changing "20" to "+20" counts as a change.
    return {state.PictureSerial,    state.ScribbleSerial,   state.ColourSpace,         state.ErodeForeground,
            state.CalibrationIndex, state.ChewCyclesText,   std::move(gum)};
}

TResultsStanding ResultsStanding(const ProgramState& state) {
    if (!state.CalculatedFrom) return TResultsStanding::None;
    const TResultInputs now = CurrentResultInputs(state);
    // Tested before the full comparison, since opening a picture also advances the stroke serial
    // and would otherwise be reported as changed inputs.
    if (state.CalculatedFrom->Picture != now.Picture) return TResultsStanding::OtherPicture;
    if (*state.CalculatedFrom != now) return TResultsStanding::OtherInputs;
    return state.CalculatedSpecimen ? TResultsStanding::Current : TResultsStanding::NoSpecimen;
}

void RecordCalculation(ProgramState& state, bool foundSpecimen) {
    state.CalculatedFrom = CurrentResultInputs(state);
    state.CalculatedSpecimen = foundSpecimen;
}

// ForegroundMask and the serials are left alone; with CalculatedFrom empty, ResultsStanding
// answers None.
void ForgetResults(ProgramState& state) {
    state.CalculatedFrom.reset();
    state.CalculatedSpecimen = false;
    state.SentFrom.reset();
    state.Thumbnail = TBitmap24();
    state.MemoResults.clear();
    state.ResultNumbers = {};
}

std::optional<std::string> ResultsRefusal(const ProgramState& state) {
    switch (ResultsStanding(state)) {
        case TResultsStanding::Current:
            return std::nullopt;
        case TResultsStanding::None:
            return StrRes::ResultsNone;
        case TResultsStanding::OtherPicture:
            return StrRes::ResultsOfOtherPicture;
        case TResultsStanding::OtherInputs:
            return StrRes::ResultsOfOtherInputs;
        // Leaves the switch because this reason has to be worked out from the mask.
        case TResultsStanding::NoSpecimen:
            break;
    }
    return NoSpecimenReason(state);
}

bool ResultsSentAlready(const ProgramState& state) {
    // The standing is needed as well: before any Calculate both records are empty and would
    // compare equal.
    return ResultsStanding(state) == TResultsStanding::Current && state.SentFrom == state.CalculatedFrom;
}

// Copies the snapshot of the Calculate, not the present inputs. Calculating again on unchanged
// inputs therefore still counts as sent.
void RecordSending(ProgramState& state) { state.SentFrom = state.CalculatedFrom; }

std::string NoSpecimenReason(const ProgramState& state) {
    // With a stroke of each kind the gum strokes are specimen themselves;
    // only a constriction can take every pixel away.
    const T2DByteArray& mask = state.ForegroundMask;
    // One pixel of value 2 is enough to show that the constriction took something away; an empty
    // mask has none.
    const bool constricted = std::find(mask.Data(), mask.Data() + mask.Size(), 2) != mask.Data() + mask.Size();
    if (state.ErodeForeground > 0 && constricted) return Format(StrRes::NoSpecimenConstrictedFormat, {state.ErodeForeground});
    return StrRes::NoSpecimenFound;
}

std::vector<std::string> CalibrationNotes(const ProgramState& state, const TResultStatistics& statistics) {
    std::vector<std::string> notes;
    const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex);
    // Without specimen pixels CalcResults returns before filling in Cycles, so there is nothing to
    // check the gum against.
    if (!gum || statistics.N == 0) return notes;
    // A problem that prevents the z score is reported alone; the two notes below can appear
    // together.
    if (const std::string problem = CalibrationProblem(*gum, statistics.Cycles); !problem.empty()) {
        notes.push_back(Format(StrRes::NoZScoreFormat, {problem}));
        return notes;
    }
    // Equal neighbours pass as sorted: 10, 20, 20 gives no note, 10, 30, 20 does.
    if (!std::is_sorted(gum->cycles.begin(), gum->cycles.end()))
        notes.push_back(Format(StrRes::CalibrationOutOfOrderFormat, {gum->name, statistics.Cycles}));
    if (const auto& cmp = statistics.Calibration; cmp && cmp->Spread == 0.0 && !std::isfinite(cmp->ZScore))
        notes.push_back(Format(StrRes::CalibrationZeroSpreadFormat, {gum->name, statistics.Cycles}));
    return notes;
}

}  // namespace mixalys
