#pragma once
// The specimen pixels that the plot draws: a fixed sample of random draws, so
// that every frame and every anaglyph pass shows the same points.

#include "common/TypesMisc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mixalys {

// Pixel draws per frame, whatever the picture's size.
inline constexpr int PlotSampleDraws = 100001;
// Scene units per channel unit.
inline constexpr float PlotSceneScale = 1000.0f;

// A 32-bit linear congruential generator: state := state * 134775813 + 1
// (mod 2^32); an integer in 0 .. n-1 is the upper half of the 64-bit product
// of the new state and n.
class TPlotRandom {
public:
    explicit TPlotRandom(std::uint32_t seed = 0) : m_state(seed) {}
    std::int32_t Next(std::int32_t n) {
        m_state = m_state * 134775813u + 1u;
        return static_cast<std::int32_t>((static_cast<std::uint64_t>(m_state) * static_cast<std::uint32_t>(n)) >> 32);
    }

private:
    std::uint32_t m_state;
};

// Points in drawing order, interleaved as OpenGL's GL_C3F_V3F layout: red,
// green, blue, then x, y, z in scene units.
struct TPlotSample {
    std::vector<float> ColourVertex;
    std::size_t Count() const { return ColourVertex.size() / 6; }
};

// Seed 0, then PlotSampleDraws times a row (0 .. height-1) and then a column
// (0 .. width-1); each draw that hits a specimen pixel (mask value 1, not the
// 2 of constricted pixels) adds that pixel's RGB colour at 1000 times its
// channel values. Draws may repeat a pixel. Empty for an empty picture and
// for grids whose sizes differ.
TPlotSample SamplePlotPoints(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB,
                             const T2DByteArray& foregroundMask);

// Identical points (the same colour at the same place, bit for bit) make
// identical fragments, and of several only the last one drawn decides what
// shows: where they are nearest, it passes the depth test (less or equal)
// after the others. So every earlier copy is dropped, and the picture stays
// the same. Pixels of one colour share their channel values, so in a
// photograph of a specimen many points go.
void KeepLastOfIdenticalPoints(TPlotSample& sample);

// What the plot draws: SamplePlotPoints, then KeepLastOfIdenticalPoints.
TPlotSample BuildPlotSample(const T2DV3Array& pixelColours, const T2DV3Array& pixelRGB,
                            const T2DByteArray& foregroundMask);

}  // namespace mixalys
