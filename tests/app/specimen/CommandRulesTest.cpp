/*
 * Checks the rules that say whether Calculate may run, whether its results still belong to the
 * present inputs, and which text explains a refusal. Most tests build a TSpecimen, change one
 * thing in its state and ask the same question again, so an expectation often rests on the steps
 * before it. The last test gives hand-made statistics to the calibration notes instead of
 * calculating them.
 */
#include "app/specimen/CommandRules.h"

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace mixalys {
namespace {

struct TCyclesCase {
    const char* Name;
    const char* Text;
    std::optional<std::int32_t> Expected;
};

class ChewingCycles : public ::testing::TestWithParam<TCyclesCase> {};

// The expected refusal follows from the case alone: none for a valid number, the missing text when
// nothing but spaces was typed, else the format with the text as typed. " 5" holds a digit, so it
// takes the last way.
TEST_P(ChewingCycles, AreAWholeNumberOfZeroOrMore) {
    EXPECT_EQ(ValidChewingCycles(GetParam().Text), GetParam().Expected);
    const std::string refusal = ChewingCyclesRefusal(GetParam().Text);
    if (GetParam().Expected)
        EXPECT_EQ(refusal, "");
    else if (std::string_view(GetParam().Text).find_first_not_of(' ') == std::string_view::npos)
        EXPECT_EQ(refusal, StrRes::ChewingCyclesMissing);  // nothing typed: the cycles are named as missing
    else
        EXPECT_EQ(refusal, Format(StrRes::ChewingCyclesInvalidFormat, {GetParam().Text}));
}

// 2147483647 is the largest signed 32-bit value and still passes, while 99999999999 no longer fits
// and must be refused, not cut. The names become part of the test names, so they have to differ
// from each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChewingCycles,
    ::testing::Values(TCyclesCase{"Twenty", "20", 20}, TCyclesCase{"Zero", "0", 0}, TCyclesCase{"Plus", "+7", 7},
                      TCyclesCase{"Largest", "2147483647", 2147483647}, TCyclesCase{"Word", "abc", std::nullopt},
                      TCyclesCase{"Empty", "", std::nullopt}, TCyclesCase{"Exponent", "1e3", std::nullopt},
                      TCyclesCase{"TooLarge", "99999999999", std::nullopt},
                      TCyclesCase{"Negative", "-3", std::nullopt}, TCyclesCase{"Blank", " 5", std::nullopt},
                      TCyclesCase{"Fraction", "2.5", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// A picture of a red left half and a blue right half, opened as the open
// command opens one, with a gum stroke on the left edge and a background
// stroke on the blue half's first column.
struct TSpecimen {
    ProgramState State;
    TImageViewState View;

    TSpecimen() {
        // Keeps the working picture at 20 x 12, the size the loops below count on.
        State.RescaleImage = false;
        State.SourceBitmap.SetSize(20, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                // Three bytes a pixel, blue first: columns 0 to 9 get red 255, columns 10 to 19
                // blue 255.
                std::uint8_t* px = State.SourceBitmap.ScanLine(y) + 3 * x;
                px[0] = x < 10 ? 0 : 255;
                px[2] = x < 10 ? 255 : 0;
            }
        // Has to come before the pixels are read and the strokes are set: it sizes the grids that
        // GetPixelsFromImage needs and empties the scribble map, so strokes set earlier would be
        // lost.
        InitializeImage(State, std::nullopt);
        GetPixelsFromImage(State);
        for (int y = 0; y < 12; ++y) {
            // 1 labels gum and 2 background; Calculate is refused unless both are there.
            State.ScribbleMap(0, y) = 1;
            State.ScribbleMap(10, y) = 2;
        }
    }
    // The qualified name is needed: inside the class a plain Calculate would find this method and
    // not the free function.
    void Calculate() { mixalys::Calculate(State); }
};

TEST(CalculateRefusal, NamesWhatIsMissingInItsOrder) {
    // This state has no strokes either, yet it is the picture that gets named.
    ProgramState empty;
    EXPECT_EQ(CalculateRefusal(empty), StrRes::NoPictureToCalculate);

    TSpecimen s;
    EXPECT_EQ(CalculateRefusal(s.State), std::nullopt);
    s.State.ChewCyclesText = "-3";
    EXPECT_EQ(CalculateRefusal(s.State), Format(StrRes::ChewingCyclesInvalidFormat, {"-3"}));
    s.State.ChewCyclesText = "20";

    // Relabels both stroke columns and asks again; 0 takes a stroke away. The rest of the map is
    // 0, so these two columns alone decide.
    const auto refusalWith = [&](std::int32_t left, std::int32_t middle) {
        for (int y = 0; y < 12; ++y) {
            s.State.ScribbleMap(0, y) = left;
            s.State.ScribbleMap(10, y) = middle;
        }
        return CalculateRefusal(s.State);
    };
    EXPECT_EQ(refusalWith(0, 0), Format(StrRes::StrokesNeededFormat, {StrRes::StrokesMissingAll}));
    EXPECT_EQ(refusalWith(1, 0), Format(StrRes::StrokesNeededFormat, {StrRes::StrokesMissingBackground}));
    EXPECT_EQ(refusalWith(0, 2), Format(StrRes::StrokesNeededFormat, {StrRes::StrokesMissingGum}));
    // With the labels swapped both kinds are still there; where they lie does not matter.
    EXPECT_EQ(refusalWith(2, 1), std::nullopt);
}

// After a Calculate, every change of what its results depend on makes them
// results of something else, until Calculate runs again; a change undone
// brings the options back to what was calculated.
struct TChangeCase {
    const char* Name;
    std::function<void(TSpecimen&)> Change;
    TResultsStanding Standing;
    std::function<void(TSpecimen&)> Undo;  // none: the change cannot be undone
};

class ResultsAfterAChange : public ::testing::TestWithParam<TChangeCase> {};

TEST_P(ResultsAfterAChange, FollowWhatTheResultsWereCalculatedFrom) {
    TSpecimen s;
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::None);
    EXPECT_EQ(ResultsRefusal(s.State), StrRes::ResultsNone);
    s.Calculate();
    // Stops here on failure, since everything below is measured against a current result.
    ASSERT_EQ(ResultsStanding(s.State), TResultsStanding::Current);
    EXPECT_EQ(ResultsRefusal(s.State), std::nullopt);

    GetParam().Change(s);
    EXPECT_EQ(ResultsStanding(s.State), GetParam().Standing);
    EXPECT_EQ(ResultsRefusal(s.State), GetParam().Standing == TResultsStanding::OtherPicture
                                           ? StrRes::ResultsOfOtherPicture
                                           : StrRes::ResultsOfOtherInputs);
    if (GetParam().Undo) {
        GetParam().Undo(s);
        EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::Current);
    }
    // Clearing the gum strokes or opening a picture leaves strokes missing: Calculate would be
    // refused, so the last step does not apply.
    if (CalculateRefusal(s.State)) return;
    s.Calculate();
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::Current);
}

void Brush(TSpecimen& s, int x, int y) {
    MainImageMouseDown(s.State, s.View, x, y, {});
    MainImageMouseUp(s.State, s.View, x, y, {});
}

// Options are compared by value, so setting the old value again makes the results current. Strokes
// are not: a stroke taken back and a loaded file with the very same labels both still count as
// other inputs.
INSTANTIATE_TEST_SUITE_P(
    Changes, ResultsAfterAChange,
    ::testing::Values(
        TChangeCase{"ColourSpace", [](TSpecimen& s) { ChangeColourSpace(s.State, csRGB); },
                    TResultsStanding::OtherInputs, [](TSpecimen& s) { ChangeColourSpace(s.State, csHSI); }},
        TChangeCase{"Constriction", [](TSpecimen& s) { s.State.ErodeForeground = 3; }, TResultsStanding::OtherInputs,
                    [](TSpecimen& s) { s.State.ErodeForeground = 0; }},
        TChangeCase{"Cycles", [](TSpecimen& s) { s.State.ChewCyclesText = "25"; }, TResultsStanding::OtherInputs,
                    [](TSpecimen& s) { s.State.ChewCyclesText = "20"; }},
        TChangeCase{"Gum", [](TSpecimen& s) { s.State.CalibrationIndex = 1; }, TResultsStanding::OtherInputs,
                    [](TSpecimen& s) { s.State.CalibrationIndex = 0; }},
        TChangeCase{"Stroke", [](TSpecimen& s) { Brush(s, 5, 5); }, TResultsStanding::OtherInputs, nullptr},
        TChangeCase{"StrokeUndone",
                    [](TSpecimen& s) {
                        Brush(s, 5, 5);
                        ActionUndoExecute(s.State, s.View);
                    },
                    TResultsStanding::OtherInputs, nullptr},
        TChangeCase{"Cleared", [](TSpecimen& s) { ActionClearScribble(s.State, s.View, 1); },
                    TResultsStanding::OtherInputs, nullptr},
        TChangeCase{"ScribblesLoaded",
                    [](TSpecimen& s) {
                        const test::TTempDir dir;
                        SaveScribbleFile(dir / "s.png", s.State.ScribbleMap);
                        LoadScribbles(s.State, s.View, dir / "s.png");
                    },
                    TResultsStanding::OtherInputs, nullptr},
        TChangeCase{"PictureOpened", [](TSpecimen& s) { InitializeImage(s.State, std::nullopt); },
                    TResultsStanding::OtherPicture, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// Saving edited gums changes the selected gum in place: its results are then
// those of other options, as if another gum had been chosen.
TEST(ResultsAfterAGumEdit, BelongToTheGumAsItWasCalculated) {
    TSpecimen s;
    TGumCalibrationData gum;
    gum.name = "Gum";
    gum.space = csHSI;
    gum.cycles = {10, 30};
    gum.means = {0.5f, 0.3f};
    gum.stdevs = {0.05f, 0.05f};
    s.State.CalibrationGums = {gum};
    // The index counts from 1, with 0 for no gum, so 1 selects CalibrationGums[0].
    s.State.CalibrationIndex = 1;
    s.Calculate();
    ASSERT_EQ(ResultsStanding(s.State), TResultsStanding::Current);
    s.State.CalibrationGums[0].means[1] = 0.25f;
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::OtherInputs);
    // Putting the old values back is enough: the gum is compared by its contents, its name
    // included, not by whether it was touched.
    s.State.CalibrationGums[0] = gum;
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::Current);
    s.State.CalibrationGums[0].name = "Renamed";
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::OtherInputs);
}

TEST(ResultsSent, AreKnownUntilTheResultsAreOfSomethingElse) {
    TSpecimen s;
    s.Calculate();
    EXPECT_FALSE(ResultsSentAlready(s.State));
    RecordSending(s.State);
    EXPECT_TRUE(ResultsSentAlready(s.State));
    s.Calculate();  // the same picture, strokes and options give the same row
    EXPECT_TRUE(ResultsSentAlready(s.State));
    // Results that no longer fit the inputs do not count as sent, even before the next Calculate.
    s.State.ChewCyclesText = "25";
    EXPECT_FALSE(ResultsSentAlready(s.State));
    s.Calculate();
    EXPECT_FALSE(ResultsSentAlready(s.State));
    // Back to the first inputs: the row sent is still known, although another was calculated in
    // between.
    s.State.ChewCyclesText = "20";
    s.Calculate();
    EXPECT_TRUE(ResultsSentAlready(s.State));
}

TEST(ResultsOfNoSpecimen, SayWhyThereAreNone) {
    TSpecimen s;
    s.State.ErodeForeground = 15;  // wider than the red half
    // Calculate does run with such a constriction but finds no specimen, which is a standing of
    // its own and not None.
    s.Calculate();
    EXPECT_EQ(ResultsStanding(s.State), TResultsStanding::NoSpecimen);
    EXPECT_EQ(ResultsRefusal(s.State), Format(StrRes::NoSpecimenConstrictedFormat, {15}));
    EXPECT_EQ(NoSpecimenReason(s.State), Format(StrRes::NoSpecimenConstrictedFormat, {15}));
}

TEST(CalibrationNotes, SayWhyThereIsNoFiniteZScore) {
    ProgramState state;
    TGumCalibrationData gum;
    gum.name = "Gum";
    gum.cycles = {10, 20, 40};
    gum.means = {0.5f, 0.4f, 0.3f};
    gum.stdevs = {0.05f, 0.04f, 0.04f};
    state.CalibrationGums = {gum};
    state.CalibrationIndex = 1;
    // Captures the state by reference, so each call sees the gum as last edited.
    const auto notes = [&](std::int32_t cycles) {
        TResultStatistics statistics;
        statistics.N = 100;
        statistics.Cycles = cycles;
        statistics.StDevs = {0.45f, 0.1f, 0.1f};
        statistics.Calibration = CompareWithCalibration(state.CalibrationGums[0], cycles, statistics.StDevs);
        return CalibrationNotes(state, statistics);
    };
    using TNotes = std::vector<std::string>;
    // 20 cycles is the gum's second point; 50 lies past its last one, 40, so there is no score to
    // be had.
    EXPECT_EQ(notes(20), TNotes{});
    EXPECT_EQ(notes(50), TNotes{Format(StrRes::NoZScoreFormat, {CalibrationProblem(gum, 50)})});

    // A deviation of 0 makes the gum unusable, as the gum editor refuses it.
    state.CalibrationGums[0].stdevs = {0.05f, 0.0f, 0.0f};
    // 30 lies between the points at 20 and 40, both with a deviation of 0. The first of them is
    // named, counted from 1, hence 2.
    EXPECT_EQ(notes(30), TNotes{Format(StrRes::NoZScoreFormat,
                                       {Format(StrRes::CalibrationUnusablePointNumberFormat, {"Gum", 2})})});

    // Restores the deviations first, so that the order of the cycles is the only thing wrong.
    state.CalibrationGums[0] = gum;
    state.CalibrationGums[0].cycles = {10, 40, 20};
    EXPECT_EQ(notes(15), TNotes{Format(StrRes::CalibrationOutOfOrderFormat, {"Gum", 15})});

    // Without a selected gum there is no note, even at 50 cycles, where the selected gum gave one
    // above.
    state.CalibrationIndex = 0;
    EXPECT_EQ(notes(50), TNotes{});
}

}  // namespace
}  // namespace mixalys
