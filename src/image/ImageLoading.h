#pragma once
// Opening one or two photographs and preparing the program state for them.

#include "app/ProgramState.h"
#include "common/UserInterface.h"
#include "image/Bitmap24.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

enum class TImageFileKind { Unknown, Bmp, Png, Tiff, Jpeg };

// By the file name's extension (from its last "." on), in any letter case.
TImageFileKind ImageKindOfFileName(const std::filesystem::path& fileName);

// Decodes one file into a 24-bit picture. Gives nothing for an unrecognised
// extension, or for a TIFF file that cannot be used (the TIFF reader, or this
// function, has then told the user why). A BMP, PNG or JPEG file that cannot
// be read or decoded throws EImageError, as does any picture over the size
// limit.
std::optional<TBitmap24> MainOpenImage(const std::filesystem::path& fileName, IUserInterface& ui);

// The full path under which an opened file is remembered (ImageFileName1/2).
std::string AbsoluteFileName(const std::filesystem::path& fileName);

// Size in screen pixels of the image view.
struct TViewSize {
    int Width = 0;
    int Height = 0;
};

// The view buffer that just holds the picture at the fit zoom, with the
// view's proportions, and that zoom (image pixels per view pixel).
struct TViewFit {
    int BufferWidth = 0;
    int BufferHeight = 0;
    float ZoomToFit = 0.0f;
    friend bool operator==(const TViewFit&, const TViewFit&) = default;
};
TViewFit ComputeViewFit(int imageWidth, int imageHeight, TViewSize view);

// Prepares the state for the picture now in SourceBitmap: rescales it when
// RescaleImage is set (never an empty picture), sets the sizes and the size
// label, rebuilds the four per-pixel grids (scribbles and mask cleared) and,
// where there is a view, fits the view buffer and the zoom. The pixel grids'
// values are left for GetPixelsFromImage. Throws EImageError, with the state
// untouched, when the working picture would exceed the size limit.
void InitializeImage(ProgramState& state, std::optional<TViewSize> view);

// The open command once the user has chosen files: the first two names are
// decoded in order and composed side by side (the second at the right of the
// first, top edges aligned, white below the shorter one); unusable files are
// skipped. Then InitializeImage and GetPixelsFromImage run, even when no file
// could be used. A decoding error (EImageError) ends the command at once and
// leaves the state exactly as it was.
void OpenImages(ProgramState& state, const std::vector<std::filesystem::path>& fileNames, IUserInterface& ui,
                std::optional<TViewSize> view);

}  // namespace mixalys
