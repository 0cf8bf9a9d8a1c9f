#pragma once
// The steps of InitializeImage, split so that the open command can prepare a
// new picture completely before it changes anything in the program state.

#include "app/ProgramState.h"
#include "image/ImageLoading.h"

#include <optional>
#include <string>

namespace mixalys {

struct TPreparedImage {
    TBitmap24 Picture;
    T2DV3Array PixelRGB;
    T2DV3Array PixelColours;
    T2DIntegerArray ScribbleMap;
    T2DByteArray ForegroundMask;
};

// Rescales (when asked, never an empty picture) and allocates the grids.
// Throws EImageError when the working picture would exceed the size limit;
// `description` names the files in that message.
TPreparedImage PrepareImage(TBitmap24 picture, bool rescale, const std::string& description);

// Moves the prepared picture and grids into the state and sets the sizes,
// the size label and the view fit. Cannot fail.
void CommitPreparedImage(ProgramState& state, TPreparedImage&& prepared, std::optional<TViewSize> view);

// "a.jpg", "a.jpg + b.png": the files named in size-limit messages.
std::string DescribeImageFiles(const std::string& fileName1, const std::string& fileName2);

}  // namespace mixalys
