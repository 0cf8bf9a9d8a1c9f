#include "image/Scribbles.h"

#include "common/Rounding.h"

#include <algorithm>

namespace mixalys {

std::int32_t BrushLabel(bool shift, bool ctrl) {
    if (ctrl) return ScribbleNone;
    return shift ? ScribbleBackground : ScribbleForeground;
}

TPixelPoint BrushCentre(int viewX, int viewY, float zoomFactor, int scrollX, int scrollY) {
    return {RoundToInt<int>(static_cast<double>(viewX) * zoomFactor + scrollX),
            RoundToInt<int>(static_cast<double>(viewY) * zoomFactor + scrollY)};
}

TPixelRect BrushBounds(TPixelPoint centre, int radius, int width, int height) {
    if (radius < 0) return {};
    // In 64 bits: a position far outside the view may sit at the integer limits.
    auto clip = [](std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); };
    const TPixelRect r{clip(std::int64_t{centre.X} - radius, width), clip(std::int64_t{centre.Y} - radius, height),
                       clip(std::int64_t{centre.X} + radius + 1, width),
                       clip(std::int64_t{centre.Y} + radius + 1, height)};
    return r.Empty() ? TPixelRect{} : r;
}

TPixelRect PaintBrushDisc(T2DIntegerArray& labels, TPixelPoint centre, int radius, std::int32_t label) {
    const TPixelRect bounds = BrushBounds(centre, radius, labels.Width(), labels.Height());
    const std::int64_t r2 = std::int64_t{radius} * radius;
    for (int y = bounds.Top; y < bounds.Bottom; ++y) {
        const std::int64_t dy = std::int64_t{y} - centre.Y;
        std::int32_t* row = labels.Row(y);
        for (int x = bounds.Left; x < bounds.Right; ++x) {
            const std::int64_t dx = std::int64_t{x} - centre.X;
            if (dx * dx + dy * dy <= r2) row[x] = label;
        }
    }
    return bounds;
}

void ClearScribbles(T2DIntegerArray& labels, int tag) {
    std::int32_t* p = labels.Data();
    std::replace_if(p, p + labels.Size(), [tag](std::int32_t label) { return ClearedByTag(label, tag); }, ScribbleNone);
}

}  // namespace mixalys
