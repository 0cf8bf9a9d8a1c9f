#include "support/ProposalScore.h"

#include "app/AnalysisCommands.h"
#include "app/ImageCommands.h"
#include "app/StrokeProposalCommand.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace mixalys::synthetic {

TProposalScore ScoreProposal(const TSyntheticSpecimen& specimen, const std::filesystem::path& folder, bool rescale) {
    return ScoreProposalOnFiles(specimen, specimen.WriteFiles(folder, "specimen"), rescale);
}

TProposalScore ScoreProposalOnFiles(const TSyntheticSpecimen& specimen, const std::vector<std::filesystem::path>& files,
                                    bool rescale) {
    using Clock = std::chrono::steady_clock;
    TProposalScore score;
    ProgramState state;
    state.RescaleImage = rescale;
    const TOpenReport report = OpenImages(state, files, std::nullopt);
    for (const TOpenedFile& file : report)
        if (!file.Used) throw std::runtime_error(file.Failure.Message);
    score.Width = state.ImageWidth, score.Height = state.ImageHeight;

    const auto start = Clock::now();
    TStrokeProposal proposal = ProposeStrokesFor(state);
    score.ProposeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    score.Proposed = proposal.Made();
    score.Refusal = proposal.Refusal;
    if (!score.Proposed) return score;

    const T2DByteArray truth = specimen.TrueMask(state.ImageWidth, state.ImageHeight);
    for (std::size_t i = 0; i < truth.Size(); ++i) {
        const std::int32_t label = proposal.Strokes.Data()[i];
        score.GumOutside += label == 1 && !truth.Data()[i];
        score.BackgroundInside += label == 2 && truth.Data()[i];
    }
    state.ScribbleMap = std::move(proposal.Strokes);
    ++state.ScribbleSerial;
    state.ErodeForeground = 0;
    const auto calculated = Clock::now();
    Calculate(state);
    score.CalculateSeconds = std::chrono::duration<double>(Clock::now() - calculated).count();
    std::int64_t both = 0, either = 0;
    for (std::size_t i = 0; i < truth.Size(); ++i) {
        const bool found = state.ForegroundMask.Data()[i] == 1, real = truth.Data()[i] != 0;
        both += found && real;
        either += found || real;
    }
    score.Overlap = either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
    return score;
}

}  // namespace mixalys::synthetic
