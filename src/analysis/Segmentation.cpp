#include "analysis/Segmentation.h"

#include "analysis/Constriction.h"
#include "analysis/GeodesicDistance.h"
#include "analysis/SimdSupport.h"
#include "common/ParallelTasks.h"
#include "common/Rounding.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace mixalys {

namespace {

constexpr double KernelFactor = 2.506628;  // sqrt(2 pi) to seven digits, as the densities are defined
const float OneThird = ToSingle(1.0 / 3.0);

// v_i = i / 249 as floats.
const std::array<float, DensityTableSize>& DensityPoints() {
    static const std::array<float, DensityTableSize> points = [] {
        std::array<float, DensityTableSize> p{};
        for (int i = 0; i < DensityTableSize; ++i) p[static_cast<std::size_t>(i)] = ToSingle(i / 249.0);
        return p;
    }();
    return points;
}

inline double KernelTerm(float v, float s, double b) {
    const float u = ToSingle((static_cast<double>(v) - s) * b);
    return KernelFactor * std::exp(-(static_cast<double>(u) * u) / 2.0);
}

inline float FinishDensity(float sum, double b, std::size_t n) {
    const float result = ToSingle(static_cast<double>(sum) * b / static_cast<double>(n));
    return result > 0.0f ? result : EmptyDensity;
}

// KernelDensity of channel c at every table entry. Sample values repeat a
// lot (they come from 8-bit colours), so each distinct value's kernel terms
// are evaluated once. The running sums still add the terms sample by sample
// in sample order; a block of neighbouring table entries is summed side by
// side, each entry its own independent sum.
std::array<float, DensityTableSize> ChannelDensity(const TV3Array& samples, int c, float bandwidth) {
    std::array<float, DensityTableSize> table{};
    const std::size_t n = samples.size();
    if (n == 0) {
        table.fill(EmptyDensity);
        return table;
    }
    const double b = ToSingle(1.0 / bandwidth);
    const auto& points = DensityPoints();

    // Keyed by bit pattern: a total order whatever the values.
    std::vector<std::uint32_t> keys(n);
    for (std::size_t k = 0; k < n; ++k) keys[k] = std::bit_cast<std::uint32_t>(samples[k][c]);
    std::vector<std::uint32_t> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint32_t> index(n);
    for (std::size_t k = 0; k < n; ++k)
        index[k] = static_cast<std::uint32_t>(std::lower_bound(distinct.begin(), distinct.end(), keys[k]) - distinct.begin());

    constexpr int Block = 50;
    static_assert(DensityTableSize % Block == 0 && Block % 2 == 0);
    const std::size_t m = distinct.size();
    std::vector<double> terms(m * Block);
    for (int i0 = 0; i0 < DensityTableSize; i0 += Block) {
        for (std::size_t j = 0; j < m; ++j) {
            const float s = std::bit_cast<float>(distinct[j]);
            double* t = terms.data() + j * Block;
            for (int k = 0; k < Block; ++k) t[k] = KernelTerm(points[static_cast<std::size_t>(i0 + k)], s, b);
        }
        std::array<float, Block> sums{};
#if MIXALYS_SSE2
        // Two sums per register, each held as a double whose value is a
        // float: add the term in double, round to float, widen again.
        __m128d acc[Block / 2];
        for (auto& a : acc) a = _mm_setzero_pd();
        for (std::size_t k = 0; k < n; ++k) {
            const double* t = terms.data() + static_cast<std::size_t>(index[k]) * Block;
            for (int e = 0; e < Block / 2; ++e)
                acc[e] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(acc[e], _mm_loadu_pd(t + 2 * e))));
        }
        for (int e = 0; e < Block / 2; ++e) {
            alignas(16) double pair[2];
            _mm_store_pd(pair, acc[e]);
            sums[2 * e] = static_cast<float>(pair[0]);
            sums[2 * e + 1] = static_cast<float>(pair[1]);
        }
#else
        for (std::size_t k = 0; k < n; ++k) {
            const double* t = terms.data() + static_cast<std::size_t>(index[k]) * Block;
            for (int e = 0; e < Block; ++e) sums[e] = ToSingle(sums[e] + t[e]);
        }
#endif
        for (int e = 0; e < Block; ++e) table[static_cast<std::size_t>(i0 + e)] = FinishDensity(sums[e], b, n);
    }
    return table;
}

// Each corner becomes the mean of its three neighbours, summed in double so
// that three FLT_MAX average to FLT_MAX. Corners are done in this order, each
// seeing the ones already replaced.
void AverageCorners(T2DSingleArray& d) {
    const int w = d.Width();
    const int h = d.Height();
    if (w <= 1 || h <= 1) return;
    auto mean = [](float a, float b, float c) { return ToSingle((static_cast<double>(a) + b + c) / 3.0); };
    d(0, 0) = mean(d(1, 0), d(0, 1), d(1, 1));
    d(w - 1, 0) = mean(d(w - 2, 0), d(w - 2, 1), d(w - 1, 1));
    d(0, h - 1) = mean(d(0, h - 2), d(1, h - 2), d(1, h - 1));
    d(w - 1, h - 1) = mean(d(w - 2, h - 2), d(w - 1, h - 2), d(w - 2, h - 1));
}

// 1 when V = (1/dF) / (1/dF + 1/dB), as a float, is at least 0.5.
inline std::uint8_t Decide(float dF, float dB) {
    // Shortcuts that cannot change the outcome: dF <= dB gives 1/dF >= 1/dB
    // and so V >= 0.5 through every (monotone) rounding; dF more than a
    // millionth above dB puts the exact V about 2.5e-7 below 0.5, far beyond
    // the rounding errors and the half float step (1.5e-8) below 0.5.
    if (dF <= dB) return 1;
    if (dF > dB * (1.0 + 1e-6)) return 0;
    float v;
    if (dF == 0.0f) {
        v = 1.0f;
    } else if (dB == 0.0f) {
        v = 0.0f;
    } else {
        const double f = 1.0 / dF;
        v = ToSingle(f / (f + 1.0 / dB));
    }
    return v >= 0.5f ? 1 : 0;
}

// Round half to even of 249 v into a table index. Adding 1.5 * 2^52 leaves
// no fraction bits, so the addition itself rounds, in the default mode to
// the even neighbour: the same as RoundToInt, without a library call per
// channel and pixel.
inline int DensityIndex(float v) {
    const double t = 249.0 * v;
    if (!(t > 0.0)) return 0;  // and NaN
    if (t >= DensityTableSize - 1) return DensityTableSize - 1;
    constexpr double Shift = 6755399441055744.0;
    return static_cast<int>((t + Shift) - Shift);
}

// The working memory of one run. Fresh pages cost more than the passes over
// them, and Calculate mostly runs again on the same image, so a thread keeps
// its buffers for the next run unless the image is large.
struct TCalculateScratch {
    TGeodesicEdges Edges;
    T2DSingleArray ForegroundDistance;
    T2DSingleArray BackgroundDistance;
    std::vector<std::int32_t> ConstrictionWork;

    void Release() {
        Edges.Release();
        ForegroundDistance.Clear();
        BackgroundDistance.Clear();
        std::vector<std::int32_t>().swap(ConstrictionWork);
    }
};
constexpr std::size_t RetainedScratchPixels = 4'000'000;

// Lets a large image's buffers go when the run ends, however it ends.
struct TReleaseLargeScratch {
    TCalculateScratch& s;
    std::size_t pixels;
    ~TReleaseLargeScratch() {
        if (pixels > RetainedScratchPixels) s.Release();
    }
};

// One scan (rows from the top, each from the left) collects the samples
// in scan order and seeds the distance maps: 0 at a stroke of the map's
// own kind, FLT_MAX elsewhere. Every element is written, so a kept buffer
// of the right size needs no clearing first.
void CollectSamplesAndSeedDistances(const T2DV3Array& pixelColours, const T2DIntegerArray& scribbleMap,
                                    TV3Array& foregroundSamples, TV3Array& backgroundSamples,
                                    T2DSingleArray& foregroundDistance, T2DSingleArray& backgroundDistance) {
    const int w = scribbleMap.Width();
    const int h = scribbleMap.Height();
    for (T2DSingleArray* d : {&foregroundDistance, &backgroundDistance})
        if (d->Width() != w || d->Height() != h) d->Resize(w, h);
    const std::size_t n = scribbleMap.Size();
    const std::int32_t* labels = scribbleMap.Data();
    const vector3* colours = pixelColours.Data();
    float* dF = foregroundDistance.Data();
    float* dB = backgroundDistance.Data();
    for (std::size_t p = 0; p < n; ++p) {
        switch (labels[p]) {
            case 0:
                dF[p] = FLT_MAX;
                dB[p] = FLT_MAX;
                break;
            case 1:
                foregroundSamples.push_back(colours[p]);
                dF[p] = 0.0f;
                dB[p] = FLT_MAX;
                break;
            case 2:
                backgroundSamples.push_back(colours[p]);
                dF[p] = FLT_MAX;
                dB[p] = 0.0f;
                break;
            default:  // no stroke kind: both stay as created
                dF[p] = 0.0f;
                dB[p] = 0.0f;
                break;
        }
    }
}

// The six independent tables, shared out between two threads, the larger
// sets first.
void ComputeDensityTables(const TV3Array& foregroundSamples, const TV3Array& backgroundSamples, float bandwidth,
                          TDensityTable& foregroundDensity, TDensityTable& backgroundDensity) {
    struct TJob {
        const TV3Array* samples;
        int channel;
        std::array<float, DensityTableSize>* out;
    };
    std::vector<TJob> jobs;
    for (int c = 0; c < 3; ++c) {
        jobs.push_back({&foregroundSamples, c, &foregroundDensity[c]});
        jobs.push_back({&backgroundSamples, c, &backgroundDensity[c]});
    }
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const TJob& a, const TJob& b) { return a.samples->size() > b.samples->size(); });
    RunParallel(jobs.size(), [&](std::size_t j) { *jobs[j].out = ChannelDensity(*jobs[j].samples, jobs[j].channel, bandwidth); });
}

// Membership F / (F + B) of an unscribbled pixel, per channel and table entry.
using TMembershipTable = std::array<std::array<float, DensityTableSize>, 3>;
TMembershipTable MembershipTable(const TDensityTable& foregroundDensity, const TDensityTable& backgroundDensity) {
    TMembershipTable membership{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < DensityTableSize; ++i) {
            const double f = foregroundDensity[c][i];
            membership[c][i] = ToSingle(f / (f + backgroundDensity[c][i]));
        }
    return membership;
}

// The edges over the membership image: the table entry of an unscribbled
// pixel's value, 1 on foreground strokes, 0 on background strokes (and on
// any other label, as created).
void BuildMembershipEdges(const T2DV3Array& pixelColours, const T2DIntegerArray& scribbleMap,
                          const TMembershipTable& membership, const std::array<float, 3>& weights,
                          TGeodesicEdges& edges) {
    const int w = pixelColours.Width();
    const auto rowMembership = [&](int y, float* m0, float* m1, float* m2) {
        const std::int32_t* labels = scribbleMap.Row(y);
        const vector3* colours = pixelColours.Row(y);
        for (int x = 0; x < w; ++x) {
            switch (labels[x]) {
                case 0:
                    m0[x] = membership[0][static_cast<std::size_t>(DensityIndex(colours[x][0]))];
                    m1[x] = membership[1][static_cast<std::size_t>(DensityIndex(colours[x][1]))];
                    m2[x] = membership[2][static_cast<std::size_t>(DensityIndex(colours[x][2]))];
                    break;
                case 1:
                    m0[x] = m1[x] = m2[x] = 1.0f;
                    break;
                default:
                    m0[x] = m1[x] = m2[x] = 0.0f;
                    break;
            }
        }
    };
    edges.Build(w, pixelColours.Height(), weights, rowMembership);
}

// Both maps grown and their corners averaged, side by side: they only read
// the shared edges.
void GrowBothDistances(const TGeodesicEdges& edges, T2DSingleArray& foregroundDistance,
                       T2DSingleArray& backgroundDistance) {
    T2DSingleArray* maps[2] = {&foregroundDistance, &backgroundDistance};
    RunParallel(2, [&](std::size_t k) {
        GrowGeodesicDistance(*maps[k], edges);
        AverageCorners(*maps[k]);
    });
}

// Specimen (1) or background (0) for every pixel of `mask`, which has the
// maps' size.
void DecideMask(const T2DSingleArray& foregroundDistance, const T2DSingleArray& backgroundDistance, T2DByteArray& mask) {
    const std::size_t n = mask.Size();
    const float* dF = foregroundDistance.Data();
    const float* dB = backgroundDistance.Data();
    std::uint8_t* decided = mask.Data();
    for (std::size_t p = 0; p < n; ++p) decided[p] = Decide(dF[p], dB[p]);
}

// Sizes `thumbnail` to the mask, which has the maps' size, and writes every
// pixel, grey from the mask value or from the two distances; returns how
// many pixels have each mask value.
std::array<std::int64_t, 3> DrawThumbnail(const T2DByteArray& mask, const T2DSingleArray& foregroundDistance,
                                          const T2DSingleArray& backgroundDistance, bool threshold,
                                          TBitmap24& thumbnail) {
    const int w = mask.Width();
    const int h = mask.Height();
    if (thumbnail.Width() != w || thumbnail.Height() != h) thumbnail.SetSize(w, h);  // every pixel is written
    std::array<std::int64_t, 3> counts{};
    const std::size_t n = foregroundDistance.Size();
    const std::uint8_t* maskValues = mask.Data();
    const float* dF = foregroundDistance.Data();
    const float* dB = backgroundDistance.Data();
    std::uint8_t* pixel = thumbnail.Data();
    static constexpr std::uint8_t ThresholdGrey[3] = {0, 127, 255};
    for (std::size_t p = 0; p < n; ++p, pixel += 3) {
        const std::uint8_t value = maskValues[p];
        ++counts[value];
        std::uint8_t g;
        if (threshold) {
            g = ThresholdGrey[value];
        } else {
            // Both distances 0 can only meet where a zero-cost path joins
            // the two kinds of stroke; the NaN then gives 0 like the
            // foreground it was decided to be.
            const double f = dF[p];
            g = static_cast<std::uint8_t>(std::clamp(RoundToInt<int>(255.0 * f / (f + dB[p])), 0, 255));
        }
        pixel[0] = pixel[1] = pixel[2] = g;
    }
    return counts;
}

}  // namespace

float KernelDensity(const TV3Array& samples, int c, float v, float bandwidth) {
    if (c < 0 || c > 2) throw std::invalid_argument("channel out of range");
    const double b = ToSingle(1.0 / bandwidth);
    float sum = 0.0f;
    for (const vector3& s : samples) sum = ToSingle(sum + KernelTerm(v, s[c], b));
    return FinishDensity(sum, b, samples.size());
}

TDensityTable DensityTables(const TV3Array& samples, float bandwidth) {
    TDensityTable table{};
    for (int c = 0; c < 3; ++c) table[c] = ChannelDensity(samples, c, bandwidth);
    return table;
}

std::array<float, 3> ChannelWeights(const TDensityTable& foreground, const TDensityTable& background) {
    std::array<float, 3> overlap{};
    for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int i = 0; i < DensityTableSize; ++i) sum = ToSingle(sum + static_cast<double>(std::min(foreground[c][i], background[c][i])));
        overlap[c] = sum;
    }
    std::array<float, 3> weights{OneThird, OneThird, OneThird};
    if (overlap[0] > 0.0f && overlap[1] > 0.0f && overlap[2] > 0.0f) {
        const double total = 1.0 / overlap[0] + 1.0 / overlap[1] + 1.0 / overlap[2];
        for (int c = 0; c < 3; ++c) weights[c] = ToSingle((1.0 / overlap[c]) / total);
    }
    return weights;
}

TSegmentationResult SegmentSpecimen(const T2DV3Array& pixelColours, const T2DIntegerArray& scribbleMap,
                                    float bandwidth, std::int32_t constrictionRadius, bool thresholdThumbnail,
                                    T2DByteArray& mask, TBitmap24& thumbnail) {
    const int w = pixelColours.Width();
    const int h = pixelColours.Height();
    if (scribbleMap.Width() != w || scribbleMap.Height() != h)
        throw std::logic_error("the scribble map and the pixel colours differ in size");
    if (mask.Width() != w || mask.Height() != h) mask.Resize(w, h);  // every pixel is written

    TSegmentationResult result;

    // Through a reference, so that a stage run on a helper thread still means
    // this thread's buffers.
    thread_local TCalculateScratch threadScratch;
    TCalculateScratch& scratch = threadScratch;
    const TReleaseLargeScratch releaseLarge{scratch, scribbleMap.Size()};
    T2DSingleArray& foregroundDistance = scratch.ForegroundDistance;
    T2DSingleArray& backgroundDistance = scratch.BackgroundDistance;

    TV3Array foregroundSamples, backgroundSamples;
    CollectSamplesAndSeedDistances(pixelColours, scribbleMap, foregroundSamples, backgroundSamples, foregroundDistance,
                                   backgroundDistance);
    result.ForegroundSampleCount = static_cast<std::int64_t>(foregroundSamples.size());
    result.BackgroundSampleCount = static_cast<std::int64_t>(backgroundSamples.size());

    TDensityTable foregroundDensity{}, backgroundDensity{};
    ComputeDensityTables(foregroundSamples, backgroundSamples, bandwidth, foregroundDensity, backgroundDensity);
    const std::array<float, 3> weights = ChannelWeights(foregroundDensity, backgroundDensity);
    result.ChannelWeights = weights;

    if (w <= 0 || h <= 0) {
        thumbnail.SetSize(0, 0);
        return result;
    }

    BuildMembershipEdges(pixelColours, scribbleMap, MembershipTable(foregroundDensity, backgroundDensity), weights,
                         scratch.Edges);
    GrowBothDistances(scratch.Edges, foregroundDistance, backgroundDistance);
    DecideMask(foregroundDistance, backgroundDistance, mask);
    ConstrictForeground(mask, constrictionRadius, scratch.ConstrictionWork);
    result.MaskCounts = DrawThumbnail(mask, foregroundDistance, backgroundDistance, thresholdThumbnail, thumbnail);
    return result;
}

}  // namespace mixalys
