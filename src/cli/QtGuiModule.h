#pragma once
// The parts of mixalys-cli that need Qt's GUI library: reading BMP files and
// drawing the results graph with its texts. Loading that library, with the
// font, window system and graphics libraries it brings, takes about as long
// as the rest of the tool's start, and most runs need none of it. So the
// program does not depend on it: these parts live in a module beside the
// program (mixalys-cli-qtgui.so), opened on first use; QtGuiLoader.cpp holds
// the program's side. The module takes everything else from the program.

#include "common/Bitmap24.h"
#include "common/GumCalibrationData.h"

#include <cstdint>
#include <filesystem>

namespace mixalys::cli {

// The module's entry points, given by its one exported C function.
struct TQtGuiModule {
    TBitmap24 (*DecodeBmpFile)(const std::filesystem::path& path);
    void (*PaintResultsDisplay)(TBitmap24& target, std::int32_t graphType, const TGumCalibrationData* gum,
                                std::int32_t curCycle, float curValue, float zscore);
    // Qt's application object, which text needs (see StartTextDrawing).
    void (*StartTextDrawing)();
    void (*StopTextDrawing)();
};

inline constexpr char kQtGuiModuleFile[] = "mixalys-cli-qtgui.so";
inline constexpr char kQtGuiModuleEntry[] = "MixalysCliQtGuiModule";
using TQtGuiModuleEntry = const TQtGuiModule* (*)();

// Ends Qt's application object, if StartTextDrawing made one; does nothing
// (and opens nothing) when the module was never opened.
void StopTextDrawing();

}  // namespace mixalys::cli
