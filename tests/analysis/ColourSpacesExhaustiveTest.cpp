// Every one of the 2^24 colours converted by the program must give exactly
// the bits of the plain formulas computed with libm. The program's HSI takes
// a faster road to atan2 than libm; this is what proves it lands on the same
// floats.
#include "analysis/ColourSpaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mixalys {
namespace {

// Divides in double and rounds to float once; 255 gives exactly 1.
float Unit(int byte) { return static_cast<float>(byte / 255.0); }

// The sums run in double and are rounded to float at fixed points. Moving a cast can change the
// last bits, and the test compares bits. Pure red gives x = 1 and y = 0, hence angle 0, hue 0.5,
// saturation 1 and an intensity of a third.
vector3 PlainHSI(float R, float G, float B) {
    const float third = static_cast<float>(1.0 / 3.0);
    const float s = static_cast<float>(static_cast<double>(R) + G + B);
    // Black has the sum 0 and keeps these thirds, which avoids dividing 0 by 0.
    float r = third, g = third, b = third;
    if (s != 0.0f) {
        r = static_cast<float>(R / static_cast<double>(s));
        g = static_cast<float>(G / static_cast<double>(s));
        b = static_cast<float>(B / static_cast<double>(s));
    }
    const double y = (std::sqrt(3.0) / 2.0) * (static_cast<double>(g) - b);
    const double x = (2.0 * r - g - b) / 2.0;
    const float a = static_cast<float>(std::atan2(y, x));
    const float hue = static_cast<float>((a / std::numbers::pi + 1.0) / 2.0);
    float saturation = 0.0f;
    // Greys get exactly 0. For other colours the clamp catches a rounding error that would take
    // the result just below 0.
    if (!(R == G && G == B)) saturation = std::max(static_cast<float>(1.0 - 3.0 * std::min({r, g, b})), 0.0f);
    return {hue, saturation, static_cast<float>((static_cast<double>(R) + G + B) / 3.0)};
}

// Computes the components on their 8-bit scale, then maps them back to fractions. White gives y =
// 235 and cb = cr = 128, hence 1, 0.5 and 0.5.
vector3 PlainYCbCr(float R, float G, float B) {
    const float y = static_cast<float>(65.481 * R + 128.553 * G + 24.966 * B + 16.0);
    const float cb = static_cast<float>(-37.797 * R - 74.203 * G + 112.0 * B + 128.0);
    const float cr = static_cast<float>(112.0 * R - 93.786 * G - 18.214 * B + 128.0);
    return {static_cast<float>((y - 16.0) / 219.0), static_cast<float>((cb - 16.0) / 224.0),
            static_cast<float>((cr - 16.0) / 224.0)};
}

// Only the shares of red and green vary; the third component is fixed at 0.5, and black counts as
// an even mix.
vector3 PlainNormalised(float R, float G, float B) {
    const float s = static_cast<float>(static_cast<double>(R) + G + B);
    if (s == 0.0f) return {static_cast<float>(1.0 / 3.0), static_cast<float>(1.0 / 3.0), 0.5f};
    return {static_cast<float>(R / static_cast<double>(s)), static_cast<float>(G / static_cast<double>(s)), 0.5f};
}

// Stricter than ==, which takes 0.0 and -0.0 for equal.
bool SameBits(const vector3& a, const vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ColourSpacesExhaustive : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { UseBaselineColourKernels(GetParam()); }
    // Puts the default choice back, so that a later test does not run on the baseline kernel
    // unasked.
    void TearDown() override { UseBaselineColourKernels(false); }
};

// Both row kernels (AVX2 where the processor has it, and the baseline one).
INSTANTIATE_TEST_SUITE_P(Kernels, ColourSpacesExhaustive, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Baseline" : "Fastest"; });

// Checks each colour twice in each space: as converted with the whole picture and as converted
// alone by ConvertColour.
TEST_P(ColourSpacesExhaustive, EveryColourGivesThePlainFormulasBits) {
    // 256 reds at a time: a 4096 x 16 picture holds every green and blue.
    TBitmap24 picture(4096, 16);
    T2DV3Array pixelRGB(4096, 16), pixelColours(4096, 16);
    const std::int32_t spaces[] = {csHSI, csYCbCr, csNormalisedRGB};
    long mismatches[3] = {0, 0, 0};
    for (int red = 0; red < 256; ++red) {
        for (int i = 0; i < 65536; ++i) {
            // The flat index needs rows without gaps. A row takes 4096 * 3 = 12288 bytes, a
            // multiple of 4, so alignment to 4 bytes adds no padding.
            std::uint8_t* px = picture.Data() + static_cast<std::size_t>(i) * 3;
            // The low byte of i is blue and the high byte green: i = 300 gives blue 44 and green
            // 1. The check below takes them apart the same way.
            px[0] = static_cast<std::uint8_t>(i & 255);  // blue
            px[1] = static_cast<std::uint8_t>(i >> 8);   // green
            px[2] = static_cast<std::uint8_t>(red);
        }
        for (int k = 0; k < 3; ++k) {
            ConvertPixels(picture, spaces[k], pixelRGB, pixelColours);
            const vector3* got = pixelColours.Data();
            for (int i = 0; i < 65536; ++i) {
                const float R = Unit(red), G = Unit(i >> 8), B = Unit(i & 255);
                // The order of the formulas must match that of the spaces array.
                const vector3 want = k == 0 ? PlainHSI(R, G, B) : k == 1 ? PlainYCbCr(R, G, B) : PlainNormalised(R, G, B);
                if (!SameBits(got[i], want) || !SameBits(ConvertColour(spaces[k], {R, G, B}), want)) {
                    // Every mismatch is counted, but only the first five of each space are
                    // printed, so that a broken formula does not flood the output with millions of
                    // lines.
                    if (mismatches[k]++ < 5)
                        ADD_FAILURE() << "space " << spaces[k] << " colour " << red << "," << (i >> 8) << ","
                                      << (i & 255);
                }
            }
        }
    }
    EXPECT_EQ(mismatches[0] + mismatches[1] + mismatches[2], 0);
}

}  // namespace
}  // namespace mixalys
