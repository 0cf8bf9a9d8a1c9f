#pragma once
// The program's parts that need Qt's GUI library, kept out of the core:
// reading BMP files with Qt's reader and painting drawings with QPainter.
// The core reaches them only through the table of QtGuiFunctions.h, which
// InstallQtGui puts in place; the command-line tool's module hands the same
// table over.

#include "image/QtGuiFunctions.h"

#include <filesystem>

namespace mixalys {

// See TQtGuiFunctions for each.
TDecodedImage DecodeBmpFile(const std::filesystem::path& path);
void RenderDrawing(const TDrawing& drawing, TBitmap24& target);
void EndTextDrawing();

// The table of the three, the same object at every call.
const TQtGuiFunctions& QtGuiTable();

// Makes the core use this library (SetQtGuiProvider).
void InstallQtGui();

}  // namespace mixalys
