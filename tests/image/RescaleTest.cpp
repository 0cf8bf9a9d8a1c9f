/*
 * Checks picture resizing by area averaging, and the size and rectangle arithmetic around it.
 * Small hand-made pictures pin down weights and rounding; for larger ones a slow integer reference
 * works out each value, and RescaleAreaAverage must equal it exactly, with either setting of the
 * kernels. StretchAreaAverage is then compared with RescaleAreaAverage, with its source or with
 * its own unwindowed result. Random pictures come from fixed seeds, so a failure can be repeated.
 */
#include "image/Rescale.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The shorter side is rounded: 2000 * 1000 / 3000 = 666.7 gives 667. It never falls to zero for a
// real picture: 10000 x 1 would give 0.1 and is held at 1. An empty picture stays empty.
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

// The values run on through Data() with no regard to row ends, so for more than one row this
// relies on rows of w * 3 bytes that follow each other directly.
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
    // (2 * 0 + 1 * 30) / 3 = 10 and (1 * 30 + 2 * 90) / 3 = 70.
    EXPECT_EQ(RescaleAreaAverage(src, 2, 1), FromBytes(2, 1, {10, 10, 10, 70, 70, 70}));
}

TEST(AreaAverage, RoundsExactHalvesToEven) {
    const TBitmap24 src = FromBytes(4, 1, {0, 1, 2, 1, 2, 3, 0, 0, 0, 255, 255, 255});
    // (0+1)/2 = 0.5 -> 0, (1+2)/2 = 1.5 -> 2, (2+3)/2 = 2.5 -> 2; (0+255)/2 = 127.5 -> 128
    EXPECT_EQ(RescaleAreaAverage(src, 2, 1), FromBytes(2, 1, {0, 2, 2, 128, 128, 128}));
}

TEST(AreaAverage, EnlargingReplicatesPixels) {
    // At twice the size each destination pixel lies wholly within one source pixel, so nothing is
    // blended.
    const TBitmap24 src = FromBytes(1, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(RescaleAreaAverage(src, 2, 4), FromBytes(2, 4, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,  //
                                                             4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

// The exact area average of one destination value, the slow way: every
// overlapping source pixel weighted by its overlap, one integer division.
std::uint8_t ReferenceValue(const TBitmap24& src, int dw, int dh, std::int64_t dx, std::int64_t dy, int c) {
    // Both grids are laid on one axis of sw * dw units, which keeps every edge an integer: source
    // pixel x spans x * dw to (x + 1) * dw, destination pixel dx spans dx * sw to (dx + 1) * sw.
    // With 3 pixels into 2, destination 1 spans 3 .. 6 and source pixel 1 spans 2 .. 4: overlap 1.
    const std::int64_t sw = src.Width(), sh = src.Height();
    auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    std::int64_t num = 0;
    // The - 1 leaves out a source pixel that starts just where the destination pixel ends. With 4
    // into 2, destination 1 ends at 8 and (8 - 1) / 2 = 3 is the last pixel; 8 / 2 = 4 would read
    // past the picture.
    for (std::int64_t y = dy * sh / dh; y <= ((dy + 1) * sh - 1) / dh; ++y)
        for (std::int64_t x = dx * sw / dw; x <= ((dx + 1) * sw - 1) / dw; ++x)
            num += overlap(x * dw, (x + 1) * dw, dx * sw, (dx + 1) * sw) *
                   overlap(y * dh, (y + 1) * dh, dy * sh, (dy + 1) * sh) * src.ScanLine(int(y))[x * 3 + c];
    // The overlaps add up to sw across and sh down, so this is the sum of all weights.
    const std::int64_t den = sw * sh;
    std::int64_t q = num / den, rem = num % den;
    // Halves go to the even neighbour: 1 / 2 leaves q = 0 and stays, 3 / 2 leaves q = 1 and
    // becomes 2. The result fits a byte, as an average of bytes cannot pass 255.
    if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
    return static_cast<std::uint8_t>(q);
}

TBitmap24 ReferenceAreaAverage(const TBitmap24& src, int dw, int dh) {
    TBitmap24 out(dw, dh);
    for (int dy = 0; dy < dh; ++dy)
        for (int dx = 0; dx < dw; ++dx)
            for (int c = 0; c < 3; ++c) out.ScanLine(dy)[dx * 3 + c] = ReferenceValue(src, dw, dh, dx, dy, c);
    return out;
}

TBitmap24 RandomPicture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    TBitmap24 bmp(w, h);
    for (std::size_t i = 0; i < bmp.RowBytes() * h; ++i) bmp.Data()[i] = static_cast<std::uint8_t>(rng());
    return bmp;
}

// Both the baseline kernels and, where the processor has them, the AVX2 ones.
class AreaAverageKernels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { UseBaselineRescaleKernels(GetParam()); }
    // The choice of kernels outlasts the fixture, so it is put back for the tests that follow.
    void TearDown() override { UseBaselineRescaleKernels(false); }
};

// The sizes mix directions: 26 x 5 doubles the columns while 9 rows shrink to 5, 7 x 9 leaves the
// rows alone, and 1 x 1 averages the whole picture.
TEST_P(AreaAverageKernels, MatchTheExactAverageForOddSizesBothWays) {
    const TBitmap24 src = RandomPicture(13, 9, 7);
    // Up to 7 source pixels per destination pixel (13 into 2), and enlarging.
    for (auto [w, h] : {std::pair{5, 4}, {7, 9}, {13, 2}, {20, 17}, {1, 1}, {26, 5}, {2, 2}, {4, 3}})
        EXPECT_EQ(RescaleAreaAverage(src, w, h), ReferenceAreaAverage(src, w, h)) << w << " x " << h;
}

TEST_P(AreaAverageKernels, MatchTheExactAverageOfAViewSizedStretch) {
    const TBitmap24 src = RandomPicture(1000, 750, 3);
    EXPECT_EQ(RescaleAreaAverage(src, 700, 525), ReferenceAreaAverage(src, 700, 525));
    // 175 columns go into 700 exactly four times, but 131 rows do not go evenly into 525, so rows
    // still need partial weights.
    const TBitmap24 part = RandomPicture(175, 131, 4);  // zoomed in four times
    EXPECT_EQ(RescaleAreaAverage(part, 700, 525), ReferenceAreaAverage(part, 700, 525));
}

INSTANTIATE_TEST_SUITE_P(Kernels, AreaAverageKernels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Baseline" : "Best"; });

TEST(AreaAverage, LargeDivisorsTakeWideSums) {
    // 4097 x 1025 into 4096 x 1024 share no factor: each destination value
    // divides by 4097 x 1025 > 2^22. Sampled rows against the slow average.
    const TBitmap24 src = RandomPicture(4097, 1025, 11);
    const TBitmap24 out = RescaleAreaAverage(src, 4096, 1024);
    // First, last and two inner rows keep the slow reference affordable; ASSERT stops at the first
    // wrong value instead of reporting thousands.
    for (int dy : {0, 1, 511, 1023})
        for (int dx = 0; dx < 4096; ++dx)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.ScanLine(dy)[dx * 3 + c], ReferenceValue(src, 4096, 1024, dx, dy, c))
                    << dx << ", " << dy;
}

TEST(StretchArea, IsTheRescaleOfTheRectangleWithWhiteOutside) {
    const TBitmap24 src = RandomPicture(40, 30, 5);
    // The rectangle 10 .. 49 x 20 .. 37 reaches 10 columns and 8 rows past
    // the picture.
    TBitmap24 padded(40, 18, 255);
    // Picture rows 20 .. 29 from column 10 on, 30 pixels each, land at the top left; the other 10
    // columns and 8 rows keep the fill of 255.
    for (int y = 0; y < 10; ++y)
        std::memcpy(padded.ScanLine(y), src.ScanLine(20 + y) + 10 * 3, 30 * 3);
    TBitmap24 out(17, 11);
    // Right and Bottom are exclusive: 50 and 38 for a last column 49 and last row 37.
    StretchAreaAverage(src, {10, 20, 50, 38}, out);
    EXPECT_EQ(out, RescaleAreaAverage(padded, 17, 11));
}

TEST(StretchArea, OneToOneCopiesThePixels) {
    const TBitmap24 src = RandomPicture(40, 30, 6);
    TBitmap24 out(40, 30);
    StretchAreaAverage(src, {0, 0, 40, 30}, out);
    EXPECT_EQ(out, src);
}

TEST(StretchArea, AWindowDrawsItsPixelsOnlyAndTheSameWay) {
    const TBitmap24 src = RandomPicture(40, 30, 8);
    const TPixelRect area{3, 2, 43, 29};  // three columns past the picture
    // The area is 40 x 27, so these sizes reduce it, copy it one to one and enlarge it.
    for (auto [w, h] : {std::pair{17, 11}, {40, 27}, {90, 70}}) {
        TBitmap24 whole(w, h);
        StretchAreaAverage(src, area, whole);
        const TPixelRect window{w / 4, h / 3, w / 4 + 7, h / 3 + 5};
        // The fill of 7 marks what the windowed call must leave untouched.
        TBitmap24 part(w, h, 7);
        StretchAreaAverage(src, area, part, window);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) {
                // x counts bytes, three to a pixel, hence x / 3 for the column.
                const bool inside = x / 3 >= window.Left && x / 3 < window.Right && y >= window.Top && y < window.Bottom;
                ASSERT_EQ(part.ScanLine(y)[x], inside ? whole.ScanLine(y)[x] : 7) << w << ": " << x / 3 << ", " << y;
            }
    }
}

TEST(StretchArea, NamesTheDestinationPixelsThatASourcePixelReaches) {
    // 10 source pixels onto 7: source pixel 3 spans 21 .. 28 of 70 units,
    // destination pixel 2 spans 20 .. 30.
    const TPixelRect area{100, 50, 110, 60};
    EXPECT_EQ(StretchedPixelsOf({103, 53, 104, 54}, area, 7, 7), (TPixelRect{2, 2, 3, 3}));
    // Source pixel 7 spans 49 .. 56: destination pixels 4 and 5.
    EXPECT_EQ(StretchedPixelsOf({107, 50, 108, 51}, area, 7, 7), (TPixelRect{4, 0, 6, 1}));
    // A rectangle larger than the area is clipped to the whole destination.
    EXPECT_EQ(StretchedPixelsOf({90, 40, 200, 200}, area, 7, 7), (TPixelRect{0, 0, 7, 7}));
    // Its exclusive right edge, 100, is the area's left edge: they touch but share no pixel.
    EXPECT_TRUE(StretchedPixelsOf({0, 0, 100, 100}, area, 7, 7).Empty());
    // Enlarged four times: one source pixel, four destination pixels.
    EXPECT_EQ(StretchedPixelsOf({101, 50, 102, 51}, area, 40, 40), (TPixelRect{4, 0, 8, 4}));
}

TEST(AreaAverage, StreamingRefusesExtraRows) {
    TBitmap24 dst(1, 1);
    TAreaRescaler rescaler(1, 1, dst);
    const std::uint8_t px[3] = {1, 2, 3};
    rescaler.PushRow(px);
    // One row completes a source of one row; a further one must throw rather than be dropped
    // silently.
    EXPECT_TRUE(rescaler.Finished());
    EXPECT_THROW(rescaler.PushRow(px), std::logic_error);
}

}  // namespace
}  // namespace mixalys
