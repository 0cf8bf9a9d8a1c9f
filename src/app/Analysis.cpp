/*
 * Carries out one whole analysis from a request: it checks the input, builds a new state from the
 * settings and calibration, opens the photographs, puts the scribbles in, then segments and
 * computes the statistics. Each step works on what the earlier ones left in that state, and input
 * refused here ends the run with EAnalysisError.
 */
#include "app/Analysis.h"

#include "app/ImageCommands.h"
#include "image/ImageLoading.h"
#include "image/ScribbleFile.h"

namespace mixalys {

namespace {

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

TAnalysisOutcome RunAnalysis(const TAnalysisRequest& request, IUserInterface& ui) {
    // OpenImages takes at most two names, so a third is refused here instead of being dropped
    // unnoticed.
    if (request.Images.empty() || request.Images.size() > 2)
        throw EAnalysisError("one or two photographs are needed, " + std::to_string(request.Images.size()) + " given");
    for (const auto& image : request.Images)
        if (ImageKindOfFileName(image) == TImageFileKind::Unknown)
            throw EAnalysisError(Quoted(image) +
                                 ": not a picture type that can be opened (.bmp, .png, .jpg, .jpeg, .tif, .tiff)");

    TAnalysisOutcome outcome;
    ProgramState& state = outcome.State;
    // The settings must be in place before the pictures are opened, because rescaling and the
    // pixel conversion depend on them.
    ApplyGeneralSettings(request.General, state);
    state.CalibrationGums = request.CalibrationGums;
    state.CalibrationIndex = request.CalibrationIndex;
    state.ExportFullPath = request.ExportFullPath;
    state.GraphType = request.GraphType;

    const TOpenReport opened = OpenImages(state, request.Images, ui, std::nullopt);
    // The window lets the user see a skipped photograph; here it would go
    // unnoticed into the figures, so it is an error.
    for (const TOpenedFile& file : opened)
        if (!file.Used) throw EAnalysisError(Quoted(file.Name) + ": the picture cannot be used");

    T2DIntegerArray scribbles = ReadScribbleFile(request.Scribbles);
    if (scribbles.Width() != state.ImageWidth || scribbles.Height() != state.ImageHeight)
        throw EAnalysisError(Quoted(request.Scribbles) + ": the scribble file has " +
                             std::to_string(scribbles.Width()) + " x " + std::to_string(scribbles.Height()) +
                             " pixels but the working picture has " + std::to_string(state.ImageWidth) + " x " +
                             std::to_string(state.ImageHeight));
    // This has to follow OpenImages, which clears the scribble grid.
    state.ScribbleMap = std::move(scribbles);

    outcome.Segmentation = Calculate(state, ui);
    outcome.Statistics = CalcResults(state);
    return outcome;
}

}  // namespace mixalys
