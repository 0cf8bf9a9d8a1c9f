#pragma once
// How the image view maps the working picture onto the screen: the zoom
// steps, the scroll bars and the rectangle of the view buffer that is shown.
// A zoom factor is image pixels per view pixel (2 shows the picture at half
// size, 0.25 four times enlarged).

#include "image/PixelRect.h"

#include <array>
#include <cstdint>

namespace mixalys {

// The zoom steps, index 0 to 10. The second is the float nearest 0.333
// (not 1/3).
inline constexpr std::array<float, 11> ZoomTable{0.25f, 0.333f, 0.5f, 0.75f, 1.0f, 1.25f,
                                                 1.5f,  2.0f,   3.0f, 4.0f,  6.0f};
inline constexpr std::int32_t InitialZoomStep = 4;  // 1.0

struct TZoomChoice {
    std::int32_t ZoomStep = InitialZoomStep;
    float ZoomFactor = 1.0f;
    friend bool operator==(const TZoomChoice&, const TZoomChoice&) = default;
};

// One step in (smaller factor, larger picture) or out from `zoomFactor`:
// from a table entry to its neighbour, from between two entries to the
// nearer one in that direction, from below 0.25 to step 0; never beyond the
// table and never above `zoomToFit`. 1.0 in gives 0.75; 1.25 out with
// zoomToFit 1.4 gives 1.4; with zoomToFit 0.2 both give 0.2.
TZoomChoice ZoomOneStep(float zoomFactor, float zoomToFit, bool zoomIn);

// One scroll bar, as the view sets it up. A position is the image column
// (or row) shown at the view's left (or top) edge; the thumb covers
// PageSize of Maximum, so positions run from 0 to Maximum - PageSize.
struct TScrollBarSetup {
    bool Enabled = false;
    int Position = 0;
    int Maximum = 0;
    int PageSize = 0;
    friend bool operator==(const TScrollBarSetup&, const TScrollBarSetup&) = default;
};

// The bar for a picture side of `imageSize` pixels in a view side of
// `viewSize` screen pixels: position 0, page 0; when the visible length
// viewSize x zoomFactor (a 32-bit float) is shorter than the picture, enabled
// with the maximum imageSize and the page Round(visible); otherwise disabled,
// the maximum left as it was. 1000 pixels in 700 at zoom 1: 0 .. 300.
TScrollBarSetup FitScrollBar(const TScrollBarSetup& bar, int imageSize, int viewSize, float zoomFactor);

// A requested position raised to 0, then lowered to Maximum - PageSize.
int ClampScrollPosition(const TScrollBarSetup& bar, int requested);

// The rectangle of the view buffer shown in a vw x vh view: top-left at the
// scroll positions, Round(vw x zoomFactor) x Round(vh x zoomFactor) pixels.
TPixelRect VisibleSourceRect(int scrollX, int scrollY, int viewWidth, int viewHeight, float zoomFactor);

}  // namespace mixalys
