#pragma once
// A calibration gum built from the results of a reference cohort: healthy
// chewers' specimens at several numbers of chewing cycles, measured by the
// batch tool or gathered in a study's table.
//
// A results table is CSV whose header row names its columns (any order,
// letter case ignored): `cycles` and the spreads `ch0_stdev`, `ch1_stdev`,
// `ch2_stdev` are read, `colour_space` and `status` when they are there;
// other columns are ignored. Numbers may have "." or "," as decimal point
// ("6,10710000000000E-001" from a German batch run). Rows with the status
// `error`, rows of another colour space than the one chosen and rows whose
// cycles or spread is not a number are left out and counted.
//
// For each cycles count the expected spread is the mean of the specimens'
// spreads of the reference channel and its standard deviation their sample
// standard deviation (divisor n - 1), both in double and rounded to float
// once. Example: spreads 0.5, 0.6, 0.7 at 10 cycles give (10, 0.6, 0.1).

#include "app/settings/CalibrationGums.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// One results file: its name for messages, and its text.
struct TResultsTable {
    std::string Name;
    std::string Text;
};

struct TCohortChoice {
    std::string Name;                     // the new gum's name
    std::optional<std::int32_t> Space;    // none: the one colour space the rows share
    std::optional<std::int32_t> Channel;  // none: the channel with the largest Ratio
};

// How well one channel's spread tells the cycles counts apart: a one-way
// analysis of variance, a group per cycles count. With N specimens in k
// groups of means m_g about the mean m:
//   Between = sum n_g (m_g - m)^2 / (k - 1)
//   Within  = sum (x - m_g)^2 / (N - k)
//   Ratio   = Between / Within
// NaN where a divisor is 0 (fewer than two counts, or no count with two
// specimens); infinite when the spreads vary between counts only.
struct TChannelSeparation {
    bool Present = false;        // every table has the channel's column
    std::int32_t Specimens = 0;  // N
    double Between = 0.0;
    double Within = 0.0;
    double Ratio = 0.0;
};

// One cycles count of the cohort.
struct TCohortPoint {
    std::int32_t Cycles = 0;
    std::int32_t Specimens = 0;  // n
    double Mean = 0.0;
    // NaN for a single specimen; 0 when every specimen has the same spread
    // (deviations within the rounding of the mean count as none).
    double StDev = 0.0;
    bool Few = false;    // fewer than FewSpecimens specimens
};
inline constexpr std::int32_t FewSpecimens = 3;

struct TCohortCounts {
    std::int32_t Rows = 0;  // data rows of every table (empty lines aside)
    std::int32_t Used = 0;
    std::int32_t Failed = 0;      // status error
    std::int32_t OtherSpace = 0;  // another colour space than the chosen one
    std::int32_t NotNumeric = 0;  // cycles or the reference channel's spread not a number
};

struct TCohortBuild {
    // Why no gum could be built, as a clause; empty when one was.
    std::string Refusal;
    std::int32_t Space = 0;
    std::int32_t Channel = 0;
    bool ChannelChosen = false;  // chosen by Ratio rather than given
    std::array<TChannelSeparation, 3> Channels{};
    std::vector<TCohortPoint> Points;  // in increasing order of cycles
    TCohortCounts Counts;
    // Clauses: what was left out, and the counts of few specimens.
    std::vector<std::string> Notes;
    // The new gum (it names no section): a point per cycles count, the
    // channel and the colour space's name.
    TGumDraft Gum;
};

// Builds the gum from the tables, read in the order given. Refused when a
// table cannot be parsed or lacks a column it needs, when no colour space is
// chosen and the rows hold several (or name none), when no channel is chosen
// and none can be, or when no row is left.
TCohortBuild BuildGumFromResults(const std::vector<TResultsTable>& tables, const TCohortChoice& choice);

// Why the gum built cannot be saved as it is (CheckGum's refusals), as
// clauses; empty when it can. A standard deviation refused at a point of a
// single specimen, or of specimens that all have the same spread, says so:
// "point 3: the standard deviation NAN is not a positive number (at 60
// chewing cycles there is only one specimen, and one has no standard
// deviation)".
std::vector<std::string> BuiltGumRefusals(const TCohortBuild& build);

// The tables the user is shown, as rows of cells under the columns of
// StrRes::CohortChannelColumns (a row per channel that every table has) and
// StrRes::CohortPointColumns (a row per point). Numbers as GumNumberText
// writes them.
std::vector<std::vector<std::string>> ChannelTableRows(const TCohortBuild& build);
std::vector<std::vector<std::string>> PointTableRows(const TCohortBuild& build);
// The reference channel and why it was taken, for a line of its own.
std::string ChannelChoiceText(const TCohortBuild& build);

// A spread or count as a results table writes it: "." or "," as decimal
// point, an optional exponent, blanks around it ignored; nothing else.
std::optional<double> ReadResultsNumber(std::string_view text);

}  // namespace mixalys
