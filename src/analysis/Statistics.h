#pragma once
// The specimen's statistics and their comparison with a calibration gum.
//
// Only mask value 1 counts as specimen. For each channel of the current colour
// space the results give the average and the sample standard deviation
// (divisor n - 1); in HSI the hue is an angle and gets the circular mean and
// sqrt(1 - R), R being the mean resultant length of the saturated specimen
// pixels. Degenerate figures stay what the arithmetic makes of them: one
// specimen pixel gives 0/0 variances, printed "-NAN".
//
// Example: two RGB specimen pixels with red 0.2 and 0.4 give the average
// 0.3 and the standard deviation 0.14142 (to five places) for channel 0.

#include "common/GumCalibrationData.h"
#include "common/Text.h"
#include "common/TypesMisc.h"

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

// The specimen's figures in one colour space.
struct TSpecimenMeasure {
    std::int32_t N = 0;  // specimen pixels; 0 means nothing else was computed
    std::array<float, 3> Averages{};
    std::array<float, 3> StDevs{};  // sqrt of the variance, rounded to a float
};

// Measures the pixels of `mask` value 1 in `colours` (same size). `hsi`: the
// first channel is the HSI hue, an angle.
TSpecimenMeasure MeasureSpecimen(const T2DByteArray& mask, const T2DV3Array& colours, bool hsi);

// The figures of one CalcResults, for callers that want numbers rather than text.
struct TResultStatistics : TSpecimenMeasure {
    std::int32_t Cycles = 0;  // the chewing cycles used
    std::optional<TCalibrationComparison> Calibration;
};

// The chewing-cycles box's text as a number: a decimal integer, nothing else,
// within the 32-bit range. Anything else gives nothing; the results then use
// 0 cycles. The box shows a valid text of a number >= 0 normally, anything
// else in red.
inline std::optional<std::int32_t> ReadChewingCycles(std::string_view text) { return ParseDecimalInteger(text); }

// The gum of a calibration-box item: nullptr for item 0 ("<none>") and for an
// item that names no gum; item k is the gum k-1.
const TGumCalibrationData* SelectedCalibrationGum(const std::vector<TGumCalibrationData>& gums, std::int32_t item);

// Interpolates the gum's expected standard deviation and its spread at
// `cycles` and scores `stDev` (the specimen's value of the gum's reference
// channel) against them. Nothing when the cycles lie outside the gum's points
// or the gum cannot be compared (no points, arrays of different lengths, or a
// channel other than 0, 1, 2).
std::optional<TCalibrationComparison> CompareWithCalibration(const TGumCalibrationData& gum, std::int32_t cycles,
                                                             const std::array<float, 3>& stDevs);

// Why CompareWithCalibration gives nothing for the gum at `cycles`, in a
// sentence for the user; empty when the comparison can be made.
std::string CalibrationProblem(const TGumCalibrationData& gum, std::int32_t cycles);

}  // namespace mixalys
