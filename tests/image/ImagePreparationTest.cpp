/*
 * Checks ComputeViewFit against a table of sizes: a picture is padded in at most one direction
 * until it has the view's proportions, and the scale is the padded width over the view's width.
 */
#include "image/ImagePreparation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mixalys {
namespace {

struct FitCase {
    const char* name;
    int imageW, imageH, viewW, viewH;
    TViewFit expected;
    friend std::ostream& operator<<(std::ostream& os, const FitCase& c) { return os << c.name; }
};

class ViewFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewFit, PadsThePictureToTheViewsProportions) {
    const auto& c = GetParam();
    EXPECT_EQ(ComputeViewFit(c.imageW, c.imageH, {c.viewW, c.viewH}), c.expected);
}

// 1000 x 400 in a 700 x 350 view needs the height 1000 * 350 / 700 = 500; 300 x 600 in a square
// view needs the width 600, so the scale is 600 / 400 = 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewFit,
    ::testing::Values(FitCase{"WiderThanView", 1000, 400, 700, 350, {1000, 500, static_cast<float>(1000.0 / 700.0)}},
                      FitCase{"SameProportions", 1000, 500, 700, 350, {1000, 500, static_cast<float>(1000.0 / 700.0)}},
                      FitCase{"TallerThanView", 300, 600, 400, 400, {600, 600, 1.5f}},
                      FitCase{"NoPicture", 0, 0, 700, 350, {0, 0, 0.0f}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mixalys
