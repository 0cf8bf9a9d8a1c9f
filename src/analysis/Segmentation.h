#pragma once
// Separating the specimen from the background with the user's strokes.
//
// The colours under the foreground and background strokes give, per channel,
// a kernel density sampled at 250 channel values. The channels are weighted by
// how little their two densities overlap; every pixel gets a per-channel
// foreground membership F/(F+B); two geodesic distance maps grow over the
// membership image from the foreground and the background strokes; a pixel is
// specimen when it is at least as near to the foreground strokes. The specimen
// may then be shrunk by a disc, the removed rim kept apart as mask value 2.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"

#include <array>
#include <cstdint>

namespace mixalys {

// Number of channel values at which the densities are sampled: i / 249.
inline constexpr int DensityTableSize = 250;
// The density of an empty sample set.
inline constexpr float EmptyDensity = 1e-6f;

// Kernel density of channel c (0..2) of `samples` at channel value v:
//   b = 1/bandwidth (a float, 10 for the program's 0.1);
//   sum over the samples in order of 2.506628 * exp(-u*u/2), u = (v - s_c) * b,
//   u and the running sum rounded to floats at every step;
//   result (sum * b) / n as a float, or EmptyDensity when that is not above 0
//   (always so for an empty set).
float KernelDensity(const TV3Array& samples, int c, float v, float bandwidth = 0.1f);

// KernelDensity of every channel c at every v_i = i/249 (a float), bit for
// bit, computed with each distinct channel value's kernel terms evaluated once.
using TDensityTable = std::array<std::array<float, DensityTableSize>, 3>;
TDensityTable DensityTables(const TV3Array& samples, float bandwidth = 0.1f);

// Channel weights from the two sample sets' densities: w_c proportional to
// 1/overlap_c, where overlap_c sums min(F, B) over the table in float; 1/3
// each when an overlap is not positive.
std::array<float, 3> ChannelWeights(const TDensityTable& foreground, const TDensityTable& background);

struct TSegmentationResult {
    std::array<float, 3> ChannelWeights{};
    std::int64_t ForegroundSampleCount = 0;
    std::int64_t BackgroundSampleCount = 0;
    // Pixels of the mask with the values 0 (background), 1 (specimen) and
    // 2 (removed by the constriction).
    std::array<std::int64_t, 3> MaskCounts{};
    // Set by the Calculate command: the calibration gum's colour space was
    // taken over first (ColourSpace and PixelColours changed), and the
    // colour-space box must follow.
    bool ColourSpaceChanged = false;
};

// Segments a picture by its strokes: `scribbleMap` (0 none, 1 gum, 2
// background) and `pixelColours` (channels in [0, 1]) have the same size;
// `mask` is resized to it and every pixel written (0 background, 1 specimen,
// 2 removed by a constriction of `constrictionRadius` pixels); `thumbnail`
// gets the same size in grey: in threshold mode 0 / 127 / 255 for mask values
// 0 / 1 / 2, otherwise Round(255 dF / (dF + dB)) from the two distances.
// An empty picture gives an empty mask and thumbnail and the weights of no
// samples (1/3 each).
//
// Independent parts run on a second thread; the results are those of a
// serial run. The calling thread keeps its working buffers for the next run
// on an image of up to four million pixels.
//
// Throws std::logic_error when the grids' sizes differ.
TSegmentationResult SegmentSpecimen(const T2DV3Array& pixelColours, const T2DIntegerArray& scribbleMap,
                                    float bandwidth, std::int32_t constrictionRadius, bool thresholdThumbnail,
                                    T2DByteArray& mask, TBitmap24& thumbnail);

}  // namespace mixalys
