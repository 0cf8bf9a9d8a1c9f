#pragma once
// The gum editor's small graph: a calibration gum's expected spread against
// chewing cycles, inside the bands of +-1 and +-2 standard deviations
// coloured as the results graph colours them.
//
// Cycles lie on a logarithmic axis, of 1 + cycles so that 0 cycles has a
// place: 9, 99 and 999 cycles stand equally far apart. The values' axis
// spans the outer bands. Logical units: 10000 across and up the picture, y
// upwards, (0, 10000) at its top-left corner; the plot leaves room at the
// left for the values' labels and below for the cycles'.

#include "common/GumCalibrationData.h"
#include "image/Drawing.h"

namespace mixalys {

// The shapes for the gum's points whose cycles are 0 or more and whose
// spread and deviation are finite, taken in order of cycles: the bands, the
// expected spread as a black line with a dot per point, grey axes, a label
// per point's cycles and the values at both ends of the values' axis.
// Fewer than two such points of different cycles draw only a grey note.
TDrawing GumGraphDrawing(const TGumCalibrationData& gum);

}  // namespace mixalys
