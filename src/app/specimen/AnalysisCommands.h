#pragma once
// The commands that analyse the working picture: Calculate and the results.

#include "analysis/Segmentation.h"
#include "analysis/Statistics.h"
#include "app/specimen/MeasureCommands.h"
#include "app/specimen/ProgramState.h"
#include "common/Message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// The colour space that Calculate must switch to first: the selected
// calibration gum's, when it differs from ColourSpace; nothing otherwise.
std::optional<std::int32_t> CalibrationColourSpaceSwitch(const ProgramState& state);

// What the user is told before Calculate takes over the calibration gum's
// colour space `space`.
TMessage CalibrationSpaceChangeMessage(std::int32_t space);

// The Calculate command without its refreshes. Switches to the selected
// calibration gum's colour space first when it differs (the caller tells the
// user beforehand, CalibrationSpaceChangeMessage), then writes every pixel of
// ForegroundMask and draws Thumbnail (see SegmentSpecimen), and records what
// it ran on (RecordCalculation). Reads ScribbleMap, PixelColours,
// ErodeForeground, DensityBandwidth, CalibrationIndex, CalibrationGums and
// ThresholdThumbnail. The caller repaints the thumbnail, the view and the
// plot and recomputes the results afterwards. It runs on any strokes; the
// front ends ask CalculateRefusal first.
//
// Throws std::logic_error when the per-pixel grids do not have the working
// image's size.
TSegmentationResult Calculate(ProgramState& state);

// Measures the specimen (ForegroundMask, PixelColours, ColourSpace) and
// rewrites MemoResults and, when there is a specimen, ResultNumbers. With no
// specimen pixel the results text is left empty and ResultNumbers keep their
// previous contents. The results graph is drawn from what this returns by
// whoever shows or writes it (PaintResultsGraph).
TResultStatistics CalcResults(ProgramState& state);

// What one Calculate of the specimen gives beside the state's own results
// (mask, thumbnail, results text and figures).
struct TSpecimenCalculation {
    TSegmentationResult Segmentation;
    TResultStatistics Statistics;
    TSpecimenMeasures Measures;  // with their own notes
    // What the user should know beside the figures, in the order it arose:
    // the switch to the calibration gum's colour space, a gum that gave no z
    // score and why.
    std::vector<std::string> Notes;
};

// Calculate, the results and the measures, in the order every front end
// runs them, so that a specimen calculated in the window gives the figures
// and notes the command-line tool gives. Throws as Calculate does.
TSpecimenCalculation CalculateSpecimen(ProgramState& state);

// Draws the results graph for the state's calibration gum and graph type into
// `target` (its size kept): with the specimen's marker when the comparison
// could be made, otherwise without one.
void PaintResultsGraph(const ProgramState& state, const TResultStatistics& statistics, TBitmap24& target);

}  // namespace mixalys
