#pragma once
// The plot's state. The plot panel owns the one instance; the window changes
// it only through the panel.

#include "plot/OrbitCamera.h"

#include <cstdint>
#include <memory>

class QOpenGLContext;
class QSurface;

namespace mixalys {

enum TAxesStyle : std::int32_t { asNone = 0, asBox = 1, asTripod = 2, asCross = 3 };

struct TPlotState {
    float PlotZoom = 800.0f;  // half-extent of the view along the panel's shorter side
    bool AnaglyphOn = false;
    std::int32_t AxesStyle = asTripod;
    float PointSize = 2.0f;
    std::int32_t PointSizeMax = 1;  // the largest point size OpenGL allows, known after set-up
    bool PointSmooth = false;       // "Smooth Points"
    std::int32_t PlotMouseX = 0;    // last mouse position of a drag
    std::int32_t PlotMouseY = 0;
    bool PlotMouseButton = false;   // a mouse button is held on the plot
    bool PlotNeedsSetup = true;     // while true, resizing the panel does nothing
    std::unique_ptr<TOpenGlCamera> PlotCamera = std::make_unique<TOpenGlCamera>();
    QSurface* PlotDC = nullptr;         // the surface the plot draws on
    QOpenGLContext* PlotRC = nullptr;   // the plot's context, none until set-up succeeded
};

// The keys and mouse buttons that are down during a mouse event.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;

}  // namespace mixalys
