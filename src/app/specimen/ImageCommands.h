#pragma once
// The commands that put a picture into the program state: the open command,
// InitializeImage, the pixel conversion and the colour-space change.

#include "app/specimen/ProgramState.h"
#include "image/Decoders.h"
#include "image/ImagePreparation.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace mixalys {

// What became of each file given to the open command.
struct TOpenedFile {
    std::filesystem::path Name;
    bool Used = false;  // decoded and placed into the working picture
    // Why a file was not used, naming it (see TImageFailure); empty when used.
    TImageFailure Failure;
};
using TOpenReport = std::vector<TOpenedFile>;

// The open command once the user has chosen files. The first two are decoded
// in order and composed side by side (the second at the right of the first,
// top edges aligned, white below the shorter one); a third and further file
// is not opened. A file that cannot be used, whatever its format, is skipped;
// so is a second one that would make the composed picture too large. When
// only the second can be used it goes to the right of the picture already
// open (or becomes the picture when there is none). Then InitializeImage and
// GetPixelsFromImage run. PhotographPlaces says where each of two
// photographs lies in the prepared picture (none with one photograph). When
// no file can be used nothing changes: picture, strokes, mask and results
// stay.
//
// Calls no user interface: the report, one entry per given file in order,
// says what became of each. Refused as a whole, leaving the state exactly as
// it was: a working picture over the size limit for analysis
// (EWorkingImageTooLarge, from InitializeImage's rules), and running out of
// memory.
TOpenReport OpenImages(ProgramState& state, const std::vector<std::filesystem::path>& fileNames,
                       std::optional<TViewSize> view);

// Prepares the state for the picture now in SourceBitmap: rescales it when
// RescaleImage is set (never an empty picture), sets the sizes and the size
// label, rebuilds the four per-pixel grids (scribbles and mask cleared) and,
// where there is a view, fits the view buffer and the zoom. PhotographPlaces
// are rescaled with the picture. The pixel grids' values are left for
// GetPixelsFromImage. Throws EImageError, with the state
// untouched, when the working picture would exceed the size limit.
void InitializeImage(ProgramState& state, std::optional<TViewSize> view);

// Moves a prepared picture, its photographs' places and its grids into the
// state and sets the sizes, the size label and the view fit. Cannot fail.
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
