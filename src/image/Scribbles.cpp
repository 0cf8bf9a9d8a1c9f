/*
 * Turns mouse positions into brush strokes on a grid of integer labels. A caller picks a label
 * from the modifier keys and maps view positions to picture pixels, then paints single discs or a
 * segment of them. Segment painting walks disc centres from one end to the other, skips those that
 * cannot reach the grid, and joins the rectangles the discs return. No state is kept between
 * calls: the grid belongs to the caller.
 */
#include "image/Scribbles.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mixalys {

std::int32_t BrushLabel(bool shift, bool ctrl) {
    if (ctrl) return ScribbleNone;
    return shift ? ScribbleBackground : ScribbleForeground;
}

TPixelPoint BrushCentre(int viewX, int viewY, float zoomFactor, int scrollX, int scrollY) {
    // The scroll offset is added before rounding, so fractions are not lost early: view 5 at
    // factor 0.25 with scroll 10 gives 11.25, hence pixel 11.
    return {RoundToInt<int>(static_cast<double>(viewX) * zoomFactor + scrollX),
            RoundToInt<int>(static_cast<double>(viewY) * zoomFactor + scrollY)};
}

TPixelRect BrushBounds(TPixelPoint centre, int radius, int width, int height) {
    if (radius < 0) return {};
    // In 64 bits: a position far outside the view may sit at the integer limits.
    auto clip = [](std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); };
    // Right and Bottom are exclusive, hence the + 1. Centre 2 with radius 7 on a width of 100
    // gives Left 0 (clamped from -5) and Right 10.
    const TPixelRect r{clip(std::int64_t{centre.X} - radius, width), clip(std::int64_t{centre.Y} - radius, height),
                       clip(std::int64_t{centre.X} + radius + 1, width),
                       clip(std::int64_t{centre.Y} + radius + 1, height)};
    return r.Empty() ? TPixelRect{} : r;
}

TPixelRect PaintBrushDisc(T2DIntegerArray& labels, TPixelPoint centre, int radius, std::int32_t label) {
    const TPixelRect bounds = BrushBounds(centre, radius, labels.Width(), labels.Height());
    const std::int64_t r2 = std::int64_t{radius} * radius;
    for (int y = bounds.Top; y < bounds.Bottom; ++y) {
        // Inside the bounds dx and dy never exceed the radius, so the sum of their squares fits in
        // 64 bits.
        const std::int64_t dy = std::int64_t{y} - centre.Y;
        std::int32_t* row = labels.Row(y);
        for (int x = bounds.Left; x < bounds.Right; ++x) {
            const std::int64_t dx = std::int64_t{x} - centre.X;
            if (dx * dx + dy * dy <= r2) row[x] = label;
        }
    }
    return bounds;
}

namespace {

// The part [t0, t1] of the segment from + t (to - from), 0 <= t <= 1, whose
// discs can touch a width x height grid; t0 > t1 when none can.
std::pair<double, double> SegmentPartNearGrid(TPixelPoint from, double dx, double dy, int radius, int width, int height) {
    double t0 = 0.0, t1 = 1.0;
    const auto clip = [&](double start, double delta, double low, double high) {
        if (delta == 0.0) {
            // No movement along this axis and a start outside the range: 2 lies above any t1, so
            // the part stays empty whatever the other axis gives.
            if (start < low || start > high) t0 = 2.0;
            return;
        }
        double a = (low - start) / delta, b = (high - start) / delta;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    };
    // One pixel more than the radius on either side, because centres are rounded to pixels after
    // this test.
    clip(from.X, dx, -radius - 1.0, width + radius + 1.0);
    clip(from.Y, dy, -radius - 1.0, height + radius + 1.0);
    return {t0, t1};
}

// The centres of the discs of a segment, `from` excluded; only those near
// the grid between the two ends (a drag may leave the view far behind).
template <class Visit>
void ForEachSegmentCentre(TPixelPoint from, TPixelPoint to, int radius, int width, int height, const Visit& visit) {
    const double dx = static_cast<double>(to.X) - from.X;
    const double dy = static_cast<double>(to.Y) - from.Y;
    const double step = std::max(radius, 1) / 2.0;
    // Radius 7 gives a step of 3.5, so a segment of length 10 is cut into 3 parts. A length of 0
    // gives count 0; the loop below then never runs and never divides by it.
    const auto count = static_cast<std::int64_t>(std::ceil(std::sqrt(dx * dx + dy * dy) / step));
    const auto [t0, t1] = SegmentPartNearGrid(from, dx, dy, radius, width, height);
    // Rounding outwards here and below keeps the discs at the border of the part.
    const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(t0 * count)));
    const std::int64_t last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::ceil(t1 * count)));
    TPixelPoint previous = from;
    for (std::int64_t i = first; i <= last; ++i) {
        const double t = static_cast<double>(i) / count;
        const TPixelPoint centre{RoundToInt<int>(from.X + dx * t), RoundToInt<int>(from.Y + dy * t)};
        // Half-pixel steps often round to the same pixel.
        if (centre == previous) continue;
        visit(centre);
        previous = centre;
    }
    visit(to);
}

TPixelRect Union(const TPixelRect& a, const TPixelRect& b) {
    // An empty rectangle must not stretch the result with its coordinates.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

TPixelRect BrushSegmentBounds(TPixelPoint from, TPixelPoint to, int radius, int width, int height) {
    // The discs lie between those at the two ends, which may both miss the
    // grid while the way between them crosses it.
    if (radius < 0) return {};
    auto clip = [](std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); };
    // This box also covers the disc at `from`, so it can be larger than what PaintBrushSegment
    // returns.
    const TPixelRect r{clip(std::int64_t{std::min(from.X, to.X)} - radius, width),
                       clip(std::int64_t{std::min(from.Y, to.Y)} - radius, height),
                       clip(std::int64_t{std::max(from.X, to.X)} + radius + 1, width),
                       clip(std::int64_t{std::max(from.Y, to.Y)} + radius + 1, height)};
    return r.Empty() ? TPixelRect{} : r;
}

TPixelRect PaintBrushSegment(T2DIntegerArray& labels, TPixelPoint from, TPixelPoint to, int radius, std::int32_t label) {
    TPixelRect changed;
    ForEachSegmentCentre(from, to, radius, labels.Width(), labels.Height(),
                         [&](TPixelPoint centre) { changed = Union(changed, PaintBrushDisc(labels, centre, radius, label)); });
    return changed;
}

void ClearScribbles(T2DIntegerArray& labels, int tag) {
    std::int32_t* p = labels.Data();
    std::replace_if(p, p + labels.Size(), [tag](std::int32_t label) { return ClearedByTag(label, tag); }, ScribbleNone);
}

}  // namespace mixalys
