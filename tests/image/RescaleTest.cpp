#include "image/Rescale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace mixalys {
namespace {

struct SizeCase {
    const char* name;
    int width, height;
    TImageSize expected;
    friend std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.name; }
};

class RescaledSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RescaledSizes, FitTheLongerSideToThousand) {
    EXPECT_EQ(RescaledSize(GetParam().width, GetParam().height, 1000), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RescaledSizes,
                         ::testing::Values(SizeCase{"Reduce4000x3000", 4000, 3000, {1000, 750}},
                                           SizeCase{"Reduce3000x2000", 3000, 2000, {1000, 667}},
                                           SizeCase{"Portrait", 2000, 3000, {667, 1000}},
                                           SizeCase{"Enlarge500x400", 500, 400, {1000, 800}},
                                           SizeCase{"TwoSideBySide", 1200, 600, {1000, 500}},
                                           SizeCase{"SameSize", 1000, 750, {1000, 750}},
                                           SizeCase{"ThinStripKeepsOneRow", 10000, 1, {1000, 1}},
                                           SizeCase{"Empty", 0, 0, {0, 0}}),
                         [](const auto& info) { return info.param.name; });

TBitmap24 FromBytes(int w, int h, std::initializer_list<int> bgr) {
    TBitmap24 bmp(w, h);
    int i = 0;
    for (int v : bgr) bmp.Data()[i++] = static_cast<std::uint8_t>(v);
    return bmp;
}

TEST(AreaAverage, WeighsPartialPixelsByTheirOverlap) {
    // Three pixels into two: the first output covers two thirds of pixel 1
    // and one third of pixel 2 (in units of the output's width).
    const TBitmap24 src = FromBytes(3, 1, {0, 0, 0, 30, 30, 30, 90, 90, 90});
    EXPECT_EQ(RescaleAreaAverage(src, 2, 1), FromBytes(2, 1, {10, 10, 10, 70, 70, 70}));
}

TEST(AreaAverage, RoundsExactHalvesToEven) {
    const TBitmap24 src = FromBytes(4, 1, {0, 1, 2, 1, 2, 3, 0, 0, 0, 255, 255, 255});
    // (0+1)/2 = 0.5 -> 0, (1+2)/2 = 1.5 -> 2, (2+3)/2 = 2.5 -> 2; (0+255)/2 = 127.5 -> 128
    EXPECT_EQ(RescaleAreaAverage(src, 2, 1), FromBytes(2, 1, {0, 2, 2, 128, 128, 128}));
}

TEST(AreaAverage, EnlargingReplicatesPixels) {
    const TBitmap24 src = FromBytes(1, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(RescaleAreaAverage(src, 2, 4), FromBytes(2, 4, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,  //
                                                             4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

// The exact area average, pixel by pixel, the slow way.
TBitmap24 ReferenceAreaAverage(const TBitmap24& src, int dw, int dh) {
    const std::int64_t sw = src.Width(), sh = src.Height();
    auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    TBitmap24 out(dw, dh);
    for (std::int64_t dy = 0; dy < dh; ++dy)
        for (std::int64_t dx = 0; dx < dw; ++dx)
            for (int c = 0; c < 3; ++c) {
                std::int64_t num = 0;
                for (std::int64_t y = 0; y < sh; ++y)
                    for (std::int64_t x = 0; x < sw; ++x)
                        num += overlap(x * dw, (x + 1) * dw, dx * sw, (dx + 1) * sw) *
                               overlap(y * dh, (y + 1) * dh, dy * sh, (dy + 1) * sh) * src.ScanLine(int(y))[x * 3 + c];
                const std::int64_t den = sw * sh;
                std::int64_t q = num / den, rem = num % den;
                if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
                out.ScanLine(int(dy))[dx * 3 + c] = static_cast<std::uint8_t>(q);
            }
    return out;
}

TEST(AreaAverage, MatchesTheExactAverageForOddSizesBothWays) {
    std::mt19937 rng(7);
    TBitmap24 src(13, 9);
    for (std::size_t i = 0; i < 13 * 9 * 3; ++i) src.Data()[i] = static_cast<std::uint8_t>(rng());
    for (auto [w, h] : {std::pair{5, 4}, {7, 9}, {13, 2}, {20, 17}, {1, 1}, {26, 5}})
        EXPECT_EQ(RescaleAreaAverage(src, w, h), ReferenceAreaAverage(src, w, h)) << w << " x " << h;
}

TEST(AreaAverage, StreamingRefusesExtraRows) {
    TBitmap24 dst(1, 1);
    TAreaRescaler rescaler(1, 1, dst);
    const std::uint8_t px[3] = {1, 2, 3};
    rescaler.PushRow(px);
    EXPECT_TRUE(rescaler.Finished());
    EXPECT_THROW(rescaler.PushRow(px), std::logic_error);
}

}  // namespace
}  // namespace mixalys
