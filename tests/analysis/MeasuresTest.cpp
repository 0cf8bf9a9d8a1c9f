#include "analysis/ColourSpaces.h"
#include "analysis/Measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace mixalys {
namespace {

constexpr double kPi = std::numbers::pi;

// The HSI hue channel's value of an angle on the usual wheel (red 0, yellow
// 60, blue 240 degrees): the converter's angle lies in (-pi, pi].
float HueOfDegrees(double degrees) {
    const double a = (degrees > 180.0 ? degrees - 360.0 : degrees) * kPi / 180.0;
    return static_cast<float>((a / kPi + 1.0) / 2.0);
}

vector3 FromBytes(int r, int g, int b) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}

struct THueCase {
    const char* name;
    std::vector<double> degrees;  // saturated specimen pixels
    double mean, r, voh, sd;      // as the literature gives them
    double meanTolerance, sdTolerance;
    friend std::ostream& operator<<(std::ostream& os, const THueCase& c) { return os << c.name; }
};

class HueCheckValues : public ::testing::TestWithParam<THueCase> {};

// Beside the case's pixels lie pixels that must not count: a grey one of
// the specimen, whose hue (red) would pull the mean, and a saturated one
// outside it.
TEST_P(HueCheckValues, GiveTheCircularFigures) {
    const THueCase& c = GetParam();
    const int w = static_cast<int>(c.degrees.size()) + 2;
    T2DV3Array hsi(w, 1);
    T2DByteArray mask(w, 1);
    for (std::size_t i = 0; i < c.degrees.size(); ++i) {
        hsi(static_cast<int>(i), 0) = {HueOfDegrees(c.degrees[i]), 1.0f, 0.5f};
        mask(static_cast<int>(i), 0) = 1;
    }
    hsi(w - 2, 0) = {0.5f, 0.0f, 0.7f};
    mask(w - 2, 0) = 1;
    hsi(w - 1, 0) = {HueOfDegrees(180.0), 1.0f, 0.5f};
    mask(w - 1, 0) = 2;

    const THueSums sums = SumHues(mask, hsi);
    const THueMeasure hue = MeasureHue(sums);
    EXPECT_EQ(hue.Pixels, static_cast<std::int32_t>(c.degrees.size()));
    EXPECT_NEAR(hue.MeanDeg, c.mean, c.meanTolerance);
    EXPECT_NEAR(MeanResultantLength(sums), c.r, 5e-7);
    EXPECT_NEAR(hue.Voh, c.voh, 5e-7);
    EXPECT_NEAR(hue.SdDeg, c.sd, c.sdTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Literature, HueCheckValues,
    ::testing::Values(THueCase{"AcrossRed", {355, 5, 5, 5, 5}, 3.0049, 0.997566, 0.002434, 4.000, 5e-5, 5e-4},
                      THueCase{"RedAndChartreuse", {0, 90}, 45.0, 0.707107, 0.292893, 47.70, 1e-9, 5e-3},
                      THueCase{"BlueAndMagenta", {220, 220, 220, 340}, 239.107, 0.661438, 0.338562, 52.09, 5e-4, 5e-3}),
    [](const auto& info) { return info.param.name; });

TEST(MeasureHue, DegenerateSetsOfHues) {
    // No pixel with a hue: nothing but the count is a number.
    const THueMeasure none = MeasureHue(THueSums{});
    EXPECT_EQ(none.Pixels, 0);
    EXPECT_TRUE(std::isnan(none.MeanDeg) && std::isnan(none.Voh) && std::isnan(none.SdDeg));

    // One hue many times: R may come out a rounding step above 1, the
    // spread is still 0, not the root of a negative number.
    THueSums same;
    const double angle = HueOfDegrees(100.0) * 2.0 * kPi - kPi;
    for (int i = 0; i < 7; ++i) same.SC += std::cos(angle), same.SS += std::sin(angle), ++same.M;
    const THueMeasure one = MeasureHue(same);
    EXPECT_NEAR(one.Voh, 0.0, 1e-15);
    EXPECT_NEAR(one.SdDeg, 0.0, 1e-5);
    EXPECT_FALSE(std::signbit(MeasureHue(THueSums{3.0, 0.0, 3}).SdDeg)) << "no -0 for the JSON";
    EXPECT_NEAR(one.MeanDeg, 100.0, 1e-4);

    // Hues that cancel: R = 0, an infinite spread.
    const THueMeasure opposite = MeasureHue(THueSums{0.0, 0.0, 2});
    EXPECT_EQ(opposite.Voh, 1.0);
    EXPECT_TRUE(std::isinf(opposite.SdDeg));

    // A mean a hair below 0 degrees stays in [0, 360).
    const THueMeasure wrap = MeasureHue(THueSums{1.0, -1e-17, 1});
    EXPECT_GE(wrap.MeanDeg, 0.0);
    EXPECT_LT(wrap.MeanDeg, 360.0);
}

// A seeded picture with greys, blacks and every mask value.
struct TRandomPicture {
    T2DV3Array RGB, HSI;
    T2DByteArray Mask;
    TRandomPicture(int w, int h, unsigned seed) : RGB(w, h), HSI(w, h), Mask(w, h) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int kind = pick(rng);
                const int r = byte(rng);
                RGB(x, y) = kind == 0 ? FromBytes(r, r, r) : FromBytes(r, byte(rng), byte(rng));
                HSI(x, y) = ConvertColour(csHSI, RGB(x, y));
                Mask(x, y) = static_cast<std::uint8_t>(kind < 6 ? 1 : kind < 8 ? 2 : 0);
            }
    }
};

TEST(SumHuesOfRGB, EqualsTheSumsOfThePictureConvertedToHSI) {
    const TRandomPicture p(173, 41, 7);
    for (const TColumnRange columns : {TColumnRange{}, TColumnRange{0, 60}, TColumnRange{60, 173}}) {
        const THueSums fromRGB = SumHuesOfRGB(p.Mask, p.RGB, columns);
        const THueSums fromHSI = SumHues(p.Mask, p.HSI, columns);
        EXPECT_EQ(fromRGB.SC, fromHSI.SC) << columns.Begin;
        EXPECT_EQ(fromRGB.SS, fromHSI.SS) << columns.Begin;
        EXPECT_EQ(fromRGB.M, fromHSI.M) << columns.Begin;
        EXPECT_GT(fromRGB.M, 0);
    }
}

// Measuring some columns is measuring the picture cut to them: the same
// rounding points, the same order.
TEST(MeasureSpecimen, OverColumnsEqualsThePictureCutToThem) {
    const TRandomPicture p(97, 53, 11);
    const int begin = 38, end = 90;
    T2DV3Array cutHSI(end - begin, 53), cutRGB(end - begin, 53);
    T2DByteArray cutMask(end - begin, 53);
    for (int y = 0; y < 53; ++y)
        for (int x = begin; x < end; ++x) {
            cutHSI(x - begin, y) = p.HSI(x, y);
            cutRGB(x - begin, y) = p.RGB(x, y);
            cutMask(x - begin, y) = p.Mask(x, y);
        }
    for (const bool hsi : {false, true}) {
        const T2DV3Array& colours = hsi ? p.HSI : p.RGB;
        const TSpecimenMeasure part = MeasureSpecimen(p.Mask, colours, hsi, {begin, end});
        const TSpecimenMeasure cut = MeasureSpecimen(cutMask, hsi ? cutHSI : cutRGB, hsi);
        EXPECT_EQ(part.N, cut.N);
        EXPECT_EQ(part.Averages, cut.Averages) << "hsi " << hsi;
        EXPECT_EQ(part.StDevs, cut.StDevs) << "hsi " << hsi;
        EXPECT_EQ(part.HueSums.has_value(), hsi);
    }
}

// Two photographs side by side, 6 + 4 columns: side 1 magenta on grey,
// side 2 half red, half green. Side 1 has one hue (300 degrees), side 2
// two 120 degrees apart (mean 60, R = cos 60 = 0.5).
struct TTwoSides {
    T2DV3Array RGB{10, 4};
    T2DByteArray Mask{10, 4};
    TTwoSides() {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool edge = y == 0;  // background on both sides
                RGB(x, y) = edge ? FromBytes(128, 128, 128)
                            : x < 6 ? FromBytes(255, 0, 255)
                            : (x + y) % 2 ? FromBytes(255, 0, 0) : FromBytes(0, 255, 0);
                Mask(x, y) = edge ? 0 : 1;
            }
    }
    T2DV3Array In(std::int32_t space) const {
        T2DV3Array out(10, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) out(x, y) = ConvertColour(space, RGB(x, y));
        return out;
    }
};

TEST(MeasureSides, SidesKnownByConstruction) {
    const TTwoSides p;
    const double sd60 = std::sqrt(-2.0 * std::log(0.5)) * 180.0 / kPi;  // 67.5 degrees
    for (const std::int32_t space : {csHSI, csRGB}) {
        SCOPED_TRACE(space);
        const auto sides = MeasureSides(p.Mask, p.In(space), p.RGB, space, 6);
        EXPECT_EQ(sides[0].Channels.N, 18);
        EXPECT_EQ(sides[1].Channels.N, 12);
        // One colour: no spread, but for the float sums' rounding of 1/3 and 2/3.
        for (const float sd : sides[0].Channels.StDevs) EXPECT_NEAR(sd, 0.0f, 1e-7f);
        EXPECT_NEAR(sides[0].Hue.MeanDeg, 300.0, 1e-4);
        EXPECT_NEAR(sides[0].Hue.Voh, 0.0, 1e-12);
        EXPECT_EQ(sides[0].Hue.Pixels, 18);
        EXPECT_NEAR(sides[1].Hue.MeanDeg, 60.0, 1e-4);
        EXPECT_NEAR(sides[1].Hue.Voh, 0.5, 1e-7);
        EXPECT_NEAR(sides[1].Hue.SdDeg, sd60, 1e-5);

        const TMeanOfSides mean = MeanOfSides(sides, space == csHSI);
        EXPECT_EQ(mean.N, 15.0);
        EXPECT_NEAR(mean.HueVoh, 0.25, 1e-7);
        EXPECT_NEAR(mean.HueSdDeg, sd60 / 2, 1e-5);
        // 300 and 60 degrees meet at 0, not at their plain average 180.
        EXPECT_NEAR(std::fmod(mean.HueMeanDeg + 180.0, 360.0), 180.0, 1e-4);
        EXPECT_EQ(mean.HuePixels, 15.0);
    }
    // In RGB the channels are plain: side 2's red is 0 or 1 on six pixels each.
    const auto rgb = MeasureSides(p.Mask, p.RGB, p.RGB, csRGB, 6);
    EXPECT_FLOAT_EQ(rgb[1].Channels.Averages[0], 0.5f);
    EXPECT_FLOAT_EQ(rgb[1].Channels.StDevs[0], static_cast<float>(std::sqrt(3.0 / 11.0)));
    EXPECT_FLOAT_EQ(static_cast<float>(MeanOfSides(rgb, false).Averages[0]), 0.75f);
    // In HSI channel 0 is the hue on its 0..1 scale, an angle too.
    const auto hsi = MeasureSides(p.Mask, p.In(csHSI), p.RGB, csHSI, 6);
    // Magenta (1/3) and side 2's mean, yellow (2/3), meet at red (0.5).
    EXPECT_NEAR(MeanOfSides(hsi, true).Averages[0], 0.5, 1e-6);
}

TEST(MeasureSides, ASideWithoutSpecimenHasNoFiguresNorHasTheMean) {
    const TTwoSides p;
    T2DByteArray mask = p.Mask;
    for (int y = 0; y < 4; ++y)
        for (int x = 6; x < 10; ++x) mask(x, y) = 0;
    const auto sides = MeasureSides(mask, p.RGB, p.RGB, csRGB, 6);
    EXPECT_EQ(sides[1].Channels.N, 0);
    EXPECT_EQ(sides[1].Hue.Pixels, 0);
    const TMeanOfSides mean = MeanOfSides(sides, false);
    EXPECT_EQ(mean.N, 9.0);
    EXPECT_TRUE(std::isnan(mean.StDevs[0]) && std::isnan(mean.HueVoh) && std::isnan(mean.HueMeanDeg));
}

struct TCyclesCase {
    const char* name;
    std::vector<std::int32_t> cycles;
    std::vector<float> means;
    float spread;
    std::optional<double> expected;
    TCyclesBound bound;
    TEquivalentProblem problem;
    friend std::ostream& operator<<(std::ostream& os, const TCyclesCase& c) { return os << c.name; }
};

class EquivalentCyclesCases : public ::testing::TestWithParam<TCyclesCase> {};

TEST_P(EquivalentCyclesCases, FollowTheCalibrationPoints) {
    const TCyclesCase& c = GetParam();
    TGumCalibrationData gum;
    gum.name = "Gum";
    gum.channel = 1;
    gum.cycles = c.cycles;
    gum.means = c.means;
    gum.stdevs.assign(c.means.size(), 0.02f);
    const TEquivalentCycles e = EquivalentCycles(gum, {9.0f, c.spread, 9.0f});
    EXPECT_EQ(e.Problem, c.problem);
    EXPECT_EQ(e.Bound, c.bound);
    ASSERT_EQ(e.Cycles.has_value(), c.expected.has_value());
    // The points are floats: a spread of 0.25f is not exactly halfway.
    if (c.expected) {
        EXPECT_NEAR(*e.Cycles, *c.expected, 1e-6 * *c.expected);
    }
}

const std::vector<std::int32_t> kCycles = {5, 10, 20, 40};
const std::vector<float> kFalling = {0.30f, 0.20f, 0.15f, 0.10f};
using P = TEquivalentProblem;
using B = TCyclesBound;

INSTANTIATE_TEST_SUITE_P(
    Cases, EquivalentCyclesCases,
    ::testing::Values(
        // ln(c) halfway between ln 5 and ln 10.
        TCyclesCase{"Inside", kCycles, kFalling, 0.25f, 5.0 * std::sqrt(2.0), B::None, P::None},
        TCyclesCase{"OnAPoint", kCycles, kFalling, 0.15f, 20.0, B::None, P::None},
        TCyclesCase{"OnTheLastPoint", kCycles, kFalling, 0.10f, 40.0, B::None, P::None},
        TCyclesCase{"Below", kCycles, kFalling, 0.35f, 5.0, B::Below, P::None},
        TCyclesCase{"Above", kCycles, kFalling, 0.05f, 40.0, B::Above, P::None},
        TCyclesCase{"UnsortedPoints", {20, 5, 40, 10}, {0.15f, 0.30f, 0.10f, 0.20f}, 0.25f, 5.0 * std::sqrt(2.0),
                    B::None, P::None},
        // A spread that grows with mixing: smaller means fewer cycles.
        TCyclesCase{"RisingInside", {10, 20}, {0.10f, 0.20f}, 0.15f, 10.0 * std::sqrt(2.0), B::None, P::None},
        TCyclesCase{"RisingBelow", {10, 20}, {0.10f, 0.20f}, 0.05f, 10.0, B::Below, P::None},
        // A point at 0 cycles has no logarithm: it is left out, not reached towards.
        TCyclesCase{"ZeroCyclesDropped", {0, 10, 20}, {0.50f, 0.30f, 0.20f}, 0.40f, 10.0, B::Below, P::None},
        TCyclesCase{"OnlyOnePointLeft", {0, 10}, {0.50f, 0.30f}, 0.40f, std::nullopt, B::None, P::TooFewPoints},
        TCyclesCase{"NotMonotone", {5, 10, 20}, {0.30f, 0.20f, 0.25f}, 0.22f, std::nullopt, B::None, P::NotMonotone},
        TCyclesCase{"FlatStretch", {5, 10, 20}, {0.30f, 0.30f, 0.20f}, 0.25f, std::nullopt, B::None, P::NotMonotone},
        TCyclesCase{"SpreadNotANumber", kCycles, kFalling, NAN, std::nullopt, B::None, P::NoSpread}),
    [](const auto& info) { return info.param.name; });

TEST(EquivalentCycles, AGumThatCannotBeUsedSaysWhy) {
    TGumCalibrationData gum;
    gum.cycles = {5, 10};
    gum.means = {0.3f, 0.2f};
    gum.stdevs = {0.02f};
    EXPECT_EQ(EquivalentCycles(gum, {0.25f, 0, 0}).Problem, TEquivalentProblem::Uneven);
    gum.stdevs = {0.02f, 0.02f};
    gum.channel = 3;
    EXPECT_EQ(EquivalentCycles(gum, {0.25f, 0, 0}).Problem, TEquivalentProblem::BadChannel);
}

TEST(MixingRatio, IsEquivalentCyclesPerChewingCycle) {
    const TEquivalentCycles e{40.0, TCyclesBound::Above, TEquivalentProblem::None};
    EXPECT_EQ(MixingRatio(e, 20), 2.0);
    EXPECT_EQ(MixingRatio(e, 0), std::nullopt);
    EXPECT_EQ(MixingRatio(TEquivalentCycles{}, 20), std::nullopt);
}

}  // namespace
}  // namespace mixalys
