/*
 * Shape operations on masks, with results written as 0 and 1. Eroding and dilating both threshold
 * one map of squared distances, so their cost does not grow with the radius through any window
 * scan. Hole filling floods the zeros from the border and sets whatever the flood misses, changing
 * its argument in place. The convex hull reduces the mask to its row ends, finds the corners among
 * them and fills each row between the hull's edges.
 */
#include "analysis/proposal/Morphology.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mixalys::proposal {

// The result is row by row in the order of the mask's own data, which lets the callers below use
// one index for both.
std::vector<float> SquaredDistances(const TMask& m, TFeatures towards) {
    const int w = m.Width();
    std::vector<float> d(m.Size(), kFar);
    std::vector<std::int32_t> work;
    // A squared distance below 2^24 (any on a reduced copy whose diagonal is
    // under 4096 pixels) is exact as a float; a larger one lies far beyond
    // every margin it is compared with.
    SquaredDistanceRows(m, towards, work, {}, [&](int y, const std::int64_t* squared) {
        float* row = d.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) row[x] = static_cast<float>(squared[x]);
    });
    return d;
}

// A pixel exactly `radius` from a zero is cleared: with radius 2, a zero two columns away gives 4
// > 4, false, while one three columns away gives 9 and the pixel stays.
TMask Erode(const TMask& m, double radius) {
    const auto d = SquaredDistances(m, TFeatures::Zeros);
    TMask out(m.Width(), m.Height());
    for (std::size_t i = 0; i < d.size(); ++i) out.Data()[i] = d[i] > radius * radius ? 1 : 0;
    return out;
}

// Here the limit is inclusive, so a pixel exactly `radius` from a set one is set too.
TMask Dilate(const TMask& m, double radius) {
    const auto d = SquaredDistances(m, TFeatures::NonZeros);
    TMask out(m.Width(), m.Height());
    for (std::size_t i = 0; i < d.size(); ++i) out.Data()[i] = d[i] <= radius * radius ? 1 : 0;
    return out;
}

// The flood steps only to the four direct neighbours, so an outline closed merely by diagonal
// contacts still holds its inside.
void FillHoles(TMask& m) {
    const int w = m.Width(), h = m.Height();
    TMask outside(w, h);
    std::vector<std::pair<int, int>> stack;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || m(x, y) || outside(x, y)) return;
        // Marked when pushed, not when popped, so that no pixel enters the stack twice.
        outside(x, y) = 1;
        stack.emplace_back(x, y);
    };
    for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
    for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    for (std::size_t i = 0; i < m.Size(); ++i)
        if (!outside.Data()[i]) m.Data()[i] = 1;
}

namespace {

using TPoint = std::pair<double, double>;

// The hull's corners by Andrew's monotone chain over the points sorted by
// x, then y.
std::vector<TPoint> HullCorners(std::vector<TPoint> points) {
    std::sort(points.begin(), points.end());
    // Positive for a left turn from o over a to b; popping at <= 0 also drops collinear and
    // repeated points.
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<TPoint> chain(2 * points.size());
    std::size_t k = 0;
    for (const auto& p : points) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], p) <= 0) --k;
        chain[k++] = p;
    }
    // Needs at least one point, as size() - 1 would wrap. `lower` keeps the way back from popping
    // the finished first chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(chain[k - 2], chain[k - 1], points[i]) <= 0) --k;
        chain[k++] = points[i];
    }
    // The way back ends on the starting point, which is dropped here.
    chain.resize(k > 1 ? k - 1 : k);
    return chain;
}

}  // namespace

TMask ConvexHull(const TMask& m) {
    const int w = m.Width(), h = m.Height();
    std::vector<TPoint> points;
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (m(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        // Pixels between a row's ends cannot be corners. A row with one pixel gives the same point
        // twice.
        if (first >= 0) points.emplace_back(first, y), points.emplace_back(last, y);
    }
    TMask hull(w, h);
    if (points.empty()) return hull;
    const std::vector<TPoint> chain = HullCorners(std::move(points));
    // Per row, the span between the edges that cross it.
    std::vector<double> left(h, 1e30), right(h, -1e30);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto& p = chain[i];
        const auto& q = chain[(i + 1) % chain.size()];
        const int y0 = static_cast<int>(std::ceil(std::min(p.second, q.second)));
        const int y1 = static_cast<int>(std::floor(std::max(p.second, q.second)));
        for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) {
            const double x = p.second == q.second ? p.first
                                                  : p.first + (q.first - p.first) * (y - p.second) / (q.second - p.second);
            // A level edge has no single crossing, so both its ends widen the row's span.
            const double x2 = p.second == q.second ? q.first : x;
            left[y] = std::min({left[y], x, x2}), right[y] = std::max({right[y], x, x2});
        }
    }
    // The 1e-9 keeps pixels lying on an edge despite rounding: a left end of 3.0000000001 still
    // starts at column 3, not 4.
    for (int y = 0; y < h; ++y)
        for (int x = std::max(0, static_cast<int>(std::ceil(left[y] - 1e-9)));
             x <= std::min(w - 1, static_cast<int>(std::floor(right[y] + 1e-9))); ++x)
            hull(x, y) = 1;
    return hull;
}

}  // namespace mixalys::proposal
