#include "app/specimen/AnalysisCommands.h"

#include "analysis/ColourSpaces.h"

#include "app/specimen/ImageCommands.h"
#include "common/StrRes.h"
#include "common/NumberFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace mixalys {
namespace {

struct TRgb {
    int r, g, b;
};

// A working image of w x h pixels coloured by `colour`, converted into
// `space`, with no strokes and a mask full of a value Calculate never writes.
ProgramState MakeState(int w, int h, const std::function<TRgb(int, int)>& colour, std::int32_t space = csRGB) {
    ProgramState state;
    state.ImageWidth = w;
    state.ImageHeight = h;
    state.SourceBitmap.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRgb c = colour(x, y);
            std::uint8_t* px = state.SourceBitmap.ScanLine(y) + 3 * x;
            px[0] = static_cast<std::uint8_t>(c.b);
            px[1] = static_cast<std::uint8_t>(c.g);
            px[2] = static_cast<std::uint8_t>(c.r);
        }
    state.PixelRGB.Resize(w, h);
    state.PixelColours.Resize(w, h);
    state.ScribbleMap.Resize(w, h, 0);
    state.ForegroundMask.Resize(w, h, 7);
    state.ColourSpace = space;
    GetPixelsFromImage(state);
    return state;
}

std::function<TRgb(int, int)> Noise(unsigned seed) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](int, int) {
        std::uniform_int_distribution<int> byte(0, 255);
        return TRgb{byte(*rng), byte(*rng), byte(*rng)};
    };
}

// Pixels of `mask` that differ from `expected(x, y)`, as "(x,y)=v" text.
std::string MaskMismatches(const T2DByteArray& mask, const std::function<int(int, int)>& expected) {
    std::string out;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask(x, y) != expected(x, y))
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(mask(x, y)) + " ";
    return out;
}

// ---------------------------------------------------------------------------
// Calculate

class RedBlueSplit : public ::testing::TestWithParam<std::int32_t> {};

// A pure red left half and a pure blue right half, a foreground stroke on
// the left image edge and a background stroke on the blue half's first column.
ProgramState RedBlueState(std::int32_t space, int w = 20, int h = 12) {
    ProgramState state = MakeState(w, h, [w](int x, int) { return x < w / 2 ? TRgb{255, 0, 0} : TRgb{0, 0, 255}; }, space);
    for (int y = 0; y < h; ++y) {
        state.ScribbleMap(0, y) = 1;
        state.ScribbleMap(w / 2, y) = 2;
    }
    return state;
}

TEST_P(RedBlueSplit, SeparatesTheHalves) {
    ProgramState state = RedBlueState(GetParam());
    const TSegmentationResult result = Calculate(state);
    EXPECT_EQ(MaskMismatches(state.ForegroundMask, [](int x, int) { return x < 10 ? 1 : 0; }), "");
    EXPECT_EQ(result.ForegroundSampleCount, 12);
    EXPECT_EQ(result.BackgroundSampleCount, 12);
    EXPECT_EQ(result.MaskCounts, (std::array<std::int64_t, 3>{120, 120, 0}));
    EXPECT_FALSE(result.ColourSpaceChanged);
}

INSTANTIATE_TEST_SUITE_P(EverySpace, RedBlueSplit, ::testing::Values(csRGB, csNormalisedRGB, csHSI, csYCbCr),
                         [](const auto& info) {
                             std::string name = ColourSpaceName(info.param);
                             std::erase(name, ' ');
                             return name;
                         });

TEST(Calculate, ConstrictionErodesFromTheBackgroundNotFromTheImageEdge) {
    for (int radius : {1, 3, 40}) {
        ProgramState state = RedBlueState(csRGB);
        state.ErodeForeground = radius;
        const TSegmentationResult result = Calculate(state);
        // The red half touches the image edge on three sides; only the
        // columns within the radius of the blue half are removed.
        EXPECT_EQ(MaskMismatches(state.ForegroundMask, [radius](int x, int) { return x >= 10 ? 0 : x >= 10 - radius ? 2 : 1; }),
                  "")
            << "radius " << radius;
        const std::int64_t removed = 12 * std::min(radius, 10);
        EXPECT_EQ(result.MaskCounts, (std::array<std::int64_t, 3>{120, 120 - removed, removed})) << "radius " << radius;
    }
}

TEST(Calculate, EqualDistancesGiveForeground) {
    // One colour everywhere and one stroke of each kind on it: both stroke
    // sets have the same density, so every unscribbled pixel has membership
    // 0.5, and the listed pixels lie one equal step from either stroke.
    ProgramState state = MakeState(5, 3, [](int, int) { return TRgb{90, 140, 60}; });
    state.ScribbleMap(1, 1) = 1;
    state.ScribbleMap(3, 1) = 2;
    state.ThresholdThumbnail = false;
    Calculate(state);
    const auto grey = [&](int x, int y) { return static_cast<int>(state.Thumbnail.ScanLine(y)[3 * x]); };
    // Distance thumbnail: strokes black and white, equal distances mid grey.
    EXPECT_EQ(grey(1, 1), 0);
    EXPECT_EQ(grey(3, 1), 255);
    EXPECT_EQ(state.ForegroundMask(3, 1), 0);
    // (1, 2) is reached by the background only through the bottom-row pass.
    for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {3, 0}, {0, 1}, {2, 1}, {4, 1}, {1, 2}}) {
        EXPECT_EQ(grey(x, y), 128) << x << "," << y;
        EXPECT_EQ(state.ForegroundMask(x, y), 1) << x << "," << y;
    }
    // The corners average their three neighbours, the stroke among them
    // included: a step e from each stroke to its neighbours makes the left
    // corners (2e/3 from the foreground, 4e/3 from the background) a third
    // of the way and the right ones two thirds.
    EXPECT_EQ(grey(0, 0), 85);
    EXPECT_EQ(grey(0, 2), 85);
    EXPECT_EQ(grey(4, 0), 170);
    EXPECT_EQ(grey(4, 2), 170);
    EXPECT_EQ(state.ForegroundMask(0, 0), 1);
    EXPECT_EQ(state.ForegroundMask(4, 2), 0);
}

struct StrokeCase {
    const char* name;
    std::vector<std::array<int, 3>> strokes;  // x, y, label
    int expected;                             // the value of every mask pixel
    friend std::ostream& operator<<(std::ostream& os, const StrokeCase& c) { return os << c.name; }
};

class OneKindOfStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(OneKindOfStroke, DecidesEveryPixel) {
    const StrokeCase& c = GetParam();
    const int w = 16, h = 11;
    ProgramState state = MakeState(w, h, Noise(7), csHSI);
    for (const auto& s : c.strokes) state.ScribbleMap(s[0], s[1]) = s[2];
    Calculate(state);
    EXPECT_EQ(MaskMismatches(state.ForegroundMask, [&](int, int) { return c.expected; }), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneKindOfStroke,
    ::testing::Values(StrokeCase{"NoStrokes", {}, 1},
                      StrokeCase{"ForegroundOnly", {{3, 2, 1}, {4, 2, 1}, {12, 9, 1}}, 1},
                      StrokeCase{"BackgroundOnlyTopLeft", {{1, 1, 2}, {2, 1, 2}}, 0},
                      // This stroke reaches the bottom row only from the right;
                      // the bottom-row pass must carry it to the left corner.
                      StrokeCase{"BackgroundOnlyNearBottomRight", {{14, 9, 2}}, 0},
                      StrokeCase{"BackgroundOnlyOnBottomRow", {{13, 10, 2}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Narrow pictures, red then blue along their length, with one stroke of each
// kind: every pixel is decided by its distances, so exactly the red part is
// specimen. One pixel wide or high gives no pass a range; two wide leaves
// most of the right column unreached by the passes; two high leaves the
// corners unreached, which are then averaged from each other. Three wide is
// the first width the passes cover.
struct NarrowCase {
    int w, h;
    std::array<int, 2> foreground, background;  // x, y of the strokes
    friend std::ostream& operator<<(std::ostream& os, const NarrowCase& c) { return os << c.w << "x" << c.h; }
};

class NarrowPictures : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowPictures, GetEveryPixelDecidedByItsDistances) {
    const NarrowCase& c = GetParam();
    const bool tall = c.h > c.w;
    const int length = tall ? c.h : c.w;
    const auto red = [&](int x, int y) { return (tall ? y : x) < length / 2; };
    ProgramState state = MakeState(c.w, c.h, [&](int x, int y) { return red(x, y) ? TRgb{255, 0, 0} : TRgb{0, 0, 255}; });
    state.ScribbleMap(c.foreground[0], c.foreground[1]) = 1;
    state.ScribbleMap(c.background[0], c.background[1]) = 2;
    const TSegmentationResult result = Calculate(state);
    EXPECT_EQ(MaskMismatches(state.ForegroundMask, [&](int x, int y) { return red(x, y) ? 1 : 0; }), "");
    EXPECT_EQ(result.MaskCounts[1], c.w * c.h / 2);
    EXPECT_EQ(state.Thumbnail.Width(), c.w);
    EXPECT_EQ(state.Thumbnail.Height(), c.h);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NarrowPictures,
                         ::testing::Values(NarrowCase{1, 10, {0, 1}, {0, 8}}, NarrowCase{2, 10, {1, 1}, {1, 8}},
                                           NarrowCase{3, 10, {1, 1}, {1, 8}}, NarrowCase{10, 1, {1, 0}, {8, 0}},
                                           NarrowCase{10, 2, {1, 0}, {8, 1}}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

TEST(Calculate, OnePixelIsDecidedByItsOwnStroke) {
    for (std::int32_t label : {0, 1, 2}) {
        ProgramState state = MakeState(1, 1, Noise(3));
        state.ScribbleMap(0, 0) = label;
        state.ThresholdThumbnail = false;
        Calculate(state);
        EXPECT_EQ(state.ForegroundMask(0, 0), label == 2 ? 0 : 1) << label;
        ASSERT_EQ(state.Thumbnail.Width(), 1);
        EXPECT_EQ(state.Thumbnail.ScanLine(0)[0], label == 0 ? 128 : label == 1 ? 0 : 255) << label;
    }
}

TEST(Calculate, ThresholdThumbnailShowsTheMaskValues) {
    ProgramState state = RedBlueState(csHSI);
    state.ErodeForeground = 2;
    Calculate(state);
    ASSERT_EQ(state.Thumbnail.Width(), 20);
    ASSERT_EQ(state.Thumbnail.Height(), 12);
    const int grey[3] = {0, 127, 255};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* px = state.Thumbnail.ScanLine(y) + 3 * x;
            const int g = grey[state.ForegroundMask(x, y)];
            ASSERT_TRUE(px[0] == g && px[1] == g && px[2] == g) << x << "," << y;
        }
}

TEST(Calculate, TakesOverTheCalibrationGumsColourSpaceOnce) {
    ProgramState state = RedBlueState(csHSI);
    TGumCalibrationData gum;
    gum.name = "Gum";
    gum.space = csYCbCr;
    state.CalibrationGums = {TGumCalibrationData{}, gum};  // the first is RGB
    state.CalibrationIndex = 2;
    ASSERT_EQ(CalibrationColourSpaceSwitch(state), csYCbCr);
    EXPECT_EQ(CalibrationSpaceChangeMessage(csYCbCr),
              (TMessage{TMessageKind::Information, TMessageButton::Close,
                        Format(StrRes::CalibrationSpaceChangeFormat, {"YCbCr"})}));

    const TSegmentationResult first = Calculate(state);
    EXPECT_TRUE(first.ColourSpaceChanged);
    EXPECT_EQ(state.ColourSpace, csYCbCr);
    EXPECT_EQ(state.PixelColours(0, 0), ConvertColour(csYCbCr, state.PixelRGB(0, 0)));
    EXPECT_EQ(MaskMismatches(state.ForegroundMask, [](int x, int) { return x < 10 ? 1 : 0; }), "");

    EXPECT_EQ(CalibrationColourSpaceSwitch(state), std::nullopt);
    const TSegmentationResult second = Calculate(state);
    EXPECT_FALSE(second.ColourSpaceChanged);

    // "<none>" and an index beyond the list change nothing.
    for (std::int32_t index : {0, 3, -1}) {
        state.CalibrationIndex = index;
        EXPECT_EQ(CalibrationColourSpaceSwitch(state), std::nullopt);
        EXPECT_FALSE(Calculate(state).ColourSpaceChanged) << index;
        EXPECT_EQ(state.ColourSpace, csYCbCr) << index;
    }
}

TEST(Calculate, EmptyImageAndMismatchedGrids) {
    ProgramState empty;
    empty.Thumbnail.SetSize(3, 3);
    EXPECT_NO_THROW(Calculate(empty));
    EXPECT_TRUE(empty.Thumbnail.Empty());

    ProgramState state = MakeState(4, 4, Noise(1));
    state.ScribbleMap.Resize(4, 3);
    EXPECT_THROW(Calculate(state), std::logic_error);
}

}  // namespace
}  // namespace mixalys
