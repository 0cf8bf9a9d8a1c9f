#include "plot/PlotPanel.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "plot/GLContext.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

#include <GL/gl.h>

namespace mixalys {

namespace {

TShiftState ShiftStateOf(const QMouseEvent& event) {
    TShiftState shift = 0;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const Qt::MouseButtons buttons = event.buttons();
    if (keys & Qt::ShiftModifier) shift |= ssShift;
    if (keys & Qt::AltModifier) shift |= ssAlt;
    if (keys & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// Draws the frames into Qt's framebuffer and forwards the mouse to the scene.
class TPlotPaintBox : public QOpenGLWidget {
public:
    TPlotPaintBox(TovPanelOpenGL& panel, TPlotScene& scene) : QOpenGLWidget(&panel), m_panel(panel), m_scene(scene) {
        setFormat(PlotSurfaceFormat());
        // Keep the last frame until the next one replaces it: nothing wipes
        // the picture in between.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    }

protected:
    void initializeGL() override {
        // Qt makes a new context on first showing, and again when the widget
        // moves to another window: each gets the fixed state.
        QOpenGLContext* rc = context();
        m_scene.State.PlotRC = rc;
        m_scene.State.PlotDC = rc->surface();
        // The context goes while the paint box is being destroyed, when only
        // the state (the panel's) may still be touched.
        TPlotState* state = &m_scene.State;
        connect(rc, &QOpenGLContext::aboutToBeDestroyed, this, [state] {
            state->PlotRC = nullptr;
            state->PlotDC = nullptr;
        });
        m_scene.SetPanelSize(width(), height(), devicePixelRatioF());
        try {
            m_scene.SetupGLState();
        } catch (const std::exception& error) {
            // The set-up reports it; without a context nothing is drawn.
            m_panel.m_unavailableReason = QString::fromUtf8(error.what());
            m_scene.State.PlotRC = nullptr;
            m_scene.State.PlotDC = nullptr;
        }
    }
    void resizeGL(int width, int height) override {
        m_scene.SetPanelSize(width, height, devicePixelRatioF());
        Guarded([this] { m_scene.PlotPanelResize(); });
    }
    void paintGL() override {
        // A frame that succeeds ends a run of failures: the next is told again.
        if (m_scene.State.PlotRC != nullptr && Guarded([this] { m_scene.DrawPlotDisplay(GL_RENDER); }))
            m_panel.m_errorTold = false;
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        m_scene.PlotPaintBoxMouseDown(ShiftStateOf(*event), at.x(), at.y());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (Guarded([&] { return m_scene.PlotPaintBoxMouseMove(ShiftStateOf(*event), at.x(), at.y()); })) update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (m_scene.PlotPaintBoxMouseUp()) update();
    }

private:
    // An error of the context layer ends this event, not the program.
    template <class F>
    bool Guarded(F&& work) {
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                return true;
            } else {
                return work();
            }
        } catch (const std::exception& error) {
            m_panel.ReportError(error);
            return false;
        }
    }

    TovPanelOpenGL& m_panel;
    TPlotScene& m_scene;
};

TovPanelOpenGL::TovPanelOpenGL(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (std::optional<QString> reason = OpenGLUnavailableReason()) {
        m_unavailableReason = *reason;
        return;
    }
    m_paintBox = new TPlotPaintBox(*this, m_scene);
    layout->addWidget(m_paintBox);
}

TovPanelOpenGL::~TovPanelOpenGL() {
    // The paint box's context goes before the state it reports to. Drawing
    // never runs an event, so no bracket is open here.
    Q_ASSERT(GLContextNesting() == 0);
    delete m_paintBox;
}

std::optional<TMessage> TovPanelOpenGL::SetupOpenGL() {
    if (m_setupDone) return std::nullopt;
    m_setupDone = true;
    TWaitCursor wait;
    m_scene.State.PlotNeedsSetup = false;
    if (!m_scene.State.PlotCamera) m_scene.State.PlotCamera = std::make_unique<TOpenGlCamera>();
    if (m_paintBox != nullptr && m_scene.State.PlotRC == nullptr) {
        // Qt makes the paint box's context when it is first shown; grabbing
        // a frame makes it now, while the Plot tab may still be hidden. The
        // window's native window must exist first, for the frames to reach
        // the screen later.
        window()->winId();
        m_paintBox->grabFramebuffer();
        m_paintBox->doneCurrent();  // Qt leaves it current
    }
    if (m_scene.State.PlotRC != nullptr) return std::nullopt;
    const QString reason = m_unavailableReason.isEmpty() ? QString::fromUtf8(StrRes::GLNoContextReason)
                                                         : m_unavailableReason;
    return TMessage{TMessageKind::Error, TMessageButton::Close,
                    Format(StrRes::GLSetupFailed, {reason.toStdString()})};
}

void TovPanelOpenGL::SetPicture(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB,
                                const T2DByteArray& foregroundMask) {
    m_scene.SetSample(BuildPlotSample(pixelColours, pixelRGB, foregroundMask));
    DrawPlotDisplay();
}

void TovPanelOpenGL::SetPointSize(int position) {
    m_scene.State.PointSize = static_cast<float>(std::max(1, std::min(position, m_scene.State.PointSizeMax)));
    DrawPlotDisplay();
}

void TovPanelOpenGL::SetPointSmooth(bool on) {
    m_scene.State.PointSmooth = on;
    DrawPlotDisplay();
}

void TovPanelOpenGL::SetAxesStyle(std::int32_t style) {
    m_scene.State.AxesStyle = style;
    DrawPlotDisplay();
}

void TovPanelOpenGL::SetAnaglyphOn(bool on) {
    m_scene.State.AnaglyphOn = on;
    DrawPlotDisplay();
}

bool TovPanelOpenGL::FormMouseWheel(int wheelDelta) {
    try {
        m_scene.FormMouseWheel(wheelDelta);
    } catch (const std::exception& error) {
        ReportError(error);
    }
    DrawPlotDisplay();
    return true;
}

void TovPanelOpenGL::DrawPlotDisplay() {
    if (m_paintBox != nullptr) m_paintBox->update();
}

QOpenGLWidget* TovPanelOpenGL::PaintBox() const { return m_paintBox; }

QImage TovPanelOpenGL::GrabPlot() {
    if (m_paintBox == nullptr || m_scene.State.PlotRC == nullptr) return {};
    QImage frame = m_paintBox->grabFramebuffer();
    m_paintBox->doneCurrent();  // Qt leaves it current
    return frame;
}

void TovPanelOpenGL::ReportError(const std::exception& error) {
    // A failure that repeats at every frame is told once, not at every
    // repaint that closing its message box causes.
    if (m_errorTold) return;
    m_errorTold = true;
    const QString message = QString::fromUtf8(error.what());
    QMetaObject::invokeMethod(this, [this, message] { emit OpenGLError(message); }, Qt::QueuedConnection);
}

}  // namespace mixalys
