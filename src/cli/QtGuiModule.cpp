// The module's side (see QtGuiModule.h): built with the core's BMP reader and
// results graph, whose functions it hands to the program.
#include "cli/QtGuiModule.h"

#include "analysis/ResultsGraph.h"
#include "image/Decoders.h"

#include <QGuiApplication>

#include <memory>

namespace {

std::unique_ptr<QGuiApplication> g_gui;

void StartGui() {
    if (g_gui) return;
    // Text needs Qt's font machinery, which needs an application object but
    // no screen: the off-screen platform, whatever the environment names.
    static char name[] = "mixalys-cli", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static int argc = 3;
    g_gui = std::make_unique<QGuiApplication>(argc, argv);
}

void StopGui() { g_gui.reset(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const mixalys::cli::TQtGuiModule* MixalysCliQtGuiModule() {
    static const mixalys::cli::TQtGuiModule module{&mixalys::DecodeBmpFile, &mixalys::PaintResultsDisplay, &StartGui,
                                                   &StopGui};
    return &module;
}
