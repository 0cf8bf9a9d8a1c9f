/*
 * Turns a gum's calibration arrays into a list of shapes, without rasterising anything. Usable
 * points are gathered and sorted first, because the horizontal scale comes from the first and last
 * of them and the vertical one from the extremes over them all. Two lambdas built on those scales
 * then place the bands, the line with its dots, the axis ticks and the labels, so everything
 * shares one mapping.
 */
#include "analysis/GumGraph.h"

#include "analysis/ResultsGraph.h"
#include "common/NumberFormat.h"
#include "common/Rounding.h"
#include "common/StrRes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mixalys {

namespace {

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kGrey{128, 128, 128};

// The plot's corners and the text height, in logical units.
constexpr double kLeft = 1700, kRight = 9600, kBottom = 1300, kTop = 9500;
constexpr double kTextHeight = 650;
constexpr std::int32_t kDot = 110;

struct TPoint {
    double Cycles, Spread, StDev;
};

std::int32_t Round32(double v) { return RoundToInt<std::int32_t>(v); }

}  // namespace

TDrawing GumGraphDrawing(const TGumCalibrationData& gum) {
    TDrawing drawing;
    drawing.Frame = {10000, 10000, 0, 10000};

    std::vector<TPoint> points;
    // The shortest array sets the count, so arrays of unequal length are read only where all three
    // have an entry.
    const std::size_t count = std::min({gum.cycles.size(), gum.means.size(), gum.stdevs.size()});
    for (std::size_t i = 0; i < count; ++i)
        if (gum.cycles[i] >= 0 && std::isfinite(gum.means[i]) && std::isfinite(gum.stdevs[i]))
            points.push_back({static_cast<double>(gum.cycles[i]), gum.means[i], gum.stdevs[i]});
    std::stable_sort(points.begin(), points.end(),
                     [](const TPoint& a, const TPoint& b) { return a.Cycles < b.Cycles; });
    // Once sorted, equal cycles at both ends mean equal cycles throughout, and x would divide by
    // logHigh - logLow = 0. The size test comes first because front and back need a point.
    if (points.size() < 2 || points.front().Cycles == points.back().Cycles) {
        drawing.Text({5000, 5600}, StrRes::GumGraphNoPoints, kTextHeight, kGrey, TTextAnchor::Centre);
        return drawing;
    }

    const double logLow = std::log1p(points.front().Cycles);
    const double logHigh = std::log1p(points.back().Cycles);
    double low = points.front().Spread, high = low;
    for (const TPoint& p : points) {
        low = std::min({low, p.Spread - 2 * std::abs(p.StDev), p.Spread});
        high = std::max({high, p.Spread + 2 * std::abs(p.StDev), p.Spread});
    }
    // Without this, equal spreads with deviations of 0 would make y divide 0 by 0.
    if (high == low) {
        low -= 1;
        high += 1;
    }
    const auto x = [&](double cycles) {
        // For points at 9, 99 and 999 cycles, 99 gives (ln 100 - ln 10) / (ln 1000 - ln 10) = 0.5,
        // so 1700 + 0.5 * 7900 = 5650.
        return Round32(kLeft + (std::log1p(cycles) - logLow) / (logHigh - logLow) * (kRight - kLeft));
    };
    const auto y = [&](double value) { return Round32(kBottom + (value - low) / (high - low) * (kTop - kBottom)); };

    // Bands between a' and a deviations, a' one step nearer the line.
    for (const int a : {-2, -1, 1, 2}) {
        const int inner = a < 0 ? a + 1 : a - 1;
        std::vector<TLogicalPoint> band;
        for (const TPoint& p : points) band.push_back({x(p.Cycles), y(p.Spread + a * p.StDev)});
        // Going backwards makes the outline return along the inner edge, so the polygon doesn't
        // cross itself.
        for (auto p = points.rbegin(); p != points.rend(); ++p)
            band.push_back({x(p->Cycles), y(p->Spread + inner * p->StDev)});
        // The values -2, -1, 1, 2 of a pick entries 1, 2, 3, 4; entries 0 and 5 belong to the
        // results graph's bands out to 3 deviations.
        drawing.FillPolygon(std::move(band), ResultsBandColours[static_cast<std::size_t>(std::min(a, inner) + 3)]);
    }

    std::vector<TLogicalPoint> line;
    for (const TPoint& p : points) line.push_back({x(p.Cycles), y(p.Spread)});
    // Not moved from, since the dots still read the line.
    drawing.Polyline(line, kBlack);
    for (const TLogicalPoint& at : line)
        drawing.FillPolygon({{at.X - kDot, at.Y}, {at.X, at.Y + kDot}, {at.X + kDot, at.Y}, {at.X, at.Y - kDot}},
                            kBlack);

    const std::int32_t left = Round32(kLeft), bottom = Round32(kBottom);
    drawing.Polyline({{left, Round32(kTop)}, {left, bottom}, {Round32(kRight), bottom}}, kGrey);
    for (const TPoint& p : points) {
        drawing.Polyline({{x(p.Cycles), bottom}, {x(p.Cycles), bottom - 150}}, kGrey);
        drawing.Text({x(p.Cycles), bottom - 200}, Format(StrRes::GumGraphCyclesFormat, {static_cast<int>(p.Cycles)}),
                     kTextHeight, kGrey, TTextAnchor::Centre);
    }
    // Enough decimals to tell the two ends apart.
    const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(high - low))), 0, 6);
    // A range of 0.2 gives 2 - (-1) = 3 decimals, one of 40 gives 1, and from 100 up there are
    // none.
    for (const double value : {low, high})
        drawing.Text({left - 120, y(value) + Round32(kTextHeight / 2)}, FormatFixed(value, decimals), kTextHeight,
                     kGrey, TTextAnchor::Right);
    return drawing;
}

}  // namespace mixalys
