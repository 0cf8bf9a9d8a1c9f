#pragma once
// The plot scene drawing into a framebuffer of a chosen size, without a
// widget: a context of its own on an offscreen surface, set up as the plot
// panel sets up its context. Needs a display (tests and the benchmark run
// under Xvfb, on Mesa's software renderer). Also the plain reading of the
// points: one glBegin/glEnd per point, the sample drawn anew from the grids
// on every pass, to compare the plot's one-call drawing against.

#include "plot/GLContext.h"
#include "plot/PlotScene.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <memory>
#include <stdexcept>

#include <GL/gl.h>

namespace mixalys::test {

class TOffscreenPlot {
public:
    TOffscreenPlot(TPlotScene& scene, int width, int height) : m_scene(scene) {
        m_surface.setFormat(PlotSurfaceFormat());
        m_surface.create();
        m_rc = CreateGLContext();
        scene.State.PlotDC = &m_surface;
        scene.State.PlotRC = m_rc;
        Resize(width, height);
        scene.SetupGLState();
    }
    ~TOffscreenPlot() {
        {
            TGLContextScope scope(&m_surface, m_rc);
            m_fbo.reset();
        }
        DeleteGLContext(m_rc);
        m_scene.State.PlotDC = nullptr;
        m_scene.State.PlotRC = nullptr;
    }
    TOffscreenPlot(const TOffscreenPlot&) = delete;
    TOffscreenPlot& operator=(const TOffscreenPlot&) = delete;

    // A new framebuffer of this size, bound for the scene's frames; the
    // projection follows as the panel's resizing does it.
    void Resize(int width, int height) {
        {
            TGLContextScope scope(&m_surface, m_rc);
            m_fbo.reset();
            m_fbo = std::make_unique<QOpenGLFramebufferObject>(width, height,
                                                               QOpenGLFramebufferObject::CombinedDepthStencil);
            if (!m_fbo->isValid() || !m_fbo->bind()) throw std::runtime_error("no framebuffer object");
        }
        m_scene.SetPanelSize(width, height);
        m_scene.PlotPanelResize();
    }

    // One frame of the current state, read back.
    QImage Frame() {
        m_scene.DrawPlotDisplay(GL_RENDER);
        return Picture();
    }
    // One frame, finished but not read back.
    void DrawFinished() {
        m_scene.DrawPlotDisplay(GL_RENDER);
        TGLContextScope scope(&m_surface, m_rc);
        glFinish();
    }
    // What the framebuffer holds, as 32-bit RGB (every pixel opaque).
    QImage Picture() {
        TGLContextScope scope(&m_surface, m_rc);
        return m_fbo->toImage().convertToFormat(QImage::Format_RGB32);
    }

    QOpenGLContext* Context() const { return m_rc; }
    QOffscreenSurface* Surface() { return &m_surface; }

private:
    TPlotScene& m_scene;
    QOffscreenSurface m_surface;
    QOpenGLContext* m_rc = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};

// The scene with the points drawn as the plain reading has it.
class TLiteralPlotScene : public TPlotScene {
public:
    TLiteralPlotScene(const T2DV3Array& colours, const T2DV3Array& rgb, const T2DByteArray& mask)
        : m_colours(colours), m_rgb(rgb), m_mask(mask) {}

protected:
    void DrawPlotPoints() override {
        if (m_colours.Empty()) return;
        TPlotRandom random(0);
        for (int i = 0; i < PlotSampleDraws; ++i) {
            const int y = random.Next(m_colours.Height());
            const int x = random.Next(m_colours.Width());
            if (m_mask(x, y) != 1) continue;
            const vector3& rgb = m_rgb(x, y);
            const vector3& c = m_colours(x, y);
            glColor3f(rgb[0], rgb[1], rgb[2]);
            glBegin(GL_POINTS);
            glVertex3f(1000 * c[0], 1000 * c[1], 1000 * c[2]);
            glEnd();
        }
    }

private:
    const T2DV3Array& m_colours;
    const T2DV3Array& m_rgb;
    const T2DByteArray& m_mask;
};

}  // namespace mixalys::test
