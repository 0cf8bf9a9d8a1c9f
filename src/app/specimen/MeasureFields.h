#pragma once
// The measures beside the results (app/MeasureCommands.h) as texts: the
// tool's name<TAB>value lines and the results table's columns.

#include "app/specimen/MeasureCommands.h"
#include "common/NumberFormat.h"

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mixalys {

// Every measure as (name, text): hue_mean_deg, hue_voh, hue_sd_deg,
// hue_pixels, equivalent_cycles, equivalent_cycles_bound, mixing_ratio and,
// with two photographs, side1_..., side2_... and mean_of_sides_... (pixels,
// ch0_average .. ch2_stdev, the four hue figures), then area_mm2 and, with
// two photographs, side1_area_mm2 and side2_area_mm2. Figures as %e in
// `numbers`, counts as whole numbers; no figure: empty.
std::vector<std::pair<std::string, std::string>> MeasureFields(
    const TSpecimenMeasures& measures, const TFormatSettings& numbers = DataFormatSettings());

// The columns of the results table that hold measures, by name from
// MeasureFields.
inline constexpr std::array<const char*, 16> kMeasureColumns = {
    "hue_mean_deg",    "hue_voh",         "hue_sd_deg",      "equivalent_cycles", "equivalent_cycles_bound",
    "mixing_ratio",    "side1_pixels",    "side1_ch0_stdev", "side1_ch1_stdev",   "side1_ch2_stdev",
    "side1_hue_voh",   "side2_pixels",    "side2_ch0_stdev", "side2_ch1_stdev",   "side2_ch2_stdev",
    "side2_hue_voh"};

// The measures added to the results table later: after its last column, so
// that tables written before keep their columns' places.
inline constexpr std::array<const char*, 3> kLaterMeasureColumns = {"area_mm2", "side1_area_mm2", "side2_area_mm2"};

// The cells of a data file (CSV) left empty because their figure is not
// finite, by column name: "NAN" or "INF" in a column of numbers makes other
// programs read the whole column as text.
struct TEmptiedCells {
    std::vector<std::string> NotANumber;
    std::vector<std::string> Infinite;
};
// A figure as a data file's cell: %e in `numbers`; empty when it is not
// finite, `column` then added to `emptied`.
std::string DataCell(double value, const TFormatSettings& numbers, const std::string& column, TEmptiedCells& emptied);

// The measures' cells of the results table, in the order of `columns`
// (kMeasureColumns or kLaterMeasureColumns): MeasureFields' texts, but a
// figure that is not finite empty (DataCell).
std::vector<std::string> MeasureColumns(const TSpecimenMeasures& measures, const TFormatSettings& numbers,
                                        TEmptiedCells& emptied,
                                        std::span<const char* const> columns = kMeasureColumns);

// "below" or "above" the calibration points; nullptr for None.
const char* CyclesBoundName(TCyclesBound bound);

// Adds the measures' notes to `notes`, each that is not there already.
void AddMeasureNotes(std::vector<std::string>& notes, const TSpecimenMeasures& measures);

// Adds the notes that name the cells left empty, and why where one cause
// explains it (NotANumberCause): "ch0_stdev, z_score: not a number, left
// empty (one pixel)".
void AddEmptiedCellsNotes(std::vector<std::string>& notes, const TEmptiedCells& emptied,
                          const TSpecimenMeasures& measures);

}  // namespace mixalys
