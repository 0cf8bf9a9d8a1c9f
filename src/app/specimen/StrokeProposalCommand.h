#pragma once
// Proposed strokes for the picture in the program state: the program paints
// a first set of gum and background strokes, which the user may correct.

#include "analysis/StrokeProposal.h"
#include "app/specimen/ProgramState.h"

#include <string>
#include <vector>

namespace mixalys {

// The place of each photograph in the working picture, left first: the
// whole picture, or the two PhotographPlaces.
std::vector<TPhotographPlace> PhotographPlacesOf(const ProgramState& state);

// The strokes proposed for the state's picture (ProposeStrokes with the
// state's photographs and ScribbleRadius), or why none are; reads the state
// only, so that the caller may keep the strokes it replaces (an undo step).
TStrokeProposal ProposeStrokesFor(const ProgramState& state);

// Replaces ScribbleMap with the proposed strokes (a change of the strokes,
// so the results on hand no longer belong to them) and returns an empty
// text; or returns why nothing is proposed (a clause, StrRes) and changes
// nothing.
std::string ApplyProposedStrokes(ProgramState& state);

}  // namespace mixalys
