#include "analysis/Statistics.h"

#include "analysis/ResultsGraph.h"
#include "app/StrRes.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "common/Rounding.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <system_error>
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

TChannelSums SumChannels(const T2DByteArray& mask, const T2DV3Array& colours) {
    std::int32_t n = 0;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    const int w = mask.Width();
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = 0; x < w; ++x) {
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
struct THueSums {
    double sc = 0.0;
    double ss = 0.0;
    std::int32_t m = 0;
};

THueSums SumHueVectors(const T2DByteArray& mask, const T2DV3Array& colours, THueAngleCache& cache) {
    double sc = 0.0, ss = 0.0;
    std::int32_t m = 0;
    const int w = mask.Width();
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = 0; x < w; ++x) {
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
                                       const std::array<float, 3>& averages) {
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f;
    const double a0 = averages[0], a1 = averages[1], a2 = averages[2];
    const int w = mask.Width();
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* maskRow = mask.Row(y);
        const vector3* row = colours.Row(y);
        for (int x = 0; x < w; ++x) {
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

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Scientific(float value) { return Format(StrRes::ScientificFormat, {static_cast<double>(value)}); }

}  // namespace

std::optional<std::int32_t> ReadChewingCycles(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

const TGumCalibrationData* SelectedCalibrationGum(const ProgramState& state) {
    const std::int32_t k = state.CalibrationIndex;
    if (k < 1 || static_cast<std::size_t>(k) > state.CalibrationGums.size()) return nullptr;
    return &state.CalibrationGums[static_cast<std::size_t>(k - 1)];
}

std::optional<TCalibrationComparison> CompareWithCalibration(const TGumCalibrationData& gum, std::int32_t cycles,
                                                             const std::array<float, 3>& stDevs) {
    const std::size_t count = gum.cycles.size();
    if (count == 0 || gum.means.size() != count || gum.stdevs.size() != count) return std::nullopt;
    if (gum.channel < 0 || gum.channel > 2) return std::nullopt;

    // The first interval [cycles[i], cycles[i+1]) that holds C, else an exact
    // match with the last point.
    std::size_t h = 0, j = 0;
    bool found = false;
    for (std::size_t i = 0; i + 1 < count && !found; ++i) {
        if (gum.cycles[i] <= cycles && cycles < gum.cycles[i + 1]) {
            h = i;
            j = i + 1;
            found = true;
        }
    }
    if (!found && gum.cycles[count - 1] == cycles) {
        h = j = count - 1;
        found = true;
    }
    if (!found) return std::nullopt;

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

TResultStatistics CalcResults(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    const bool hasImage = w > 0 && h > 0;
    if (hasImage && (state.ForegroundMask.Width() != w || state.ForegroundMask.Height() != h ||
                     state.PixelColours.Width() != w || state.PixelColours.Height() != h))
        throw std::logic_error("mask and pixel grids do not have the working image's size");

    TResultStatistics result;
    state.MemoResults.clear();
    const TGumCalibrationData* gum = SelectedCalibrationGum(state);
    PaintResultsDisplay(state.ResultsGraph, state.GraphType, gum, -1, 0.0f, 0.0f);
    if (!hasImage) return result;

    const bool hsi = state.ColourSpace == csHSI;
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
        sums = SumChannels(state.ForegroundMask, state.PixelColours);
        if (sums.n == 0) return;
        for (int c = 0; c < 3; ++c) averages[c] = ToSingle(static_cast<double>(sums.sum[c]) / sums.n);
        q = hsi ? SquaredDeviations<true>(state.ForegroundMask, state.PixelColours, averages)
                : SquaredDeviations<false>(state.ForegroundMask, state.PixelColours, averages);
    };
    if (hsi) {
        RunParallel(2, [&](std::size_t part) {
            if (part == 0)
                hue = SumHueVectors(state.ForegroundMask, state.PixelColours, *cache);
            else
                channels();
        });
    } else {
        channels();
    }
    if (sums.n == 0) return result;
    const std::int32_t n = sums.n;

    std::array<float, 3> variances{};
    // With one pixel these are 0/0: the results show them as not a number.
    for (int c = 0; c < 3; ++c) variances[c] = ToSingle(static_cast<double>(q[c]) / (n - 1.0));

    if (hsi) {
        averages[0] = ToSingle((std::atan2(hue.ss, hue.sc) + kPi) / (2.0 * kPi));
        const double r = std::sqrt((hue.sc / hue.m) * (hue.sc / hue.m) + (hue.ss / hue.m) * (hue.ss / hue.m));
        double v = 1.0 - r;
        // R of a single hue can come out one rounding step above 1; the
        // spread of one hue is 0, not the square root of a negative number.
        // A NaN (no saturated pixel) stays NaN.
        if (v < 0.0) v = 0.0;
        variances[0] = ToSingle(v);
    }

    std::array<float, 3> stDevs{};
    for (int c = 0; c < 3; ++c) stDevs[c] = ToSingle(std::sqrt(static_cast<double>(variances[c])));

    const std::int32_t cycles = ReadChewingCycles(state.ChewCyclesText).value_or(0);
    const std::string spaceName = ColourSpaceName(state.ColourSpace);
    const std::string file1 = state.ExportFullPath ? state.ImageFileName1 : FileNameOnly(state.ImageFileName1);
    const std::string file2 = state.ExportFullPath ? state.ImageFileName2 : FileNameOnly(state.ImageFileName2);

    auto& memo = state.MemoResults;
    memo.push_back(Format(StrRes::ResultImageFilesFormat, {file1, file2}));
    memo.push_back(Format(StrRes::ResultColourSpaceFormat, {spaceName}));
    memo.push_back(Format(StrRes::ResultNumberOfPixelsFormat, {n}));
    memo.push_back(Format(StrRes::ResultChewingCyclesFormat, {cycles}));
    for (int c = 0; c < 3; ++c) {
        memo.push_back(Format(StrRes::ResultChannelAverageFormat, {c, static_cast<double>(averages[c])}));
        memo.push_back(Format(StrRes::ResultChannelStDevFormat, {c, static_cast<double>(stDevs[c])}));
    }

    state.ResultNumbers = {file1,
                           std::to_string(cycles),
                           spaceName,
                           std::to_string(n),
                           Scientific(averages[0]),
                           Scientific(stDevs[0]),
                           Scientific(averages[1]),
                           Scientific(stDevs[1]),
                           Scientific(averages[2]),
                           Scientific(stDevs[2]),
                           std::to_string(state.ErodeForeground)};

    result.N = n;
    result.Cycles = cycles;
    result.Averages = averages;
    result.StDevs = stDevs;

    if (gum) {
        result.Calibration = CompareWithCalibration(*gum, cycles, stDevs);
        if (const auto& cmp = result.Calibration) {
            memo.push_back(Format(StrRes::ResultReferenceFormat, {cmp->Name, cmp->Channel}));
            memo.push_back(Format(StrRes::ResultNormalStDevFormat, {cycles, cmp->Expected}));
            memo.push_back(Format(StrRes::ResultStDevSpreadFormat, {cycles, cmp->Spread}));
            memo.push_back(Format(StrRes::ResultZScoreFormat, {cmp->ZScore}));
            PaintResultsDisplay(state.ResultsGraph, state.GraphType, gum, cycles,
                                stDevs[static_cast<std::size_t>(cmp->Channel)], ToSingle(cmp->ZScore));
        } else {
            PaintResultsDisplay(state.ResultsGraph, state.GraphType, gum, -1, 0.0f, 0.0f);
        }
    }
    return result;
}

}  // namespace mixalys
