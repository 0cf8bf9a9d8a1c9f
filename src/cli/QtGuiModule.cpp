// The module's side (see QtGuiModule.h): built with the library mixalys_qtgui,
// whose table it hands to the program.
#include "cli/QtGuiModule.h"

#include "qtgui/QtGui.h"

extern "C" __attribute__((visibility("default"))) const mixalys::TQtGuiFunctions* MixalysCliQtGuiModule() {
    return &mixalys::QtGuiTable();
}
