/*
 * Checks how a loaded picture becomes the working state: InitializeImage sizes the picture, the
 * grids and the view buffer, after which GetPixelsFromImage or ChangeColourSpace can fill the
 * colour grids. The fill needs grids of the picture's size, so the order matters. The pictures are
 * made in memory; the file names only serve the caption and the error text.
 */
#include "app/specimen/ImageCommands.h"
#include "image/ImageErrors.h"
#include "image/ImagePreparation.h"

#include <gtest/gtest.h>

namespace mixalys {
namespace {

// Every byte is 100, so a pixel can be recognised after rescaling: an average of equal bytes is
// still 100.
ProgramState StateWithPicture(int w, int h, bool rescale) {
    ProgramState state;
    state.SourceBitmap.SetSize(w, h, 100);
    state.RescaleImage = rescale;
    state.ImageFileName1 = "/photos/a.jpg";
    return state;
}

TEST(InitializeImage, RescalesAndRebuildsEveryGrid) {
    ProgramState state = StateWithPicture(4000, 3000, true);
    // Leftovers of another picture, wrong in size and content, which have to be replaced. ZoomStep
    // 7, on the other hand, has to survive.
    state.ScribbleMap.Resize(3, 3, 1);
    state.ForegroundMask.Resize(3, 3, 1);
    state.ViewBitmap.emplace();
    state.ZoomStep = 7;
    InitializeImage(state, TViewSize{700, 350});

    EXPECT_EQ(state.ImageWidth, 1000);
    EXPECT_EQ(state.ImageHeight, 750);
    EXPECT_EQ(state.SourceBitmap.Width(), 1000);
    EXPECT_EQ(state.SourceBitmap.Height(), 750);
    // Byte 2999 is the last one in a row of 1000 pixels at 3 bytes each.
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
    // 750 / 350 is about 2.14. The buffer keeps the view's 2:1 shape, so 700 x 2.14 gives 1500
    // columns, 500 more than the picture has.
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
    // Values of an earlier picture: the refusal has to come before any of them is overwritten.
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

vector3 FromBytes(int r, int g, int b) {
    // Divides as double and narrows afterwards, since the grids are compared for exact equality.
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}

TEST(GetPixelsFromImage, ReadsBlueGreenRedBytesAndKeepsPixelRGBAcrossSpaces) {
    ProgramState state;
    state.SourceBitmap.SetSize(2, 1);
    const std::uint8_t bytes[] = {0, 0, 255, /* red */ 12, 200, 255 /* blue 12, green 200, red 255 */};
    std::copy(std::begin(bytes), std::end(bytes), state.SourceBitmap.Data());
    state.ImageWidth = 2;
    state.ImageHeight = 1;
    // Sized by hand, because InitializeImage is not called here and the fill throws when the sizes
    // differ.
    state.PixelRGB.Resize(2, 1);
    state.PixelColours.Resize(2, 1);

    ChangeColourSpace(state, csRGB);
    EXPECT_EQ(state.PixelRGB(0, 0), FromBytes(255, 0, 0));
    EXPECT_EQ(state.PixelRGB(1, 0), FromBytes(255, 200, 12));
    EXPECT_EQ(state.PixelColours, state.PixelRGB);
    const T2DV3Array rgb = state.PixelRGB;

    ChangeColourSpace(state, csHSI);
    EXPECT_EQ(state.ColourSpace, csHSI);
    EXPECT_EQ(state.PixelRGB, rgb);
    // Pure red gives exactly 0.5 in the first component.
    EXPECT_EQ(state.PixelColours(0, 0)[0], 0.5f);

    // Converting again starts from the image, never from converted values.
    ChangeColourSpace(state, csHSI);
    EXPECT_EQ(state.PixelColours(0, 0)[0], 0.5f);
}

TEST(GetPixelsFromImage, RefusesGridsOfAnotherSize) {
    ProgramState state;
    state.SourceBitmap.SetSize(2, 2);
    state.ImageWidth = state.ImageHeight = 2;
    // One row short: the other grid fits, and a single wrong one is enough for a refusal.
    state.PixelRGB.Resize(2, 1);
    state.PixelColours.Resize(2, 2);
    EXPECT_THROW(GetPixelsFromImage(state), std::logic_error);
}

}  // namespace
}  // namespace mixalys
