#include "analysis/Measures.h"

#include "common/ProgramConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace mixalys {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The mean direction of two angles of the given period: halfway along the
// shorter arc from one to the other, in [0, period); not a number when they
// are opposite (or either is not a number).
double MeanDirection(double a, double b, double period) {
    double d = std::fmod(b - a, period);
    if (d > period / 2) d -= period;
    if (d <= -period / 2) d += period;
    if (std::fabs(d) == period / 2 || std::isnan(d)) return kNaN;
    double mean = std::fmod(a + d / 2, period);
    if (mean < 0) mean += period;
    return mean == period ? 0.0 : mean;
}

}  // namespace

THueMeasure MeasureHue(const THueSums& sums) {
    THueMeasure hue;
    hue.Pixels = sums.M;
    if (sums.M == 0) {
        hue.MeanDeg = hue.Voh = hue.SdDeg = kNaN;
        return hue;
    }
    double mean = std::atan2(sums.SS, sums.SC) * kDegreesPerRadian;
    if (mean < 0.0) mean += 360.0;
    // A tiny negative angle plus 360 can round to 360 itself.
    hue.MeanDeg = mean >= 360.0 ? 0.0 : mean;
    // R of a single hue can come out one rounding step above 1; the spread
    // of one hue is 0, as in the results.
    const double r = std::min(MeanResultantLength(sums), 1.0);
    hue.Voh = 1.0 - r;
    // + 0.0: a single hue gives -2 * ln 1 = -0, whose root would print as "-0".
    hue.SdDeg = std::sqrt(-2.0 * std::log(r)) * kDegreesPerRadian + 0.0;
    return hue;
}

std::array<TSideMeasure, 2> MeasureSides(const T2DByteArray& mask, const T2DV3Array& colours,
                                         const T2DV3Array& pixelRGB, std::int32_t colourSpace, int secondColumn) {
    const bool hsi = colourSpace == csHSI;
    std::array<TSideMeasure, 2> sides;
    const TColumnRange ranges[2] = {{0, secondColumn}, {secondColumn, mask.Width()}};
    for (std::size_t i = 0; i < 2; ++i) {
        sides[i].Channels = MeasureSpecimen(mask, colours, hsi, ranges[i]);
        if (sides[i].Channels.HueSums)
            sides[i].Hue = MeasureHue(*sides[i].Channels.HueSums);
        else
            sides[i].Hue = MeasureHue(hsi ? THueSums{} : SumHuesOfRGB(mask, pixelRGB, ranges[i]));
    }
    return sides;
}

TMeanOfSides MeanOfSides(const std::array<TSideMeasure, 2>& sides, bool hsi) {
    // A side without specimen pixels has no figures, and so neither has the mean.
    auto figure = [&](std::size_t side, double value) { return sides[side].Channels.N > 0 ? value : kNaN; };
    auto mean = [&](auto get) { return (figure(0, get(sides[0])) + figure(1, get(sides[1]))) / 2.0; };
    TMeanOfSides m;
    m.N = (static_cast<double>(sides[0].Channels.N) + sides[1].Channels.N) / 2.0;
    for (std::size_t c = 0; c < 3; ++c) {
        m.Averages[c] = mean([c](const TSideMeasure& s) { return static_cast<double>(s.Channels.Averages[c]); });
        m.StDevs[c] = mean([c](const TSideMeasure& s) { return static_cast<double>(s.Channels.StDevs[c]); });
    }
    if (hsi)
        m.Averages[0] = MeanDirection(figure(0, sides[0].Channels.Averages[0]),
                                      figure(1, sides[1].Channels.Averages[0]), 1.0);
    m.HueMeanDeg = MeanDirection(sides[0].Hue.MeanDeg, sides[1].Hue.MeanDeg, 360.0);
    m.HueVoh = mean([](const TSideMeasure& s) { return s.Hue.Voh; });
    m.HueSdDeg = mean([](const TSideMeasure& s) { return s.Hue.SdDeg; });
    m.HuePixels = (static_cast<double>(sides[0].Hue.Pixels) + sides[1].Hue.Pixels) / 2.0;
    return m;
}

TEquivalentCycles EquivalentCycles(const TGumCalibrationData& gum, const std::array<float, 3>& stDevs) {
    TEquivalentCycles result;
    auto fail = [&](TEquivalentProblem problem) {
        result.Problem = problem;
        return result;
    };
    const std::size_t count = gum.cycles.size();
    if (gum.means.size() != count || gum.stdevs.size() != count) return fail(TEquivalentProblem::Uneven);
    if (FirstUnusablePoint(gum)) return fail(TEquivalentProblem::UnusablePoint);
    if (gum.channel < 0 || gum.channel > 2) return fail(TEquivalentProblem::BadChannel);

    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < count; ++i)
        if (gum.cycles[i] > 0) points.push_back(i);
    std::stable_sort(points.begin(), points.end(),
                     [&](std::size_t a, std::size_t b) { return gum.cycles[a] < gum.cycles[b]; });
    if (points.size() < 2) return fail(TEquivalentProblem::TooFewPoints);

    auto cyclesAt = [&](std::size_t k) { return static_cast<double>(gum.cycles[points[k]]); };
    auto spreadAt = [&](std::size_t k) { return static_cast<double>(gum.means[points[k]]); };
    const std::size_t last = points.size() - 1;
    const bool falling = spreadAt(1) < spreadAt(0);
    for (std::size_t k = 0; k < last; ++k) {
        const bool strictly = falling ? spreadAt(k + 1) < spreadAt(k) : spreadAt(k + 1) > spreadAt(k);
        if (!strictly) return fail(TEquivalentProblem::NotMonotone);
    }

    const double s = stDevs[static_cast<std::size_t>(gum.channel)];
    if (std::isnan(s)) return fail(TEquivalentProblem::NoSpread);
    // Spreads fall as the gum mixes when `falling`: a larger one is less mixed.
    const bool lessMixedThanFirst = falling ? s > spreadAt(0) : s < spreadAt(0);
    const bool moreMixedThanLast = falling ? s < spreadAt(last) : s > spreadAt(last);
    if (lessMixedThanFirst) {
        result.Cycles = cyclesAt(0);
        result.Bound = TCyclesBound::Below;
        return result;
    }
    if (moreMixedThanLast) {
        result.Cycles = cyclesAt(last);
        result.Bound = TCyclesBound::Above;
        return result;
    }
    for (std::size_t k = 0; k < last; ++k) {
        const double e0 = spreadAt(k), e1 = spreadAt(k + 1);
        if (!(std::min(e0, e1) <= s && s <= std::max(e0, e1))) continue;
        // The ends exactly, not through exp(log(c)).
        if (s == e0) {
            result.Cycles = cyclesAt(k);
        } else if (s == e1) {
            result.Cycles = cyclesAt(k + 1);
        } else {
            const double t = (s - e0) / (e1 - e0);
            const double l0 = std::log(cyclesAt(k)), l1 = std::log(cyclesAt(k + 1));
            result.Cycles = std::exp(l0 + (l1 - l0) * t);
        }
        return result;
    }
    // Not reached: a monotone run of spreads covers every value between its ends.
    return fail(TEquivalentProblem::NotMonotone);
}

std::optional<double> MixingRatio(const TEquivalentCycles& equivalent, std::int32_t cycles) {
    if (!equivalent.Cycles || cycles <= 0) return std::nullopt;
    return *equivalent.Cycles / cycles;
}

}  // namespace mixalys
