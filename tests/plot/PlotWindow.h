#pragma once
// A window like the program's: an Image tab on top and the plot panel in a
// second tab, shown. Needs a display.

#include "plot/PlotPanel.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>

namespace mixalys::test {

struct TPlotWindow {
    QTabWidget Window;
    TovPanelOpenGL* Panel = new TovPanelOpenGL;

    explicit TPlotWindow(QSize size) {
        Window.resize(size);
        Window.addTab(new QLabel("picture"), "Image");
        Window.addTab(Panel, "Plot");
    }
    bool Show() {
        Window.show();
        return QTest::qWaitForWindowExposed(&Window);
    }
};

}  // namespace mixalys::test
