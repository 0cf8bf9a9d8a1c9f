// Mouse drags and the wheel on the plot, without a context: what they do to
// the camera and the zoom, and whether they ask for a redraw.
#include "plot/PlotScene.h"

#include "PlotTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mixalys {
namespace {

// Discards the matrix, so that cameras can update without an OpenGL context.
auto NoMatrix = [](const TGLCameraPos&) {};

class PlotInteraction : public ::testing::Test {
protected:
    // The camera stands 100 further out than the scene's zoom, which starts at 800. The panel is
    // wider than high, so its height of 549 is the side that sets the panning scale.
    PlotInteraction() {
        Scene.State.PlotCamera = std::make_unique<TOpenGlCamera>(NoMatrix);
        Scene.State.PlotCamera->SetRadius(900);
        Scene.SetPanelSize(982, 549);
    }
    // Press at (100, 100), move by (dx, dy) with `shift` held.
    bool Drag(TShiftState shift, int dx, int dy) {
        // The press records the point the move is measured from. No release follows, so a test can
        // go on with further moves of the same drag.
        Scene.PlotPaintBoxMouseDown(shift, 100, 100);
        return Scene.PlotPaintBoxMouseMove(shift, 100 + dx, 100 + dy);
    }
    // Refers to the live camera; a test that needs the state before a drag must copy it.
    const TGLCameraPos& Camera() const { return Scene.State.PlotCamera->cameraPos; }

    TPlotScene Scene;
};

// The expected effect is written as camera calls, applied to a copy of the scene's camera, so no
// case has to spell out a frame.
struct TDragCase {
    const char* Name;
    TShiftState Shift;
    // What the drag by (12, -5) must do to a camera like the scene's.
    std::function<void(TOpenGlCamera&)> Expected;
    // PlotZoom after the drag; 800 means the drag left it alone.
    float Zoom;
};

void PrintTo(const TDragCase& c, std::ostream* os) { *os << c.Name; }

class DragActions : public PlotInteraction, public ::testing::WithParamInterface<TDragCase> {};

// Both cameras start from the same state and go through the same calls, so they can be compared
// exactly. The move asks for a redraw even where the camera stays still, and the remembered mouse
// position advances to (112, 95).
TEST_P(DragActions, ActExactlyForTheirModifiers) {
    const TDragCase& c = GetParam();
    TOpenGlCamera expected(NoMatrix);
    expected.cameraPos = Camera();
    c.Expected(expected);
    EXPECT_TRUE(Drag(c.Shift, 12, -5));
    test::ExpectSameCameraPos(Camera(), expected.cameraPos);
    EXPECT_EQ(Scene.State.PlotZoom, c.Zoom);
    EXPECT_EQ(Scene.State.PlotMouseX, 112);
    EXPECT_EQ(Scene.State.PlotMouseY, 95);
}

// 1600 scene units span the panel's shorter side of 549 pixels.
const float PanPerPixel = 1600.0f / 549.0f;

// Horizontal movement is negated for orbiting and panning, but not for rolling, which ignores the
// vertical part. Ctrl with the left button turns 12 pixels into 12 %: 800 becomes 896 and the
// radius 996. Shift beside Alt makes no difference, whereas beside Ctrl it cancels the zoom.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, DragActions,
    ::testing::Values(
        TDragCase{"LeftOrbits", ssLeft, [](TOpenGlCamera& c) { c.Orbit(-12, -5); }, 800},
        TDragCase{"AltLeftOnlyRolls", ssAlt | ssLeft, [](TOpenGlCamera& c) { c.OrbitZ(12); }, 800},
        TDragCase{"AltShiftLeftRolls", ssAlt | ssShift | ssLeft, [](TOpenGlCamera& c) { c.OrbitZ(12); }, 800},
        TDragCase{"MiddlePans", ssMiddle,
                  [](TOpenGlCamera& c) { c.Translate(-12 * (1600.0 / 549), -5 * (1600.0 / 549), 0); }, 800},
        TDragCase{"ShiftLeftPans", ssShift | ssLeft,
                  [](TOpenGlCamera& c) { c.Translate(-12 * (1600.0 / 549), -5 * (1600.0 / 549), 0); }, 800},
        TDragCase{"CtrlLeftOnlyZooms", ssCtrl | ssLeft, [](TOpenGlCamera& c) { c.SetRadius(896 + 100); }, 896},
        TDragCase{"RightOnlyRedraws", ssRight, [](TOpenGlCamera&) {}, 800},
        TDragCase{"CtrlMiddleOnlyRedraws", ssCtrl | ssMiddle, [](TOpenGlCamera&) {}, 800},
        TDragCase{"CtrlShiftLeftOnlyRedraws", ssCtrl | ssShift | ssLeft, [](TOpenGlCamera&) {}, 800},
        TDragCase{"LeftAndRightOnlyRedraws", ssLeft | ssRight, [](TOpenGlCamera&) {}, 800}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlotInteraction, APanFollowsTheMouseOneToOne) {
    Drag(ssMiddle, 10, 0);
    EXPECT_FLOAT_EQ(Camera().pos[0], -10 * PanPerPixel);  // 2.91 scene units per pixel
    Scene.SetPanelSize(549, 982);                           // tall: the width is the shorter side
    // The drag is still under way from (110, 100), so this move is 7 pixels straight down.
    Scene.PlotPaintBoxMouseMove(ssMiddle, 110, 107);
    EXPECT_FLOAT_EQ(Camera().pos[1], 7 * PanPerPixel);
}

// A move counts only after a press on the plot, whatever buttons the shift state names: after the
// release, a move with ssLeft set is ignored again.
TEST_F(PlotInteraction, AMoveToTheSamePlaceOrWithoutAPressDoesNothing) {
    const TGLCameraPos before = Camera();
    EXPECT_FALSE(Scene.PlotPaintBoxMouseMove(ssLeft, 130, 140));  // no button pressed on the plot
    EXPECT_FALSE(Drag(ssLeft, 0, 0));
    test::ExpectSameCameraPos(Camera(), before);
    EXPECT_TRUE(Scene.PlotPaintBoxMouseUp());
    EXPECT_FALSE(Scene.State.PlotMouseButton);
    EXPECT_FALSE(Scene.PlotPaintBoxMouseMove(ssLeft, 150, 100));
}

// The change is linear in the pixels, so 500 to the left would take the zoom below zero before the
// limit stops it at 100. Each 300 to the right multiplies by 4, giving 400, 1600 and then the
// limit of 3000. The camera's distance stays 100 above the zoom.
TEST_F(PlotInteraction, ZoomDragStopsAt100And3000) {
    Drag(ssCtrl | ssLeft, 10, 0);
    EXPECT_EQ(Scene.State.PlotZoom, 880.0f);  // 1 % per pixel
    Drag(ssCtrl | ssLeft, -500, 0);
    EXPECT_EQ(Scene.State.PlotZoom, 100.0f);
    EXPECT_EQ(Camera().dist, 200.0f);
    for (int i = 0; i < 10; ++i) Drag(ssCtrl | ssLeft, 300, 0);
    EXPECT_EQ(Scene.State.PlotZoom, 3000.0f);
    EXPECT_EQ(Camera().dist, 3100.0f);
}

// A notch multiplies by 1.15 or 0.85, so one each way does not cancel out: 800 would end at 782.
// The wheel's limits are wider than the drag's. From 680 it takes 16 notches to reach 6000 and
// from there 36 to reach 20, so 100 are enough to test that both limits hold.
TEST_F(PlotInteraction, WheelZoomsBy15PercentPerNotchWithin20And6000) {
    Scene.FormMouseWheel(120);
    EXPECT_EQ(Scene.State.PlotZoom, 920.0f);
    EXPECT_EQ(Camera().dist, 1020.0f);
    Scene.State.PlotZoom = 800;
    Scene.FormMouseWheel(-120);
    EXPECT_EQ(Scene.State.PlotZoom, 680.0f);
    for (int i = 0; i < 100; ++i) Scene.FormMouseWheel(120);
    EXPECT_EQ(Scene.State.PlotZoom, 6000.0f);
    EXPECT_EQ(Camera().dist, 6100.0f);
    for (int i = 0; i < 100; ++i) Scene.FormMouseWheel(-120);
    EXPECT_EQ(Scene.State.PlotZoom, 20.0f);
    EXPECT_EQ(Camera().dist, 120.0f);
}

}  // namespace
}  // namespace mixalys
