// Test main for tests that need a display: a QApplication on the xcb platform
// (Qt's offscreen platform cannot host OpenGL widgets), then GoogleTest. The
// tests run under xvfb-run; without a display the program fails, it never
// skips. Listing the tests needs no display. The Qt GUI functions are
// installed as the programs install them.
#include "qtgui/QtGui.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "These tests need a display: run them under xvfb-run -a (ctest does).\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "These tests need the xcb platform, not %s.\n", qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    mixalys::InstallQtGui();
    return RUN_ALL_TESTS();
}
