#pragma once
// The plot's layer over Qt's OpenGL contexts.
//
// Every drawing is bracketed: EnterGLContext makes the context current on its
// surface, LeaveGLContext releases it again, so no context stays current
// between events. Brackets nest per thread (an inner enter must name the pair
// that is already current and only counts), and a process-wide list of the
// contexts that are current in some thread, guarded by its own lock, keeps a
// context from being current in two threads or deleted while in use.
//
// "DC" is the surface a context draws on, "RC" the context itself.

#include <QString>
#include <QSurfaceFormat>

#include <optional>
#include <stdexcept>
#include <string>

class QOpenGLContext;
class QSurface;

namespace mixalys {

// A context operation that the system refused, or a context in use elsewhere.
class EOpenGLException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A broken rule of the layer's use, a programming error. what() names the
// place; Text() is the bare text.
class EGLAssertion : public std::logic_error {
public:
    EGLAssertion(const std::string& text, const char* file, int line);
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// What the plot asks of a context: double buffering, 8 alpha bits, a 32-bit
// depth buffer where the system offers one, OpenGL 1.1 calls (a compatibility
// profile). Qt has no accumulation buffers, and the plot never uses one.
QSurfaceFormat PlotSurfaceFormat();

// A new context with `format` (not current anywhere), or EOpenGLException
// with the system's reason. The caller deletes it with DeleteGLContext.
QOpenGLContext* CreateGLContext(const QSurfaceFormat& format = PlotSurfaceFormat());

// Whether a context with the plot's format can be made current here; when
// not, the system's reason (what Qt and the drivers reported while trying).
std::optional<QString> OpenGLUnavailableReason();

void EnterGLContext(QSurface* dc, QOpenGLContext* rc);
void LeaveGLContext();
// Deletes `rc` (nothing for none). The calling thread must be inside no
// drawing, and no other thread may hold `rc`; the context is kept otherwise.
void DeleteGLContext(QOpenGLContext* rc);

// How many EnterGLContext calls of the calling thread are not yet left.
int GLContextNesting();
// Whether `rc` is current in some thread through this layer.
bool GLContextIsActive(const QOpenGLContext* rc);

// One bracket: enters on construction, leaves on destruction, also when the
// drawing in between throws.
class TGLContextScope {
public:
    TGLContextScope(QSurface* dc, QOpenGLContext* rc) { EnterGLContext(dc, rc); }
    ~TGLContextScope() { LeaveGLContext(); }
    TGLContextScope(const TGLContextScope&) = delete;
    TGLContextScope& operator=(const TGLContextScope&) = delete;
};

}  // namespace mixalys
