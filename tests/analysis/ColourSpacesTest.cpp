/*
 * Checks ConvertColour in three ways: against channel values worked out by hand, against results
 * that must be exact, and against the range 0 to 1. Every input goes through FromBytes, so the
 * colours are ones an 8-bit picture can hold. The listed cases allow for float rounding, while the
 * grey sweep demands exactly equal hue, saturation and chroma.
 */
#include "analysis/ColourSpaces.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mixalys {
namespace {

// Divides in double and rounds once to float, so 255 gives exactly 1. Values outside 0 to 255 are
// not clamped.
vector3 FromBytes(int r, int g, int b) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}

const float kThird = static_cast<float>(1.0 / 3.0);

struct ColourCase {
    // Serves as the test's name too, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    int r, g, b;
    std::int32_t space;
    vector3 expected;
    friend std::ostream& operator<<(std::ostream& os, const ColourCase& c) { return os << c.name; }
};

class KnownColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(KnownColours, GiveTheirChannelValues) {
    const auto& c = GetParam();
    const vector3 got = ConvertColour(c.space, FromBytes(c.r, c.g, c.b));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "channel " << i;
}

// Hue is expected as (degrees / 180 + 1) / 2 with degrees in (-180, 180]: green at 120 gives 5/6,
// blue at 240, taken as -120, gives 1/6. Greys have no hue and are expected at 0.5 like red; only
// saturation 0 tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownColours,
    ::testing::Values(
        ColourCase{"BlackRGB", 0, 0, 0, csRGB, {0, 0, 0}},
        ColourCase{"BlackNormalised", 0, 0, 0, csNormalisedRGB, {kThird, kThird, 0.5f}},
        ColourCase{"BlackHSI", 0, 0, 0, csHSI, {0.5f, 0, 0}},
        ColourCase{"BlackYCbCr", 0, 0, 0, csYCbCr, {0, 0.5f, 0.5f}},
        ColourCase{"WhiteRGB", 255, 255, 255, csRGB, {1, 1, 1}},
        ColourCase{"WhiteNormalised", 255, 255, 255, csNormalisedRGB, {kThird, kThird, 0.5f}},
        ColourCase{"WhiteHSI", 255, 255, 255, csHSI, {0.5f, 0, 1}},
        ColourCase{"WhiteYCbCr", 255, 255, 255, csYCbCr, {1, 0.5f, 0.5f}},
        ColourCase{"RedHSI", 255, 0, 0, csHSI, {0.5f, 1, kThird}},
        ColourCase{"RedNormalised", 255, 0, 0, csNormalisedRGB, {1, 0, 0.5f}},
        ColourCase{"GreenHue", 0, 255, 0, csHSI, {5.0f / 6, 1, kThird}},
        ColourCase{"BlueHue", 0, 0, 255, csHSI, {1.0f / 6, 1, kThird}},
        ColourCase{"MagentaHue", 255, 0, 255, csHSI, {kThird, 1, 2.0f / 3}},
        ColourCase{"YellowHSI", 255, 255, 0, csHSI, {2.0f / 3, 1, 2.0f / 3}},
        ColourCase{"CyanHSI", 0, 255, 255, csHSI, {1, 1, 2.0f / 3}}),
    [](const auto& info) { return info.param.name; });

TEST(ColourSpaceValues, ExactWhereTheValuesAreExact) {
    // Red's hue and cyan's hue sit exactly on 0.5 and 1.
    EXPECT_EQ(ConvertColour(csHSI, FromBytes(255, 0, 0))[0], 0.5f);
    // Cyan lies where the angle wraps: +180 degrees gives 1, but -180 would give 0.
    EXPECT_EQ(ConvertColour(csHSI, FromBytes(0, 255, 255))[0], 1.0f);
    for (int level = 0; level < 256; ++level) {
        const vector3 hsi = ConvertColour(csHSI, FromBytes(level, level, level));
        EXPECT_EQ(hsi[0], 0.5f) << "grey " << level;
        EXPECT_EQ(hsi[1], 0.0f) << "grey " << level;  // not a rounding residue of 1 - 3 * (1/3)
        const vector3 ycc = ConvertColour(csYCbCr, FromBytes(level, level, level));
        EXPECT_EQ(ycc[1], 0.5f) << "grey " << level;
        EXPECT_EQ(ycc[2], 0.5f) << "grey " << level;
    }
}

// Steps of 15 hit both ends, since 255 = 17 * 15, and give 18 levels per channel.
TEST(ColourSpaceValues, EveryChannelStaysWithinZeroAndOne) {
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                for (std::int32_t space : {csRGB, csNormalisedRGB, csHSI, csYCbCr}) {
                    const vector3 v = ConvertColour(space, FromBytes(r, g, b));
                    // A NaN fails both comparisons, so an undefined channel is caught as well.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_TRUE(v[c] >= 0.0f && v[c] <= 1.0f)
                            << "space " << space << " colour " << r << "," << g << "," << b << " channel " << c;
                }
}

}  // namespace
}  // namespace mixalys
