#include "analysis/GeodesicDistance.h"

#include "common/ParallelTasks.h"
#include "analysis/SimdSupport.h"
#include "common/Rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mixalys {

namespace {

inline float AbsDifference(float a, float b) { return ToSingle(std::fabs(static_cast<double>(a) - b)); }

inline float WeightedDifference(const std::array<float, 3>& w, float p0, float p1, float p2, float q0, float q1,
                                float q2) {
    return ToSingle(static_cast<double>(w[0]) * AbsDifference(q0, p0) + static_cast<double>(w[1]) * AbsDifference(q1, p1) +
                    static_cast<double>(w[2]) * AbsDifference(q2, p2));
}

// Candidate over a 4-neighbour: ToSingle(1 * e + d). Both operands are floats,
// and a double sum of two floats rounded to float equals the float sum, so the
// float addition gives the same bits without the conversions on the pass's
// dependency chain.
inline float Straight(float e, float d) { return e + d; }

// Candidate over a diagonal neighbour: the product of two floats is exact in
// double, the sum is rounded once.
inline float Diagonal(float e, float d) { return ToSingle(static_cast<double>(DiagonalStep) * e + d); }

#if MIXALYS_SSE2
// Four horizontally neighbouring pairs at once, lane by lane the same
// operations as WeightedDifference: |q - p| as a float difference (the
// difference of two floats rounded once to float equals it rounded through
// double), exact products with the weights in double, the three summed in
// the same order and the sum rounded to float.
struct TWeights4 {
    __m128d w0, w1, w2;
    explicit TWeights4(const std::array<float, 3>& w)
        : w0(_mm_set1_pd(w[0])), w1(_mm_set1_pd(w[1])), w2(_mm_set1_pd(w[2])) {}
};

inline __m128 WeightedDifference4(const TWeights4& w, const float* p0, const float* p1, const float* p2, const float* q0,
                                  const float* q1, const float* q2) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 a0 = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(q0), _mm_loadu_ps(p0)), absMask);
    const __m128 a1 = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(q1), _mm_loadu_ps(p1)), absMask);
    const __m128 a2 = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(q2), _mm_loadu_ps(p2)), absMask);
    const __m128d lo = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w.w0, _mm_cvtps_pd(a0)), _mm_mul_pd(w.w1, _mm_cvtps_pd(a1))),
                                  _mm_mul_pd(w.w2, _mm_cvtps_pd(a2)));
    const __m128d hi = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(w.w0, _mm_cvtps_pd(_mm_movehl_ps(a0, a0))), _mm_mul_pd(w.w1, _mm_cvtps_pd(_mm_movehl_ps(a1, a1)))),
        _mm_mul_pd(w.w2, _mm_cvtps_pd(_mm_movehl_ps(a2, a2))));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
#endif

// out[x] = the weighted difference of pixel x of row p and pixel x + shift of
// row q, for x in [x0, x1).
void EdgeRow(const std::array<float, 3>& weights, const float* const p[3], const float* const q[3], int shift, int x0, int x1,
             float* out) {
    int x = x0;
#if MIXALYS_SSE2
    const TWeights4 w4(weights);
    for (; x + 4 <= x1; x += 4)
        _mm_storeu_ps(out + x, WeightedDifference4(w4, p[0] + x, p[1] + x, p[2] + x, q[0] + x + shift, q[1] + x + shift,
                                                   q[2] + x + shift));
#endif
    for (; x < x1; ++x)
        out[x] = WeightedDifference(weights, p[0][x], p[1][x], p[2][x], q[0][x + shift], q[1][x + shift], q[2][x + shift]);
}

// Rows [y0, y1) of the edge tables; reads the memberships of rows y0..y1.
// Entries without a partner pixel are set to 0 so that no old value survives.
void BuildEdgeRows(int w, int h, int y0, int y1, const std::array<float, 3>& weights,
                   const TGeodesicEdges::TRowMembership& rowMembership, TGeodesicEdges& e) {
    if (y0 >= y1) return;
    std::vector<float> bufA(static_cast<std::size_t>(w) * 3), bufB(static_cast<std::size_t>(w) * 3);
    float* cur = bufA.data();
    float* next = bufB.data();
    rowMembership(y0, cur, cur + w, cur + 2 * w);
    for (int y = y0; y < y1; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * w;
        const float* const c[3] = {cur, cur + w, cur + 2 * w};
        float* right = e.Right.data() + base;
        float* down = e.Down.data() + base;
        float* downRight = e.DownRight.data() + base;
        float* downLeft = e.DownLeft.data() + base;
        EdgeRow(weights, c, c, 1, 0, w - 1, right);
        right[w - 1] = 0.0f;
        if (y + 1 >= h) {
            std::fill(down, down + w, 0.0f);
            std::fill(downRight, downRight + w, 0.0f);
            std::fill(downLeft, downLeft + w, 0.0f);
            break;
        }
        rowMembership(y + 1, next, next + w, next + 2 * w);
        const float* const n[3] = {next, next + w, next + 2 * w};
        EdgeRow(weights, c, n, 0, 0, w, down);
        EdgeRow(weights, c, n, 1, 0, w - 1, downRight);
        downRight[w - 1] = 0.0f;
        EdgeRow(weights, c, n, -1, 1, w, downLeft);
        downLeft[0] = 0.0f;
        std::swap(cur, next);
    }
}

// The pixels of a narrow picture that the passes left at FLT_MAX get the
// cheapest distance over paths through them, starting from the pixels that
// have a distance, which stay as they are. Each candidate is no smaller than
// the distance it extends and grows with it, so taking the pixels in order of
// distance settles each one for good when it is taken.
void ReachUnreachedPixels(float* d, int w, int h, const TGeodesicEdges& edges) {
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const float* right = edges.Right.data();
    const float* down = edges.Down.data();
    const float* downRight = edges.DownRight.data();
    const float* downLeft = edges.DownLeft.data();
    std::vector<std::uint8_t> open(n, 0);
    for (std::size_t p = 0; p < n; ++p) open[p] = d[p] == FLT_MAX;

    struct TNeighbour {
        int dx, dy;
        bool diagonal;
        const float* edge;        // the pair's entry ...
        std::ptrdiff_t edgeShift; // ... at the pixel plus this
    };
    const std::ptrdiff_t W = w;
    const TNeighbour neighbours[8] = {
        {-1, -1, true, downRight, -W - 1}, {0, -1, false, down, -W},     {1, -1, true, downLeft, -W + 1},
        {1, 0, false, right, 0},           {1, 1, true, downRight, 0},   {0, 1, false, down, 0},
        {-1, 1, true, downLeft, 0},        {-1, 0, false, right, -1},
    };

    // Pixel indices fit in 32 bits: pictures are far smaller.
    using TItem = std::pair<float, std::uint32_t>;
    std::priority_queue<TItem, std::vector<TItem>, std::greater<>> queue;
    const auto nextToOpen = [&](int x, int y) {
        for (const TNeighbour& nb : neighbours) {
            const int qx = x + nb.dx, qy = y + nb.dy;
            if (qx >= 0 && qx < w && qy >= 0 && qy < h && open[static_cast<std::size_t>(qy) * w + qx]) return true;
        }
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * w + x;
            if (!open[p] && nextToOpen(x, y)) queue.emplace(d[p], static_cast<std::uint32_t>(p));
        }

    while (!queue.empty()) {
        const auto [v, index] = queue.top();
        queue.pop();
        const std::ptrdiff_t p = index;
        if (v > d[p]) continue;  // improved since this entry was queued
        const int x = static_cast<int>(p % W), y = static_cast<int>(p / W);
        for (const TNeighbour& nb : neighbours) {
            const int qx = x + nb.dx, qy = y + nb.dy;
            if (qx < 0 || qx >= w || qy < 0 || qy >= h) continue;
            const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(qy) * W + qx;
            if (!open[static_cast<std::size_t>(q)]) continue;
            const float e = nb.edge[p + nb.edgeShift];
            const float c = nb.diagonal ? Diagonal(e, v) : Straight(e, v);
            if (c < d[q]) {
                d[q] = c;
                queue.emplace(c, static_cast<std::uint32_t>(q));
            }
        }
    }
}

// The distance map and the edge tables as the passes walk them. Each pass is
// a function kept out of line: inlined into one, the passes' loops would
// share the registers, and the column passes would reload edge pointers from
// the stack at every pixel.
struct TPassGrid {
    float* d;
    const float* right;
    const float* down;
    const float* downRight;
    const float* downLeft;
    int w, h;
};

constexpr double Step = DiagonalStep;

// Every pass visits its pixels in lines (rows or columns), and one of the
// four neighbours is the pixel visited just before; its value is carried
// in a register rather than read back from the map. The three others are
// compared first, off that chain (the minimum does not depend on the
// order of the comparisons). Returns the pixel's new value, the next visit's
// carried one.
inline float Visit(float* d, std::ptrdiff_t p, float carried, float eCarried, std::ptrdiff_t g1, double eg1,
                   std::ptrdiff_t s2, float es2, std::ptrdiff_t g2, double eg2) {
    float v = d[p];
    float c = ToSingle(eg1 + d[p + g1]);
    if (c < v) v = c;
    c = Straight(es2, d[p + s2]);
    if (c < v) v = c;
    c = ToSingle(eg2 + d[p + g2]);
    if (c < v) v = c;
    c = Straight(eCarried, carried);
    if (c < v) v = c;
    d[p] = v;
    return v;
}

// Pass 1: rows down, left to right; left (carried), up-left, up, up-right.
[[gnu::noinline]] void SweepRowsDown(const TPassGrid& g) {
    float* d = g.d;
    const float* right = g.right;
    const float* down = g.down;
    const float* downRight = g.downRight;
    const float* downLeft = g.downLeft;
    const std::ptrdiff_t W = g.w;
    for (int y = 1; y <= g.h - 1; ++y) {
        float carried = d[y * W];
        for (int x = 1; x <= g.w - 2; ++x) {
            const std::ptrdiff_t p = y * W + x;
            carried = Visit(d, p, carried, right[p - 1], -W - 1, Step * downRight[p - W - 1], -W, down[p - W], -W + 1,
                            Step * downLeft[p - W + 1]);
        }
    }
}

// Pass 2: rows up, right to left; right (carried), down-right, down,
// down-left.
[[gnu::noinline]] void SweepRowsUp(const TPassGrid& g) {
    float* d = g.d;
    const float* right = g.right;
    const float* down = g.down;
    const float* downRight = g.downRight;
    const float* downLeft = g.downLeft;
    const std::ptrdiff_t W = g.w;
    for (int y = g.h - 2; y >= 0; --y) {
        float carried = d[y * W + (g.w - 1)];
        for (int x = g.w - 2; x >= 1; --x) {
            const std::ptrdiff_t p = y * W + x;
            carried = Visit(d, p, carried, right[p], W + 1, Step * downRight[p], W, down[p], W - 1, Step * downLeft[p]);
        }
    }
}

// Passes 3 and 4 run column by column, and walking down a column meets a
// new page at every pixel. They go through parallelogram tiles instead:
// TileWidth columns, and in each TileHeight rows, shifted one row down per
// column to the right (a tile is a range of s = y - x). Each neighbour a
// visit reads lies in a tile done before, in an earlier column of the same
// tile or earlier in the same column, just as in the plain column order,
// so every visit sees the same values. Both need w >= 2 and h >= 3.
constexpr int TileWidth = 16;
constexpr int TileHeight = 64;

// Pass 3: columns left to right, bottom to top; down (carried), down-left,
// left, up-left. These have s' >= s: tiles from the largest s.
[[gnu::noinline]] void SweepColumnsRight(const TPassGrid& g) {
    float* d = g.d;
    const float* right = g.right;
    const float* down = g.down;
    const float* downRight = g.downRight;
    const float* downLeft = g.downLeft;
    const int w = g.w, h = g.h;
    const std::ptrdiff_t W = w;
    const int sMin = 1 - (w - 1);
    const int tiles = ((h - 3) - sMin) / TileHeight + 1;
    for (int x0 = 1; x0 <= w - 1; x0 += TileWidth) {
        const int x1 = std::min(x0 + TileWidth - 1, w - 1);
        for (int j = tiles - 1; j >= 0; --j) {
            const int sLo = sMin + j * TileHeight;
            const int sHi = sLo + TileHeight - 1;
            for (int x = x0; x <= x1; ++x) {
                const int yLo = std::max(1, sLo + x);
                const int yHi = std::min(h - 2, sHi + x);
                if (yLo > yHi) continue;
                float carried = d[(yHi + 1) * W + x];
                for (int y = yHi; y >= yLo; --y) {
                    const std::ptrdiff_t p = y * W + x;
                    carried = Visit(d, p, carried, down[p], W - 1, Step * downLeft[p], -1, right[p - 1], -W - 1,
                                    Step * downRight[p - W - 1]);
                }
            }
        }
    }
}

// Pass 4: columns right to left, top to bottom; up (carried), up-right,
// right, down-right. These have s' <= s: tiles from the smallest s.
[[gnu::noinline]] void SweepColumnsLeft(const TPassGrid& g) {
    float* d = g.d;
    const float* right = g.right;
    const float* down = g.down;
    const float* downRight = g.downRight;
    const float* downLeft = g.downLeft;
    const int w = g.w, h = g.h;
    const std::ptrdiff_t W = w;
    const int sMin = 1 - (w - 2);
    const int tiles = ((h - 2) - sMin) / TileHeight + 1;
    for (int x1 = w - 2; x1 >= 0; x1 -= TileWidth) {
        const int x0 = std::max(0, x1 - TileWidth + 1);
        for (int j = 0; j < tiles; ++j) {
            const int sLo = sMin + j * TileHeight;
            const int sHi = sLo + TileHeight - 1;
            for (int x = x1; x >= x0; --x) {
                const int yLo = std::max(1, sLo + x);
                const int yHi = std::min(h - 2, sHi + x);
                if (yLo > yHi) continue;
                float carried = d[(yLo - 1) * W + x];
                for (int y = yLo; y <= yHi; ++y) {
                    const std::ptrdiff_t p = y * W + x;
                    carried = Visit(d, p, carried, down[p - W], -W + 1, Step * downLeft[p - W + 1], 1, right[p], W + 1,
                                    Step * downRight[p]);
                }
            }
        }
    }
}

// Pass 5: the bottom row, right to left; right, up-left, up, up-right.
// Only pixels that are still unreached change. Needs h >= 2.
void SweepBottomRow(const TPassGrid& g) {
    float* d = g.d;
    const std::ptrdiff_t W = g.w;
    const int y = g.h - 1;
    for (int x = g.w - 2; x >= 1; --x) {
        const std::ptrdiff_t p = y * W + x;
        if (d[p] != FLT_MAX) continue;
        float v = d[p];
        float c = Straight(g.right[p], d[p + 1]);
        if (c < v) v = c;
        c = Diagonal(g.downRight[p - W - 1], d[p - W - 1]);
        if (c < v) v = c;
        c = Straight(g.down[p - W], d[p - W]);
        if (c < v) v = c;
        c = Diagonal(g.downLeft[p - W + 1], d[p - W + 1]);
        if (c < v) v = c;
        d[p] = v;
    }
}

}  // namespace

void GrowGeodesicDistance(T2DSingleArray& distance, const TGeodesicEdges& edges) {
    const int w = distance.Width();
    const int h = distance.Height();
    if (w != edges.Width() || h != edges.Height()) throw std::logic_error("distance map and edges differ in size");
    if (w == 0 || h == 0) return;

    const TPassGrid grid{distance.Data(), edges.Right.data(), edges.Down.data(), edges.DownRight.data(),
                         edges.DownLeft.data(), w, h};
    SweepRowsDown(grid);
    SweepRowsUp(grid);
    if (w >= 2 && h >= 3) {
        SweepColumnsRight(grid);
        SweepColumnsLeft(grid);
    }
    if (h >= 2) SweepBottomRow(grid);
    if (w <= 2 || h <= 2) ReachUnreachedPixels(grid.d, w, h, edges);
}

void TGeodesicEdges::Build(int width, int height, const std::array<float, 3>& weights,
                           const TRowMembership& rowMembership) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative image size");
    if (width == 0 || height == 0) width = height = 0;
    m_width = width;
    m_height = height;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Right.resize(n);
    Down.resize(n);
    DownRight.resize(n);
    DownLeft.resize(n);
    if (n == 0) return;

    // Bands of rows are independent: each writes its own rows and reads the
    // memberships of one row past its end.
    const int bands = n >= (1u << 16) ? std::min(height, 8) : 1;
    RunParallel(static_cast<std::size_t>(bands), [&](std::size_t band) {
        const int b = static_cast<int>(band);
        BuildEdgeRows(width, height, height * b / bands, height * (b + 1) / bands, weights, rowMembership, *this);
    });
}

void TGeodesicEdges::Release() {
    for (auto* v : {&Right, &Down, &DownRight, &DownLeft}) std::vector<float>().swap(*v);
    m_width = m_height = 0;
}

TGeodesicEdges::TGeodesicEdges(const T2DV3Array& membership, const std::array<float, 3>& weights) {
    Build(membership.Width(), membership.Height(), weights, [&membership](int y, float* m0, float* m1, float* m2) {
        const vector3* row = membership.Row(y);
        for (int x = 0; x < membership.Width(); ++x) {
            m0[x] = row[x][0];
            m1[x] = row[x][1];
            m2[x] = row[x][2];
        }
    });
}

}  // namespace mixalys
