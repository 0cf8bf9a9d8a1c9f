#include "analysis/ResultsGraph.h"

#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/Rounding.h"
#include "common/StrRes.h"
#include "image/QtGuiFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace mixalys {

namespace {

// Text heights in logical units (400 and 800 points at 96 dots per inch).
constexpr double kLabelHeight = 533.0;
constexpr double kTitleHeight = 1067.0;

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kGrey{128, 128, 128};
constexpr TRgb kRed{255, 0, 0};
constexpr const std::array<TRgb, 6>& kBandColours = ResultsBandColours;

// A marker beyond the picture: an arrowhead this long and twice as wide as
// kArrowHalfWidth, its value this far beside it.
constexpr std::int32_t kArrowLength = 500;
constexpr std::int32_t kArrowHalfWidth = 400;
constexpr std::int32_t kTextGap = 150;
constexpr std::int32_t kLabelHalf = static_cast<std::int32_t>(kLabelHeight / 2);

std::int32_t Round32(double v) { return RoundToInt<std::int32_t>(v); }

// The picture, to tell where a marker beyond it goes.
struct TPictureEdges {
    TLogicalFrame Frame;
    int Width, Height;

    // -1 beyond the left edge, 1 beyond the right one, 0 inside.
    int Beyond(std::int32_t x) const {
        const std::int32_t column = Frame.DeviceX(x, Width);
        return column < 0 ? -1 : column >= Width ? 1 : 0;
    }
    // 1 beyond the top edge, -1 beyond the bottom one, 0 inside.
    int BeyondVertically(std::int32_t y) const {
        const std::int32_t row = Frame.DeviceY(y, Height);
        return row < 0 ? 1 : row >= Height ? -1 : 0;
    }
    // The logical x of the outermost column on that side, y of the row.
    std::int32_t EdgeX(int side) const { return Frame.LogicalX(side < 0 ? 0 : Width - 1, Width); }
    std::int32_t EdgeY(int side) const { return Frame.LogicalY(side > 0 ? 0 : Height - 1, Height); }
};

// An arrowhead with its tip at `tip`, pointing left (-1) or right (1).
void ArrowAcross(TDrawing& drawing, TLogicalPoint tip, int side) {
    const std::int32_t back = tip.X - side * kArrowLength;
    drawing.FillPolygon({tip, {back, tip.Y + kArrowHalfWidth}, {back, tip.Y - kArrowHalfWidth}}, kRed);
}

// An arrowhead with its tip at `tip`, pointing up (1) or down (-1).
void ArrowUpDown(TDrawing& drawing, TLogicalPoint tip, int side) {
    const std::int32_t back = tip.Y - side * kArrowLength;
    drawing.FillPolygon({tip, {tip.X + kArrowHalfWidth, back}, {tip.X - kArrowHalfWidth, back}}, kRed);
}

void PaintEmptyState(TDrawing& drawing) {
    drawing.Text({500, 5500}, StrRes::GraphNoCalibrationData, kTitleHeight, kGrey);
}

// The specimen's corner line at (x, y); where the corner lies beyond the
// picture it is drawn at the edge, with an arrowhead and the value that lies
// beyond.
void PaintCornerMarker(TDrawing& drawing, const TPictureEdges& edges, std::int32_t x, std::int32_t y,
                       std::int32_t curCycle, float curValue) {
    const int acrossSide = edges.Beyond(x);
    const int upDownSide = edges.BeyondVertically(y);
    if (acrossSide == 0 && upDownSide == 0) {
        drawing.Polyline({{x, 0}, {x, y}, {0, y}}, kRed);
        return;
    }
    if (acrossSide != 0) x = edges.EdgeX(acrossSide);
    if (upDownSide != 0) y = edges.EdgeY(upDownSide);
    drawing.Polyline({{x, 0}, {x, y}, {0, y}}, kRed);
    // Texts inside the picture: beside the arrowheads, on the side towards
    // the middle.
    const TTextAnchor inward = x > 6000 ? TTextAnchor::Right : TTextAnchor::Left;
    const std::int32_t inwardSign = x > 6000 ? -1 : 1;
    if (acrossSide != 0) {
        ArrowAcross(drawing, {x, y}, acrossSide);
        // Above the line where there is room, else below it.
        const std::int32_t top = y + kTextGap + static_cast<std::int32_t>(kLabelHeight) <= 9800
                                     ? y + kTextGap + static_cast<std::int32_t>(kLabelHeight)
                                     : y - kTextGap;
        drawing.Text({x + inwardSign * (kArrowLength + kTextGap), top},
                     Format(StrRes::GraphOffScaleCyclesFormat, {curCycle}), kLabelHeight, kGrey, inward);
    }
    if (upDownSide != 0) {
        ArrowUpDown(drawing, {x, y}, upDownSide);
        // Just inside the arrowhead's base, and below the cycles' value
        // where that is shown too.
        std::int32_t top = upDownSide > 0 ? y - kArrowLength - kTextGap
                                          : y + kArrowLength + kTextGap + static_cast<std::int32_t>(kLabelHeight);
        if (acrossSide != 0) top -= upDownSide * (static_cast<std::int32_t>(kLabelHeight) + kTextGap);
        drawing.Text({x + inwardSign * (kArrowHalfWidth + kTextGap), top},
                     Format(StrRes::GraphOffScaleValueFormat, {static_cast<double>(curValue)}), kLabelHeight, kGrey,
                     inward);
    }
}

// False when the gum's points cannot be scaled: nothing is drawn then.
bool PaintFullCycleRange(TDrawing& drawing, const TPictureEdges& edges, const TGumCalibrationData& gum,
                         std::int32_t curCycle, float curValue) {
    const std::size_t count = gum.cycles.size();
    if (count == 0 || gum.means.size() != count || gum.stdevs.size() != count || FirstUnusablePoint(gum)) return false;

    std::int32_t maxC = 0;
    double lo = gum.means[0] - 3.0 * gum.stdevs[0];
    double hi = gum.means[0] + 3.0 * gum.stdevs[0];
    for (std::size_t i = 0; i < count; ++i) {
        maxC = std::max(maxC, gum.cycles[i]);
        const double low = gum.means[i] - 3.0 * gum.stdevs[i];
        const double high = gum.means[i] + 3.0 * gum.stdevs[i];
        if (low < lo) lo = low;
        if (high > hi) hi = high;
    }
    if (maxC <= 0) return false;
    const float sx = ToSingle(12000.0 / (maxC * 1.1));
    const float sy = ToSingle(9500.0 / (hi - lo));
    if (!std::isfinite(sy)) return false;

    // The value 0 lies on the horizontal axis; lo is not subtracted.
    auto px = [sx](std::int32_t cycles) { return Round32(cycles * static_cast<double>(sx)); };
    auto py = [sy](double value) { return Round32(value * sy); };

    for (const int a : {-3, -2, -1, 1, 2, 3}) {
        const int inner = a > 0 ? a - 1 : a + 1;
        std::vector<TLogicalPoint> band;
        band.reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i)
            band.push_back({px(gum.cycles[i]), py(a * static_cast<double>(gum.stdevs[i]) + gum.means[i])});
        for (std::size_t i = count; i-- > 0;)
            band.push_back({px(gum.cycles[i]), py(inner * static_cast<double>(gum.stdevs[i]) + gum.means[i])});
        drawing.FillPolygon(std::move(band), kBandColours[static_cast<std::size_t>(std::min(a, inner) + 3)]);
    }

    std::vector<TLogicalPoint> curve;
    curve.reserve(count);
    for (std::size_t i = 0; i < count; ++i) curve.push_back({px(gum.cycles[i]), py(gum.means[i])});
    drawing.Polyline(std::move(curve), kBlack);

    drawing.Polyline({{12000, 0}, {0, 0}, {0, 10000}}, kGrey);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t x = px(gum.cycles[i]);
        drawing.Polyline({{x, 0}, {x, 9800}}, kGrey);
        drawing.Text({x, 9800}, std::to_string(gum.cycles[i]), kLabelHeight, kGrey);
    }

    if (curCycle >= 0 && !std::isnan(curValue))
        PaintCornerMarker(drawing, edges, px(curCycle), py(curValue), curCycle, curValue);
    return true;
}

// The normal density at z = u / 20, peak 9000.
std::int32_t GaussY(int u) { return Round32(ToSingle(9000.0 * std::exp(-(static_cast<double>(u) * u) / 800.0))); }

void PaintGaussCurve(TDrawing& drawing, const TPictureEdges& edges, std::int32_t curCycle, float zscore) {
    for (int a = -3; a <= 2; ++a) {
        std::vector<TLogicalPoint> band;
        band.reserve(23);
        band.push_back({6000 + 2000 * a, 0});
        for (int u = 20 * a; u <= 20 * a + 20; ++u) band.push_back({6000 + 100 * u, GaussY(u)});
        band.push_back({6000 + 2000 * (a + 1), 0});
        drawing.FillPolygon(std::move(band), kBandColours[static_cast<std::size_t>(a + 3)]);
    }

    std::vector<TLogicalPoint> curve;
    curve.reserve(121);
    for (int u = -60; u <= 60; ++u) curve.push_back({6000 + 100 * u, GaussY(u)});
    drawing.Polyline(std::move(curve), kGrey);
    drawing.Polyline({{12000, 0}, {0, 0}}, kGrey);

    if (curCycle < 0) return;
    const float x = ToSingle(6000.0 + zscore * 6000.0 / 3.0);
    if (!std::isnan(x)) {
        const std::int32_t markerX = Round32(x);
        if (const int side = edges.Beyond(markerX); side == 0) {
            drawing.Polyline({{markerX, 0}, {markerX, 10000}}, kRed);
        } else {
            const std::int32_t edgeX = edges.EdgeX(side);
            drawing.Polyline({{edgeX, 0}, {edgeX, 10000}}, kRed);
            ArrowAcross(drawing, {edgeX, 5000}, side);
            drawing.Text({edgeX - side * (kArrowLength + kTextGap), 5000 + kLabelHalf},
                         Format(StrRes::GraphOffScaleZFormat, {static_cast<double>(zscore)}), kLabelHeight, kGrey,
                         side < 0 ? TTextAnchor::Left : TTextAnchor::Right);
        }
    }
    // Centred over z = 0 whatever the score.
    drawing.Text({6000, 9800}, Format(StrRes::GraphZScoreFormat, {static_cast<double>(zscore)}), kLabelHeight, kGrey,
                 TTextAnchor::Centre);
}

}  // namespace

TDrawing ResultsGraphDrawing(int width, int height, std::int32_t graphType, const TGumCalibrationData* gum,
                             std::int32_t curCycle, float curValue, float zscore) {
    TDrawing drawing;
    drawing.Frame = {12000.0, 10000.0, -100.0, 9800.0};
    const TPictureEdges edges{drawing.Frame, width, height};
    if (!gum) {
        PaintEmptyState(drawing);
    } else if (graphType == gtFullCycleRange) {
        if (!PaintFullCycleRange(drawing, edges, *gum, curCycle, curValue)) PaintEmptyState(drawing);
    } else if (graphType == gtGaussCurve) {
        PaintGaussCurve(drawing, edges, curCycle, zscore);
    }
    return drawing;
}

void PaintResultsDisplay(TBitmap24& target, std::int32_t graphType, const TGumCalibrationData* gum,
                         std::int32_t curCycle, float curValue, float zscore) {
    if (target.Empty()) return;
    const TDrawing drawing =
        ResultsGraphDrawing(target.Width(), target.Height(), graphType, gum, curCycle, curValue, zscore);
    if (const TQtGuiFunctions* gui = InstalledQtGui())
        gui->RenderDrawing(drawing, target);
    else
        target.SetSize(target.Width(), target.Height(), 255);
}

}  // namespace mixalys
