#pragma once
// The view buffer: the working picture as the image view shows it, with each
// scribbled pixel tinted by its label and the outline of the segmented
// specimen drawn in the border colour. Plain pictures and grids in and out.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"
#include "image/PixelRect.h"
#include "image/Rgb.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mixalys {

// The tint of scribble label 1 (gum: yellow) and label 2 (background: red),
// at index label - 1.
inline constexpr std::array<TRgb, 2> ScribbleTints{{{255, 255, 0}, {255, 0, 0}}};

// Blue, green, red: the byte order of a 24-bit pixel.
using TBgrColour = std::array<std::uint8_t, 3>;

// Recomposes `buffer` from scratch, keeping its size: white, the picture 1:1
// at (0, 0) (clipped to the buffer), then for every picture pixel (x, y):
//  - scribble label 1 or 2: each byte becomes byte div 2 + tint byte div 2,
//    so white turns (254, 254, 127) under label 1 and (254, 127, 127) under
//    label 2, black (127, 127, 0) and (127, 0, 0); other labels carry no
//    stroke;
//  - otherwise, for pixels not in the picture's outermost rows and columns:
//    mask 1 with a 4-neighbour whose mask is not 1 (the specimen's rim), or
//    mask 2 with a 4-neighbour whose mask is 0 (the outer rim of the
//    constricted band), becomes `border`.
// `scribbles` and `mask` must have the picture's size (std::invalid_argument).
void ComposeViewBuffer(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border);

// Recomposes only the picture pixels in `area`, for a buffer composed before
// from the same picture and mask: where only scribbles in `area` changed,
// the buffer is then the same as after ComposeViewBuffer (a pixel's tint and
// outline depend on its own label and the mask alone).
void ComposeViewPixels(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border, TPixelRect area);

// Where the view shows the picture reduced (a picture pixel smaller than a
// screen pixel, `area` larger than `screen` both ways), strokes and the
// specimen's outline would thin away in the stretch: every screen pixel of
// `window` (all of `screen` when none) that a stroke or outline pixel of the
// picture falls on, by the floor of its position scaled to the screen,
// becomes the border colour (outline) or takes the stroke's tint over its
// stretched colour (byte div 2 + tint byte div 2; a background stroke wins
// over a gum stroke, the outline over both). The outline is the one
// ComposeViewBuffer draws. Does nothing at other zooms, so a view at or
// above the picture's size stays exactly the stretch of the view buffer.
void MarkThinDetails(TBitmap24& screen, TPixelRect area, const T2DIntegerArray& scribbles, const T2DByteArray& mask,
                     TBgrColour border, std::optional<TPixelRect> window = std::nullopt);

}  // namespace mixalys
