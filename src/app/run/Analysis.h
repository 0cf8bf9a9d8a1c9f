#pragma once
// The road of one specimen without a window: open and compose the photographs,
// rescale, convert, take the strokes from a scribble file, Calculate and the
// results, through the same core functions and in the same order as the
// window runs them.

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ProgramState.h"
#include "app/settings/Settings.h"
#include "app/specimen/MeasureCommands.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace mixalys {

// A specimen that cannot be analysed as asked (a file unusable, sizes that do
// not match, strokes missing, memory exhausted); the message names the file
// and the problem.
class EAnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TAnalysisRequest {
    std::vector<std::filesystem::path> Images;  // one or two photographs, left first
    std::filesystem::path Scribbles;            // empty: open the photographs, nothing more
    bool ProposeStrokes = false;                 // the program's proposed strokes instead of a file
    TGeneralSettings General;                    // colour space, radius, rescaling, cycles, ...
    std::vector<TGumCalibrationData> CalibrationGums;
    std::int32_t CalibrationIndex = 0;           // 0 none, k the gum k-1
    bool ExportFullPath = false;
    std::int32_t GraphType = gtGaussCurve;
};

struct TAnalysisOutcome {
    ProgramState State;
    TSegmentationResult Segmentation;
    TResultStatistics Statistics;
    bool StrokesProposed = false;  // the strokes were the program's proposal
    TSpecimenMeasures Measures;  // with their own notes
    // What the user should know beside the figures, in the order it arose:
    // the switch to the calibration gum's colour space, a gum that gave no z
    // score and why.
    std::vector<std::string> Notes;
};

// Throws EAnalysisError (a photograph that cannot be used, in the open
// report's words; no confident specimen for proposed strokes, with the
// reason) or EImageError (the scribble file cannot be read, or the working
// picture would be too large: EWorkingImageTooLarge). A scribble file must
// hold at least one stroke of each kind. With ProposeStrokes the strokes are
// proposed (ApplyProposedStrokes) and any scribble file is not read.
TAnalysisOutcome RunAnalysis(const TAnalysisRequest& request);

}  // namespace mixalys
