/*
 * Arithmetic for zooming and scrolling, with no state kept between calls. The zoom factor sizes
 * each scroll bar, and the factor and the two scroll positions together give the part of the view
 * buffer to show.
 */
#include "image/ViewGeometry.h"

#include "common/Rounding.h"

#include <algorithm>

namespace mixalys {

TZoomChoice ZoomOneStep(float zoomFactor, float zoomToFit, bool zoomIn) {
    const int last = static_cast<int>(ZoomTable.size()) - 1;
    int i = -1;  // the largest step not above the factor
    while (i < last && ZoomTable[i + 1] <= zoomFactor) ++i;
    // Between two entries i is already the next smaller factor, so zooming in stays at i: from
    // 1.1, i is 4, in gives 1.0 and out gives 1.25.
    int step;
    if (i < 0)
        step = 0;
    else if (zoomFactor == ZoomTable[i])
        step = zoomIn ? i - 1 : i + 1;
    else
        step = zoomIn ? i : i + 1;
    step = std::clamp(step, 0, last);
    return {step, std::min(ZoomTable[step], zoomToFit)};
}

TScrollBarSetup FitScrollBar(const TScrollBarSetup& bar, int imageSize, int viewSize, float zoomFactor) {
    TScrollBarSetup result = bar;
    result.Enabled = true;
    result.Position = 0;
    result.PageSize = 0;
    const float visible = ToSingle(static_cast<double>(viewSize) * zoomFactor);
    if (static_cast<double>(imageSize) - visible > 0) {
        result.Maximum = imageSize;
        result.PageSize = RoundToInt<int>(visible);
    } else {
        result.Enabled = false;
    }
    return result;
}

int ClampScrollPosition(const TScrollBarSetup& bar, int requested) {
    int p = std::max(requested, 0);
    // FitScrollBar enables a bar only when the visible length is below imageSize, so its page
    // never exceeds Maximum and this limit is not negative.
    if (p > bar.Maximum - bar.PageSize) p = bar.Maximum - bar.PageSize;
    return p;
}

TPixelRect VisibleSourceRect(int scrollX, int scrollY, int viewWidth, int viewHeight, float zoomFactor) {
    const int w = RoundToInt<int>(static_cast<double>(viewWidth) * zoomFactor);
    const int h = RoundToInt<int>(static_cast<double>(viewHeight) * zoomFactor);
    return {scrollX, scrollY, scrollX + w, scrollY + h};
}

}  // namespace mixalys
