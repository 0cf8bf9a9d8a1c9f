#pragma once
// Painting the proposed strokes: brush discs of gum inside the found gum and
// of background beyond everything that may be gum or its shadow, each a
// safety distance from the found edges, with the band between left to
// Calculate.

#include "analysis/proposal/SpecimenFinder.h"
#include "common/Bitmap24.h"
#include "common/StrRes.h"
#include "common/TypesMisc.h"

#include <vector>

namespace mixalys::proposal {

// One photograph: its columns and rows in the picture and in the reduced
// copy, and the backdrop found with its specimen.
struct TPhotograph {
    int Left = 0, Right = 0, Height = 0;  // in picture pixels
    TArea Reduced;
    const char* Place = StrRes::ProposalPlacePicture;
    TFoundBackdrop Backdrop;
};

// The sizes the strokes are measured in: the reduction's block, the
// shorter side of the smallest photograph (in picture pixels) and the
// brush's radius.
struct TStrokeScale {
    int Factor = 1;
    int Shortest = 0;
    int BrushRadius = 0;
};

// Labels of the picture's size: 1 gum, 2 background, 0 none. The specimens
// are those of `map` (a grid of the reduced copy); every stroke pixel lies
// within the brush radius of a disc centre.
T2DIntegerArray PaintStrokes(const TBitmap24& picture, const std::vector<TPhotograph>& photographs,
                             const TSpecimenMap& map, const TStrokeScale& scale);

}  // namespace mixalys::proposal
