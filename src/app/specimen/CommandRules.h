#pragma once
// The rules that decide whether a command may run, in one place for the
// window and the command-line tool: valid chewing cycles, a stroke of each
// kind, and results that belong to the picture, strokes and options on
// screen. Refusals are clauses (StrRes); the tool prints them after its
// name, the window as sentences.

#include "analysis/Statistics.h"
#include "app/specimen/ProgramState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

// The chewing cycles as typed: a whole number of 0 or more, in decimal
// digits with an optional sign, within 32 bits. "20" and "+7" are taken;
// "abc", "", "1e3", "99999999999" and "-3" are not.
std::optional<std::int32_t> ValidChewingCycles(std::string_view text);
// Why a text is not valid chewing cycles; empty when it is.
std::string ChewingCyclesRefusal(std::string_view text);

// The kinds of stroke that a scribble map (0 none, 1 gum, 2 background)
// holds. The specimen is learnt from at least one of each.
struct TStrokeKinds {
    bool Gum = false;
    bool Background = false;
    bool Both() const { return Gum && Background; }
};
TStrokeKinds StrokeKindsOf(const T2DIntegerArray& scribbles);
// What is missing, as StrokesMissing...; empty when both kinds are there.
std::string MissingStrokes(TStrokeKinds kinds);

// Why Calculate may not run on the state: no picture, chewing cycles that
// are not valid, or a kind of stroke missing (in that order); nothing when
// it may.
std::optional<std::string> CalculateRefusal(const ProgramState& state);

// The results on hand (ResultNumbers, the results text, the mask) against
// the picture, strokes and options now in the state.
enum class TResultsStanding {
    None,          // no Calculate yet
    Current,       // the last Calculate ran on what the state holds now
    OtherPicture,  // a picture was opened since
    OtherInputs,   // the strokes, colour space, constriction, cycles or gum (chosen or edited) changed since
    NoSpecimen,    // current, but that Calculate found no specimen pixel
};
TResultInputs CurrentResultInputs(const ProgramState& state);
TResultsStanding ResultsStanding(const ProgramState& state);
// Remembers that a Calculate ran on the state as it is now.
void RecordCalculation(ProgramState& state, bool foundSpecimen);
// Puts the results on hand aside: no Calculate has run on what the state
// holds (the thumbnail, results text and figures emptied), as for a picture
// that never had any.
void ForgetResults(ProgramState& state);
// Why the results may not leave the program (sent to a spreadsheet, saved
// as RGB values or a masked picture); nothing when they may.
std::optional<std::string> ResultsRefusal(const ProgramState& state);

// Whether the results on hand have been sent to a spreadsheet already (a
// second click would send the same row again), and the record of a send.
bool ResultsSentAlready(const ProgramState& state);
void RecordSending(ProgramState& state);

// Why the last Calculate found no specimen pixel, as a clause: the
// constriction removed them all, or no reason beyond the fact.
std::string NoSpecimenReason(const ProgramState& state);

// What the user should know beside the z score of the selected gum at the
// specimen's cycles: why there is none, why it is not finite, or that the
// gum's points are out of order. Empty when nothing is amiss or no gum is
// selected.
std::vector<std::string> CalibrationNotes(const ProgramState& state, const TResultStatistics& statistics);

}  // namespace mixalys
