/*
 * Checks the brush operations on a label picture: painting a disc, choosing its label, placing its
 * centre and clearing strokes. Painting returns the rectangle it touched, with the right and
 * bottom sides one past the last pixel, so a disc covering columns 13 to 27 gives 13 to 28. The
 * painting and clearing tests start from a picture of zeros and look at the labels left in it.
 */
#include "image/Scribbles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace mixalys {
namespace {

int Count(const T2DIntegerArray& labels, std::int32_t label) {
    return static_cast<int>(std::count(labels.Data(), labels.Data() + labels.Size(), label));
}

TEST(BrushDisc, OfRadiusSevenHolds149Pixels) {
    T2DIntegerArray labels(40, 40, 0);
    const TPixelRect bounds = PaintBrushDisc(labels, {20, 20}, 7, 2);
    EXPECT_EQ(Count(labels, 2), 149);
    EXPECT_EQ(bounds, (TPixelRect{13, 13, 28, 28}));
    // The disc's extremes: 7 pixels out along the axes, not along the diagonal.
    EXPECT_EQ(labels(27, 20), 2);
    EXPECT_EQ(labels(20, 13), 2);
    EXPECT_EQ(labels(24, 25), 2);  // 16 + 25 <= 49
    EXPECT_EQ(labels(25, 25), 0);  // 25 + 25 > 49
}

struct ClipCase {
    const char* name;
    TPixelPoint centre;
    int expectedPixels;
    TPixelRect expectedBounds;
    friend std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }
};

class BrushClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BrushClipping, KeepsThePixelsInThePicture) {
    T2DIntegerArray labels(30, 20, 0);
    EXPECT_EQ(PaintBrushDisc(labels, GetParam().centre, 7, 1), GetParam().expectedBounds);
    EXPECT_EQ(Count(labels, 1), GetParam().expectedPixels);
}

// WhollyOutside misses by one column, as -8 + 7 = -1. FarOutside puts the centre at the limits of
// 32-bit integers, where adding or subtracting the radius in that type would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrushClipping,
    // At a corner: a quarter of the disc without its axes, (149 - 29) / 4,
    // and the two half axes with the centre, 15. Beside the edge: the half
    // right of the centre column, (149 - 15) / 2.
    ::testing::Values(ClipCase{"TopLeftCorner", {0, 0}, 30 + 15, {0, 0, 8, 8}},
                      ClipCase{"BottomRightCorner", {29, 19}, 30 + 15, {22, 12, 30, 20}},
                      ClipCase{"HalfOutsideLeft", {-1, 10}, 67, {0, 3, 7, 18}},
                      ClipCase{"WhollyOutside", {-8, 10}, 0, {}},
                      ClipCase{"FarOutside", {2147483647, -2147483647 - 1}, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST(BrushLabels, CtrlErasesEvenWithShift) {
    EXPECT_EQ(BrushLabel(false, false), 1);
    EXPECT_EQ(BrushLabel(true, false), 2);
    EXPECT_EQ(BrushLabel(false, true), 0);
    EXPECT_EQ(BrushLabel(true, true), 0);
}

TEST(BrushCentre, RoundsHalvesToEven) {
    EXPECT_EQ(BrushCentre(1, 3, 0.5f, 0, 0), (TPixelPoint{0, 2}));  // 0.5 and 1.5
    EXPECT_EQ(BrushCentre(5, 7, 0.5f, 10, 20), (TPixelPoint{12, 24}));  // 12.5 and 23.5
    // 100 * 1.4285715 is about 142.86 and gives 143; 10 times the factor plus the offset 3 is
    // about 17.29 and gives 17.
    EXPECT_EQ(BrushCentre(100, 10, 1.4285715f, 0, 3), (TPixelPoint{143, 17}));
}

class ClearByTag : public ::testing::TestWithParam<int> {};

// Tags 1 and 2 remove just their own label, while 0 and 7 both empty the picture.
TEST_P(ClearByTag, RemovesTheTaggedLabels) {
    T2DIntegerArray labels(3, 1, 0);
    labels(0, 0) = 1;
    labels(1, 0) = 2;
    const int tag = GetParam();
    ClearScribbles(labels, tag);
    EXPECT_EQ(labels(0, 0), tag == 2 ? 1 : 0);
    EXPECT_EQ(labels(1, 0), tag == 1 ? 2 : 0);
    EXPECT_EQ(labels(2, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, ClearByTag, ::testing::Values(0, 1, 2, 7),
                         [](const auto& info) { return "Tag" + std::to_string(info.param); });

}  // namespace
}  // namespace mixalys
