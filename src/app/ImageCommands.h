#pragma once
// The commands that put a picture into the program state: the open command,
// InitializeImage, the pixel conversion and the colour-space change.

#include "app/ProgramState.h"
#include "app/UserInterface.h"
#include "image/ImagePreparation.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace mixalys {

// What became of each file the open command took (at most the first two
// chosen, in order).
struct TOpenedFile {
    std::filesystem::path Name;
    bool Used = false;  // decoded and placed into the working picture
    std::optional<TMessage> Message;  // shown to the user while opening
    std::string Reason;               // why an unused file could not be used
};
using TOpenReport = std::vector<TOpenedFile>;

// Why a file was not used: its message, with the reason in parentheses
// (either alone when there is only one); empty when neither is known.
std::string WhyNotUsed(const TOpenedFile& file);

// The open command once the user has chosen files: the first two names are
// decoded in order and composed side by side (the second at the right of the
// first, top edges aligned, white below the shorter one); unusable files are
// skipped, a decoder's message shown as it comes. Then InitializeImage and
// GetPixelsFromImage run. When no chosen file can be used nothing changes
// (the report says why each was not used). A decoding error (EImageError)
// ends the command at once and leaves the state exactly as it was.
TOpenReport OpenImages(ProgramState& state, const std::vector<std::filesystem::path>& fileNames, IUserInterface& ui,
                       std::optional<TViewSize> view);

// Prepares the state for the picture now in SourceBitmap: rescales it when
// RescaleImage is set (never an empty picture), sets the sizes and the size
// label, rebuilds the four per-pixel grids (scribbles and mask cleared) and,
// where there is a view, fits the view buffer and the zoom. The pixel grids'
// values are left for GetPixelsFromImage. Throws EImageError, with the state
// untouched, when the working picture would exceed the size limit.
void InitializeImage(ProgramState& state, std::optional<TViewSize> view);

// Moves a prepared picture and its grids into the state and sets the sizes,
// the size label and the view fit. Cannot fail.
void CommitPreparedImage(ProgramState& state, TPreparedImage&& prepared, std::optional<TViewSize> view);

// The fit rule for a view of `view`'s size: the view buffer sized to the
// visible part of the picture (when there is a buffer) and the zoom set to
// fit the whole picture.
void FitView(ProgramState& state, TViewSize view);

// Fills every element of PixelRGB and PixelColours from SourceBitmap in the
// current ColourSpace. The grids must already have the working image's size.
void GetPixelsFromImage(ProgramState& state);

// The colour-space box's change: ColourSpace := index, then the pixels are
// converted again. The mask and the results stay as they are.
void ChangeColourSpace(ProgramState& state, std::int32_t index);

}  // namespace mixalys
