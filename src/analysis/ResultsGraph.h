#pragma once
// The results graph: where the specimen stands against the calibration gum.
//
// Everything is drawn in logical units: 12000 across the picture and 10000 up
// it, y growing upwards, the logical point (-100, 9800) at the top-left
// corner, so device pixel = ((x + 100) * width / 12000, (9800 - y) * height / 10000).
// Text heights are 533 and 1067 logical units (about 5 % and 11 % of the
// picture's height), whatever its size.
//
//   Full Cycle Range (graph type 0): the gum's expected standard deviation
//     over its chewing cycles as a black curve inside bands of +-1, 2 and 3
//     spreads, a grid line and label per calibration point, and the specimen
//     as a red corner line at (curCycle, curValue).
//   Gauss Curve (graph type 1): the standard normal curve over z = -3 .. 3
//     with the same band colours, and the z score as a red vertical line
//     under the text "Z score: ...".
//
// A marker whose place lies beyond the picture (a z score beyond about +-3,
// infinite ones too; chewing cycles or a deviation beyond the gum's scale) is
// drawn at the picture's edge instead, with a red arrowhead pointing outward
// and the value written beside it in grey. A marker position that is not a
// number draws no marker.
//
// Without a gum, or with a gum whose points cannot be scaled in the Full
// Cycle Range graph (no points, arrays of different lengths, no positive
// cycle count, or a value range of zero), the picture only says
// "No Calibration Data".

#include "common/Bitmap24.h"
#include "common/GumCalibrationData.h"
#include "image/Drawing.h"

#include <array>
#include <cstdint>

namespace mixalys {

// The band between k and k + 1 spreads has colour ResultsBandColours[k + 3].
inline constexpr std::array<TRgb, 6> ResultsBandColours = {TRgb{128, 255, 255}, TRgb{128, 255, 192},
                                                           TRgb{128, 255, 128}, TRgb{192, 255, 128},
                                                           TRgb{255, 255, 128}, TRgb{255, 128, 128}};

// The graph's shapes for a picture of `width` x `height` pixels (the size
// only decides where a marker beyond the picture is put at its edge).
// `gum` is the selected calibration gum or nullptr; `curCycle` < 0 draws no
// specimen marker.
TDrawing ResultsGraphDrawing(int width, int height, std::int32_t graphType, const TGumCalibrationData* gum,
                             std::int32_t curCycle, float curValue, float zscore);

// Repaints the whole of `target`, keeping its size, through the installed Qt
// GUI functions (image/QtGuiFunctions.h); where none are installed the
// picture is left blank (white). The provider's exception, when it cannot
// give them, passes through.
void PaintResultsDisplay(TBitmap24& target, std::int32_t graphType, const TGumCalibrationData* gum,
                         std::int32_t curCycle, float curValue, float zscore);

}  // namespace mixalys
