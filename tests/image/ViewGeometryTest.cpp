/*
 * Pins the arithmetic behind zooming and scrolling a picture with worked numbers, without a
 * window. The zoom factor counts picture pixels per view pixel, so zooming in lowers it and
 * zooming out raises it as far as the fit. ZoomOneStep picks a factor, and FitScrollBar and
 * VisibleSourceRect multiply the view size by such a factor to get the bar's page and the part
 * shown. The functions get their state as arguments, so a test chains steps by passing a result
 * back in.
 */
#include "image/ViewGeometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace mixalys {
namespace {

// The entry is the decimal 0.333, which differs as a float from 1/3 rounded to float, so exact
// comparisons must use 0.333f.
TEST(ZoomTable, HoldsTheFloatNearestAThird) {
    EXPECT_EQ(ZoomTable[1], 0.333f);
    EXPECT_NE(ZoomTable[1], static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(ZoomTable[InitialZoomStep], 1.0f);
}

struct ZoomCase {
    const char* name;
    float start, zoomToFit;
    bool zoomIn;
    std::vector<float> factors;  // after each of the steps
    // GoogleTest prints a failing parameter through this operator, so the report shows the case's
    // name.
    friend std::ostream& operator<<(std::ostream& os, const ZoomCase& c) { return os << c.name; }
};

class ZoomSteps : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomSteps, WalkTheTable) {
    const ZoomCase& c = GetParam();
    float factor = c.start;
    std::vector<float> seen;
    // Each result is the next start. A value repeated at the end of a list therefore checks that
    // the limit holds when the step is asked for again.
    for (std::size_t i = 0; i < c.factors.size(); ++i) seen.push_back(factor = ZoomOneStep(factor, c.zoomToFit, c.zoomIn).ZoomFactor);
    EXPECT_EQ(seen, c.factors);
}

// From 1.25 the next entry out is 1.5; a fit of 1.4 cuts it to 1.4, and the way back in lands on
// 1.25, the nearest entry below. A fit under 0.25 leaves no entry to go to, so the factor stays
// put both ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomSteps,
    ::testing::Values(ZoomCase{"InFromOneStopsAtAQuarter", 1.0f, 10.0f, true, {0.75f, 0.5f, 0.333f, 0.25f, 0.25f}},
                      ZoomCase{"OutFromOneUpToSix", 1.0f, 10.0f, false, {1.25f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 6.0f}},
                      ZoomCase{"OutCappedAtTheFit", 1.0f, 2.5f, false, {1.25f, 1.5f, 2.0f, 2.5f, 2.5f}},
                      ZoomCase{"OutFromOneAndAQuarterToAFitOfOnePointFour", 1.25f, 1.4f, false, {1.4f, 1.4f}},
                      ZoomCase{"InFromAFitOfOnePointFour", 1.4f, 1.4f, true, {1.25f}},
                      ZoomCase{"BetweenEntriesInGoesToTheLower", 0.9f, 10.0f, true, {0.75f}},
                      ZoomCase{"BetweenEntriesOutGoesToTheUpper", 0.9f, 10.0f, false, {1.0f}},
                      ZoomCase{"FitBelowAQuarterStaysIn", 0.2f, 0.2f, true, {0.2f, 0.2f}},
                      ZoomCase{"FitBelowAQuarterStaysOut", 0.2f, 0.2f, false, {0.2f, 0.2f}},
                      ZoomCase{"NoPictureStaysAtZero", 0.0f, 0.0f, false, {0.0f}}),
    [](const auto& info) { return info.param.name; });

// The index belongs to the table entry: 0.75 is entry 3 and 6 is entry 10. A fit of 0.1 lies below
// the table and reports index 0 with the factor 0.1, so the index alone does not give the factor.
TEST(ZoomSteps, RememberTheStepChosen) {
    EXPECT_EQ(ZoomOneStep(1.0f, 10.0f, true), (TZoomChoice{3, 0.75f}));
    EXPECT_EQ(ZoomOneStep(6.0f, 10.0f, false), (TZoomChoice{10, 6.0f}));
    EXPECT_EQ(ZoomOneStep(0.1f, 0.1f, false), (TZoomChoice{0, 0.1f}));
}

struct BarCase {
    const char* name;
    int imageSize, viewSize;
    float zoom;
    TScrollBarSetup expected;
    friend std::ostream& operator<<(std::ostream& os, const BarCase& c) { return os << c.name; }
};

class ScrollBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(ScrollBars, CoverThePartOutOfView) {
    const BarCase& c = GetParam();
    // Starting from a bar scrolled elsewhere with an old range.
    EXPECT_EQ(FitScrollBar({true, 40, 77, 12}, c.imageSize, c.viewSize, c.zoom), c.expected);
}

// The wider ratio decides the fit of 1000 x 400 in 700 x 350, as 1000/700 exceeds 400/350.
const float kFit1000In700 = static_cast<float>(1000.0 / 700.0);

// A bar is enabled when the page, view size times zoom, is smaller than the picture. At the fit
// 350 pixels cover 500 of 400, so the bar is disabled, its position and page go to 0 and the old
// maximum of 77 stays. At zoom 1.25 the page is 437.5, stored as 438.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBars,
    // 1000 x 400 in a 700 x 350 view: disabled at the fit, 0 .. 300 and
    // 0 .. 50 at zoom 1.
    ::testing::Values(BarCase{"WideAtFit", 1000, 700, kFit1000In700, {false, 0, 77, 0}},
                      BarCase{"LowAtFit", 400, 350, kFit1000In700, {false, 0, 77, 0}},
                      BarCase{"WideAtOne", 1000, 700, 1.0f, {true, 0, 1000, 700}},
                      BarCase{"LowAtOne", 400, 350, 1.0f, {true, 0, 400, 350}},
                      BarCase{"PageRoundsHalfToEven", 1000, 350, 1.25f, {true, 0, 1000, 438}},
                      BarCase{"NoPicture", 0, 700, 0.0f, {false, 0, 77, 0}}),
    [](const auto& info) { return info.param.name; });

// The last valid position is maximum minus page, 1000 - 700 = 300, where the page ends at the
// picture's edge.
TEST(ScrollBars, ClampRequestsToTheRange) {
    const TScrollBarSetup bar{true, 0, 1000, 700};
    EXPECT_EQ(ClampScrollPosition(bar, -5), 0);
    EXPECT_EQ(ClampScrollPosition(bar, 120), 120);
    EXPECT_EQ(ClampScrollPosition(bar, 300), 300);
    EXPECT_EQ(ClampScrollPosition(bar, 301), 300);
}

TEST(VisibleRect, StartsAtTheScrollPositions) {
    EXPECT_EQ(VisibleSourceRect(300, 50, 700, 350, 1.0f), (TPixelRect{300, 50, 1000, 400}));
    // 700 x 1.4285715 = 1000.00002 and 350 x it = 500.00001.
    EXPECT_EQ(VisibleSourceRect(0, 0, 700, 350, kFit1000In700), (TPixelRect{0, 0, 1000, 500}));
    EXPECT_EQ(VisibleSourceRect(0, 0, 700, 525, 0.25f), (TPixelRect{0, 0, 175, 131}));  // 131.25
}

}  // namespace
}  // namespace mixalys
