#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/MeasureCommands.h"

#include "common/NumberFormat.h"
#include "common/Rounding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace mixalys {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A working picture made from bytes, converted as the open command does.
ProgramState PictureState(int w, int h, std::int32_t space, const std::function<std::array<int, 3>(int, int)>& rgb,
                          const std::function<std::uint8_t(int, int)>& mask) {
    ProgramState state;
    state.SourceBitmap.SetSize(w, h);
    state.ImageWidth = w;
    state.ImageHeight = h;
    state.PixelRGB.Resize(w, h);
    state.PixelColours.Resize(w, h);
    state.ForegroundMask.Resize(w, h);
    state.ColourSpace = space;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = rgb(x, y);
            std::uint8_t* p = state.SourceBitmap.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            state.ForegroundMask(x, y) = mask(x, y);
        }
    GetPixelsFromImage(state);
    state.ImageFileName1 = "left.png";
    return state;
}

// A seeded, marbled specimen of two colours with noise and grey pixels.
ProgramState MarbledSpecimen(std::int32_t space) {
    auto rng = std::make_shared<std::mt19937>(5);
    return PictureState(
        90, 70, space,
        [rng](int x, int y) -> std::array<int, 3> {
            std::uniform_int_distribution<int> noise(-12, 12);
            if ((x * 7 + y * 3) % 23 == 0) return {120, 120, 120};
            const bool pink = std::sin(0.2 * x + 0.1 * y) > 0;
            return {std::clamp((pink ? 230 : 40) + noise(*rng), 0, 255), std::clamp(90 + noise(*rng), 0, 255),
                    std::clamp((pink ? 150 : 190) + noise(*rng), 0, 255)};
        },
        [](int x, int y) -> std::uint8_t { return (x - 45) * (x - 45) + (y - 35) * (y - 35) < 900 ? 1 : 0; });
}

TEST(CalcMeasures, VohIsTheSquareOfTheHsiHueSpreadBeforeRounding) {
    ProgramState hsi = MarbledSpecimen(csHSI);
    const TResultStatistics stats = CalcResults(hsi);
    const TSpecimenMeasures measures = CalcMeasures(hsi, stats);
    ASSERT_GT(measures.Hue.Pixels, 0);
    EXPECT_LT(measures.Hue.Pixels, stats.N) << "the grey pixels are left out";
    // The results' spread is sqrt(VOH) rounded to a float twice.
    EXPECT_EQ(ToSingle(std::sqrt(static_cast<double>(ToSingle(measures.Hue.Voh)))), stats.StDevs[0]);
    EXPECT_NEAR(measures.Hue.Voh, static_cast<double>(stats.StDevs[0]) * stats.StDevs[0], 1e-6);
    // The mean on the wheel is the results' mean hue on its 0..1 scale (red 0.5).
    EXPECT_NEAR(std::fmod(measures.Hue.MeanDeg / 360.0 + 0.5, 1.0), stats.Averages[0], 1e-6);

    // In any other space the hue comes from the same conversion, to the bit.
    ProgramState rgb = MarbledSpecimen(csRGB);
    const TSpecimenMeasures fromRGB = CalcMeasures(rgb, CalcResults(rgb));
    EXPECT_EQ(fromRGB.Hue.MeanDeg, measures.Hue.MeanDeg);
    EXPECT_EQ(fromRGB.Hue.Voh, measures.Hue.Voh);
    EXPECT_EQ(fromRGB.Hue.SdDeg, measures.Hue.SdDeg);
    EXPECT_EQ(fromRGB.Hue.Pixels, measures.Hue.Pixels);
    EXPECT_TRUE(fromRGB.Sides.empty());
    EXPECT_FALSE(fromRGB.MeanOfSides);
}

TGumCalibrationData Gum(std::vector<float> means) {
    TGumCalibrationData gum;
    gum.name = "Lot 7";
    gum.space = csRGB;
    gum.channel = 0;
    gum.cycles = {5, 10, 20, 40};
    gum.means = std::move(means);
    gum.stdevs = {0.02f, 0.02f, 0.02f, 0.02f};
    return gum;
}

class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(const std::string& separator) : m_saved(UserFormatSettings()) {
        SetUserFormatSettings({separator});
    }
    ~ScopedDecimalSeparator() { SetUserFormatSettings(m_saved); }

private:
    TFormatSettings m_saved;
};

// Two photographs of 4 + 2 columns: side 1 pure red and black specimen
// pixels in turn, side 2 pure blue; the top row is background.
ProgramState TwoPhotographs() {
    ProgramState state = PictureState(
        6, 3, csRGB,
        [](int x, int y) -> std::array<int, 3> {
            if (x >= 4) return {0, 0, 255};
            return (x + y) % 2 ? std::array<int, 3>{255, 0, 0} : std::array<int, 3>{0, 0, 0};
        },
        [](int, int y) -> std::uint8_t { return y > 0 ? 1 : 0; });
    state.ImageFileName2 = "right.png";
    state.PhotographPlaces = {{0, 4, 3}, {4, 6, 3}};
    state.ChewCyclesText = "20";
    return state;
}

TEST(MeasuresTable, ShowsEachSideAndTheirMeanInTheUsersNumbers) {
    ScopedDecimalSeparator comma(",");
    ProgramState state = TwoPhotographs();
    state.CalibrationGums = {Gum({0.90f, 0.80f, 0.70f, 0.60f})};  // the specimen's 0.49237 lies beyond 40 cycles
    state.CalibrationIndex = 1;
    const TResultStatistics stats = CalcResults(state);
    const TSpecimenMeasures measures = CalcMeasures(state, stats);
    const TMeasuresTable table = MeasuresTable(measures, stats);

    EXPECT_THAT(table.Header, ElementsAre("Measure", "Specimen", "Side 1", "Side 2", "Mean of sides"));
    ASSERT_EQ(table.Rows.size(), 12u);
    EXPECT_THAT(table.Rows[0], ElementsAre("Number of Pixels", "12", "8", "4", "6"));
    EXPECT_THAT(table.Rows[1], ElementsAre("Ch 0 Average", "0,33333", "0,50000", "0,00000", "0,25000"));
    EXPECT_THAT(table.Rows[6], ElementsAre("Ch 2 St. Dev.", "0,49237", "0,00000", "0,00000", "0,00000"));
    // Side 1's hue is red's alone (its black pixels are grey), side 2's blue's.
    EXPECT_THAT(table.Rows[7], ElementsAre("Mean Hue (\u00b0)", "300,000", "0,000", "240,000", "300,000"));
    EXPECT_THAT(table.Rows[8], ElementsAre("VOH", "0,50000", "0,00000", "0,00000", "0,00000"));
    EXPECT_EQ(table.Rows[9][0], "SDHue (\u00b0)");
    EXPECT_THAT(table.Rows[10], ElementsAre("Equivalent Cycles", "> 40,0", "", "", ""));
    // The ratio rests on that bound, and says so as the cycles do.
    EXPECT_THAT(table.Rows[11], ElementsAre("Mixing Ratio", "> 2,000", "", "", ""));
    EXPECT_THAT(measures.Notes, ElementsAre("the mixing ratio is a lower bound: the specimen is mixed more than the "
                                            "calibration gum [Lot 7] gives at its most cycles"));

    const std::string text = MeasuresTableText(table);
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
              "Measure\tSpecimen\tSide 1\tSide 2\tMean of sides\r\nNumber of Pixels\t12\t8\t4\t6\r\n");
    EXPECT_EQ(text.substr(text.size() - 25), "Mixing Ratio\t> 2,000\t\t\t\r\n");
}

TEST(MeasuresTable, OnePhotographHasTheSpecimensColumnAlone) {
    ProgramState state = TwoPhotographs();
    state.PhotographPlaces.clear();
    const TResultStatistics stats = CalcResults(state);
    const TMeasuresTable table = MeasuresTable(CalcMeasures(state, stats), stats);
    EXPECT_THAT(table.Header, ElementsAre("Measure", "Specimen"));
    for (const auto& row : table.Rows) EXPECT_EQ(row.size(), 2u) << row[0];
    // No gum: no equivalent cycles and no ratio, and nothing to say about it.
    EXPECT_THAT(table.Rows[10], ElementsAre("Equivalent Cycles", ""));
    EXPECT_THAT(table.Rows[11], ElementsAre("Mixing Ratio", ""));
    EXPECT_THAT(CalcMeasures(state, stats).Notes, IsEmpty());
}

TEST(MeasuresTable, NoSpecimenNoTableAndNothingToCopy) {
    ProgramState state = TwoPhotographs();
    state.ForegroundMask.Fill(0);
    const TResultStatistics stats = CalcResults(state);
    const TMeasuresTable table = MeasuresTable(CalcMeasures(state, stats), stats);
    EXPECT_THAT(table.Header, IsEmpty());
    EXPECT_THAT(table.Rows, IsEmpty());
    EXPECT_EQ(MeasuresTableText(table), "");
}

TEST(CalcMeasures, AGumWhoseSpreadsGoUpAndDownGivesNoCyclesAndSaysWhy) {
    ProgramState state = TwoPhotographs();
    state.CalibrationGums = {Gum({0.90f, 0.50f, 0.70f, 0.60f})};
    state.CalibrationIndex = 1;
    const TSpecimenMeasures measures = CalcMeasures(state, CalcResults(state));
    EXPECT_FALSE(measures.Equivalent.Cycles);
    EXPECT_FALSE(measures.MixingRatio);
    EXPECT_THAT(measures.Notes, ElementsAre("no equivalent cycles: the expected spreads of the calibration gum "
                                            "[Lot 7] neither fall nor rise steadily with the cycles"));
}

// A specimen of `Pixels` pixels, `Colour` in turn with mid grey, in a
// colour space whose spread of channel 0 is then not a number: in RGB a
// single pixel has none, in HSI pixels without a hue (all grey) have none.
struct TNotANumberCase {
    const char* Name;
    std::int32_t Space;
    int Pixels;
    std::array<int, 3> Colour;
    const char* Cause;
};
void PrintTo(const TNotANumberCase& c, std::ostream* os) { *os << c.Name; }

class SpreadNotANumber : public ::testing::TestWithParam<TNotANumberCase> {};

// The note names the cause that holds, not always the one of a single pixel.
TEST_P(SpreadNotANumber, TheNoteOnEquivalentCyclesSaysWhy) {
    const TNotANumberCase& c = GetParam();
    ProgramState state = PictureState(
        20, 20, c.Space, [&](int x, int) { return x % 2 ? std::array<int, 3>{128, 128, 128} : c.Colour; },
        [&](int x, int y) -> std::uint8_t { return y * 20 + x < c.Pixels ? 1 : 0; });
    state.ChewCyclesText = "20";
    state.CalibrationGums = {Gum({0.90f, 0.80f, 0.70f, 0.60f})};
    state.CalibrationIndex = 1;
    const TResultStatistics stats = CalcResults(state);
    const TSpecimenMeasures measures = CalcMeasures(state, stats);
    ASSERT_EQ(stats.N, c.Pixels);
    ASSERT_TRUE(std::isnan(stats.StDevs[0]));
    EXPECT_THAT(measures.Notes, ElementsAre(std::string("no equivalent cycles: the specimen's spread is not a number (") +
                                            c.Cause + ")"));
    EXPECT_EQ(NotANumberCause(measures), c.Cause);
}

INSTANTIATE_TEST_SUITE_P(Causes, SpreadNotANumber,
                         ::testing::Values(TNotANumberCase{"OnePixel", csRGB, 1, {200, 0, 0}, "one pixel"},
                                           TNotANumberCase{"AllGrey", csHSI, 400, {60, 60, 60},
                                                           "no pixel of the specimen has a hue: all are grey"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace mixalys
