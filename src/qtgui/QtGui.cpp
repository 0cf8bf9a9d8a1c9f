/*
 * Fills the core's function table with the Qt implementations and registers its accessor as
 * provider.
 */
#include "qtgui/QtGui.h"

namespace mixalys {

const TQtGuiFunctions& QtGuiTable() {
    static const TQtGuiFunctions table{&DecodeBmpFile, &RenderDrawing, &EndTextDrawing, &WriteDocumentPdf};
    return table;
}

void InstallQtGui() { SetQtGuiProvider(&QtGuiTable); }

}  // namespace mixalys
