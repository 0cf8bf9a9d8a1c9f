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
#include <climits>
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

// Columns Begin .. End-1 of a picture; the default is every column. Two
// photographs side by side are measured each on its own columns.
struct TColumnRange {
    int Begin = 0;
    int End = INT_MAX;  // clipped to the picture's width
};

// The sums over a set of pixels of the unit vectors of their HSI hues, the
// angle theta = hue * 2pi - pi (red 0, yellow pi/3, blue -2pi/3): SC the
// cosines, SS the sines, in double in scan order; M the pixels that entered.
// Grey pixels (saturation 0) have no hue and stay out.
struct THueSums {
    double SC = 0.0;
    double SS = 0.0;
    std::int32_t M = 0;
};

// The mean resultant length R = sqrt((SC/M)^2 + (SS/M)^2): 1 when every hue
// is the same, 0 when they cancel; not a number when M = 0.
double MeanResultantLength(const THueSums& sums);

// The hue sums of the specimen pixels (mask value 1) of `hsiColours`, pixels
// in HSI (hue, saturation, intensity), over `columns`.
THueSums SumHues(const T2DByteArray& mask, const T2DV3Array& hsiColours, TColumnRange columns = {});

// The same sums from `pixelRGB` (R, G, B each a byte / 255, as the pixel
// grids hold them), every specimen pixel converted to HSI exactly as the
// HSI colour space converts it: equal, bit for bit, to SumHues over the
// picture converted to HSI.
THueSums SumHuesOfRGB(const T2DByteArray& mask, const T2DV3Array& pixelRGB, TColumnRange columns = {});

// The specimen's figures in one colour space.
struct TSpecimenMeasure {
    std::int32_t N = 0;  // specimen pixels; 0 means nothing else was computed
    std::array<float, 3> Averages{};
    std::array<float, 3> StDevs{};  // sqrt of the variance, rounded to a float
    // In HSI, the sums behind the hue's circular mean and spread; kept so
    // that further hue figures need no second pass.
    std::optional<THueSums> HueSums;
};

// Measures the pixels of `mask` value 1 in `colours` (same size) within
// `columns`. `hsi`: the first channel is the HSI hue, an angle. Over part of
// the columns the figures are those of the whole picture's rules, rounded at
// the same points, taken over those columns alone.
TSpecimenMeasure MeasureSpecimen(const T2DByteArray& mask, const T2DV3Array& colours, bool hsi,
                                 TColumnRange columns = {});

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
// or the gum cannot be compared (no points, arrays of different lengths, a
// point that is not usable (FirstUnusablePoint), or a channel other than 0,
// 1, 2).
std::optional<TCalibrationComparison> CompareWithCalibration(const TGumCalibrationData& gum, std::int32_t cycles,
                                                             const std::array<float, 3>& stDevs);

// Why a gum's points cannot be used (FirstUnusablePoint), naming the gum and
// the point's line; empty when they can.
std::string UnusablePointProblem(const TGumCalibrationData& gum);

// Why CompareWithCalibration gives nothing for the gum at `cycles`, in a
// sentence for the user; empty when the comparison can be made.
std::string CalibrationProblem(const TGumCalibrationData& gum, std::int32_t cycles);

}  // namespace mixalys
