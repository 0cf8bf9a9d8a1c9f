// What mouse drags and the wheel do to the plot's view.
#include "plot/PlotScene.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace mixalys {

namespace {

// PlotZoom limits of a zoom drag and of the wheel.
constexpr float DragZoomMin = 100.0f, DragZoomMax = 3000.0f;
constexpr std::int32_t WheelZoomMin = 20, WheelZoomMax = 6000;

// Not a number counts as below the range.
float ClampZoom(float zoom, float low, float high) {
    if (std::isnan(zoom) || zoom < low) return low;
    return std::min(zoom, high);
}

}  // namespace

void TPlotScene::PlotPaintBoxMouseDown(TShiftState /*shift*/, int x, int y) {
    State.PlotMouseButton = true;
    State.PlotMouseX = x;
    State.PlotMouseY = y;
}

bool TPlotScene::PlotPaintBoxMouseMove(TShiftState shift, int x, int y) {
    if (!State.PlotMouseButton) return false;
    const int dx = x - State.PlotMouseX, dy = y - State.PlotMouseY;
    if (dx == 0 && dy == 0) return false;
    TOpenGlCamera& camera = *State.PlotCamera;

    // Each test on its own: one move may both turn and roll, for instance.
    if (shift == ssLeft) camera.Orbit(static_cast<float>(-dx), static_cast<float>(dy));
    if ((shift & ssAlt) && (shift & ssLeft)) camera.OrbitZ(static_cast<float>(dx));
    if (shift == ssMiddle || shift == (ssShift | ssLeft)) {
        // Scene units per pixel: the view spans 2 * PlotZoom along the shorter side.
        const double zoom = State.PlotZoom;
        const double perPixel = PanelHeight() < PanelWidth() ? 2 * zoom / PanelHeight() : 2 * zoom / PanelWidth();
        camera.Translate(ToSingle(-dx * perPixel), ToSingle(dy * perPixel), 0.0f);
    }
    if (shift == (ssCtrl | ssLeft)) {
        State.PlotZoom = ClampZoom(ToSingle(State.PlotZoom + dx * static_cast<double>(State.PlotZoom) / 100.0),
                                   DragZoomMin, DragZoomMax);
        camera.SetRadius(State.PlotZoom + 100.0f);
        PlotPanelResize();
    }

    State.PlotMouseX = x;
    State.PlotMouseY = y;
    return true;
}

bool TPlotScene::PlotPaintBoxMouseUp() {
    State.PlotMouseButton = false;
    return true;
}

void TPlotScene::FormMouseWheel(int wheelDelta) {
    const float old = State.PlotZoom;
    State.PlotZoom = ClampZoom(ToSingle(State.PlotZoom + wheelDelta * static_cast<double>(State.PlotZoom) / 800.0),
                               static_cast<float>(WheelZoomMin), static_cast<float>(WheelZoomMax));
    if (State.PlotZoom != old) {
        State.PlotCamera->SetRadius(State.PlotZoom + 100.0f);
        PlotPanelResize();
    }
}

}  // namespace mixalys
