#pragma once
// Geodesic distance over a membership image.
//
// Every pixel carries three memberships M_0..M_2 in [0, 1]. Stepping from a
// pixel p to a neighbour q costs step * (w_0 |M_0(q) - M_0(p)| + w_1 |...| +
// w_2 |...|), with step 1 to a 4-neighbour and 1.4142135 to a diagonal one;
// each absolute difference, the weighted sum and the candidate distance are
// rounded to 32-bit floats. The distance map is improved in place by four
// raster passes and a final pass along the bottom row; on a picture one or
// two pixels wide or high, the pixels these leave unreached are reached by a
// last spread over them.

#include "common/TypesMisc.h"

#include <array>
#include <functional>
#include <vector>

namespace mixalys {

inline constexpr float DiagonalStep = 1.4142135f;

// The rounded weighted membership difference of every pair of neighbouring
// pixels, computed once and shared by all passes of both distance maps. The
// difference is symmetric, so each pair is stored once, at its upper (for a
// horizontal pair: left) pixel. Entries without a partner inside the image are 0.
class TGeodesicEdges {
public:
    // Fills m0, m1, m2 (each `width` floats) with the memberships of row y.
    // On a large image it is called from two threads at once, for different
    // rows.
    using TRowMembership = std::function<void(int y, float* m0, float* m1, float* m2)>;

    TGeodesicEdges() = default;
    TGeodesicEdges(int width, int height, const std::array<float, 3>& weights, const TRowMembership& rowMembership) {
        Build(width, height, weights, rowMembership);
    }
    // Convenience for a membership image held as a grid.
    TGeodesicEdges(const T2DV3Array& membership, const std::array<float, 3>& weights);

    // Computes every entry again, keeping the storage when the size allows.
    void Build(int width, int height, const std::array<float, 3>& weights, const TRowMembership& rowMembership);
    void Release();

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    std::vector<float> Right;      // (x, y) - (x+1, y)
    std::vector<float> Down;       // (x, y) - (x, y+1)
    std::vector<float> DownRight;  // (x, y) - (x+1, y+1)
    std::vector<float> DownLeft;   // (x, y) - (x-1, y+1)

private:
    int m_width = 0;
    int m_height = 0;
};

// Improves `distance` (0 at the seeds, FLT_MAX where nothing has arrived yet)
// in place. The passes, each visiting its pixels in order and comparing the
// listed neighbours (1 up-left, 2 up, 3 up-right, 4 right, 5 down-right,
// 6 down, 7 down-left, 8 left):
//   1  y = 1..H-1,            x = 1..W-2             8 1 2 3
//   2  y = H-2..0,            x = W-2..1             4 5 6 7
//   3  x = 1..W-1,            y = H-2..1             6 7 8 1
//   4  x = W-2..0,            y = 1..H-2             2 3 4 5
//   5  y = H-1 (H >= 2),      x = W-2..1             4 1 2 3, only pixels still at FLT_MAX
// The corners are left alone. Without the fifth pass a bottom-row pixel that
// no seed reaches along the pass order would stay FLT_MAX and be decided by
// the other map alone; the fifth pass carries distances along the bottom row
// from the right and changes no pixel the first four passes reached.
//
// From 3 x 3 pixels on, that reaches every pixel but the corners (which the
// caller replaces by the mean of their neighbours). A narrower picture keeps
// unreached pixels: one pixel wide or high gives no pass a range at all, and
// two pixels wide leaves parts of the right column unreached (pass 3 carries
// distances up it only from below, pass 4 down the left one only from above).
// There, every pixel still at FLT_MAX afterwards gets the cheapest distance
// over paths through such pixels, from the pixels that have one, with the
// same step costs; the corners included, since on such pictures they are
// either never replaced or replaced from each other. Pixels that had a
// distance keep it, so a seed keeps its 0.
void GrowGeodesicDistance(T2DSingleArray& distance, const TGeodesicEdges& edges);

}  // namespace mixalys
