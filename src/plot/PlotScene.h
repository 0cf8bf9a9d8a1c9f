#pragma once
// The 3D colour plot without its widget: the OpenGL set-up, the projection,
// one frame of axes and specimen points, and what mouse drags and the wheel
// do to the view. Each operation that draws enters the plot's context and
// leaves it again; the rest is plain state and works without any context.
//
// Scene coordinates: a pixel with channel values (c0, c1, c2) sits at
// 1000 * (c0, c1, c2); the whole scene is shifted by (-500, -500, -500) so
// that the unit cube of channel values is centred on the camera's initial
// look-at point.

#include "plot/PlotSample.h"
#include "plot/PlotState.h"

#include <utility>

namespace mixalys {

class TPlotScene {
public:
    virtual ~TPlotScene() = default;

    TPlotState State;

    // The points to draw; build them with BuildPlotSample once per picture.
    void SetSample(TPlotSample sample) { m_sample = std::move(sample); }
    const TPlotSample& Sample() const { return m_sample; }

    // The panel's size in widget pixels (mouse positions, aspect ratio) and
    // in device pixels (the viewport).
    void SetPanelSize(int width, int height, double devicePixelRatio = 1.0);
    int PanelWidth() const { return m_width; }
    int PanelHeight() const { return m_height; }

    // The fixed OpenGL state of a new context (State.PlotDC / PlotRC):
    // shading, depth test, lights, material, projection, the camera distance
    // and State.PointSizeMax. Ends the set-up (PlotNeedsSetup false).
    void SetupGLState();
    // The projection for the panel's current size; nothing before set-up.
    void PlotPanelResize();
    // Renders one frame of the current state into the context's surface.
    // Every caller passes GL_RENDER; the drawing does not depend on it.
    void DrawPlotDisplay(unsigned renderMode);

    // Mouse on the plot. X, Y in widget pixels. MouseMove and MouseUp say
    // whether the plot must be redrawn.
    void PlotPaintBoxMouseDown(TShiftState shift, int x, int y);
    bool PlotPaintBoxMouseMove(TShiftState shift, int x, int y);
    bool PlotPaintBoxMouseUp();
    // One wheel event (120 per notch, positive away from the user) zooms by
    // WheelDelta/800 of PlotZoom, within 20 .. 6000. The plot must then be
    // redrawn.
    void FormMouseWheel(int wheelDelta);

protected:
    // With the context current: viewport and orthographic projection, the
    // model-view matrix selected afterwards.
    void Set3DOrthoProjection();
    // Axes and points; entered with the camera matrix on top of the stack.
    void DrawPlotSpecimens();
    // The sample's points, in one call.
    virtual void DrawPlotPoints();

private:
    TPlotSample m_sample;
    int m_width = 0, m_height = 0;
    int m_deviceWidth = 0, m_deviceHeight = 0;
};

}  // namespace mixalys
