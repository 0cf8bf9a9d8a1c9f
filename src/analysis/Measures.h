#pragma once
// The figures that mixing studies report beside the specimen's statistics:
// the circular mean, variance and standard deviation of the hue on the usual
// hue wheel, the figures of each side when both sides of the wafer were
// photographed, and the chewing cycles at which a calibration gum's expected
// spread equals the specimen's.
//
// Nothing here changes a figure of the results text; these are computed
// beside it, with the same rules for which pixels count (mask value 1, grey
// pixels out of the hue) and the same order of summation.

#include "analysis/Statistics.h"
#include "common/GumCalibrationData.h"
#include "common/TypesMisc.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mixalys {

// The hue of a set of pixels on the usual wheel (red 0 degrees, yellow 60,
// green 120, cyan 180, blue 240, magenta 300).
struct THueMeasure {
    double MeanDeg = 0.0;   // circular mean, in [0, 360); not a number when no pixel has a hue
    double Voh = 0.0;       // variance of hue, 1 - R, in [0, 1]
    double SdDeg = 0.0;     // circular standard deviation sqrt(-2 ln R) in degrees; infinite when R = 0
    std::int32_t Pixels = 0;  // the pixels that have a hue (saturation above 0)
};

// The hue figures of `sums` (SumHues, SumHuesOfRGB or a measure's HueSums):
// MeanDeg = atan2(SS, SC) in degrees, brought into [0, 360); Voh = 1 - R and
// SdDeg = sqrt(-2 ln R) in degrees, R being MeanResultantLength, taken as 1
// where it comes out a rounding step above it. With no pixel (M = 0) every
// figure but Pixels is not a number.
//
// Example: five saturated pixels of hues 355, 5, 5, 5 and 5 degrees give
// MeanDeg 3.0049, R 0.997566, Voh 0.002434 and SdDeg 4.000; two of 0 and 90
// degrees give 45, R 0.707107 (Voh 0.292893) and SdDeg 47.70.
THueMeasure MeasureHue(const THueSums& sums);

// One side of a specimen photographed on both sides: its channel figures in
// the current colour space and its hue figures.
struct TSideMeasure {
    TSpecimenMeasure Channels;
    THueMeasure Hue;
};

// The two sides of a working picture that holds two photographs side by
// side: side 1 the columns 0 .. secondColumn-1, side 2 the others. The
// channel figures are MeasureSpecimen's over those columns of `colours` (in
// `colourSpace`); the hue figures come from the HSI hue whatever the space:
// from `colours` in HSI, otherwise from `pixelRGB` converted. All three grids
// have the mask's size.
//
// Example: a picture whose left half is one colour and whose right half two
// colours gives side 1 a spread of 0 in every channel and Voh 0.
std::array<TSideMeasure, 2> MeasureSides(const T2DByteArray& mask, const T2DV3Array& colours,
                                         const T2DV3Array& pixelRGB, std::int32_t colourSpace, int secondColumn);

// The average of the two sides' figures, as protocols that photograph both
// sides report them. Every figure is the plain mean of the two, except the
// angles (the hue's mean, and channel 0's average in HSI, where it is the hue
// on its 0..1 scale): those are the mean direction of the two, so that 350
// and 10 degrees give 0, not 180 (not a number when the two are opposite).
struct TMeanOfSides {
    double N = 0.0;
    std::array<double, 3> Averages{};
    std::array<double, 3> StDevs{};
    double HueMeanDeg = 0.0;
    double HueVoh = 0.0;
    double HueSdDeg = 0.0;
    double HuePixels = 0.0;
};
TMeanOfSides MeanOfSides(const std::array<TSideMeasure, 2>& sides, bool hsi);

// Where a specimen's spread lies against a calibration gum's points.
enum class TCyclesBound {
    None,   // within the points' range (or no figure at all)
    Below,  // mixed less than the smallest count of cycles gives
    Above,  // mixed more than the largest count gives
};
// Why there are no equivalent cycles.
enum class TEquivalentProblem {
    None,
    TooFewPoints,  // fewer than two points with more than 0 cycles
    Uneven,        // the arrays of cycles, means and spreads differ in length
    UnusablePoint, // a point breaks the rule of FirstUnusablePoint
    BadChannel,    // the reference channel is not 0, 1 or 2
    NotMonotone,   // the expected spreads neither fall nor rise strictly with the cycles
    NoSpread,      // the specimen's spread is not a number (one pixel)
};
struct TEquivalentCycles {
    std::optional<double> Cycles;
    TCyclesBound Bound = TCyclesBound::None;
    TEquivalentProblem Problem = TEquivalentProblem::None;
};

// The chewing cycles at which the gum's expected spread of its reference
// channel equals `stDevs[gum.channel]` (the specimen's, as the z score takes
// it). The points are sorted by cycles (points of equal cycles keep their
// order), those of 0 cycles or fewer dropped; between two neighbours the
// expected spread is taken as linear in ln(cycles). Outside the points'
// range the nearer end's count, with the bound that says on which side.
// Nothing, and the problem, when the expected spreads are not strictly
// monotone over the points or the gum cannot be used.
//
// Example: points (5, 0.30), (10, 0.20), (20, 0.15), (40, 0.10): a spread of
// 0.25 gives 5 * sqrt(2) = 7.071 cycles, 0.15 gives 20, 0.35 gives 5 (below)
// and 0.05 gives 40 (above).
TEquivalentCycles EquivalentCycles(const TGumCalibrationData& gum, const std::array<float, 3>& stDevs);

// The equivalent cycles per chewing cycle of the specimen; nothing without
// equivalent cycles or when the specimen's cycles are 0 (or fewer).
std::optional<double> MixingRatio(const TEquivalentCycles& equivalent, std::int32_t cycles);

}  // namespace mixalys
