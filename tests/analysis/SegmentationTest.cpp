#include "analysis/Segmentation.h"

#include "analysis/ColourSpaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace mixalys {
namespace {

// ---------------------------------------------------------------------------
// Densities and weights

TEST(KernelDensity, KnownValues) {
    const float v = 0.5f;
    // One sample at v: 2.506628 * b / 1 with b = 10.
    EXPECT_FLOAT_EQ(KernelDensity({{v, 0, 0}}, 0, v), 25.06628f);
    // The result is divided by the number of samples.
    EXPECT_EQ(KernelDensity({{v, 0, 0}, {v, 0, 0}, {v, 0, 0}}, 0, v), KernelDensity({{v, 0, 0}}, 0, v));
    // One bandwidth away: the Gaussian's exp(-1/2).
    EXPECT_FLOAT_EQ(KernelDensity({{0, 0, 0.25f}}, 2, 0.35f), static_cast<float>(25.06628 * std::exp(-0.5)));
    // An empty set has the fixed small density everywhere.
    EXPECT_EQ(KernelDensity({}, 1, 0.3f), 1e-6f);
    EXPECT_THROW(KernelDensity({{0, 0, 0}}, 3, 0.5f), std::invalid_argument);
}

TEST(KernelDensity, TablesEqualTheDirectSumBitForBit) {
    // Colours from bytes repeat their channel values, as real strokes do;
    // the table must still add every sample in order.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::int32_t space : {csRGB, csHSI, csYCbCr}) {
        TV3Array samples;
        for (int k = 0; k < 700; ++k) {
            const int base = k % 3 == 0 ? 200 : 40;
            const vector3 rgb{static_cast<float>((base + byte(rng) % 30) / 255.0), static_cast<float>(byte(rng) / 255.0),
                              static_cast<float>((byte(rng) % 20) / 255.0)};
            samples.push_back(ConvertColour(space, rgb));
        }
        const TDensityTable table = DensityTables(samples);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < DensityTableSize; ++i)
                ASSERT_EQ(table[c][i], KernelDensity(samples, c, static_cast<float>(i / 249.0)))
                    << "space " << space << " channel " << c << " entry " << i;
    }
    const TDensityTable empty = DensityTables({});
    for (const auto& channel : empty)
        for (float d : channel) ASSERT_EQ(d, 1e-6f);
}

TEST(ChannelWeights, FavourTheChannelThatSeparates) {
    // Channel 0 separates the two sets, channel 2 a little, channel 1 not at all.
    TV3Array fg, bg;
    for (int k = 0; k < 50; ++k) {
        fg.push_back({0.9f, 0.5f, 0.45f});
        bg.push_back({0.1f, 0.5f, 0.55f});
    }
    const auto w = ChannelWeights(DensityTables(fg), DensityTables(bg));
    EXPECT_GT(w[0], w[2]);
    EXPECT_GT(w[2], w[1]);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-6);

    const auto same = ChannelWeights(DensityTables({}), DensityTables({}));
    for (float x : same) EXPECT_EQ(x, static_cast<float>(1.0 / 3.0));
}

}  // namespace
}  // namespace mixalys
