#pragma once
// The program's parts that need Qt's GUI library, kept out of the core:
// reading BMP files with Qt's reader, painting drawings with QPainter and
// writing documents as PDF.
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
void WriteDocumentPdf(const TDocument& document, TAtomicFile& file);

// The table of them, the same object at every call.
const TQtGuiFunctions& QtGuiTable();

// Makes the core use this library (SetQtGuiProvider).
void InstallQtGui();

// Whether text can be drawn: true once there is a Qt GUI application object,
// which is made (off-screen, on the calling thread) where there is no
// application object at all; false where the program's own one is not a
// GUI application. EndTextDrawing ends the one made here.
bool EnsureTextApplication();

}  // namespace mixalys
