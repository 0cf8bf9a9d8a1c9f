/*
 * Turns the picture, photograph places and scribble radius of the program state into proposed
 * strokes or a refusal; only ApplyProposedStrokes changes the state.
 */
#include "app/specimen/StrokeProposalCommand.h"

#include "common/StrRes.h"

#include <utility>

namespace mixalys {

std::vector<TPhotographPlace> PhotographPlacesOf(const ProgramState& state) {
    const TPhotographPlace whole{0, state.ImageWidth, state.ImageHeight};
    // The second place must begin at a column from 1 to ImageWidth - 1: in a picture 100 wide,
    // Left 100 gives the whole picture.
    const std::vector<TPhotographPlace>& places = state.PhotographPlaces;
    // Rescaling may leave one photograph no column of its own.
    if (places.size() != 2 || places[1].Left <= 0 || places[1].Left >= state.ImageWidth) return {whole};
    return places;
}

TStrokeProposal ProposeStrokesFor(const ProgramState& state) {
    if (state.ImageWidth == 0 || state.ImageHeight == 0) {
        TStrokeProposal none;
        none.Refusal = StrRes::ProposalNoPicture;
        return none;
    }
    return ProposeStrokes(state.SourceBitmap, PhotographPlacesOf(state), state.ScribbleRadius);
}

std::string ApplyProposedStrokes(ProgramState& state) {
    TStrokeProposal proposal = ProposeStrokesFor(state);
    if (!proposal.Made()) return proposal.Refusal;
    state.ScribbleMap = std::move(proposal.Strokes);
    ++state.ScribbleSerial;
    return {};
}

}  // namespace mixalys
