// Test main: an off-screen Qt application (text drawing needs one), the Qt
// GUI functions installed as the programs install them, then GoogleTest.
#include "qtgui/QtGui.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    mixalys::InstallQtGui();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
