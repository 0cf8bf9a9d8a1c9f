#pragma once
// The specimen's statistics, the results text and fields, and the comparison
// with the selected calibration gum.
//
// Only mask value 1 counts as specimen. For each channel of the current colour
// space the results give the average and the sample standard deviation
// (divisor n - 1); in HSI the hue is an angle and gets the circular mean and
// sqrt(1 - R), R being the mean resultant length of the saturated specimen
// pixels. Degenerate figures stay what the arithmetic makes of them: one
// specimen pixel gives 0/0 variances, printed "-NAN".
//
// Example: two RGB specimen pixels with red 0.2 and 0.4 report
// "Ch 0 Average\t0.30000" and "Ch 0 St. Dev.\t0.14142".

#include "app/GumCalibrationData.h"
#include "app/ProgramState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mixalys {

// The specimen against the calibration gum at its number of chewing cycles.
struct TCalibrationComparison {
    std::string Name;
    std::int32_t Channel = 0;  // the gum's reference channel
    double Expected = 0.0;     // interpolated expected standard deviation
    double Spread = 0.0;       // interpolated spread of that value
    double ZScore = 0.0;       // as printed; the graph gets it rounded to a float
};

// The figures of one CalcResults, for callers that want numbers rather than text.
struct TResultStatistics {
    std::int32_t N = 0;       // specimen pixels; 0 means nothing else was computed
    std::int32_t Cycles = 0;  // the chewing cycles used
    std::array<float, 3> Averages{};
    std::array<float, 3> StDevs{};  // as reported: sqrt of the variance, rounded to a float
    std::optional<TCalibrationComparison> Calibration;
};

// The chewing-cycles box's text as a number: an optional "+" or "-" followed
// by decimal digits, nothing else (no blanks, no hexadecimal), within the
// 32-bit range. Anything else gives nothing; the results then use 0 cycles.
// The box shows a valid text of a number >= 0 normally, anything else in red.
std::optional<std::int32_t> ReadChewingCycles(std::string_view text);

// The calibration gum chosen in the calibration box, or nullptr for "<none>"
// and for an index that names no gum.
const TGumCalibrationData* SelectedCalibrationGum(const ProgramState& state);

// Interpolates the gum's expected standard deviation and its spread at
// `cycles` and scores `stDev` (the specimen's value of the gum's reference
// channel) against them. Nothing when the cycles lie outside the gum's points
// or the gum cannot be compared (no points, arrays of different lengths, or a
// channel other than 0, 1, 2).
std::optional<TCalibrationComparison> CompareWithCalibration(const TGumCalibrationData& gum, std::int32_t cycles,
                                                             const std::array<float, 3>& stDevs);

// Measures the specimen (ForegroundMask, PixelColours, ColourSpace), rewrites
// MemoResults and, when there is a specimen, ResultNumbers, and redraws
// ResultsGraph: first without a marker, then, when a gum is selected, again
// with the specimen's marker if the comparison could be made. With no
// specimen pixel the results text is left empty and ResultNumbers keep their
// previous contents.
TResultStatistics CalcResults(ProgramState& state);

}  // namespace mixalys
