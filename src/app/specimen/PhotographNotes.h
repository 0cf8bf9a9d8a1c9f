#pragma once
// What the user should know of the photographs open beyond their pixels:
// one the camera stored turned that was not turned upright, and colours
// that another profile than sRGB gives a meaning the analysis does not use.

#include "app/specimen/ProgramState.h"

#include <string>
#include <vector>

namespace mixalys {

// The file names (without folder) of the photographs open whose camera
// stored a turn that was not applied (TurnUpright off), left first.
std::vector<std::string> StoredTurnedNames(const ProgramState& state);

// One note per photograph open that embeds a colour profile other than
// sRGB (StrRes::ColourProfileFormat), left first; none for sRGB profiles
// and for photographs without a profile.
std::vector<std::string> ColourProfileNotes(const ProgramState& state);

}  // namespace mixalys
