// The plot panel on a display without OpenGL (run with Qt's xcb OpenGL
// integration switched off): one clear message, an empty plot, and the rest
// of the window goes on.
#include "common/StrRes.h"
#include "plot/PlotPanel.h"

#include "PlotWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace mixalys {
namespace {

TEST(NoOpenGL, TheSetUpSaysWhyOnceAndThePlotStaysEmpty) {
    test::TPlotWindow plotWindow({800, 600});
    QTabWidget& window = plotWindow.Window;
    TovPanelOpenGL* panel = plotWindow.Panel;
    EXPECT_EQ(panel->PaintBox(), nullptr);
    ASSERT_TRUE(plotWindow.Show());

    const std::optional<TMessage> message = panel->SetupOpenGL();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    EXPECT_EQ(message->Button, TMessageButton::Close);
    const std::string lead = "The 3D plot cannot be shown: OpenGL could not be set up.\n";
    ASSERT_EQ(message->Text.substr(0, lead.size()), lead);
    EXPECT_GT(message->Text.size(), lead.size() + 10) << "the system's reason";
    EXPECT_EQ(panel->SetupOpenGL(), std::nullopt);
    EXPECT_EQ(panel->PointSizeMax(), 1);

    // The window and the panel's setters go on working.
    T2DV3Array colours(4, 3), rgb(4, 3);
    T2DByteArray mask(4, 3, 1);
    panel->SetPicture(colours, rgb, mask);
    panel->SetPointSize(5);
    panel->SetAxesStyle(asBox);
    panel->SetAnaglyphOn(true);
    EXPECT_TRUE(panel->FormMouseWheel(120));
    EXPECT_EQ(panel->State().PlotZoom, 920.0f);
    EXPECT_TRUE(panel->GrabPlot().isNull());
    window.setCurrentIndex(1);
    QTest::qWait(100);
    window.setCurrentIndex(0);
    QTest::qWait(100);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace mixalys
