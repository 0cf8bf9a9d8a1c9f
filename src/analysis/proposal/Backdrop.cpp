#include "analysis/proposal/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mixalys::proposal {

namespace {

// The band along the photograph's edge from which the backdrop is learnt,
// as a fraction of the photograph's shorter side.
constexpr double kBandFraction = 0.04;
// The band is cut into this many pieces per side; a piece whose colour does
// not fit the plane through the others is left out.
constexpr int kPiecesPerSide = 8;

struct TPiece {
    TArea Area;
    double X = 0, Y = 0;  // centre
    TLab Median;
    bool Used = true;
};

// Least squares over the pieces in use, per channel: three normal equations
// in the base and the two slopes.
bool FitPlane(const std::vector<TPiece>& pieces, TBackdrop& plane) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    std::array<double, 3> sv{}, sxv{}, syv{};
    for (const TPiece& p : pieces) {
        if (!p.Used) continue;
        const double x = p.X - plane.CentreX, y = p.Y - plane.CentreY;
        const double v[3] = {p.Median.L, p.Median.A, p.Median.B};
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
        for (int c = 0; c < 3; ++c) sv[c] += v[c], sxv[c] += x * v[c], syv[c] += y * v[c];
    }
    // Solved by Cramer's rule; a degenerate set (all pieces on one line)
    // gives a flat plane through their mean.
    const double det = n * (sxx * syy - sxy * sxy) - sx * (sx * syy - sxy * sy) + sy * (sx * sxy - sxx * sy);
    if (n < 1) return false;
    for (int c = 0; c < 3; ++c) {
        if (std::abs(det) < 1e-9) {
            plane.Base[c] = sv[c] / n, plane.SlopeX[c] = plane.SlopeY[c] = 0;
            continue;
        }
        plane.Base[c] = (sv[c] * (sxx * syy - sxy * sxy) - sx * (sxv[c] * syy - sxy * syv[c]) +
                         sy * (sxv[c] * sxy - sxx * syv[c])) / det;
        plane.SlopeX[c] = (n * (sxv[c] * syy - sxy * syv[c]) - sv[c] * (sx * syy - sxy * sy) +
                           sy * (sx * syv[c] - sxv[c] * sy)) / det;
        plane.SlopeY[c] = (n * (sxx * syv[c] - sxv[c] * sxy) - sx * (sx * syv[c] - sxv[c] * sy) +
                           sv[c] * (sx * sxy - sxx * sy)) / det;
    }
    return true;
}

// The pieces of the band along the area's edge: kPiecesPerSide along the
// top and the bottom, as many along the sides between them.
std::vector<TPiece> BandPieces(const TGrid<TLab>& lab, const TArea& a, int band) {
    std::vector<TPiece> pieces;
    auto add = [&](int x0, int x1, int y0, int y1) {
        if (x1 <= x0 || y1 <= y0) return;
        TPiece p;
        p.Area = {x0, x1, y0, y1};
        p.X = (x0 + x1 - 1) / 2.0, p.Y = (y0 + y1 - 1) / 2.0;
        std::vector<double> channel[3];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const TLab& c = lab(x, y);
                channel[0].push_back(c.L), channel[1].push_back(c.A), channel[2].push_back(c.B);
            }
        p.Median = {static_cast<float>(Median(channel[0])), static_cast<float>(Median(channel[1])),
                    static_cast<float>(Median(channel[2]))};
        pieces.push_back(p);
    };
    for (int k = 0; k < kPiecesPerSide; ++k) {
        const int x0 = a.X0 + a.Width() * k / kPiecesPerSide, x1 = a.X0 + a.Width() * (k + 1) / kPiecesPerSide;
        add(x0, x1, a.Y0, a.Y0 + band);
        add(x0, x1, a.Y1 - band, a.Y1);
        const int inner = a.Height() - 2 * band;
        const int y0 = a.Y0 + band + inner * k / kPiecesPerSide, y1 = a.Y0 + band + inner * (k + 1) / kPiecesPerSide;
        add(a.X0, a.X0 + band, y0, y1);
        add(a.X1 - band, a.X1, y0, y1);
    }
    return pieces;
}

}  // namespace

double Difference(const TLab& c, const TLab& backdrop, double darkening) {
    const double dl = c.L - backdrop.L;
    if (dl < 0) {
        const double k = backdrop.L > 1 ? c.L / backdrop.L : 1.0;
        const double da = c.A - backdrop.A * k, db = c.B - backdrop.B * k;
        return std::sqrt(darkening * darkening * dl * dl + da * da + db * db);
    }
    const double da = c.A - backdrop.A, db = c.B - backdrop.B;
    return std::sqrt(dl * dl + da * da + db * db);
}

double Median(std::vector<double>& values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

TBackdrop LearnBackdrop(const TGrid<TLab>& lab, const TArea& a, double& unevenness) {
    const int band = std::max(2, static_cast<int>(std::lround(kBandFraction * std::min(a.Width(), a.Height()))));
    std::vector<TPiece> pieces = BandPieces(lab, a, band);
    TBackdrop plane;
    plane.CentreX = (a.X0 + a.X1 - 1) / 2.0, plane.CentreY = (a.Y0 + a.Y1 - 1) / 2.0;
    FitPlane(pieces, plane);
    // Three rounds of: the pieces' distances from the plane, their robust
    // spread (1.4826 x the median distance), and the pieces within 2.5
    // spreads (at least 3 units, the noise of an even backdrop) kept.
    for (int round = 0; round < 3; ++round) {
        std::vector<double> residuals;
        for (const TPiece& p : pieces) residuals.push_back(Difference(p.Median, plane.At(static_cast<int>(p.X), static_cast<int>(p.Y))));
        std::vector<double> sorted = residuals;
        const double limit = std::max(3.0, 2.5 * 1.4826 * Median(sorted));
        std::size_t used = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) used += (pieces[i].Used = residuals[i] <= limit);
        // Fewer than a quarter of the pieces left: the backdrop is not one
        // even surface; the plane through all pieces is as good a guess.
        if (used < pieces.size() / 4)
            for (TPiece& p : pieces) p.Used = true;
        FitPlane(pieces, plane);
    }
    std::vector<double> differences;
    for (const TPiece& p : pieces) {
        if (!p.Used) continue;
        for (int y = p.Area.Y0; y < p.Area.Y1; ++y)
            for (int x = p.Area.X0; x < p.Area.X1; ++x) differences.push_back(Difference(lab(x, y), plane.At(x, y)));
    }
    unevenness = 0;
    if (!differences.empty()) {
        const auto quartile = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() * 3 / 4);
        std::nth_element(differences.begin(), quartile, differences.end());
        unevenness = *quartile;
    }
    return plane;
}

}  // namespace mixalys::proposal
