#pragma once
// What the core needs of Qt's GUI library, reached through one table of
// functions that the program installs: reading BMP files with Qt's reader,
// painting drawings (the results graph) with QPainter, and writing documents
// (the reports) as PDF with Qt's PDF writer. The core itself
// links no Qt GUI. The window and the tests install the table of the library
// mixalys_qtgui (qtgui/QtGui.h); the command-line tool installs a provider
// that opens its module on first use, so that a run without a BMP file or a
// graph never loads the library.

#include "common/AtomicFile.h"
#include "common/Bitmap24.h"
#include "image/Decoders.h"
#include "image/Document.h"
#include "image/Drawing.h"

#include <filesystem>

namespace mixalys {

struct TQtGuiFunctions {
    // A BMP file's picture, or why there is none (see Decoders.h).
    TDecodedImage (*DecodeBmpFile)(const std::filesystem::path& path);
    // Paints `drawing` over the whole of `target`, keeping its size. Text
    // needs a Qt application object: in a program without one, the first
    // drawing with text makes one (off-screen) on the calling thread; in one
    // whose object is not a GUI application, text is left out.
    void (*RenderDrawing)(const TDrawing& drawing, TBitmap24& target);
    // Ends the application object RenderDrawing made, if it made one; call
    // it when no drawing follows, before the program ends.
    void (*EndTextDrawing)();
    // Writes `document` as a PDF of A4 portrait sheets into `file`, which the
    // caller then commits. Text is real text (selectable), pictures are
    // embedded without loss at their own pixel size. Needs a Qt application
    // object as RenderDrawing's text does (made the same way where there is
    // none). Throws EFileError from the file, std::runtime_error when the
    // program's application object cannot draw text, std::bad_alloc.
    void (*WriteDocumentPdf)(const TDocument& document, TAtomicFile& file);
};

// Gives the table, the same one at every call, or throws std::runtime_error
// saying why it cannot be had (the tool's module missing, for example).
using TQtGuiProvider = const TQtGuiFunctions& (*)();

// Installs the provider (nullptr: none) and returns the one it replaces.
// Meant for the program's start, before other threads run.
TQtGuiProvider SetQtGuiProvider(TQtGuiProvider provider);

// The installed provider's table, or nullptr when none is installed; the
// provider's exception passes through.
const TQtGuiFunctions* InstalledQtGui();

}  // namespace mixalys
