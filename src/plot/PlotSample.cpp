/*
 * Turns the picture's grids into the flat list of coloured points that the plot draws. One pass
 * appends the random hits in draw order, and a second removes repeats while keeping the survivors
 * in that order. No state outlives a call, so equal grids give equal samples.
 */
#include "plot/PlotSample.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace mixalys {

namespace {

// One point's six floats, compared bit for bit.
using TPointBits = std::array<std::uint32_t, 6>;

// A collision only costs time: the set still compares all six words before it takes two points as
// identical.
struct TPointHash {
    std::size_t operator()(const TPointBits& p) const {
        std::uint64_t h = 14695981039346656037ull;  // FNV-style, word by word
        for (std::uint32_t w : p) h = (h ^ w) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

void KeepLastOfIdenticalPoints(TPlotSample& sample) {
    std::vector<float>& colourVertex = sample.ColourVertex;
    const std::size_t count = colourVertex.size() / 6;
    std::unordered_set<TPointBits, TPointHash> seen;
    seen.reserve(count);
    std::vector<float> kept(colourVertex.size());
    std::size_t write = count;
    // Walking backwards meets the last drawn copy first, and filling kept from its end preserves
    // drawing order. For points A, B, A: A goes to slot 2, B to slot 1, the earlier A is skipped,
    // and write stops at 1.
    for (std::size_t i = count; i-- > 0;) {
        TPointBits bits;
        std::memcpy(bits.data(), &colourVertex[6 * i], sizeof bits);
        if (!seen.insert(bits).second) continue;
        std::memcpy(&kept[6 * --write], &colourVertex[6 * i], sizeof bits);
    }
    colourVertex.assign(kept.begin() + static_cast<std::ptrdiff_t>(6 * write), kept.end());
}

TPlotSample SamplePlotPoints(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB,
                             const T2DByteArray& foregroundMask) {
    TPlotSample sample;
    const int width = pixelColours.Width(), height = pixelColours.Height();
    // Equal sizes let one x, y pair index all three grids below.
    if (pixelColours.Empty() || pixelRGB.Width() != width || pixelRGB.Height() != height ||
        foregroundMask.Width() != width || foregroundMask.Height() != height)
        return sample;
    TPlotRandom random(0);
    for (int i = 0; i < PlotSampleDraws; ++i) {
        // Both draws advance one generator, so swapping row and column would pick other pixels.
        const int y = random.Next(height);
        const int x = random.Next(width);
        // A miss is not drawn again, so a smaller specimen yields fewer points.
        if (foregroundMask(x, y) != 1) continue;
        const vector3& rgb = pixelRGB(x, y);
        const vector3& c = pixelColours(x, y);
        // One rounding of the exact product, as a float multiplication gives.
        sample.ColourVertex.insert(sample.ColourVertex.end(),
                                   {rgb[0], rgb[1], rgb[2], PlotSceneScale * c[0], PlotSceneScale * c[1],
                                    PlotSceneScale * c[2]});
    }
    return sample;
}

TPlotSample BuildPlotSample(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB,
                            const T2DByteArray& foregroundMask) {
    TPlotSample sample = SamplePlotPoints(pixelColours, pixelRGB, foregroundMask);
    KeepLastOfIdenticalPoints(sample);
    return sample;
}

}  // namespace mixalys
