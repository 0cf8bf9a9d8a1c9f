/*
 * Builds the texts about the photographs' stored orientation and colour profiles, only reading the
 * state. Both functions pair Photographs[i] with its file name through PhotographName, so the
 * results keep the order of that vector.
 */
#include "app/specimen/PhotographNotes.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <filesystem>

namespace mixalys {

namespace {

std::string PhotographName(const ProgramState& state, std::size_t i) {
    const std::string& file = i == 0 ? state.ImageFileName1 : state.ImageFileName2;
    return Utf8FromPath(PathFromUtf8(file).filename());
}

}  // namespace

std::vector<std::string> StoredTurnedNames(const ProgramState& state) {
    std::vector<std::string> names;
    // The state has two file names, and PhotographName would give the second for every index above
    // 0, so both loops stop at 2.
    for (std::size_t i = 0; i < state.Photographs.size() && i < 2; ++i)
        if (state.Photographs[i].StoredOrientation != 1 && !state.Photographs[i].Turned)
            names.push_back(PhotographName(state, i));
    return names;
}

std::vector<std::string> ColourProfileNotes(const ProgramState& state) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < state.Photographs.size() && i < 2; ++i) {
        const std::optional<std::string>& profile = state.Photographs[i].Facts.ColourProfile;
        // The test for no profile must come first, as `*profile` may be read only when there is
        // one.
        if (!profile || IsSrgbProfileName(*profile)) continue;
        const std::string name = PhotographName(state, i);
        notes.push_back(profile->empty() ? Format(StrRes::UnnamedColourProfileFormat, {name})
                                         : Format(StrRes::ColourProfileFormat, {name, *profile}));
    }
    return notes;
}

}  // namespace mixalys
