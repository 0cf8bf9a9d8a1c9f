#pragma once
// Preparing a decoded picture for analysis: the optional rescaling and the
// per-pixel grids of the working picture, and how the view fits it. Plain
// pictures and grids in and out; the open command moves them into the
// program state once everything that can fail has happened.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"

#include <string>
#include <vector>

namespace mixalys {

// Where one of two photographs composed side by side lies in the working
// picture: columns Left .. Right-1 and rows 0 .. Height-1 (their top edges
// are aligned; below the shorter one the picture is white).
struct TPhotographPlace {
    int Left = 0;
    int Right = 0;
    int Height = 0;
    friend bool operator==(const TPhotographPlace&, const TPhotographPlace&) = default;
};

struct TPreparedImage {
    TBitmap24 Picture;
    // Each photograph's place, left first; empty when the picture is one.
    std::vector<TPhotographPlace> Places;
    T2DV3Array PixelRGB;
    T2DV3Array PixelColours;
    T2DIntegerArray ScribbleMap;
    T2DByteArray ForegroundMask;
};

// Sizes the four grids to the picture: scribbles and mask cleared, the pixel
// grids' values left for the colour conversion.
void SizePixelGrids(TPreparedImage& prepared);

// Rescales (when asked, never an empty picture) and sizes the grids. The
// photographs' `places` are rescaled with the picture: their columns as the
// picture's width (Round(column * s), so that the two meet at one column),
// their heights to every working row that holds any of the photograph.
// Throws EImageError when the working picture would exceed the size limit;
// `description` names the files in that message.
TPreparedImage PrepareImage(TBitmap24 picture, std::vector<TPhotographPlace> places, bool rescale,
                            const std::string& description);

// "a.jpg", "a.jpg + b.png": the files named in size-limit messages.
std::string DescribeImageFiles(const std::string& fileName1, const std::string& fileName2);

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

}  // namespace mixalys
