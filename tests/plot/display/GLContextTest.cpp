// The context layer with real contexts: nesting, unbalanced and incoherent
// use, a context held by another thread, deletion while in use.
#include "plot/GLContext.h"

#include "common/StrRes.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace mixalys {
namespace {

// Runs `call` and expects it to throw E whose bare text is `text`.
template <class E, class F>
void ExpectFailure(F&& call, const std::string& text) {
    // An exception of any type other than E is not caught here; it travels on to GoogleTest, which
    // reports the test as failed.
    try {
        call();
        ADD_FAILURE() << "no failure, expected: " << text;
    } catch (const E& error) {
        // An assertion's what() also names the source file, so only its bare Text() can be
        // compared whole. The branch is chosen at compile time, so Text() is not needed of other
        // exception types.
        if constexpr (std::is_same_v<E, EGLAssertion>) {
            EXPECT_EQ(error.Text(), text);
            EXPECT_NE(std::string(error.what()).find("GLContext.cpp"), std::string::npos) << error.what();
        } else {
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
}

class GLContextTest : public ::testing::Test {
protected:
    // The format has to be set before create(), since Qt reads it when the surface is made.
    GLContextTest() {
        Surface.setFormat(PlotSurfaceFormat());
        Surface.create();
    }
    // Runs after each test body, so a test that leaves an enter unbalanced or a context current
    // fails here, even when its own checks passed.
    ~GLContextTest() override {
        EXPECT_EQ(GLContextNesting(), 0);
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    }
    QOffscreenSurface Surface;
};

// The count goes 0, 1, 2, 1, 0. The first leave only lowers it to 1, so the context stays current,
// and the second one releases it.
TEST_F(GLContextTest, NestedEntersMakeTheContextCurrentOnceAndReleaseItOnce) {
    QOpenGLContext* rc = CreateGLContext();
    EnterGLContext(&Surface, rc);
    EnterGLContext(&Surface, rc);
    EXPECT_EQ(GLContextNesting(), 2);
    EXPECT_EQ(QOpenGLContext::currentContext(), rc);
    LeaveGLContext();
    EXPECT_EQ(QOpenGLContext::currentContext(), rc);
    EXPECT_TRUE(GLContextIsActive(rc));
    LeaveGLContext();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_FALSE(GLContextIsActive(rc));
    DeleteGLContext(rc);
}

// Each refused call is followed by a look at the count: 0 after the first three, and still 1 after
// the attempt to enter a second context inside the first. That is why a single leave balances the
// test.
TEST_F(GLContextTest, BrokenRulesAreAssertionsThatChangeNothing) {
    QOpenGLContext* rc = CreateGLContext();
    QOpenGLContext* other = CreateGLContext();
    ExpectFailure<EGLAssertion>([] { LeaveGLContext(); }, StrRes::GLUnbalancedDeactivation);
    ExpectFailure<EGLAssertion>([&] { EnterGLContext(nullptr, rc); }, StrRes::GLDCMustNotBeZero);
    ExpectFailure<EGLAssertion>([&] { EnterGLContext(&Surface, nullptr); }, StrRes::GLRCMustNotBeZero);
    EXPECT_EQ(GLContextNesting(), 0);

    EnterGLContext(&Surface, rc);
    ExpectFailure<EGLAssertion>([&] { EnterGLContext(&Surface, other); }, StrRes::GLIncoherentPair);
    EXPECT_EQ(GLContextNesting(), 1);
    EXPECT_EQ(QOpenGLContext::currentContext(), rc);
    LeaveGLContext();
    // Both contexts are deleted only after the leave, because a context that is current in a
    // drawing is refused.
    DeleteGLContext(other);
    DeleteGLContext(rc);
}

// The inner block ends the scope, and with it the drawing, before the last line, where the same
// deletion has to succeed.
TEST_F(GLContextTest, AContextCurrentInADrawingCannotBeDeleted) {
    QOpenGLContext* rc = CreateGLContext();
    {
        TGLContextScope drawing(&Surface, rc);
        ExpectFailure<EGLAssertion>([&] { DeleteGLContext(rc); }, StrRes::GLActiveContextsCannotBeDeleted);
        EXPECT_EQ(QOpenGLContext::currentContext(), rc);
    }
    DeleteGLContext(rc);
}

// Unwinding the stack destroys the scope object, which leaves the context before EXPECT_THROW
// catches the error.
TEST_F(GLContextTest, AScopeLeavesWhenTheDrawingThrows) {
    QOpenGLContext* rc = CreateGLContext();
    EXPECT_THROW(
        {
            TGLContextScope drawing(&Surface, rc);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_FALSE(GLContextIsActive(rc));
    DeleteGLContext(rc);
}

// A context that a second thread made, and holds while the test runs.
class TContextInAnotherThread {
public:
    // The constructor blocks on the first promise until the thread has made its context and, with
    // `enter`, made it current. The caller therefore never sees a half-prepared state.
    explicit TContextInAnotherThread(QOffscreenSurface& surface, bool enter) {
        m_thread = std::thread([this, &surface, enter] {
            QOpenGLContext* rc = CreateGLContext();
            if (enter) EnterGLContext(&surface, rc);
            m_ready.set_value(rc);
            // Parks the thread, with its context still current if it was entered, until the
            // destructor fulfils the promise.
            m_release.get_future().wait();
            if (enter) LeaveGLContext();
            DeleteGLContext(rc);
        });
        Context = m_ready.get_future().get();
    }
    // The release has to come before the join: the thread is waiting for it, so joining first
    // would block forever.
    ~TContextInAnotherThread() {
        m_release.set_value();
        m_thread.join();
    }
    QOpenGLContext* Context = nullptr;

private:
    std::promise<QOpenGLContext*> m_ready;
    std::promise<void> m_release;
    std::thread m_thread;
};

// The other thread has entered once, yet the count read here is 0: nesting is counted per thread,
// while GLContextIsActive sees the use in both.
TEST_F(GLContextTest, AContextHeldByAnotherThreadCanNeitherBeEnteredNorDeleted) {
    TContextInAnotherThread held(Surface, true);
    EXPECT_TRUE(GLContextIsActive(held.Context));
    ExpectFailure<EOpenGLException>([&] { EnterGLContext(&Surface, held.Context); },
                                    StrRes::GLContextActiveInOtherThread);
    EXPECT_EQ(GLContextNesting(), 0);
    ExpectFailure<EOpenGLException>([&] { DeleteGLContext(held.Context); }, StrRes::GLContextStillInUse);
    EXPECT_TRUE(GLContextIsActive(held.Context));  // kept; its thread deletes it
}

// This context is current nowhere, so the check for use by another thread does not apply. The
// refusals come from the later steps, with their own texts.
TEST_F(GLContextTest, AContextOfAnotherThreadIsRefusedRatherThanEndingTheProgram) {
    TContextInAnotherThread idle(Surface, false);
    ExpectFailure<EOpenGLException>([&] { EnterGLContext(&Surface, idle.Context); }, StrRes::GLMakeCurrentFailed);
    ExpectFailure<EOpenGLException>([&] { DeleteGLContext(idle.Context); }, StrRes::GLDeleteContextFailed);
    EXPECT_EQ(GLContextNesting(), 0);
}

TEST(OpenGLAvailability, TheDisplayOffersThePlotsFormat) {
    EXPECT_EQ(OpenGLUnavailableReason(), std::nullopt);
    QOffscreenSurface surface;
    surface.setFormat(PlotSurfaceFormat());
    surface.create();
    QOpenGLContext* rc = CreateGLContext();
    // The context reports the format it really got, which may exceed the request, so the buffer
    // sizes are lower bounds.
    EXPECT_GE(rc->format().alphaBufferSize(), 8);
    EXPECT_GE(rc->format().depthBufferSize(), 24);
    EXPECT_EQ(rc->format().swapBehavior(), QSurfaceFormat::DoubleBuffer);
    DeleteGLContext(rc);
}

}  // namespace
}  // namespace mixalys
