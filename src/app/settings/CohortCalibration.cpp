/*
 * Turns the text of one or more results tables into a draft gum, and formats the outcome for
 * display. BuildGumFromResults drives it: ReadTable appends the rows of each table to one shared
 * list, then the colour space is settled, then the channel, because the channel statistics count
 * only rows of that space. GroupsOf, a map ordered by cycles, feeds both Separation, which rates a
 * channel, and PointOf, which makes the final points. A step that cannot go on returns at once
 * with Refusal set and whatever was worked out before it. The functions for display and refusals
 * read a finished TCohortBuild and change nothing.
 */
#include "app/settings/CohortCalibration.h"

#include "app/specimen/CommandRules.h"
#include "common/Csv.h"
#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <cmath>
#include <limits>
#include <map>

namespace mixalys {

namespace {

// Marks a statistic that has no value. The channel choice skips a NaN ratio, and CheckGum refuses
// a NaN standard deviation, so the mark cannot pass for a measured 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kCyclesColumn = "cycles";
const char* const kSpaceColumn = "colour_space";
const char* const kStatusColumn = "status";

// Used both to look the column up and to name it in the refusal, so the two agree: channel 1 gives
// "ch1_stdev".
std::string SpreadColumn(int channel) { return "ch" + std::to_string(channel) + "_stdev"; }

// A data row after parsing. An empty optional means the cell was missing or unreadable; such a row
// is kept, so that it can be counted later.
struct TCohortRow {
    bool Failed = false;
    // The row's colour space: none when its table has no such column, -1
    // for a name the program does not know.
    std::optional<std::int32_t> Space;
    std::optional<std::int32_t> Cycles;
    std::array<std::optional<double>, 3> Spreads;
};

// Where one table has its columns, none for a column it lacks. Each table gets its own, since the
// order of columns may differ between tables.
struct TTableColumns {
    std::optional<std::size_t> Cycles, Space, Status;
    std::array<std::optional<std::size_t>, 3> Spreads;
};

// Header names are trimmed and compared without letter case; when a name occurs twice, the first
// column wins.
std::optional<std::size_t> FindColumn(const TCsvRecord& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (SameTextIgnoringCase(TrimBlanks(header[i]), name)) return i;
    return std::nullopt;
}

// A column the table lacks and a record too short to reach it both give an empty text, so short
// records need no check elsewhere. The view points into the record and must not outlive it.
std::string_view Cell(const TCsvRecord& record, std::optional<std::size_t> column) {
    if (!column || *column >= record.size()) return {};
    return TrimBlanks(record[*column]);
}

// True also for a record of nothing but separators, such as ";;" or ",,", whose fields are all
// blank.
bool IsEmptyRecord(const TCsvRecord& record) {
    for (const std::string& field : record)
        if (!TrimBlanks(field).empty()) return false;
    return true;
}

// The rows of one table, or why it cannot be read.
std::string ReadTable(const TResultsTable& table, TTableColumns& columns, std::vector<TCohortRow>& rows) {
    std::vector<TCsvRecord> records;
    try {
        records = ParseCsv(table.Text);
    } catch (const ECsvError& e) {
        // The parser's exception ends here and becomes a clause that names the table, since the
        // caller takes a non-empty text as the refusal.
        return Format(StrRes::ResultsTableErrorFormat, {table.Name, e.what()});
    }
    if (records.empty()) return Format(StrRes::ResultsTableEmptyFormat, {table.Name});
    const TCsvRecord& header = records.front();
    columns.Cycles = FindColumn(header, kCyclesColumn);
    columns.Space = FindColumn(header, kSpaceColumn);
    columns.Status = FindColumn(header, kStatusColumn);
    for (int c = 0; c < 3; ++c) columns.Spreads[c] = FindColumn(header, SpreadColumn(c));
    if (!columns.Cycles) return Format(StrRes::ResultsColumnMissingFormat, {table.Name, kCyclesColumn});
    // One spread column is enough at this point. Whether the channel finally used is in every
    // table is decided in BuildGumFromResults.
    if (!columns.Spreads[0] && !columns.Spreads[1] && !columns.Spreads[2])
        return Format(StrRes::ResultsSpreadColumnsMissingFormat, {table.Name});

    // Record 0 is the header, so data starts at 1.
    for (std::size_t r = 1; r < records.size(); ++r) {
        const TCsvRecord& record = records[r];
        if (IsEmptyRecord(record)) continue;
        TCohortRow row;
        // Without a status column the cell is empty, so no row of that table counts as failed.
        row.Failed = SameTextIgnoringCase(Cell(record, columns.Status), "error");
        // Left unset only when the column is missing. An empty or unknown name becomes -1, which
        // matches no known space, so the row later counts as one of another space.
        if (columns.Space) row.Space = ColourSpaceIndexOfName(Cell(record, columns.Space)).value_or(-1);
        row.Cycles = ValidChewingCycles(Cell(record, columns.Cycles));
        for (int c = 0; c < 3; ++c)
            if (columns.Spreads[c]) row.Spreads[c] = ReadResultsNumber(Cell(record, columns.Spreads[c]));
        // Rows with unusable cells are added too: the Failed, OtherSpace and NotNumeric counts are
        // taken from this list.
        rows.push_back(row);
    }
    return {};
}

// The spreads of a channel grouped by cycles, in row order within a group.
using TGroups = std::map<std::int32_t, std::vector<double>>;

// How far a value may lie from the mean of n values and still be the same
// value: the mean's own rounding error (at most n/2 units of the last place
// for the sum and the division). Specimens of one spread, 0.7 three times,
// give a mean a few such units off and so deviations of 1e-16 that would
// pass for a real spread.
double RoundingOfMean(std::size_t n, double mean) {
    // For three values of mean 0.7 this is about 3 * 2.2e-16 * 0.7 = 4.7e-16. It scales with the
    // mean, so small spreads get an equally small tolerance.
    return static_cast<double>(n) * std::numeric_limits<double>::epsilon() * std::abs(mean);
}

// x - mean, and 0 where that is within the rounding of the mean.
double Deviation(double x, double mean, double rounding) {
    const double d = x - mean;
    return std::abs(d) <= rounding ? 0.0 : d;
}

TChannelSeparation Separation(const TGroups& groups) {
    TChannelSeparation s;
    s.Present = true;
    double total = 0.0;
    for (const auto& [cycles, values] : groups)
        for (const double x : values) {
            total += x;
            ++s.Specimens;
        }
    // With no specimens this is 0 / 0, a NaN that goes no further: both loops are then empty, and
    // Between and Within become NaN below.
    const double mean = total / s.Specimens;
    double between = 0.0, within = 0.0;
    for (const auto& [cycles, values] : groups) {
        double sum = 0.0;
        for (const double x : values) sum += x;
        const double groupMean = sum / static_cast<double>(values.size());
        // Both means are rounded, each by at most half of RoundingOfMean(N).
        const double apart = Deviation(groupMean, mean, RoundingOfMean(static_cast<std::size_t>(s.Specimens), mean));
        // Weighted by group size, so a cycles count with many specimens moves the result more than
        // one with few.
        between += static_cast<double>(values.size()) * apart * apart;
        const double rounding = RoundingOfMean(values.size(), groupMean);
        for (const double x : values) {
            const double d = Deviation(x, groupMean, rounding);
            within += d * d;
        }
    }
    const auto k = static_cast<std::int64_t>(groups.size());
    s.Between = k >= 2 ? between / static_cast<double>(k - 1) : kNaN;
    // When every group has a single specimen, N equals k and nothing can be said about the scatter
    // within groups.
    s.Within = s.Specimens > k ? within / static_cast<double>(s.Specimens - k) : kNaN;
    // Relies on floating-point division: a Within of 0 gives infinity when the groups differ, and
    // NaN when they do not. A NaN in either operand carries over.
    s.Ratio = s.Between / s.Within;
    return s;
}

// A row without a space of its own, from a table that has no such column, is taken to be of the
// requested space. The filter must match the one that counts Used, or the counts would not
// describe the points.
TGroups GroupsOf(const std::vector<TCohortRow>& rows, std::int32_t space, int channel) {
    TGroups groups;
    for (const TCohortRow& row : rows) {
        if (row.Failed || (row.Space && *row.Space != space)) continue;
        if (row.Cycles && row.Spreads[channel]) groups[*row.Cycles].push_back(*row.Spreads[channel]);
    }
    return groups;
}

// Precondition: `values` is not empty, which holds for every group of GroupsOf because a group is
// created only when a value is added. Example: 0.5 and 0.7 give mean 0.6, squares 0.02 and a
// deviation of sqrt(0.02 / 1), about 0.141.
TCohortPoint PointOf(std::int32_t cycles, const std::vector<double>& values) {
    TCohortPoint point;
    point.Cycles = cycles;
    point.Specimens = static_cast<std::int32_t>(values.size());
    double sum = 0.0;
    for (const double x : values) sum += x;
    point.Mean = sum / static_cast<double>(values.size());
    const double rounding = RoundingOfMean(values.size(), point.Mean);
    double squares = 0.0;
    for (const double x : values) {
        const double d = Deviation(x, point.Mean, rounding);
        squares += d * d;
    }
    // One specimen has no spread.
    point.StDev = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : kNaN;
    point.Few = point.Specimens < FewSpecimens;
    return point;
}

// Joins the spaces with their row counts by ", ", in the order of the space index, for the refusal
// that asks for a choice.
std::string SpaceList(const std::map<std::int32_t, std::int32_t>& counts) {
    std::string list;
    for (const auto& [space, rows] : counts)
        list += (list.empty() ? "" : ", ") + Format(StrRes::ResultsSpaceCountFormat, {ColourSpaceName(space), rows});
    return list;
}

}  // namespace

std::vector<std::vector<std::string>> ChannelTableRows(const TCohortBuild& build) {
    std::vector<std::vector<std::string>> rows;
    for (int c = 0; c < 3; ++c) {
        const TChannelSeparation& s = build.Channels[c];
        // A channel missing from some table was never rated; its zeros would look like results.
        if (!s.Present) continue;
        rows.push_back({std::to_string(c), std::to_string(s.Specimens), GumNumberText(static_cast<float>(s.Between)),
                        GumNumberText(static_cast<float>(s.Within)), GumNumberText(static_cast<float>(s.Ratio))});
    }
    return rows;
}

std::vector<std::vector<std::string>> PointTableRows(const TCohortBuild& build) {
    std::vector<std::vector<std::string>> rows;
    // Both lists are filled together in BuildGumFromResults, so one index means the same cycles
    // count in each. The count of specimens comes from one, the rounded numbers that are saved
    // from the other.
    for (std::size_t i = 0; i < build.Points.size() && i < build.Gum.Points.size(); ++i) {
        const TGumPoint& p = build.Gum.Points[i];
        rows.push_back({std::to_string(p.Cycles), std::to_string(build.Points[i].Specimens), GumNumberText(p.Spread),
                        GumNumberText(p.StDev)});
    }
    return rows;
}

std::vector<std::string> BuiltGumRefusals(const TCohortBuild& build) {
    std::vector<std::string> refusals;
    for (const TGumProblem& problem : CheckGum(build.Gum)) {
        if (!problem.Refusal) continue;
        // A problem of the whole gum has Point -1, which turns into a huge index here; the test
        // for Point >= 0 below keeps it from being used.
        const auto at = static_cast<std::size_t>(problem.Point);
        const TCohortPoint* point =
            problem.Check == TGumCheck::StDev && problem.Point >= 0 && at < build.Points.size() ? &build.Points[at]
                                                                                               : nullptr;
        // Tested before the zero deviation because the reasons differ: a single specimen has NaN,
        // while equal spreads have exactly 0, which Deviation ensures.
        if (point && point->Specimens == 1)
            refusals.push_back(Format(StrRes::CohortOneSpecimenFormat, {problem.Text, point->Cycles}));
        else if (point && point->StDev == 0.0)
            refusals.push_back(
                Format(StrRes::CohortSameSpreadsFormat, {problem.Text, point->Specimens, point->Cycles}));
        else
            refusals.push_back(problem.Text);
    }
    return refusals;
}

std::string ChannelChoiceText(const TCohortBuild& build) {
    return Format(build.ChannelChosen ? StrRes::CohortChannelChosenFormat : StrRes::CohortChannelGivenFormat,
                  {build.Channel});
}

std::optional<double> ReadResultsNumber(std::string_view text) {
    std::string plain(TrimBlanks(text));
    if (const std::size_t comma = plain.find(','); comma != std::string::npos) {
        // With both signs, one would have to be a thousands separator, so "1,234.5" is refused
        // rather than guessed at. "1,234" alone reads as 1.234.
        if (plain.find('.') != std::string::npos) return std::nullopt;
        plain[comma] = '.';
    }
    return ParseDecimalReal<double>(plain);
}

TCohortBuild BuildGumFromResults(const std::vector<TResultsTable>& tables, const TCohortChoice& choice) {
    TCohortBuild build;
    // Returns a copy of the build as it stands, so counts and channel ratings found before the
    // refusal stay available to the caller.
    const auto refuse = [&](std::string why) {
        build.Refusal = std::move(why);
        return build;
    };
    if (tables.empty()) return refuse(StrRes::ResultsNoTables);

    std::vector<TCohortRow> rows;
    std::vector<TTableColumns> columns(tables.size());
    for (std::size_t t = 0; t < tables.size(); ++t)
        if (std::string why = ReadTable(tables[t], columns[t], rows); !why.empty()) return refuse(why);
    build.Counts.Rows = static_cast<std::int32_t>(rows.size());
    for (const TCohortRow& row : rows) build.Counts.Failed += row.Failed ? 1 : 0;

    // The colour space: the one chosen, else the one every row names.
    if (choice.Space) {
        build.Space = *choice.Space;
    } else {
        // Without a chosen space every table must state its own; otherwise its rows would be mixed
        // in unverified.
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (!columns[t].Space) return refuse(Format(StrRes::ResultsNoSpaceColumnFormat, {tables[t].Name}));
        std::map<std::int32_t, std::int32_t> spaces;
        // The dereference needs the check above, which ensures that each row has a Space. Failed
        // rows and unknown names have no say in the choice.
        for (const TCohortRow& row : rows)
            if (!row.Failed && *row.Space >= 0) ++spaces[*row.Space];
        if (spaces.empty()) return refuse(StrRes::ResultsNoKnownSpace);
        if (spaces.size() > 1) return refuse(Format(StrRes::ResultsSeveralSpacesFormat, {SpaceList(spaces)}));
        build.Space = spaces.begin()->first;
    }

    // The channel: the one chosen, else the one that separates the counts best.
    for (int c = 0; c < 3; ++c) {
        bool present = true;
        // A channel must be in every table, or it would be rated on part of the cohort and
        // compared unfairly with the others.
        for (const TTableColumns& table : columns) present = present && table.Spreads[c].has_value();
        if (present) build.Channels[c] = Separation(GroupsOf(rows, build.Space, c));
    }
    if (choice.Channel) {
        const std::int32_t c = *choice.Channel;
        // Must come before `c` is used as an index into the arrays of three.
        if (c < 0 || c > 2) return refuse(Format(StrRes::GumBadChannelFormat, {c}));
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (!columns[t].Spreads[c])
                return refuse(Format(StrRes::ResultsColumnMissingFormat, {tables[t].Name, SpreadColumn(c)}));
        build.Channel = c;
    } else {
        std::optional<std::int32_t> best;
        for (int c = 0; c < 3; ++c) {
            const double ratio = build.Channels[c].Ratio;
            // A strict comparison, so the lower channel wins a tie. An infinite ratio beats every
            // finite one.
            if (build.Channels[c].Present && !std::isnan(ratio) && (!best || ratio > build.Channels[*best].Ratio))
                best = c;
        }
        if (!best) return refuse(StrRes::ResultsNoChannel);
        build.Channel = *best;
        build.ChannelChosen = true;
    }

    // Each row falls into exactly one of Failed, OtherSpace, NotNumeric and Used, tested in that
    // order, so the four add up to Rows.
    for (const TCohortRow& row : rows) {
        if (row.Failed) continue;
        if (row.Space && *row.Space != build.Space)
            ++build.Counts.OtherSpace;
        else if (!row.Cycles || !row.Spreads[build.Channel])
            ++build.Counts.NotNumeric;
        else
            ++build.Counts.Used;
    }
    const std::string spaceName = ColourSpaceName(build.Space);
    if (build.Counts.Used == 0)
        return refuse(Format(StrRes::ResultsNoRowsFormat, {spaceName, build.Channel, build.Counts.Rows}));

    build.Gum.Name = choice.Name;
    build.Gum.Space = spaceName;
    build.Gum.Channel = build.Channel;
    // The map hands out the cycles in increasing order without repeats, which is what CheckGum
    // demands of the points.
    for (const auto& [cycles, values] : GroupsOf(rows, build.Space, build.Channel)) {
        build.Points.push_back(PointOf(cycles, values));
        const TCohortPoint& p = build.Points.back();
        // The double values stay in build.Points; only the gum's copy is rounded to float. A NaN
        // deviation passes through and is reported by BuiltGumRefusals.
        build.Gum.Points.push_back({cycles, static_cast<float>(p.Mean), static_cast<float>(p.StDev)});
    }

    const TCohortCounts& n = build.Counts;
    if (n.Failed > 0) build.Notes.push_back(Format(StrRes::ResultsFailedRowsFormat, {n.Failed}));
    if (n.OtherSpace > 0) build.Notes.push_back(Format(StrRes::ResultsOtherSpaceRowsFormat, {spaceName, n.OtherSpace}));
    if (n.NotNumeric > 0)
        build.Notes.push_back(Format(StrRes::ResultsNotNumericRowsFormat, {build.Channel, n.NotNumeric}));
    for (const TCohortPoint& p : build.Points)
        if (p.Few) build.Notes.push_back(Format(StrRes::ResultsFewSpecimensFormat, {p.Cycles, p.Specimens}));
    return build;
}

}  // namespace mixalys
