/*
 * Lets a context be used by one thread at a time. The outermost enter checks a process-wide list
 * under a lock, makes the context current and lists it; inner enters only raise a per-thread
 * count, and the leave that brings the count to zero unlists and releases the context. Deletion
 * consults the same list. Creating and probing contexts run under a capture of Qt's messages,
 * which supplies the reason for a failure.
 */
#include "plot/GLContext.h"

#include "common/StrRes.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <GL/gl.h>

namespace mixalys {

namespace {

// Contexts current in some thread. Recursive, because deleting a context
// under the lock lets Qt tell its owner, who may ask the list again.
std::recursive_mutex& ActiveContextsLock() {
    static std::recursive_mutex lock;
    return lock;
}
std::vector<const QOpenGLContext*>& ActiveContexts() {
    static std::vector<const QOpenGLContext*> contexts;
    return contexts;
}
// The caller must hold ActiveContextsLock, because the list is read here without locking.
bool IsActive(const QOpenGLContext* rc) {
    const auto& list = ActiveContexts();
    return std::find(list.begin(), list.end(), rc) != list.end();
}

thread_local int ContextNesting = 0;
// The context this thread entered, released when its nesting reaches zero.
thread_local QOpenGLContext* EnteredContext = nullptr;

// A macro rather than a function, so that __FILE__ and __LINE__ name the check that failed.
#define GL_ASSERT(condition, text) \
    do {                           \
        if (!(condition)) throw EGLAssertion(text, __FILE__, __LINE__); \
    } while (0)

// Collects what Qt reports while a context is being made, as the reason to
// give the user when that fails; the messages still reach the usual handler.
class TQtMessageCapture {
public:
    // The instance is set before the handler is installed, because Handler drops messages while
    // there is none. Captures must not overlap: the end of an inner one would clear the pointer
    // the outer one still needs.
    TQtMessageCapture() {
        Instance() = this;
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~TQtMessageCapture() {
        qInstallMessageHandler(m_previous);
        Instance() = nullptr;
    }
    TQtMessageCapture(const TQtMessageCapture&) = delete;
    TQtMessageCapture& operator=(const TQtMessageCapture&) = delete;

    QString Reason() const {
        return m_lines.isEmpty() ? QString::fromUtf8(StrRes::GLNoContextReason) : m_lines.join(QLatin1Char('\n'));
    }

private:
    static TQtMessageCapture*& Instance() {
        static TQtMessageCapture* instance = nullptr;
        return instance;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        TQtMessageCapture* self = Instance();
        if (self == nullptr) return;
        // Debug and info messages are no reason for a failure, and a text that repeats is kept
        // once.
        if (type != QtDebugMsg && type != QtInfoMsg && !self->m_lines.contains(text)) self->m_lines << text;
        if (self->m_previous != nullptr) self->m_previous(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

}  // namespace

EGLAssertion::EGLAssertion(const std::string& text, const char* file, int line)
    : std::logic_error(text + " (" + file + ", line " + std::to_string(line) + ")"), m_text(text) {}

QSurfaceFormat PlotSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(32);
    format.setStencilBufferSize(0);
    return format;
}

QOpenGLContext* CreateGLContext(const QSurfaceFormat& format) {
    TQtMessageCapture capture;
    auto rc = std::make_unique<QOpenGLContext>();
    rc->setFormat(format);
    // The unique_ptr still owns the context here, so throwing frees it; only a created context is
    // released to the caller.
    if (!rc->create()) throw EOpenGLException(capture.Reason().toStdString());
    return rc.release();
}

std::optional<QString> OpenGLUnavailableReason() {
    // Locals are destroyed in reverse order: the context goes before the surface it was current
    // on, and the capture last.
    TQtMessageCapture capture;
    QOffscreenSurface surface;
    surface.setFormat(PlotSurfaceFormat());
    surface.create();
    QOpenGLContext rc;
    rc.setFormat(PlotSurfaceFormat());
    if (!surface.isValid() || !rc.create() || !rc.makeCurrent(&surface)) return capture.Reason();
    // A null version string counts as unavailable even though makeCurrent succeeded. The result is
    // stored so that the context is released before either return.
    const bool drawable = glGetString(GL_VERSION) != nullptr;
    rc.doneCurrent();
    if (!drawable) return capture.Reason();
    return std::nullopt;
}

void EnterGLContext(QSurface* dc, QOpenGLContext* rc) {
    GL_ASSERT(dc != nullptr, StrRes::GLDCMustNotBeZero);
    GL_ASSERT(rc != nullptr, StrRes::GLRCMustNotBeZero);
    if (ContextNesting > 0) {
        // The pair is checked before the count rises, so a refused inner enter leaves the outer
        // bracket intact and must not be matched by a leave.
        const QOpenGLContext* current = QOpenGLContext::currentContext();
        GL_ASSERT(current == rc && current->surface() == dc, StrRes::GLIncoherentPair);
        ++ContextNesting;
        return;
    }
    {
        // The lock is held from the check to the listing; otherwise two threads could both find rc
        // free. A refusal throws before the list or the count has changed.
        std::lock_guard<std::recursive_mutex> guard(ActiveContextsLock());
        if (IsActive(rc)) throw EOpenGLException(StrRes::GLContextActiveInOtherThread);
        // Qt ends the process when a context is made current outside the
        // thread it belongs to; here that is a refusal like any other.
        if (rc->thread() != QThread::currentThread() || !rc->makeCurrent(dc))
            throw EOpenGLException(StrRes::GLMakeCurrentFailed);
        ActiveContexts().push_back(rc);
    }
    EnteredContext = rc;
    ++ContextNesting;
}

void LeaveGLContext() {
    GL_ASSERT(ContextNesting >= 1, StrRes::GLUnbalancedDeactivation);
    // After two enters the first leave only lowers the count from 2 to 1, and the context stays
    // current for the outer bracket.
    if (--ContextNesting > 0) return;
    QOpenGLContext* rc = EnteredContext;
    EnteredContext = nullptr;
    // Unlisting and releasing happen under one lock, so no other thread can enter rc while it is
    // still current here.
    std::lock_guard<std::recursive_mutex> guard(ActiveContextsLock());
    auto& list = ActiveContexts();
    list.erase(std::remove(list.begin(), list.end(), rc), list.end());
    rc->doneCurrent();
}

void DeleteGLContext(QOpenGLContext* rc) {
    // This comes before the null test, so a call inside a bracket throws even when rc is null.
    GL_ASSERT(ContextNesting == 0, StrRes::GLActiveContextsCannotBeDeleted);
    if (rc == nullptr) return;
    // Held through the delete, so that no thread can enter rc between the check and its end.
    std::lock_guard<std::recursive_mutex> guard(ActiveContextsLock());
    if (IsActive(rc)) throw EOpenGLException(StrRes::GLContextStillInUse);
    // A Qt object is deleted only by its own thread.
    if (rc->thread() != QThread::currentThread()) throw EOpenGLException(StrRes::GLDeleteContextFailed);
    delete rc;
}

int GLContextNesting() { return ContextNesting; }

bool GLContextIsActive(const QOpenGLContext* rc) {
    std::lock_guard<std::recursive_mutex> guard(ActiveContextsLock());
    return IsActive(rc);
}

}  // namespace mixalys
