#pragma once
// The measures beside the results (app/MeasureCommands.h) as texts: the
// tool's name<TAB>value lines and the results table's columns.

#include "app/specimen/MeasureCommands.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace mixalys {

// Every measure as (name, text): hue_mean_deg, hue_voh, hue_sd_deg,
// hue_pixels, equivalent_cycles, equivalent_cycles_bound, mixing_ratio and,
// with two photographs, side1_..., side2_... and mean_of_sides_... (pixels,
// ch0_average .. ch2_stdev, the four hue figures). Numbers as the results'
// fields are written (%e, counts as whole numbers); no figure: empty.
std::vector<std::pair<std::string, std::string>> MeasureFields(const TSpecimenMeasures& measures);

// The columns of the results table that hold measures, by name from
// MeasureFields.
inline constexpr std::array<const char*, 16> kMeasureColumns = {
    "hue_mean_deg",    "hue_voh",         "hue_sd_deg",      "equivalent_cycles", "equivalent_cycles_bound",
    "mixing_ratio",    "side1_pixels",    "side1_ch0_stdev", "side1_ch1_stdev",   "side1_ch2_stdev",
    "side1_hue_voh",   "side2_pixels",    "side2_ch0_stdev", "side2_ch1_stdev",   "side2_ch2_stdev",
    "side2_hue_voh"};
// Their cells, in that order (empty where there is no figure).
std::vector<std::string> MeasureColumns(const TSpecimenMeasures& measures);

// "below" or "above" the calibration points; nullptr for None.
const char* CyclesBoundName(TCyclesBound bound);

// Adds the measures' notes to `notes`, each that is not there already.
void AddMeasureNotes(std::vector<std::string>& notes, const TSpecimenMeasures& measures);

}  // namespace mixalys
