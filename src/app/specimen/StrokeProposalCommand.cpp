#include "app/specimen/StrokeProposalCommand.h"

#include "common/StrRes.h"

#include <utility>

namespace mixalys {

std::vector<TPhotographColumns> PhotographColumns(const ProgramState& state) {
    const int seam = state.SecondImageColumn.value_or(0);
    if (seam <= 0 || seam >= state.ImageWidth) return {{0, state.ImageWidth}};
    return {{0, seam}, {seam, state.ImageWidth}};
}

TStrokeProposal ProposeStrokesFor(const ProgramState& state) {
    if (state.ImageWidth == 0 || state.ImageHeight == 0) {
        TStrokeProposal none;
        none.Refusal = StrRes::ProposalNoPicture;
        return none;
    }
    return ProposeStrokes(state.SourceBitmap, PhotographColumns(state), state.ScribbleRadius);
}

std::string ApplyProposedStrokes(ProgramState& state) {
    TStrokeProposal proposal = ProposeStrokesFor(state);
    if (!proposal.Made()) return proposal.Refusal;
    state.ScribbleMap = std::move(proposal.Strokes);
    ++state.ScribbleSerial;
    return {};
}

}  // namespace mixalys
