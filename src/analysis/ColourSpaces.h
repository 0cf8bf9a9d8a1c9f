#pragma once
// Conversion of the working image into the per-pixel colour grids.
//
// PixelRGB holds every pixel's red, green and blue byte divided by 255;
// PixelColours the three channels of the selected colour space, each in [0, 1]:
//   RGB             R, G, B
//   Normalised RGB  R/(R+G+B), G/(R+G+B), 0.5
//   HSI             hue, saturation, intensity (red 0.5, yellow 2/3, green 5/6,
//                   cyan 1, blue 1/6, magenta 1/3; grey hue 0.5, saturation 0)
//   YCbCr           BT.601 studio range rescaled to 0..1 (grey: Cb = Cr = 0.5)

#include "common/Bitmap24.h"
#include "common/ProgramConstants.h"
#include "common/TypesMisc.h"

#include <cstdint>

namespace mixalys {

// One pixel's channels in `colourSpace` from its extracted (R, G, B) values,
// each a byte divided by 255 and rounded to a float. An unknown space leaves
// the values unchanged.
vector3 ConvertColour(std::int32_t colourSpace, const vector3& rgb);

// `count` pixels' (R, G, B) values, extracted as for the grids, into
// `colourSpace`: each exactly what ConvertColour gives, at the speed of the
// picture's conversion.
void ConvertColourRow(std::int32_t colourSpace, const vector3* rgb, vector3* out, int count);

// Converts rows yBegin .. yEnd-1 of `source` into the two grids (which have
// its size).
void ConvertPixelRows(const TBitmap24& source, std::int32_t colourSpace, T2DV3Array& pixelRGB,
                      T2DV3Array& pixelColours, int yBegin, int yEnd);

// The row conversion has a version for processors with AVX2 and one for any
// x86-64; both give the same bits. This picks the second even where AVX2 is
// present, so that tests can compare the two.
void UseBaselineColourKernels(bool baselineOnly);

// Every row of `source` into the two grids, which must have its size; the
// rows are shared between two threads where that pays.
void ConvertPixels(const TBitmap24& source, std::int32_t colourSpace, T2DV3Array& pixelRGB,
                   T2DV3Array& pixelColours);

}  // namespace mixalys
