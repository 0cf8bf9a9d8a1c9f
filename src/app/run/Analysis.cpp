#include "app/run/Analysis.h"

#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/StrokeProposalCommand.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ScribbleFile.h"

#include <new>

namespace mixalys {

namespace {

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// Runs one step; running out of memory becomes a message that says what was
// being done with which file.
template <class Step>
void Stage(const std::string& what, const Step& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw EAnalysisError("out of memory while " + what);
    }
}

// The strokes' rule, worded for a scribble file: which colour is missing.
void CheckStrokes(const T2DIntegerArray& scribbles, const std::filesystem::path& file) {
    const TStrokeKinds kinds = StrokeKindsOf(scribbles);
    if (kinds.Both()) return;
    const char* missing = !kinds.Gum && !kinds.Background ? StrRes::ScribbleFileNoStrokes
                          : !kinds.Gum                    ? StrRes::ScribbleFileNoGumStroke
                                                          : StrRes::ScribbleFileNoBackgroundStroke;
    throw EAnalysisError(Format(StrRes::ScribbleFileStrokesMissingFormat, {Quoted(file), missing}));
}

}  // namespace

TAnalysisOutcome RunAnalysis(const TAnalysisRequest& request) {
    if (request.Images.empty() || request.Images.size() > 2)
        throw EAnalysisError("one or two photographs are needed, " + std::to_string(request.Images.size()) + " given");

    TAnalysisOutcome outcome;
    ProgramState& state = outcome.State;
    ApplyGeneralSettings(request.General, state);
    state.CalibrationGums = request.CalibrationGums;
    state.CalibrationIndex = request.CalibrationIndex;
    state.ExportFullPath = request.ExportFullPath;
    state.GraphType = request.GraphType;

    std::string names = Quoted(request.Images[0]);
    if (request.Images.size() > 1) names += " and " + Quoted(request.Images[1]);
    TOpenReport opened;
    Stage("opening " + names, [&] { opened = OpenImages(state, request.Images, std::nullopt); });
    // The window shows the user a skipped photograph; here it would go
    // unnoticed into the figures, so it is an error, in the report's words.
    std::string notUsed;
    for (const TOpenedFile& file : opened)
        if (!file.Used) notUsed += (notUsed.empty() ? "" : "; ") + file.Failure.Message;
    if (!notUsed.empty()) throw EAnalysisError(notUsed);
    if (request.ProposeStrokes) {
        std::string refusal;
        Stage("proposing strokes for " + names, [&] { refusal = ApplyProposedStrokes(state); });
        if (!refusal.empty()) throw EAnalysisError(refusal);
        outcome.StrokesProposed = true;
    } else {
        if (request.Scribbles.empty()) return outcome;
        T2DIntegerArray scribbles;
        Stage("reading " + Quoted(request.Scribbles),
              [&] { scribbles = ReadScribbleFileFor(request.Scribbles, state.ImageWidth, state.ImageHeight); });
        CheckStrokes(scribbles, request.Scribbles);
        state.ScribbleMap = std::move(scribbles);
        ++state.ScribbleSerial;
    }

    // The window tells the user of a colour-space change before it
    // calculates; here it is the first note.
    Stage("analysing " + names, [&] {
        TSpecimenCalculation calculation = CalculateSpecimen(state);
        outcome.Segmentation = std::move(calculation.Segmentation);
        outcome.Statistics = std::move(calculation.Statistics);
        outcome.Measures = std::move(calculation.Measures);
        outcome.Notes = std::move(calculation.Notes);
    });
    return outcome;
}

}  // namespace mixalys
