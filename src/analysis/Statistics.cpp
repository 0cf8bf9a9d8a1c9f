#include "analysis/Statistics.h"

#include "analysis/ColourSpaces.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "common/Rounding.h"
#include "common/StrRes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace mixalys {

namespace {

constexpr double kPi = std::numbers::pi;

// The running sums of all three channels over the specimen, each rounded to
// a float after every addition. The accumulators are locals so that each
// chain stays in a register and the three run side by side.
struct TChannelSums {
    std::int32_t n = 0;
    std::array<float, 3> sum{};
};

// The columns of `range` that lie in a picture `width` wide.
struct TColumns {
    int begin, end;
};
TColumns Clip(TColumnRange range, int width) {
    const int begin = std::clamp(range.Begin, 0, width);
    return {begin, std::clamp(range.End, begin, width)};
}

TChannelSums SumChannels(const T2DByteArray& mask, const T2DV3Array& colours, TColumns cols) {
    std::int32_t n = 0;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = cols.begin; x < cols.end; ++x) {
            if (maskRow[x] != 1) continue;
            ++n;
            // Adding in double and rounding to a float gives exactly the float
            // sum of two floats (double has more than twice a float's 24 bits,
            // so the double rounding is innocuous), at a third of the latency.
            s0 += row[x][0];
            s1 += row[x][1];
            s2 += row[x][2];
        }
    }
    return {n, {s0, s1, s2}};
}

// cos and sin of the angle of a hue, remembered per hue value: a specimen
// has far fewer distinct hues than pixels, and libm's sincos would otherwise
// dominate the whole command. Direct-mapped; a clash just recomputes.
class THueAngleCache {
public:
    THueAngleCache() : m_entries(std::size_t{1} << kBits) {}

    void CosSin(float hue, double& c, double& s) {
        std::uint32_t bits;
        std::memcpy(&bits, &hue, sizeof bits);
        // kEmpty is a NaN's pattern; NaN hues are simply not remembered.
        if (std::isnan(hue)) return Compute(hue, c, s);
        TEntry& e = m_entries[(bits * 2654435761u) >> (32 - kBits)];
        if (e.key != bits) {
            Compute(hue, e.c, e.s);
            e.key = bits;
        }
        c = e.c;
        s = e.s;
    }

private:
    static constexpr int kBits = 16;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    struct TEntry {
        std::uint32_t key = kEmpty;
        double c = 0.0;
        double s = 0.0;
    };

    static void Compute(float hue, double& c, double& s) {
        const double theta = hue * (2.0 * kPi) - kPi;
        c = std::cos(theta);
        s = std::sin(theta);
    }

    std::vector<TEntry> m_entries;
};

// Sums of the unit vectors of the saturated specimen pixels' hues, in double.
// Grey pixels have no hue: they stay out of the hue's statistics.
THueSums SumHueVectors(const T2DByteArray& mask, const T2DV3Array& colours, TColumns cols, THueAngleCache& cache) {
    double sc = 0.0, ss = 0.0;
    std::int32_t m = 0;
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = cols.begin; x < cols.end; ++x) {
            if (maskRow[x] != 1 || !(row[x][1] > 0.0f)) continue;
            double c, s;
            cache.CosSin(row[x][0], c, s);
            sc += c;
            ss += s;
            ++m;
        }
    }
    return {sc, ss, m};
}

// Sums of squared deviations from the averages, rounded after every
// addition. The hue's is not needed when the circular spread replaces it.
template <bool SkipFirst>
std::array<float, 3> SquaredDeviations(const T2DByteArray& mask, const T2DV3Array& colours,
                                       const std::array<float, 3>& averages, TColumns cols) {
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f;
    const double a0 = averages[0], a1 = averages[1], a2 = averages[2];
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = cols.begin; x < cols.end; ++x) {
            if (maskRow[x] != 1) continue;
            const vector3& v = row[x];
            if (!SkipFirst) {
                const double d0 = v[0] - a0;
                q0 = ToSingle(static_cast<double>(q0) + d0 * d0);
            }
            const double d1 = v[1] - a1;
            q1 = ToSingle(static_cast<double>(q1) + d1 * d1);
            const double d2 = v[2] - a2;
            q2 = ToSingle(static_cast<double>(q2) + d2 * d2);
        }
    }
    return {q0, q1, q2};
}

}  // namespace

const TGumCalibrationData* SelectedCalibrationGum(const std::vector<TGumCalibrationData>& gums, std::int32_t item) {
    if (item < 1 || static_cast<std::size_t>(item) > gums.size()) return nullptr;
    return &gums[static_cast<std::size_t>(item - 1)];
}

namespace {

// Whether the gum's data can be compared at all, and then the points around
// `cycles`: the first interval [cycles[h], cycles[j]) that holds them, else
// an exact match with the last point (h = j).
enum class TCalibrationFit { Fits, NoPoints, Uneven, UnusablePoint, BadChannel, CyclesOutside };

TCalibrationFit FitCalibration(const TGumCalibrationData& gum, std::int32_t cycles, std::size_t& h, std::size_t& j) {
    const std::size_t count = gum.cycles.size();
    if (count == 0) return TCalibrationFit::NoPoints;
    if (gum.means.size() != count || gum.stdevs.size() != count) return TCalibrationFit::Uneven;
    if (FirstUnusablePoint(gum)) return TCalibrationFit::UnusablePoint;
    if (gum.channel < 0 || gum.channel > 2) return TCalibrationFit::BadChannel;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (gum.cycles[i] <= cycles && cycles < gum.cycles[i + 1]) {
            h = i;
            j = i + 1;
            return TCalibrationFit::Fits;
        }
    }
    if (gum.cycles[count - 1] == cycles) {
        h = j = count - 1;
        return TCalibrationFit::Fits;
    }
    return TCalibrationFit::CyclesOutside;
}

}  // namespace

std::string UnusablePointProblem(const TGumCalibrationData& gum) {
    const auto point = FirstUnusablePoint(gum);
    if (!point) return {};
    if (*point < gum.lines.size()) return Format(StrRes::CalibrationUnusablePointFormat, {gum.name, gum.lines[*point]});
    return Format(StrRes::CalibrationUnusablePointNumberFormat, {gum.name, static_cast<int>(*point + 1)});
}

std::string CalibrationProblem(const TGumCalibrationData& gum, std::int32_t cycles) {
    std::size_t h = 0, j = 0;
    switch (FitCalibration(gum, cycles, h, j)) {
        case TCalibrationFit::Fits:
            return {};
        case TCalibrationFit::NoPoints:
            return Format(StrRes::CalibrationNoPointsFormat, {gum.name});
        case TCalibrationFit::Uneven:
            return Format(StrRes::CalibrationUnevenFormat, {gum.name});
        case TCalibrationFit::UnusablePoint:
            return UnusablePointProblem(gum);
        case TCalibrationFit::BadChannel:
            return Format(StrRes::CalibrationBadChannelFormat, {gum.name, gum.channel});
        case TCalibrationFit::CyclesOutside:
            break;
    }
    const auto [low, high] = std::minmax_element(gum.cycles.begin(), gum.cycles.end());
    return Format(StrRes::CalibrationCyclesOutsideFormat, {gum.name, cycles, *low, *high});
}

std::optional<TCalibrationComparison> CompareWithCalibration(const TGumCalibrationData& gum, std::int32_t cycles,
                                                             const std::array<float, 3>& stDevs) {
    std::size_t h = 0, j = 0;
    if (FitCalibration(gum, cycles, h, j) != TCalibrationFit::Fits) return std::nullopt;

    // In double, so that extreme counts cannot overflow the differences.
    const double c0 = gum.cycles[h];
    const double c1 = gum.cycles[j];
    const double t = c0 == c1 ? 0.0 : (cycles - c0) / (c1 - c0);

    TCalibrationComparison cmp;
    cmp.Name = gum.name;
    cmp.Channel = gum.channel;
    cmp.Expected = gum.means[h] + (static_cast<double>(gum.means[j]) - gum.means[h]) * t;
    cmp.Spread = gum.stdevs[h] + (static_cast<double>(gum.stdevs[j]) - gum.stdevs[h]) * t;
    cmp.ZScore = (stDevs[static_cast<std::size_t>(gum.channel)] - cmp.Expected) / cmp.Spread;
    return cmp;
}

namespace {

void CheckSameSize(const T2DByteArray& mask, const T2DV3Array& pixels) {
    if (mask.Width() != pixels.Width() || mask.Height() != pixels.Height())
        throw std::logic_error("the mask and the pixel colours differ in size");
}

}  // namespace

double MeanResultantLength(const THueSums& sums) {
    const double c = sums.SC / sums.M, s = sums.SS / sums.M;
    return std::sqrt(c * c + s * s);
}

THueSums SumHues(const T2DByteArray& mask, const T2DV3Array& hsiColours, TColumnRange columns) {
    CheckSameSize(mask, hsiColours);
    THueAngleCache cache;
    return SumHueVectors(mask, hsiColours, Clip(columns, mask.Width()), cache);
}

THueSums SumHuesOfRGB(const T2DByteArray& mask, const T2DV3Array& pixelRGB, TColumnRange columns) {
    CheckSameSize(mask, pixelRGB);
    const TColumns cols = Clip(columns, mask.Width());
    THueAngleCache cache;
    // Row by row, the specimen's pixels are gathered and converted together,
    // which lets the vector kernels of the conversion work on them.
    std::vector<vector3> rgb(static_cast<std::size_t>(cols.end - cols.begin));
    std::vector<vector3> hsi(rgb.size());
    double sc = 0.0, ss = 0.0;
    std::int32_t m = 0;
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = pixelRGB.Row(y);
        int count = 0;
        for (int x = cols.begin; x < cols.end; ++x)
            if (maskRow[x] == 1) rgb[static_cast<std::size_t>(count++)] = row[x];
        ConvertColourRow(csHSI, rgb.data(), hsi.data(), count);
        for (int i = 0; i < count; ++i) {
            const vector3& v = hsi[static_cast<std::size_t>(i)];
            if (!(v[1] > 0.0f)) continue;
            double c, s;
            cache.CosSin(v[0], c, s);
            sc += c;
            ss += s;
            ++m;
        }
    }
    return {sc, ss, m};
}

TSpecimenMeasure MeasureSpecimen(const T2DByteArray& mask, const T2DV3Array& colours, bool hsi, TColumnRange columns) {
    CheckSameSize(mask, colours);
    const TColumns cols = Clip(columns, mask.Width());

    // The hue's sums are independent of the channels' sums and deviations and
    // cost the most: they run on a second thread meanwhile. The cache is made
    // here so that a failed allocation is reported, not left to end a thread.
    THueSums hue;
    std::optional<THueAngleCache> cache;
    if (hsi) cache.emplace();
    TChannelSums sums;
    std::array<float, 3> averages{};
    std::array<float, 3> q{};
    auto channels = [&] {
        sums = SumChannels(mask, colours, cols);
        if (sums.n == 0) return;
        for (int c = 0; c < 3; ++c) averages[c] = ToSingle(static_cast<double>(sums.sum[c]) / sums.n);
        q = hsi ? SquaredDeviations<true>(mask, colours, averages, cols)
                : SquaredDeviations<false>(mask, colours, averages, cols);
    };
    if (hsi) {
        RunParallel(2, [&](std::size_t part) {
            if (part == 0)
                hue = SumHueVectors(mask, colours, cols, *cache);
            else
                channels();
        });
    } else {
        channels();
    }
    TSpecimenMeasure result;
    if (sums.n == 0) return result;
    const std::int32_t n = sums.n;

    std::array<float, 3> variances{};
    // With one pixel these are 0/0: the results show them as not a number.
    for (int c = 0; c < 3; ++c) variances[c] = ToSingle(static_cast<double>(q[c]) / (n - 1.0));

    if (hsi) {
        averages[0] = ToSingle((std::atan2(hue.SS, hue.SC) + kPi) / (2.0 * kPi));
        double v = 1.0 - MeanResultantLength(hue);
        // R of a single hue can come out one rounding step above 1; the
        // spread of one hue is 0, not the square root of a negative number.
        // A NaN (no saturated pixel) stays NaN.
        if (v < 0.0) v = 0.0;
        variances[0] = ToSingle(v);
        result.HueSums = hue;
    }

    result.N = n;
    result.Averages = averages;
    for (int c = 0; c < 3; ++c) result.StDevs[c] = ToSingle(std::sqrt(static_cast<double>(variances[c])));
    return result;
}

}  // namespace mixalys
