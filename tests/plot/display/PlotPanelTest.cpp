// The plot panel in a window: set-up in a hidden tab, frames on the screen,
// the mouse, and the setters the window calls.
#include "plot/GLContext.h"
#include "plot/PlotPanel.h"

#include "PlotWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace mixalys {
namespace {

// Opaque white, alpha included, because whole QRgb values are compared.
constexpr QRgb White = 0xFFFFFFFF;

int CountPixels(const QImage& image, const std::function<bool(QRgb)>& which) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += which(image.pixel(x, y));
    return n;
}

// sendEvent delivers at once, so the panel's handlers have finished when this returns and the
// state can be checked on the next line. A move passes NoButton as `button` and the held ones in
// `buttons`.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, keys);
    QCoreApplication::sendEvent(target, &event);
}

// Between events the plot's context is current nowhere (Qt may keep the
// window's own context current for showing the frames).
void ExpectPlotContextReleased(const TovPanelOpenGL& panel) {
    EXPECT_EQ(GLContextNesting(), 0);
    EXPECT_FALSE(GLContextIsActive(panel.State().PlotRC));
    EXPECT_NE(QOpenGLContext::currentContext(), panel.State().PlotRC);
}

// The Image tab is the current one at first, so the set-up runs while the plot's tab is still
// hidden.
TEST(PlotPanel, SetsUpInAHiddenTabAndShowsItsFramesOnTheScreen) {
    test::TPlotWindow plotWindow({982, 600});
    QTabWidget& window = plotWindow.Window;
    TovPanelOpenGL* panel = plotWindow.Panel;
    ASSERT_TRUE(plotWindow.Show());

    ASSERT_NE(panel->PaintBox(), nullptr);
    EXPECT_EQ(panel->SetupOpenGL(), std::nullopt);
    EXPECT_FALSE(panel->State().PlotNeedsSetup);
    EXPECT_NE(panel->State().PlotRC, nullptr);
    EXPECT_GT(panel->PointSizeMax(), 1);
    EXPECT_EQ(panel->PaintBox()->updateBehavior(), QOpenGLWidget::PartialUpdate);
    ExpectPlotContextReleased(*panel);
    EXPECT_EQ(panel->SetupOpenGL(), std::nullopt);  // once only

    // The spy is connected before the tab changes; otherwise the first frame could be swapped
    // unseen.
    QSignalSpy shown(panel->PaintBox(), &QOpenGLWidget::frameSwapped);
    window.setCurrentIndex(1);
    ASSERT_TRUE(shown.wait(5000));
    QCoreApplication::processEvents();
    ExpectPlotContextReleased(*panel);

    // What reaches the screen: white, with the tripod's red axis across the
    // lower middle at the panel's own size.
    const QSize size = panel->PaintBox()->size();
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint topLeft = panel->PaintBox()->mapTo(&window, QPoint(0, 0));
    const QImage plot = screen.copy(QRect(topLeft, size));
    EXPECT_EQ(plot.pixel(size.width() / 2, size.height() / 4), White);
    // The red axis lies 500 scene units below the centre, and the shorter side spans 1600 units. A
    // box of 982 by 549 would give 274.5 + 500 * 549 / 1600 = 446.06, so row 446.
    const int redRow = static_cast<int>(size.height() / 2.0 + 500.0 * std::min(size.width(), size.height()) / 1600.0);
    int red = 0;
    // Looks one row either way to allow for rounding, but exactly one of the three may be red, as
    // the line is one pixel thick.
    for (int y = redRow - 1; y <= redRow + 1; ++y) red += plot.pixel(size.width() / 2, y) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 1);
}

class ShownPlotPanel : public ::testing::Test {
protected:
    ShownPlotPanel() {
        Panel.resize(982, 549);
        Panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Panel));
        EXPECT_EQ(Panel.SetupOpenGL(), std::nullopt);
    }
    TovPanelOpenGL Panel;
};

// The drag from (100, 100) to (150, 120) moves 50 right and 20 down, which must equal Orbit(-50,
// 20): the horizontal sign is reversed.
TEST_F(ShownPlotPanel, MouseDragsSteerTheCamera) {
    QWidget* box = Panel.PaintBox();
    const QImage before = Panel.GrabPlot();
    // A separate camera with an empty callback, started from the panel's position, works out the
    // expected view without touching the panel.
    TOpenGlCamera expected([](const TGLCameraPos&) {});
    expected.cameraPos = Panel.PlotCamera().cameraPos;
    expected.Orbit(-50, 20);

    SendMouse(box, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(box, QEvent::MouseMove, {150, 120}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Panel.PlotCamera().cameraPos.eye, expected.cameraPos.eye);
    // Ten more pixels to the right with Ctrl raise the zoom from 800 to 880, 8 units per pixel.
    SendMouse(box, QEvent::MouseMove, {160, 120}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Panel.State().PlotZoom, 880.0f);
    EXPECT_EQ(Panel.PlotCamera().cameraPos.eye, expected.cameraPos.eye);  // Ctrl: the zoom alone
    SendMouse(box, QEvent::MouseButtonRelease, {160, 120}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Panel.State().PlotMouseButton);
    // With no button held the move is ignored, so the remembered x stays at 160 from the drag
    // instead of becoming 200.
    SendMouse(box, QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Panel.State().PlotMouseX, 160);

    EXPECT_NE(Panel.GrabPlot(), before);
    ExpectPlotContextReleased(Panel);
}

TEST_F(ShownPlotPanel, TheSettersRedrawWithTheirState) {
    T2DV3Array colours(50, 40), rgb(50, 40);
    T2DByteArray mask(50, 40, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            // The first two channels run from 0 to 1 across the grid, so the 2000 points have
            // distinct places in one plane of the cube, while all share one display colour.
            colours(x, y) = {x / 49.0f, y / 39.0f, 0.3f};
            rgb(x, y) = {0.2f, 0.6f, 0.9f};
        }
    // The shared colour in bytes: 0.2 * 255 = 51 and 0.6 * 255 = 153, but 0.9 * 255 = 229.5 may
    // round either way, hence the tolerance on blue.
    auto isPoint = [](QRgb c) { return qRed(c) == 51 && qGreen(c) == 153 && std::abs(qBlue(c) - 230) <= 1; };

    Panel.SetPicture(colours, rgb, mask);
    const int points = CountPixels(Panel.GrabPlot(), isPoint);
    EXPECT_GT(points, 1000);
    Panel.SetPointSize(4);
    EXPECT_GT(CountPixels(Panel.GrabPlot(), isPoint), points);
    // Sizes outside the range are clamped, not refused: 0 becomes 1, and 1 << 20 becomes the
    // largest size the panel reports.
    Panel.SetPointSize(0);
    EXPECT_EQ(Panel.State().PointSize, 1.0f);
    Panel.SetPointSize(1 << 20);
    EXPECT_EQ(Panel.State().PointSize, static_cast<float>(Panel.PointSizeMax()));
    Panel.SetPointSize(2);

    Panel.SetAnaglyphOn(true);
    // Red comes from the left view, green and blue from the right. Where only the right view has a
    // point on white, the pixel is about (255, 153, 230), which this test counts.
    EXPECT_GT(CountPixels(Panel.GrabPlot(), [](QRgb c) { return qRed(c) == 255 && qGreen(c) != 255; }), 100);
    Panel.SetAnaglyphOn(false);

    // One wheel step of 120 adds 120 to the zoom, 800 to 920.
    EXPECT_TRUE(Panel.FormMouseWheel(120));
    EXPECT_EQ(Panel.State().PlotZoom, 920.0f);

    Panel.SetAxesStyle(asNone);
    // Empty grids take the previous points away; with the axes off too, not one pixel may differ
    // from white.
    Panel.SetPicture({}, {}, {});
    EXPECT_EQ(CountPixels(Panel.GrabPlot(), [](QRgb c) { return c != White; }), 0);
    ExpectPlotContextReleased(Panel);
}

}  // namespace
}  // namespace mixalys
