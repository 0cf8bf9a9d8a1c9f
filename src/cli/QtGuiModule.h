#pragma once
// The parts of mixalys-cli that need Qt's GUI library: reading BMP files and
// drawing the results graph. Loading that library, with the font, window
// system and graphics libraries it brings, takes about as long as the rest
// of the tool's start, and most runs need none of it. So the program does not
// depend on it: the library mixalys_qtgui is built into a module beside the
// program (mixalys-cli-qtgui.so), whose one exported function hands over the
// table of its functions (image/QtGuiFunctions.h); the program installs a
// provider that opens the module on first use (QtGuiLoader.cpp). The module
// takes everything else from the program.

#include "image/QtGuiFunctions.h"

namespace mixalys::cli {

inline constexpr char kQtGuiModuleFile[] = "mixalys-cli-qtgui.so";
inline constexpr char kQtGuiModuleEntry[] = "MixalysCliQtGuiModule";
using TQtGuiModuleEntry = const TQtGuiFunctions* (*)();

// The program's side: makes the core reach the module, opened on first use.
void UseQtGuiModule();

// Ends Qt's application object, if drawing made one; does nothing (and opens
// nothing) when the module was never opened.
void StopTextDrawing();

}  // namespace mixalys::cli
