#pragma once
// Painting and clearing scribble labels on the label grid of the working
// picture: 0 none, 1 gum (foreground), 2 background.

#include "common/TypesMisc.h"
#include "image/PixelRect.h"

#include <cstdint>

namespace mixalys {

inline constexpr std::int32_t ScribbleNone = 0;
inline constexpr std::int32_t ScribbleForeground = 1;
inline constexpr std::int32_t ScribbleBackground = 2;

// The label a brush stroke paints: 1; 2 with Shift; 0 (erase) with Ctrl,
// whether Shift is held or not.
std::int32_t BrushLabel(bool shift, bool ctrl);

struct TPixelPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPixelPoint&, const TPixelPoint&) = default;
};

// The picture pixel under the view position (viewX, viewY):
// Round(viewX x zoomFactor + scrollX), likewise for y, the sums in double.
TPixelPoint BrushCentre(int viewX, int viewY, float zoomFactor, int scrollX, int scrollY);

// The bounding rectangle of the disc of `radius` around `centre`, clipped
// to a width x height grid (empty when the disc misses it).
TPixelRect BrushBounds(TPixelPoint centre, int radius, int width, int height);

// Sets every grid pixel (x, y) with (x - cx)^2 + (y - cy)^2 <= radius^2 to
// `label`; pixels outside the grid are skipped. Radius 7 covers 149 pixels.
// Returns the clipped bounding rectangle (BrushBounds).
TPixelRect PaintBrushDisc(T2DIntegerArray& labels, TPixelPoint centre, int radius, std::int32_t label);

// Discs of `radius` along the segment from `from` to `to`: at `to` and at
// points between, rounded to pixels, no two successive ones further apart
// than half the radius (half a pixel for radius 1), so that a fast drag
// leaves a continuous line; `from` itself is not painted again. A segment of
// length 0 paints the disc at `to`. Returns the clipped bounding rectangle of
// every disc (BrushSegmentBounds).
TPixelRect PaintBrushSegment(T2DIntegerArray& labels, TPixelPoint from, TPixelPoint to, int radius, std::int32_t label);
TPixelRect BrushSegmentBounds(TPixelPoint from, TPixelPoint to, int radius, int width, int height);

// Whether clearing with the clearing command's tag removes `label`: tag 1 or
// 2 clears that label only, any other tag every label.
inline bool ClearedByTag(std::int32_t label, int tag) {
    return tag == ScribbleForeground || tag == ScribbleBackground ? label == tag : label != ScribbleNone;
}

// Sets every label that ClearedByTag removes to 0.
void ClearScribbles(T2DIntegerArray& labels, int tag);

}  // namespace mixalys
