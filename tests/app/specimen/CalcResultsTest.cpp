/*
 * Checks CalcResults, which turns the pixels marked 1 in a ProgramState's mask into per-channel
 * averages and deviations, text lines, export fields and, where a calibration gum applies, a Z
 * score. The tests fill the colour grid and mask by hand, run CalcResults, then read MemoResults
 * and ResultNumbers from the state and the returned statistics. Some pass state and statistics on
 * to PaintResultsGraph and search the bitmap for a red marker. Lines and fields are addressed by
 * position, so a change in their order affects many tests at once. Hue gets its own group of tests
 * because it is averaged as an angle.
 */
#include "app/specimen/AnalysisCommands.h"

#include "analysis/ColourSpaces.h"
#include "common/NumberFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace mixalys {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct TPixel {
    // Three channel values already in the state's colour space; MakeState stores them without
    // conversion.
    vector3 value;
    // 1 is specimen, 0 is background and 2 is specimen removed by the constriction. Only 1 enters
    // the figures.
    std::uint8_t mask;
};

// A one-row image of the given pixels.
ProgramState MakeState(std::int32_t space, const std::vector<TPixel>& pixels) {
    ProgramState state;
    const int w = static_cast<int>(pixels.size());
    // The image size is stored apart from the two grids, so all three have to be given the same
    // width and height.
    state.ImageWidth = w;
    state.ImageHeight = 1;
    state.PixelColours.Resize(w, 1);
    state.ForegroundMask.Resize(w, 1);
    for (int x = 0; x < w; ++x) {
        state.PixelColours(x, 0) = pixels[static_cast<std::size_t>(x)].value;
        state.ForegroundMask(x, 0) = pixels[static_cast<std::size_t>(x)].mask;
    }
    state.ColourSpace = space;
    // Both names carry a directory, so that a full path and a bare file name give different
    // results in the tests of ExportFullPath.
    state.ImageFileName1 = "scans/a.jpg";
    state.ImageFileName2 = "scans/b.jpg";
    // 20 cycles lies within the range of the gums used below, so a test that expects no comparison
    // has to get that from something other than this default.
    state.ChewCyclesText = "20";
    return state;
}

// Two RGB specimen pixels with red 0.2 and 0.4, among pixels that must not count.
ProgramState TwoPixelRGBSpecimen() {
    // Over the two counted pixels the averages are 0.3, 0.5 and 0.5. Counting either of the middle
    // two would shift them and raise the pixel count above 2.
    return MakeState(csRGB, {{{0.2f, 0.5f, 1.0f}, 1},
                             {{0.9f, 0.9f, 0.9f}, 2},  // removed by the constriction
                             {{0.7f, 0.1f, 0.3f}, 0},
                             {{0.4f, 0.5f, 0.0f}, 1}});
}

// The results graph as the window shows it after this CalcResults.
TBitmap24 Graph(const ProgramState& state, const TResultStatistics& stats) {
    TBitmap24 graph(ResultsGraphWidth, ResultsGraphHeight, 255);
    PaintResultsGraph(state, stats, graph);
    return graph;
}

// Looks for pure red only; the white background and grey text do not match.
bool HasRedPixel(const TBitmap24& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Three bytes per pixel in the order blue, green, red, so p[2] is the red one.
            const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            if (p[2] == 255 && p[1] == 0 && p[0] == 0) return true;
        }
    return false;
}

// Sets the decimal separator for one scope. The settings are shared by the whole program, so a
// test that left a comma behind would change the number texts expected by later tests.
class ScopedDecimalSeparator {
public:
    // The old settings are saved in the initialiser list, which runs before the body replaces
    // them.
    explicit ScopedDecimalSeparator(const std::string& separator) : m_saved(UserFormatSettings()) {
        SetUserFormatSettings({separator});
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT.
    ~ScopedDecimalSeparator() { SetUserFormatSettings(m_saved); }

private:
    TFormatSettings m_saved;
};

TEST(CalcResults, TwoPixelSpecimenGivesTheResultsTextAndFields) {
    ProgramState state = TwoPixelRGBSpecimen();
    // CalcResults only reports this radius, as the last export field; it erodes nothing itself,
    // and the count stays at 2.
    state.ErodeForeground = 3;
    const TResultStatistics stats = CalcResults(state);

    // Four general lines come first, then an average and a deviation for each channel: channel c
    // has its average at index 4 + 2c and its deviation at 5 + 2c. The deviation divides by n - 1:
    // for channel 0 the squares 0.01 + 0.01 over 1 give sqrt(0.02) = 0.14142, where dividing by n
    // would give 0.10000.
    EXPECT_THAT(state.MemoResults, ElementsAre("Image Files\ta.jpg\tb.jpg", "Colour Space\tRGB", "Number of Pixels\t2",
                                               "Specimen Chewing Cycles\t20", "Ch 0 Average\t0.30000",
                                               "Ch 0 St. Dev.\t0.14142", "Ch 1 Average\t0.50000",
                                               "Ch 1 St. Dev.\t0.00000", "Ch 2 Average\t0.50000",
                                               "Ch 2 St. Dev.\t0.70711"));
    // The order differs from the text: file, cycles, space, count, then the channel figures from
    // index 4 and the radius at 10. The figures are single-precision values written with 15
    // digits, hence 3.00000011920929E-001 for 0.3.
    EXPECT_THAT(state.ResultNumbers,
                ElementsAre("a.jpg", "20", "RGB", "2", "3.00000011920929E-001", "1.41421347856522E-001",
                            "5.00000000000000E-001", "0.00000000000000E+000", "5.00000000000000E-001",
                            "7.07106769084930E-001", "3"));
    EXPECT_EQ(stats.N, 2);
    EXPECT_EQ(stats.Cycles, 20);
    EXPECT_FALSE(stats.Calibration.has_value());
}

// The deviations are taken from the averages rounded to floats: 0.1 + 0.1 +
// 0.1 divided by 3 is 0.1 again only after that rounding. (A vectorising
// compiler that keeps the unrounded quotient reports a spread of 3E-009.)
TEST(CalcResults, IdenticalPixelsHaveNoSpread) {
    ProgramState state = MakeState(csRGB, {{{0.1f, 0.1f, 0.1f}, 1}, {{0.1f, 0.1f, 0.1f}, 1}, {{0.1f, 0.1f, 0.1f}, 1}});
    CalcResults(state);
    // Fields 5, 7 and 9 are the deviations of channels 0, 1 and 2.
    for (const std::size_t field : {5u, 7u, 9u})
        EXPECT_EQ(state.ResultNumbers[field], "0.00000000000000E+000") << "field " << field;
}

TEST(CalcResults, NumbersUseTheUsersDecimalSeparator) {
    // Has to stand before CalcResults, which writes the numbers into strings; a later change of
    // separator would not reach them.
    ScopedDecimalSeparator comma(",");
    ProgramState state = TwoPixelRGBSpecimen();
    CalcResults(state);
    EXPECT_EQ(state.MemoResults[4], "Ch 0 Average\t0,30000");
    EXPECT_EQ(state.MemoResults[5], "Ch 0 St. Dev.\t0,14142");
    EXPECT_EQ(state.ResultNumbers[4], "3,00000011920929E-001");
}

TEST(CalcResults, FullPathOptionShowsBothPathsAndExportsOnlyTheFirst) {
    ProgramState state = TwoPixelRGBSpecimen();
    state.ExportFullPath = true;
    CalcResults(state);
    EXPECT_EQ(state.MemoResults[0], "Image Files\tscans/a.jpg\tscans/b.jpg");
    EXPECT_EQ(state.ResultNumbers[0], "scans/a.jpg");

    state.ExportFullPath = false;
    state.ImageFileName2.clear();
    CalcResults(state);
    // The tab stays when there is no second name, which keeps the columns of the line in place.
    EXPECT_EQ(state.MemoResults[0], "Image Files\ta.jpg\t");
    EXPECT_EQ(state.ResultNumbers[0], "a.jpg");
}

TEST(CalcResults, NoSpecimenLeavesTheTextEmptyAndKeepsThePreviousFields) {
    // One background pixel and one removed pixel: the image has pixels, but none with mask 1.
    ProgramState state = MakeState(csRGB, {{{0.2f, 0.2f, 0.2f}, 0}, {{0.4f, 0.4f, 0.4f}, 2}});
    state.ResultNumbers[0] = "earlier.jpg";
    state.MemoResults = {"old line"};
    // This gum is usable at the default 20 cycles, so the missing red marker is due to the missing
    // specimen and not to the calibration.
    state.CalibrationGums = {{"Gum", csRGB, 0, 0, {10, 20}, {0.3f, 0.2f}, {0.02f, 0.03f}}};
    // The selection counts from 1, so 1 means the first gum in the list; 0 selects none.
    state.CalibrationIndex = 1;
    state.GraphType = gtGaussCurve;

    const TResultStatistics stats = CalcResults(state);
    EXPECT_EQ(stats.N, 0);
    EXPECT_THAT(state.MemoResults, IsEmpty());
    EXPECT_EQ(state.ResultNumbers[0], "earlier.jpg");
    EXPECT_FALSE(HasRedPixel(Graph(state, stats)));
}

TEST(CalcResults, WithoutAnImageDrawsTheEmptyGraph) {
    ProgramState state;  // as at start-up: no image, no grids
    // Deliberately another size than the results window's graph; the painter has to keep the size
    // it is given.
    TBitmap24 graph(60, 40, 0);
    PaintResultsGraph(state, CalcResults(state), graph);
    EXPECT_THAT(state.MemoResults, IsEmpty());
    EXPECT_EQ(graph.Width(), 60);
    // Only the white background and perhaps the grey text.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint8_t* p = graph.ScanLine(y) + 3 * x;
            ASSERT_TRUE((p[0] == 255 && p[1] == 255 && p[2] == 255) || (p[0] == 128 && p[1] == 128 && p[2] == 128));
        }
}

// With one pixel the divisor n - 1 is 0 and so is the sum of squares, and 0/0 is not a number. The
// text for it is -NAN in both the lines and the export fields.
TEST(CalcResults, OnePixelGivesNotANumberForEverySpread) {
    ProgramState state = MakeState(csRGB, {{{0.2f, 0.5f, 1.0f}, 1}});
    // The gum refers to channel 1 and its last point is at the default 20 cycles, so the
    // comparison does take place. Its score is not a number because the specimen's deviation is
    // not, yet the line is still written.
    state.CalibrationGums = {{"Gum", csRGB, 1, 0, {10, 20}, {0.3f, 0.2f}, {0.02f, 0.03f}}};
    state.CalibrationIndex = 1;
    CalcResults(state);
    EXPECT_EQ(state.MemoResults[5], "Ch 0 St. Dev.\t-NAN");
    EXPECT_EQ(state.MemoResults[7], "Ch 1 St. Dev.\t-NAN");
    EXPECT_EQ(state.MemoResults[9], "Ch 2 St. Dev.\t-NAN");
    EXPECT_EQ(state.ResultNumbers[5], "-NAN");
    EXPECT_EQ(state.ResultNumbers[7], "-NAN");
    EXPECT_EQ(state.ResultNumbers[9], "-NAN");
    EXPECT_EQ(state.MemoResults.back(), "Z score\t-NAN");
}

TEST(CalcResults, HuesEitherSideOfTheWrapAverageAtTheWrap) {
    // Hue runs from 0 to 1 around a circle, so 0.05 and 0.95 lie 0.05 either side of the wrap.
    // That is an angle of 0.1 pi each, the mean resultant length is cos(0.1 pi) = 0.95106, and the
    // spread is sqrt(0.04894) = 0.22123.
    ProgramState state = MakeState(csHSI, {{{0.05f, 0.5f, 0.3f}, 1}, {{0.95f, 0.5f, 0.5f}, 1}});
    CalcResults(state);
    // The linear average would be 0.5.
    EXPECT_THAT(state.MemoResults[4], AnyOf("Ch 0 Average\t0.00000", "Ch 0 Average\t1.00000"));
    // sqrt(1 - cos(0.1 pi))
    EXPECT_EQ(state.MemoResults[5], "Ch 0 St. Dev.\t0.22123");
    // Saturation and intensity are averaged linearly: (0.3 + 0.5) / 2 = 0.4.
    EXPECT_EQ(state.MemoResults[6], "Ch 1 Average\t0.50000");
    EXPECT_EQ(state.MemoResults[8], "Ch 2 Average\t0.40000");
}

struct HueCase {
    const char* name;
    std::vector<TPixel> pixels;
    const char* averageLine;
    const char* stDevLine;
    // Lets GoogleTest print a failing case by its name instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const HueCase& c) { return os << c.name; }
};

class SingleHue : public ::testing::TestWithParam<HueCase> {};

TEST_P(SingleHue, HasTheExpectedSpread) {
    ProgramState state = MakeState(csHSI, GetParam().pixels);
    CalcResults(state);
    EXPECT_EQ(state.MemoResults[4], GetParam().averageLine);
    EXPECT_EQ(state.MemoResults[5], GetParam().stDevLine);
}

// With three pixels of this hue the mean resultant length comes out one
// rounding step above 1.
const float kHueAboveOne = 0x1.914066p-1f;

// A single saturated pixel has a resultant length of 1 and so a hue spread of 0, whereas the n - 1
// formula of the other channels has no value there. In RoundingAboveOne, 1 minus the length is
// slightly negative, so a bare square root would give -NAN instead of 0.00000. In OnlyGreyPixels
// nothing is summed: the length is 0/0, and the angle of a zero vector, 0, maps back to hue 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleHue,
    ::testing::Values(HueCase{"OneSaturatedPixel", {{{0.25f, 0.5f, 0.5f}, 1}}, "Ch 0 Average\t0.25000",
                              "Ch 0 St. Dev.\t0.00000"},
                      HueCase{"RoundingAboveOne",
                              {{{kHueAboveOne, 0.5f, 0.5f}, 1}, {{kHueAboveOne, 0.5f, 0.5f}, 1},
                               {{kHueAboveOne, 0.5f, 0.5f}, 1}},
                              "Ch 0 Average\t0.78369", "Ch 0 St. Dev.\t0.00000"},
                      // Grey pixels have no hue: the mean is 0.5 and the spread not a number.
                      HueCase{"OnlyGreyPixels",
                              {{{0.5f, 0.0f, 0.2f}, 1}, {{0.5f, 0.0f, 0.7f}, 1}},
                              "Ch 0 Average\t0.50000", "Ch 0 St. Dev.\t-NAN"}),
    [](const auto& info) { return info.param.name; });

TEST(CalcResults, OneSaturatedPixelLeavesTheOtherChannelsNotANumber) {
    ProgramState state = MakeState(csHSI, {{{0.25f, 0.5f, 0.5f}, 1}});
    CalcResults(state);
    EXPECT_EQ(state.MemoResults[7], "Ch 1 St. Dev.\t-NAN");
    EXPECT_EQ(state.MemoResults[9], "Ch 2 St. Dev.\t-NAN");
}

// The hue's figures of a large image with many distinct hues, including grey
// and background pixels, against a plain pass over the pixels.
TEST(CalcResults, HueFiguresMatchAPlainPass) {
    constexpr int w = 400, h = 300;
    ProgramState state;
    state.ImageWidth = w;
    state.ImageHeight = h;
    state.ColourSpace = csHSI;
    state.PixelColours.Resize(w, h);
    state.ForegroundMask.Resize(w, h);
    // The fixed seed makes runs repeatable. The distribution may give other numbers with another
    // standard library, which does no harm because the expected figures are computed from the same
    // image.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255), maskValue(0, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = byte(rng), g = byte(rng), b = byte(rng);
            if (x % 17 == 0) g = b = r;  // some grey
            state.PixelColours(x, y) = ConvertColour(csHSI, {r / 255.0f, g / 255.0f, b / 255.0f});
            const int m = maskValue(rng);
            // Of the six equally likely values one gives background, one gives removed specimen
            // and four give specimen, so all three mask values occur.
            state.ForegroundMask(x, y) = static_cast<std::uint8_t>(m == 0 ? 0 : m == 1 ? 2 : 1);
        }

    double sc = 0.0, ss = 0.0;
    int m = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const vector3 v = state.PixelColours(x, y);
            // Skips what is not specimen and what has no saturation; written as a negated
            // comparison, it skips a saturation that is not a number too.
            if (state.ForegroundMask(x, y) != 1 || !(v[1] > 0.0f)) continue;
            // Maps hue 0 to 1 onto -pi to pi, the range atan2 returns, so that adding pi and
            // dividing by 2 pi below leads back to a hue.
            const double theta = v[0] * 2.0 * std::numbers::pi - std::numbers::pi;
            sc += std::cos(theta);
            ss += std::sin(theta);
            ++m;
        }
    const float mean = static_cast<float>((std::atan2(ss, sc) + std::numbers::pi) / (2.0 * std::numbers::pi));
    const double r = std::sqrt((sc / m) * (sc / m) + (ss / m) * (ss / m));
    // The difference is rounded to single precision before the root and the root is rounded again.
    // The comparison below is exact, so both roundings have to match those in CalcResults.
    const float spread = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(1.0 - r))));

    const TResultStatistics stats = CalcResults(state);
    EXPECT_EQ(stats.Averages[0], mean);
    EXPECT_EQ(stats.StDevs[0], spread);
}

// Calibration gum of cycles (10, 20, 40) against the two-pixel specimen, whose
// channel-0 standard deviation is sqrt(0.02).
struct CalibrationCase {
    const char* name;
    const char* cyclesText;
    // Spread of the gum's normal deviation at each of its points; it is the divisor of the Z
    // score.
    std::vector<float> stdevs;
    std::vector<std::string> calibrationLines;  // empty: no comparison
    bool marker;                                // red on the graph (a score beyond it at its edge)
    friend std::ostream& operator<<(std::ostream& os, const CalibrationCase& c) { return os << c.name; }
};

class CalibrationComparison : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibrationComparison, InterpolatesBetweenTheGumsPoints) {
    const CalibrationCase& c = GetParam();
    ProgramState state = TwoPixelRGBSpecimen();
    state.ChewCyclesText = c.cyclesText;
    state.CalibrationGums = {{"Test Gum", csRGB, 0, 0, {10, 20, 40}, {0.30f, 0.20f, 0.10f}, c.stdevs}};
    state.CalibrationIndex = 1;
    state.GraphType = gtGaussCurve;
    const TResultStatistics stats = CalcResults(state);

    // Ten lines precede the calibration lines. This has to be an ASSERT, as begin() + 10 would be
    // invalid on a shorter list.
    ASSERT_EQ(state.MemoResults.size(), 10 + c.calibrationLines.size());
    const std::vector<std::string> extra(state.MemoResults.begin() + 10, state.MemoResults.end());
    EXPECT_THAT(extra, ElementsAreArray(c.calibrationLines));
    EXPECT_EQ(stats.Calibration.has_value(), !c.calibrationLines.empty());
    EXPECT_EQ(HasRedPixel(Graph(state, stats)), c.marker);
}

const std::vector<float> kSpreads = {0.02f, 0.04f, 0.08f};

// Values between two points are interpolated linearly. At 30 cycles, halfway from 20 to 40, the
// normal deviation is (0.20 + 0.10) / 2 = 0.15 and its spread (0.04 + 0.08) / 2 = 0.06, so the
// score is (0.14142 - 0.15) / 0.06 = -0.143. Both end points belong to the range, but nothing is
// extrapolated: 41 and 5 give no comparison, nor does "abc", which counts as 0 and so lies before
// the first point.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationComparison,
    ::testing::Values(
        CalibrationCase{"Between20And40",
                        "30",
                        kSpreads,
                        {"Using [Test Gum] as reference (channel 0):", "Normal St. Dev. for 30 cycles\t0.15000",
                         "St. Dev. for 30 cycles\t0.06000", "Z score\t-0.143"},
                        true},
        CalibrationCase{"FirstPoint",
                        "10",
                        kSpreads,
                        {"Using [Test Gum] as reference (channel 0):", "Normal St. Dev. for 10 cycles\t0.30000",
                         "St. Dev. for 10 cycles\t0.02000", "Z score\t-7.929"},
                        true},
        CalibrationCase{"LastPointExactly",
                        "40",
                        kSpreads,
                        {"Using [Test Gum] as reference (channel 0):", "Normal St. Dev. for 40 cycles\t0.10000",
                         "St. Dev. for 40 cycles\t0.08000", "Z score\t0.518"},
                        true},
        CalibrationCase{"AfterTheLastPoint", "41", kSpreads, {}, false},
        CalibrationCase{"BeforeTheFirstPoint", "5", kSpreads, {}, false},
        CalibrationCase{"InvalidTextCountsAsZero", "abc", kSpreads, {}, false},
        // A deviation of 0 makes the gum unusable: no score rather than an infinite one.
        CalibrationCase{"ZeroSpreadMakesTheGumUnusable", "20", {0.0f, 0.0f, 0.0f}, {}, false}),
    [](const auto& info) { return info.param.name; });

// Gums that cannot be compared, and a selection that names no gum.
struct NoComparisonCase {
    const char* name;
    TGumCalibrationData gum;
    std::int32_t calibrationIndex;
    friend std::ostream& operator<<(std::ostream& os, const NoComparisonCase& c) { return os << c.name; }
};

class NoComparison : public ::testing::TestWithParam<NoComparisonCase> {};

TEST_P(NoComparison, WritesNoCalibrationLinesAndNoMarker) {
    // Both graph types are tried, since each could draw a marker of its own.
    for (const std::int32_t graphType : {gtFullCycleRange, gtGaussCurve}) {
        ProgramState state = TwoPixelRGBSpecimen();
        state.CalibrationGums = {GetParam().gum};
        state.CalibrationIndex = GetParam().calibrationIndex;
        state.GraphType = graphType;
        const TResultStatistics stats = CalcResults(state);
        EXPECT_EQ(state.MemoResults.size(), 10u) << "graph type " << graphType;
        EXPECT_FALSE(stats.Calibration.has_value()) << "graph type " << graphType;
        EXPECT_FALSE(HasRedPixel(Graph(state, stats))) << "graph type " << graphType;
    }
}

// Each gum that has points covers the default 20 cycles, so only the named defect can prevent the
// comparison. Channels run from 0 to 2, which puts 3 and -1 just outside. With unequal arrays the
// point at 20 cycles has no deviation to go with it. In the last case the gum is usable, but
// selection 2 is one past a list of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoComparison,
    ::testing::Values(NoComparisonCase{"NoPoints", {"Empty", csRGB, 0, 0, {}, {}, {}}, 1},
                      NoComparisonCase{"ChannelThree", {"Bad", csRGB, 3, 0, {10, 20}, {0.3f, 0.2f}, {0.02f, 0.03f}}, 1},
                      NoComparisonCase{"NegativeChannel",
                                       {"Bad", csRGB, -1, 0, {10, 20}, {0.3f, 0.2f}, {0.02f, 0.03f}},
                                       1},
                      NoComparisonCase{"ArraysOfUnequalLength", {"Bad", csRGB, 0, 0, {10, 20}, {0.3f}, {0.02f}}, 1},
                      NoComparisonCase{"IndexBeyondTheGums",
                                       {"Gum", csRGB, 0, 0, {10, 20}, {0.3f, 0.2f}, {0.02f, 0.03f}},
                                       2}),
    [](const auto& info) { return info.param.name; });

struct CyclesTextCase {
    const char* name;
    const char* text;
    // Empty when the text is rejected, which differs from a valid text that reads as 0.
    std::optional<std::int32_t> value;
    friend std::ostream& operator<<(std::ostream& os, const CyclesTextCase& c) { return os << c.name; }
};

class ChewingCyclesText : public ::testing::TestWithParam<CyclesTextCase> {};

TEST_P(ChewingCyclesText, IsReadStrictlyAndReportedAsUsed) {
    const CyclesTextCase& c = GetParam();
    EXPECT_EQ(ReadChewingCycles(c.text), c.value);

    ProgramState state = TwoPixelRGBSpecimen();
    state.ChewCyclesText = c.text;
    CalcResults(state);
    // CalcResults replaces a rejected text by 0 and reports the number it used, not the text
    // typed: "007" shows as 7 and "1.5" as 0.
    const std::string used = std::to_string(c.value.value_or(0));
    EXPECT_EQ(state.MemoResults[3], "Specimen Chewing Cycles\t" + used);
    EXPECT_EQ(state.ResultNumbers[1], used);
}

// The whole text has to be one decimal integer with an optional sign that fits in 32 bits; blanks,
// fractions and hexadecimal forms are rejected, not read up to the first odd character. 2147483648
// is one too large and is rejected instead of wrapping round. The smallest value is written as
// -2147483647 - 1 because the literal 2147483648 does not fit in a 32-bit int before the minus is
// applied.
INSTANTIATE_TEST_SUITE_P(Cases, ChewingCyclesText,
                         ::testing::Values(CyclesTextCase{"Plain", "25", 25}, CyclesTextCase{"Zero", "0", 0},
                                           CyclesTextCase{"PlusSign", "+7", 7},
                                           CyclesTextCase{"NegativeUsedUnchanged", "-5", -5},
                                           CyclesTextCase{"LeadingZeros", "007", 7},
                                           CyclesTextCase{"Largest", "2147483647", 2147483647},
                                           CyclesTextCase{"Smallest", "-2147483648", -2147483647 - 1},
                                           CyclesTextCase{"TooLarge", "2147483648", std::nullopt},
                                           CyclesTextCase{"Empty", "", std::nullopt},
                                           CyclesTextCase{"SignOnly", "-", std::nullopt},
                                           CyclesTextCase{"LeadingBlank", " 20", std::nullopt},
                                           CyclesTextCase{"TrailingBlank", "20 ", std::nullopt},
                                           CyclesTextCase{"Fraction", "1.5", std::nullopt},
                                           CyclesTextCase{"Hexadecimal", "0x10", std::nullopt},
                                           CyclesTextCase{"DollarHexadecimal", "$10", std::nullopt},
                                           CyclesTextCase{"Letters", "abc", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mixalys
