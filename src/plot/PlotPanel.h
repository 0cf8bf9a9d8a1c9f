#pragma once
// The plot panel of the window's Plot tab: the 3D colour plot as one widget.
//
// The panel holds the plot's state and a paint box, a QOpenGLWidget that
// fills it, draws the frames and takes the mouse. The paint box exists only
// where OpenGL works: Qt ends the process when a window holding an OpenGL
// widget is shown without OpenGL, so without it the panel stays empty, the
// set-up says why and everything else goes on.
//
// The window calls the setters whenever what the plot shows changes (a new
// picture, Calculate, a colour-space change, the Plot tab's controls); each
// setter redraws. Frames are drawn in the paint box's paint events, so
// several changes within one event make one frame, and nothing is drawn
// while the Plot tab is hidden: showing it draws the current state.

#include "common/Message.h"
#include "common/TypesMisc.h"
#include "plot/PlotScene.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QOpenGLWidget;

namespace mixalys {

class TPlotPaintBox;

class TovPanelOpenGL : public QWidget {
    Q_OBJECT

public:
    explicit TovPanelOpenGL(QWidget* parent = nullptr);
    ~TovPanelOpenGL() override;

    // Call when the window is first shown (before, the panel's resizing does
    // nothing): makes the context and its fixed state, even while the Plot
    // tab is hidden, and learns PointSizeMax. When OpenGL cannot be used: the
    // error message to show, with the system's reason; the plot then stays
    // empty. Shows the wait cursor meanwhile. Later calls do nothing.
    std::optional<TMessage> SetupOpenGL();
    // The largest point size (the point-size slider's maximum); 1 before set-up.
    std::int32_t PointSizeMax() const { return m_scene.State.PointSizeMax; }

    // The picture's grids as the program state holds them (equal sizes, or
    // all empty); a fixed sample of the specimen pixels (mask value 1) is
    // taken from them once, here.
    void SetPicture(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB, const T2DByteArray& foregroundMask);
    // The point-size slider's position, kept within 1 .. PointSizeMax.
    void SetPointSize(int position);
    void SetPointSmooth(bool on);                 // "Smooth Points"
    void SetAxesStyle(std::int32_t style);        // 0 None, 1 Box, 2 Tripod, 3 Cross
    void SetAnaglyphOn(bool on);                  // the "3D" button's checked state
    // The window's mouse wheel while the Plot tab is on top: zooms and
    // redraws. Returns Handled (true).
    bool FormMouseWheel(int wheelDelta);
    // Redraws the current state (also when the Plot tab comes on top).
    void DrawPlotDisplay();

    const TPlotState& State() const { return m_scene.State; }
    TOpenGlCamera& PlotCamera() { return *m_scene.State.PlotCamera; }
    // The OpenGL widget that draws and takes the mouse; none without OpenGL.
    QOpenGLWidget* PaintBox() const;
    // Draws the current state and returns the frame (no frame without OpenGL).
    QImage GrabPlot();

signals:
    // A drawing failed (an error of the context layer); the frame is lost,
    // the program goes on. Sent through the event queue, once for a run of
    // failures that no successful frame interrupts.
    void OpenGLError(const QString& message);

private:
    friend class TPlotPaintBox;
    void ReportError(const std::exception& error);

    TPlotScene m_scene;
    TPlotPaintBox* m_paintBox = nullptr;
    QString m_unavailableReason;
    bool m_setupDone = false;
    bool m_errorTold = false;  // until a frame succeeds again
};

}  // namespace mixalys
