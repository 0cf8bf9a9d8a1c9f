#include "image/ImageErrors.h"
#include "image/ImagePreparation.h"

#include <gtest/gtest.h>

namespace mixalys {
namespace {

ProgramState StateWithPicture(int w, int h, bool rescale) {
    ProgramState state;
    state.SourceBitmap.SetSize(w, h, 100);
    state.RescaleImage = rescale;
    state.ImageFileName1 = "/photos/a.jpg";
    return state;
}

TEST(InitializeImage, RescalesAndRebuildsEveryGrid) {
    ProgramState state = StateWithPicture(4000, 3000, true);
    state.ScribbleMap.Resize(3, 3, 1);
    state.ForegroundMask.Resize(3, 3, 1);
    state.ViewBitmap.emplace();
    state.ZoomStep = 7;
    InitializeImage(state, TViewSize{700, 350});

    EXPECT_EQ(state.ImageWidth, 1000);
    EXPECT_EQ(state.ImageHeight, 750);
    EXPECT_EQ(state.SourceBitmap.Width(), 1000);
    EXPECT_EQ(state.SourceBitmap.Height(), 750);
    EXPECT_EQ(state.SourceBitmap.ScanLine(749)[2999], 100);
    EXPECT_EQ(state.ImageSizeCaption, "Pixels: 1000 x 750 - a.jpg - ");
    for (const auto* grid : {&state.PixelRGB, &state.PixelColours}) {
        EXPECT_EQ(grid->Width(), 1000);
        EXPECT_EQ(grid->Height(), 750);
    }
    EXPECT_EQ(state.ScribbleMap, T2DIntegerArray(1000, 750, 0));
    EXPECT_EQ(state.ForegroundMask, T2DByteArray(1000, 750, 0));
    EXPECT_EQ(state.ZoomStep, 7);
    // 1000/700 < 750/350: the buffer is as high as the picture.
    const float fy = static_cast<float>(750.0 / 350.0);
    EXPECT_EQ(state.ZoomToFit, fy);
    EXPECT_EQ(state.ZoomFactor, fy);
    EXPECT_EQ(state.ViewBitmap->Height(), 750);
    EXPECT_EQ(state.ViewBitmap->Width(), 1500);
}

TEST(InitializeImage, KeepsTheSizeWhenRescalingIsOff) {
    ProgramState state = StateWithPicture(4000, 3000, false);
    state.ImageFileName2 = "/photos/b.png";
    InitializeImage(state, std::nullopt);
    EXPECT_EQ(state.ImageWidth, 4000);
    EXPECT_EQ(state.ImageHeight, 3000);
    EXPECT_EQ(state.ImageSizeCaption, "Pixels: 4000 x 3000 - a.jpg - b.png");
}

TEST(InitializeImage, AnEmptyPictureIsNotRescaled) {
    ProgramState state;
    InitializeImage(state, TViewSize{700, 350});
    EXPECT_EQ(state.ImageWidth, 0);
    EXPECT_EQ(state.ImageHeight, 0);
    EXPECT_TRUE(state.PixelRGB.Empty());
    EXPECT_EQ(state.ImageSizeCaption, "Pixels: 0 x 0 -  - ");
    EXPECT_EQ(state.ZoomToFit, 0.0f);
    EXPECT_EQ(state.ZoomFactor, 0.0f);
}

TEST(InitializeImage, RefusesAnOversizedWorkingPictureAndChangesNothing) {
    ProgramState state = StateWithPicture(7000, 6000, false);  // 42 megapixels
    state.ImageWidth = 3;
    state.ScribbleMap.Resize(3, 3, 1);
    try {
        InitializeImage(state, TViewSize{700, 350});
        FAIL() << "no error";
    } catch (const EImageError& e) {
        EXPECT_NE(std::string(e.what()).find("/photos/a.jpg"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("7000 x 6000"), std::string::npos) << e.what();
    }
    EXPECT_EQ(state.ImageWidth, 3);
    EXPECT_EQ(state.ScribbleMap, T2DIntegerArray(3, 3, 1));
    EXPECT_EQ(state.SourceBitmap.Width(), 7000);
}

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

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewFit,
    ::testing::Values(FitCase{"WiderThanView", 1000, 400, 700, 350, {1000, 500, static_cast<float>(1000.0 / 700.0)}},
                      FitCase{"SameProportions", 1000, 500, 700, 350, {1000, 500, static_cast<float>(1000.0 / 700.0)}},
                      FitCase{"TallerThanView", 300, 600, 400, 400, {600, 600, 1.5f}},
                      FitCase{"NoPicture", 0, 0, 700, 350, {0, 0, 0.0f}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mixalys
