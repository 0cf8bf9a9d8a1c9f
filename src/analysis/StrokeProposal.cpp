#include "analysis/StrokeProposal.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace mixalys {

namespace {

// ---------------------------------------------------------------------------
// Tuning. Lengths given as fractions are of the photograph's shorter side,
// so that a picture analysed at full size and the same picture rescaled get
// the same proposal.

// The reduced copy has about this many pixels on its shorter side: enough
// for an outline to a few pixels of the working picture, small enough to
// cost a fraction of Calculate.
constexpr int kReducedSide = 320;
// The band along the photograph's edge from which the backdrop is learnt.
constexpr double kBandFraction = 0.04;
// The band is cut into this many pieces per side; a piece whose colour does
// not fit the plane through the others (a label or ruler lying in the band)
// is left out.
constexpr int kPiecesPerSide = 8;
// Darkening at the backdrop's own hue counts this much where shadows are
// to be told from gum: a soft shadow darkens white paper by up to about 20
// L* units, which must stay below the low threshold even with the gum's
// colour bleeding into it (JPEG keeps colour at half resolution).
constexpr double kShadowWeight = 0.1;
// A darkening of more than this (in full) is no shadow's: a grey blend of
// two gum colours on a light backdrop.
constexpr double kDarkerThanShadow = 30.0;
// Thresholds on the difference from the backdrop (CIE L*a*b* units, after a
// 3 x 3 average), never below these: a difference of 5 is about what tells
// a warm gum white from the cool white of paper, 12 what any coloured gum
// shows against any backdrop. Both rise with the backdrop's own unevenness
// (the upper quartile of its differences from the plane).
constexpr double kLowThreshold = 5.0;
constexpr double kHighThreshold = 12.0;
constexpr double kLowPerUnevenness = 2.5;
constexpr double kHighPerUnevenness = 5.0;
// Lines thinner than about 1.2 % of the shorter side (writing, ruler ticks,
// a mat's grid) are opened away; gaps of up to about 2 % inside an object
// are closed.
constexpr double kOpeningFraction = 0.009;
constexpr double kClosingFraction = 0.01;
// What may count as the specimen: between 0.4 % and 70 % of the
// photograph's area, no longer than 2 : 1, filling its ellipse of inertia
// to at least 60 %, and touching the photograph's edge along less than
// 10 % of its outline.
constexpr double kSmallestObject = 0.004;
constexpr double kLargestObject = 0.7;
constexpr double kRoundElongation = 1.6;
constexpr double kLongestElongation = 2.0;
constexpr double kLeastFill = 0.6;
constexpr double kFullFill = 0.8;
constexpr double kMostEdgeContact = 0.1;
// An object whose differences beyond a shadow have a median above this
// (and above this many times the backdrop's unevenness) is no shadow's
// either: the median over hundreds of pixels is far steadier than a single
// pixel, and a shadow even 35 % deep leaves less than about 3 units beyond
// the shadow model on the most saturated backdrops (where darkening does
// not keep the hue exactly), and much less over most of its extent.
constexpr double kTypicalThreshold = 4.0;
constexpr double kTypicalPerUnevenness = 2.0;
// A second object scoring at least half the first makes the choice unsure.
constexpr double kRivalShare = 0.5;
// Within the chosen object: pale gum between coloured streaks counts as
// sure gum only this far inside the streaks' convex hull, which a shadow in
// a bay of the outline is not.
constexpr double kHullInset = 0.02;
// A soft shadow reaches at most about 5 % of the shorter side beyond the
// gum. A slope of less than 5 L*a*b* units per pixel of the reduced copy
// (and less than 2.5 times the backdrop's own steepness) is gentle: a shadow
// fading out is, the step at the gum's edge (most of all at its darker
// rim) is not.
constexpr double kSoftDepth = 0.05;
constexpr double kGentleSlope = 5.0;
constexpr double kGentlePerNoise = 2.5;
// Safety distances of the strokes from the found edges, each plus one
// reduced pixel for the reduction's own uncertainty:
//  - gum strokes keep 1 % from the edge of the gum where thin lines or
//    specks lie near it: more than the found edge overshoots where a bright
//    line (a mat's grid) runs along the gum, which looks like gum in every
//    pixel;
//  - elsewhere only 0.2 %, because there the picture's own pixels are
//    judged as well (below): the gum's darker rim, which Calculate must
//    learn as gum or it cuts the rim off, is only about 1 % wide;
//  - and 3.5 % from what may be a shadow: where a steep shadow stopped the
//    search for it, its inner part, up to about 2.5 % wide, is taken for
//    gum;
//  - background strokes keep 1.2 % from a found edge that is a step, and
//    2.5 % from one that fades (a shadow, or pale gum the thresholds
//    missed).
constexpr double kGumMargin = 0.01;
constexpr double kCleanGumMargin = 0.002;
constexpr double kLikelyGumMargin = 0.025;
constexpr double kSharpBackgroundMargin = 0.012;
constexpr double kBackgroundMargin = 0.025;
// A thin line touching the gum at a tangent stays within the opening's
// reach of its edge along about 13 % of the shorter side (a gum of 20 %
// radius): the edge counts as rough this far from the line's free part.
constexpr double kRoughReach = 0.07;
// Near the found edge of the gum, each pixel of the picture is judged by
// itself: it is gum-like when it differs from the backdrop beyond a shadow
// by more than the low threshold and by half as much as the gum within two
// reduced pixels does (half-way up a blurred step is where its edge lies,
// and colour that JPEG bled across the edge stays below it). Gum discs keep
// off every other pixel by the picture's own softness: 1.5 pixels plus
// 0.2 % of the shorter side (lens and JPEG blur grow with the picture).
constexpr double kEdgeLevel = 0.5;
constexpr int kLevelReach = 2;
constexpr double kSoftnessPixels = 1.5;
constexpr double kSoftnessFraction = 0.002;

constexpr float kFar = 1e20f;

struct TLab {
    float L = 0, A = 0, B = 0;
};

// A rectangle of the reduced copy: columns X0 .. X1-1, rows Y0 .. Y1-1.
struct TArea {
    int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    int Width() const { return X1 - X0; }
    int Height() const { return Y1 - Y0; }
};

// One photograph: its columns and rows in the picture and in the reduced copy.
struct TPhotograph {
    int Left = 0, Right = 0, Height = 0;  // in picture pixels
    TArea Reduced;
    const char* Place = StrRes::ProposalPlacePicture;
};

// ---------------------------------------------------------------------------
// The reduced copy in CIE L*a*b*.

// sRGB byte to linear light, scaled to 0 .. 65535.
const std::array<std::uint32_t, 256>& LinearTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            t[i] = static_cast<std::uint32_t>(std::lround(linear * 65535.0));
        }
        return t;
    }();
    return table;
}

// Linear red, green, blue in 0 .. 1 to CIE L*a*b* under D65.
TLab LabOfLinear(double r, double g, double b) {
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = f(x), fy = f(y), fz = f(z);
    return {static_cast<float>(116 * fy - 16), static_cast<float>(500 * (fx - fy)), static_cast<float>(200 * (fy - fz))};
}

// Every factor x factor block of the picture becomes one pixel, its light
// averaged (averaging linear light is what a smaller sensor would have
// seen); blocks cut by the picture's right or bottom edge average the
// pixels they hold.
TGrid<TLab> ReducePicture(const TBitmap24& picture, int factor) {
    const int w = picture.Width(), h = picture.Height();
    const int rw = (w + factor - 1) / factor, rh = (h + factor - 1) / factor;
    TGrid<TLab> reduced(rw, rh);
    const auto& linear = LinearTable();
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(rw) * 3);
    for (int ry = 0; ry < rh; ++ry) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = ry * factor, y1 = std::min(h, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* px = picture.ScanLine(y);
            for (int rx = 0, x = 0; rx < rw; ++rx) {
                std::uint64_t b = 0, g = 0, r = 0;
                for (const int end = std::min(w, x + factor); x < end; ++x, px += 3) {
                    b += linear[px[0]];
                    g += linear[px[1]];
                    r += linear[px[2]];
                }
                sums[3 * rx] += r, sums[3 * rx + 1] += g, sums[3 * rx + 2] += b;
            }
        }
        for (int rx = 0; rx < rw; ++rx) {
            const int cols = std::min(w, (rx + 1) * factor) - rx * factor;
            const double scale = 1.0 / (65535.0 * cols * (y1 - y0));
            reduced(rx, ry) = LabOfLinear(sums[3 * rx] * scale, sums[3 * rx + 1] * scale, sums[3 * rx + 2] * scale);
        }
    }
    return reduced;
}

// ---------------------------------------------------------------------------
// Distances and shapes on the reduced copy.

// Squared Euclidean distance from every pixel to the nearest pixel where
// `isFeature` holds (kFar when there is none), by the exact separable
// transform of Felzenszwalb and Huttenlocher: a lower envelope of parabolas
// per row, then per column.
template <class IsFeature>
std::vector<float> SquaredDistances(int w, int h, const IsFeature& isFeature) {
    std::vector<float> d(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d[static_cast<std::size_t>(y) * w + x] = isFeature(x, y) ? 0.0f : kFar;
    const int n = std::max(w, h);
    std::vector<float> f(n), out(n), z(n + 1);
    std::vector<int> v(n);
    auto transform = [&](int len) {
        int k = 0;
        v[0] = 0;
        z[0] = -kFar, z[1] = kFar;
        for (int q = 1; q < len; ++q) {
            if (f[q] >= kFar) continue;
            if (f[v[0]] >= kFar) {  // the first finite parabola
                v[0] = q;
                continue;
            }
            float s;
            while (true) {
                const int p = v[k];
                s = ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) / (2.0f * (q - p));
                if (s > z[k] || k == 0) break;
                --k;
            }
            if (s <= z[k] && k == 0) {
                v[0] = q;
                z[0] = -kFar, z[1] = kFar;
                continue;
            }
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = kFar;
        }
        if (f[v[0]] >= kFar) {
            std::fill(out.begin(), out.begin() + len, kFar);
            return;
        }
        k = 0;
        for (int q = 0; q < len; ++q) {
            while (z[k + 1] < q) ++k;
            const float dq = static_cast<float>(q - v[k]);
            out[q] = dq * dq + f[v[k]];
        }
    };
    for (int y = 0; y < h; ++y) {
        float* row = d.data() + static_cast<std::size_t>(y) * w;
        std::copy(row, row + w, f.begin());
        transform(w);
        std::copy(out.begin(), out.begin() + w, row);
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = d[static_cast<std::size_t>(y) * w + x];
        transform(h);
        for (int y = 0; y < h; ++y) d[static_cast<std::size_t>(y) * w + x] = std::min(out[y], kFar);
    }
    return d;
}

using TMask = TGrid<std::uint8_t>;

// Erosion or dilation by a disc of `radius` pixels, exactly (dx^2 + dy^2 <=
// radius^2): a pixel stays set after erosion when no unset pixel lies
// within the disc, and is set by dilation when a set pixel does.
TMask Erode(const TMask& m, double radius) {
    const auto d = SquaredDistances(m.Width(), m.Height(), [&](int x, int y) { return m(x, y) == 0; });
    TMask out(m.Width(), m.Height());
    for (std::size_t i = 0; i < d.size(); ++i) out.Data()[i] = d[i] > radius * radius ? 1 : 0;
    return out;
}

TMask Dilate(const TMask& m, double radius) {
    const auto d = SquaredDistances(m.Width(), m.Height(), [&](int x, int y) { return m(x, y) != 0; });
    TMask out(m.Width(), m.Height());
    for (std::size_t i = 0; i < d.size(); ++i) out.Data()[i] = d[i] <= radius * radius ? 1 : 0;
    return out;
}

// Sets the pixels of every hole: unset pixels that no path of unset pixels
// (4-connected) joins to the mask's edge.
void FillHoles(TMask& m) {
    const int w = m.Width(), h = m.Height();
    TMask outside(w, h);
    std::vector<std::pair<int, int>> stack;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || m(x, y) || outside(x, y)) return;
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

// ---------------------------------------------------------------------------
// The backdrop: a plane per L*a*b* channel over the photograph.

struct TBackdrop {
    // channel value = Base + SlopeX * (x - CentreX) + SlopeY * (y - CentreY)
    std::array<double, 3> Base{}, SlopeX{}, SlopeY{};
    double CentreX = 0, CentreY = 0;
    TLab At(double x, double y) const {
        const double dx = x - CentreX, dy = y - CentreY;
        return {static_cast<float>(Base[0] + SlopeX[0] * dx + SlopeY[0] * dy),
                static_cast<float>(Base[1] + SlopeX[1] * dx + SlopeY[1] * dy),
                static_cast<float>(Base[2] + SlopeX[2] * dx + SlopeY[2] * dy)};
    }
};

// How much a colour differs from the backdrop's colour there. Darkening at
// the backdrop's hue is what a shadow or uneven light does: its chroma
// shrinks with its lightness, and the darkening counts `darkening` (1 in
// full, kShadowWeight to discount shadows). Any other change counts in full.
double Difference(const TLab& c, const TLab& backdrop, double darkening = kShadowWeight) {
    const double dl = c.L - backdrop.L;
    if (dl < 0) {
        const double k = backdrop.L > 1 ? c.L / backdrop.L : 1.0;
        const double da = c.A - backdrop.A * k, db = c.B - backdrop.B * k;
        return std::sqrt(darkening * darkening * dl * dl + da * da + db * db);
    }
    const double da = c.A - backdrop.A, db = c.B - backdrop.B;
    return std::sqrt(dl * dl + da * da + db * db);
}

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

double Median(std::vector<double>& values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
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

// Fits the backdrop's plane to the band's pieces, leaving out those that
// do not fit it, and measures the backdrop's unevenness: the upper quartile
// of the differences of the used pieces' pixels from the plane.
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

// ---------------------------------------------------------------------------
// Objects and the choice of the specimen.

struct TObject {
    double Area = 0;
    double SumX = 0, SumY = 0, SumXX = 0, SumXY = 0, SumYY = 0;
    double EdgeContact = 0;
    double Score = 0;
};

double Ramp(double lo, double hi, double v) { return std::clamp((v - lo) / (hi - lo), 0.0, 1.0); }

// How likely an object is the specimen, 0 when it cannot be: its area,
// times how round, solid and clear of the edge it is.
double SpecimenScore(const TObject& o, double photographArea) {
    if (o.Area < kSmallestObject * photographArea || o.Area > kLargestObject * photographArea) return 0;
    const double mx = o.SumX / o.Area, my = o.SumY / o.Area;
    // The central second moments, plus 1/12 for each pixel's own extent.
    const double cxx = o.SumXX / o.Area - mx * mx + 1.0 / 12, cyy = o.SumYY / o.Area - my * my + 1.0 / 12;
    const double cxy = o.SumXY / o.Area - mx * my;
    const double mean = (cxx + cyy) / 2, spread = std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy);
    const double major = mean + spread, minor = std::max(mean - spread, 1e-9);
    const double elongation = std::sqrt(major / minor);
    // A solid ellipse of these moments has the area 4 pi sqrt(major minor).
    const double fill = o.Area / (4 * std::numbers::pi * std::sqrt(major * minor));
    const double outline = 2 * std::sqrt(std::numbers::pi * o.Area);
    return o.Area * Ramp(kLongestElongation, kRoundElongation, elongation) * Ramp(kLeastFill, kFullFill, fill) *
           Ramp(kMostEdgeContact * outline, 0, o.EdgeContact);
}

enum class TFinding { Found, NothingStandsOut, SeveralObjects };

// The difference of every pixel of the area from the backdrop, averaged over
// 3 x 3 pixels (those inside the area), which quiets noise and grain.
TGrid<float> DifferenceMap(const TGrid<TLab>& lab, const TArea& a, const TBackdrop& backdrop, double darkening) {
    const int w = a.Width(), h = a.Height();
    TGrid<float> raw(w, h), smooth(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw(x, y) = static_cast<float>(Difference(lab(a.X0 + x, a.Y0 + y), backdrop.At(a.X0 + x, a.Y0 + y), darkening));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) sum += raw(xx, yy), ++n;
            smooth(x, y) = static_cast<float>(sum / n);
        }
    return smooth;
}

// The pixels above `threshold`, less lines thinner than the opening's disc,
// with gaps narrower than the closing's disc closed and holes filled.
// (No closing when `closing` is 0.)
TMask CleanThreshold(const TGrid<float>& difference, double threshold, double opening, double closing) {
    TMask m(difference.Width(), difference.Height());
    for (std::size_t i = 0; i < m.Size(); ++i) m.Data()[i] = difference.Data()[i] > threshold ? 1 : 0;
    m = Dilate(Erode(m, opening), opening);
    if (closing > 0) m = Erode(Dilate(m, closing), closing);
    FillHoles(m);
    return m;
}

// The convex hull of the set pixels (their centres), as a mask.
TMask ConvexHull(const TMask& m) {
    const int w = m.Width(), h = m.Height();
    std::vector<std::pair<double, double>> points;
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (m(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) points.emplace_back(first, y), points.emplace_back(last, y);
    }
    TMask hull(w, h);
    if (points.empty()) return hull;
    // Andrew's monotone chain over the points sorted by x, then y.
    std::sort(points.begin(), points.end());
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> chain(2 * points.size());
    std::size_t k = 0;
    for (const auto& p : points) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], p) <= 0) --k;
        chain[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(chain[k - 2], chain[k - 1], points[i]) <= 0) --k;
        chain[k++] = points[i];
    }
    chain.resize(k > 1 ? k - 1 : k);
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
            const double x2 = p.second == q.second ? q.first : x;
            left[y] = std::min({left[y], x, x2}), right[y] = std::max({right[y], x, x2});
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = std::max(0, static_cast<int>(std::ceil(left[y] - 1e-9)));
             x <= std::min(w - 1, static_cast<int>(std::floor(right[y] + 1e-9))); ++x)
            hull(x, y) = 1;
    return hull;
}

// The colour's steepness at a pixel: the larger L*a*b* difference between
// its neighbours across it, horizontally or vertically, per pixel.
double Steepness(const TGrid<TLab>& lab, int x, int y) {
    auto distance = [](const TLab& p, const TLab& q) {
        const double dl = p.L - q.L, da = p.A - q.A, db = p.B - q.B;
        return std::sqrt(dl * dl + da * da + db * db);
    };
    const int w = lab.Width(), h = lab.Height();
    const double across = distance(lab(std::max(0, x - 1), y), lab(std::min(w - 1, x + 1), y));
    const double down = distance(lab(x, std::max(0, y - 1)), lab(x, std::min(h - 1, y + 1)));
    return std::max(across, down) / 2;
}

// The part of object `id` that a soft shadow may be: reached from outside
// the object, through no more than `depth` pixels, over gentle slopes only.
// A shadow fades out over a few per cent of the picture; the gum's own edge
// is a step, which stops the search. The core is never reached.
TMask SoftBorder(const TGrid<TLab>& lab, const TArea& a, const TGrid<std::int32_t>& label, std::int32_t id,
                 const TMask& core, double depth) {
    const int w = label.Width(), h = label.Height();
    // How steep the backdrop is by itself (noise, grain, texture): the
    // median steepness of the pixels outside every object.
    std::vector<double> backdrop;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            if (label(x, y) < 0) backdrop.push_back(Steepness(lab, a.X0 + x, a.Y0 + y));
    const double gentle = std::max(kGentleSlope, kGentlePerNoise * Median(backdrop));
    TMask shaded(w, h);
    TGrid<std::int32_t> steps(w, h, 0);
    std::vector<std::pair<int, int>> queue;
    auto enter = [&](int x, int y, int step) {
        if (x < 0 || y < 0 || x >= w || y >= h || label(x, y) != id || core(x, y) || shaded(x, y) || step > depth) return;
        if (Steepness(lab, a.X0 + x, a.Y0 + y) >= gentle) return;
        shaded(x, y) = 1;
        steps(x, y) = step;
        queue.emplace_back(x, y);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (label(x, y) != id) enter(x + 1, y, 1), enter(x - 1, y, 1), enter(x, y + 1, 1), enter(x, y - 1, 1);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto [x, y] = queue[i];
        const int step = steps(x, y) + 1;
        enter(x + 1, y, step), enter(x - 1, y, step), enter(x, y + 1, step), enter(x, y - 1, step);
    }
    return shaded;
}

// What a pixel of the reduced copy may be, from the found specimen's
// point of view: each level includes the ones above it.
constexpr std::uint8_t kMaybeGum = 1;   // gum, its shadow or a pale rim
constexpr std::uint8_t kLikelyGum = 2;  // no gentle slope leads there from outside
constexpr std::uint8_t kSureGum = 3;    // differs beyond a shadow, or lies among such pixels
constexpr std::uint8_t kLevels = 3;
constexpr std::uint8_t kShaded = 4;     // flag: reached over gentle slopes, perhaps a shadow
constexpr std::uint8_t kRough = 8;      // flag: thin lines or specks near, the edge found less surely

// Finds the specimen of one photograph and marks its pixels in `regions`, a
// mask of the whole reduced copy, with the levels above (holes filled).
//
// Objects are looked for in the difference with darkening counted in full,
// so that gum which differs from the backdrop only by being darker (a white
// gum greyed by a little blue) belongs to its object; but only an object
// with a difference in hue or lightening that no shadow has (clearly in
// places, or a little over most of it) can be the specimen. Within the
// chosen object, the gum is what differs beyond a shadow, together with
// whatever of the object lies well inside its convex hull (pale gum between
// coloured streaks); the rest of the object, a shadow or a pale rim, is
// left to Calculate.
//
// Also gives the backdrop, the low threshold and, in `levelBeyondShadow`
// and `levelInFull` (grids of the whole reduced copy), the strongest
// differences near each pixel, by which the picture's own pixels are judged
// later.
TFinding FindSpecimen(const TGrid<TLab>& lab, const TArea& a, TMask& regions, TBackdrop& backdrop, double& low,
                      TGrid<float>& levelBeyondShadow, TGrid<float>& levelInFull) {
    double unevenness = 0;
    backdrop = LearnBackdrop(lab, a, unevenness);
    const int w = a.Width(), h = a.Height();
    const double side = std::min(w, h);
    const TGrid<float> discounted = DifferenceMap(lab, a, backdrop, kShadowWeight);
    const TGrid<float> full = DifferenceMap(lab, a, backdrop, 1.0);

    low = std::max(kLowThreshold, kLowPerUnevenness * unevenness);
    const double high = std::max(kHighThreshold, kHighPerUnevenness * unevenness);
    const double opening = std::max(1.5, kOpeningFraction * side);
    const double closing = std::max(1.0, kClosingFraction * side);
    const TMask objects = CleanThreshold(full, low, opening, closing);
    // The strongest differences within kLevelReach pixels: how much the gum
    // differs there, against which the picture's own pixels are judged.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float d = 0, f = 0;
            for (int yy = std::max(0, y - kLevelReach); yy <= std::min(h - 1, y + kLevelReach); ++yy)
                for (int xx = std::max(0, x - kLevelReach); xx <= std::min(w - 1, x + kLevelReach); ++xx)
                    d = std::max(d, discounted(xx, yy)), f = std::max(f, full(xx, yy));
            levelBeyondShadow(a.X0 + x, a.Y0 + y) = d, levelInFull(a.X0 + x, a.Y0 + y) = f;
        }

    // Connected objects (8-neighbours).
    TGrid<std::int32_t> label(w, h, -1);
    std::vector<TObject> found;
    std::vector<std::pair<int, int>> stack;
    std::vector<double> beyondShadow;
    const double typical = std::max(kTypicalThreshold, kTypicalPerUnevenness * unevenness);
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!objects(x0, y0) || label(x0, y0) >= 0) continue;
            const auto id = static_cast<std::int32_t>(found.size());
            TObject o;
            bool distinct = false;
            beyondShadow.clear();
            label(x0, y0) = id;
            stack.emplace_back(x0, y0);
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                o.Area += 1, o.SumX += x, o.SumY += y, o.SumXX += double(x) * x, o.SumXY += double(x) * y,
                    o.SumYY += double(y) * y;
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) o.EdgeContact += 1;
                distinct = distinct || discounted(x, y) > high || full(x, y) > kDarkerThanShadow;
                beyondShadow.push_back(discounted(x, y));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !objects(nx, ny) || label(nx, ny) >= 0) continue;
                        label(nx, ny) = id;
                        stack.emplace_back(nx, ny);
                    }
            }
            // A shadow leaves little beyond itself anywhere; a gum of muted
            // colour (two colours blended to a brownish grey) leaves a small
            // difference, but over all of it.
            distinct = distinct || Median(beyondShadow) > typical;
            o.Score = distinct ? SpecimenScore(o, double(w) * h) : 0;
            found.push_back(o);
        }

    int best = -1, second = -1;
    for (int i = 0; i < static_cast<int>(found.size()); ++i) {
        if (found[i].Score <= 0) continue;
        if (best < 0 || found[i].Score > found[best].Score) second = best, best = i;
        else if (second < 0 || found[i].Score > found[second].Score) second = i;
    }
    if (best < 0) return TFinding::NothingStandsOut;
    if (second >= 0 && found[second].Score >= kRivalShare * found[best].Score) return TFinding::SeveralObjects;

    // The core: the object's pixels that differ beyond a shadow, less thin
    // lines (a mat's grid running into the gum). Not closed: a closing would
    // round the outline's bays out over the backdrop.
    TMask core(w, h);
    for (std::size_t i = 0; i < core.Size(); ++i)
        core.Data()[i] = discounted.Data()[i] > low || full.Data()[i] > kDarkerThanShadow;
    core = Dilate(Erode(core, opening), opening);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) core(x, y) = core(x, y) && label(x, y) == best;
    FillHoles(core);
    const TMask inside = Erode(ConvexHull(core), kHullInset * side);
    TMask sure(w, h), likely(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool object = label(x, y) == best;
            sure(x, y) = (core(x, y) || inside(x, y)) && object;
        }
    FillHoles(sure);
    const TMask shaded = SoftBorder(lab, a, label, best, sure, kSoftDepth * side);
    // Likely gum is taken from the object before its gaps were closed: the
    // closing rounds out the corners where a line (a mat's grid) meets the
    // gum, over the backdrop.
    const TMask unclosed = CleanThreshold(full, low, opening, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) likely(x, y) = sure(x, y) || (label(x, y) == best && unclosed(x, y) && !shaded(x, y));
    FillHoles(likely);
    // Where thin lines or specks differ from the backdrop near the object
    // (a mat's grid, writing, grain), one of them may run along the gum and
    // join it: the edge found there is less sure. Those removed by the
    // opening that do not merely fringe the object mark a zone around them.
    TMask thin(w, h);
    const TMask fringe = Dilate(unclosed, 1.5);
    for (std::size_t i = 0; i < thin.Size(); ++i)
        thin.Data()[i] = full.Data()[i] > low && !fringe.Data()[i];
    const TMask rough = Dilate(thin, kRoughReach * side);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            regions(a.X0 + x, a.Y0 + y) = static_cast<std::uint8_t>(
                (sure(x, y) ? kSureGum : likely(x, y) ? kLikelyGum : label(x, y) == best ? kMaybeGum : 0) |
                (shaded(x, y) ? kShaded : 0) | (rough(x, y) ? kRough : 0));
    return TFinding::Found;
}

// ---------------------------------------------------------------------------
// Painting.

// The rows at the bottom of columns left .. right-1 that are pure white
// (255, 255, 255) all across: what composing put below a shorter photograph.
int PhotographHeight(const TBitmap24& picture, int left, int right) {
    for (int y = picture.Height() - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int i = left * 3; i < right * 3; ++i)
            if (row[i] != 255) return y + 1;
    }
    return 0;
}

// Calls `hit` for every pixel where `test` holds that lies within `radius`
// of a pixel where `source` holds (dx^2 + dy^2 <= radius^2): where a brush
// disc painted at each source pixel would reach. `test` should hold on few
// pixels, as the costly check runs on them.
template <class Source, class Test, class Hit>
void ForEachNear(int w, int h, double radius, const Source& source, const Test& test, const Hit& hit) {
    // A disc wider than the picture reaches no further pixel, and the row
    // distances then fit in 16 bits.
    radius = std::clamp(radius, 0.0, std::min(65534.0, static_cast<double>(w) + h));
    const int reach = static_cast<int>(std::floor(radius));
    const double squared = radius * radius;
    const int far = reach + 1;
    // Per row, the horizontal distance to the nearest source in that row, at
    // most radius + 1.
    TGrid<std::uint16_t> along(w, h, static_cast<std::uint16_t>(far));
    for (int y = 0; y < h; ++y) {
        std::uint16_t* row = along.Row(y);
        int last = -far - 1;
        for (int x = 0; x < w; ++x) {
            if (source(x, y)) last = x;
            row[x] = static_cast<std::uint16_t>(std::min(far, x - last));
        }
        last = w + far + 1;
        for (int x = w - 1; x >= 0; --x) {
            if (source(x, y)) last = x;
            row[x] = static_cast<std::uint16_t>(std::min<int>(row[x], std::min(far, last - x)));
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!test(x, y)) continue;
            for (int dy = -reach; dy <= reach; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                const int dx = along(x, yy);
                if (dx * dx + dy * dy <= squared) {
                    hit(x, y);
                    break;
                }
            }
        }
}

// The signed distance to the edge of a mask of the reduced copy (positive
// inside, the edge half-way between a set pixel and its unset neighbour),
// in picture pixels, interpolated bilinearly at every picture pixel's
// centre, a row at a time.
class TFullField {
public:
    TFullField(const TMask& mask, int factor, int width, int height)
        : m_w(mask.Width()), m_h(mask.Height()), m_factor(factor), m_height(height), m_field(mask.Size()) {
        const auto toOutside = SquaredDistances(m_w, m_h, [&](int x, int y) { return mask(x, y) == 0; });
        const auto toInside = SquaredDistances(m_w, m_h, [&](int x, int y) { return mask(x, y) != 0; });
        for (std::size_t i = 0; i < m_field.size(); ++i)
            m_field[i] = mask.Data()[i] ? (std::sqrt(toOutside[i]) - 0.5f) * factor
                                        : -(std::sqrt(toInside[i]) - 0.5f) * factor;
        for (int x = 0; x < width; ++x) {
            const double u = std::clamp((x + 0.5) / factor - 0.5, 0.0, m_w - 1.0);
            const int x0 = static_cast<int>(u);
            m_x0.push_back(x0), m_x1.push_back(std::min(m_w - 1, x0 + 1));
            m_tx.push_back(static_cast<float>(u - x0));
        }
    }
    void Row(int y, float* out) const {
        const double v = std::clamp((y + 0.5) / m_factor - 0.5, 0.0, m_h - 1.0);
        const int y0 = static_cast<int>(v), y1 = std::min(m_h - 1, y0 + 1);
        const float ty = static_cast<float>(v - y0);
        const float* r0 = m_field.data() + static_cast<std::size_t>(y0) * m_w;
        const float* r1 = m_field.data() + static_cast<std::size_t>(y1) * m_w;
        for (std::size_t x = 0; x < m_x0.size(); ++x) {
            const float top = r0[m_x0[x]] + (r0[m_x1[x]] - r0[m_x0[x]]) * m_tx[x];
            const float bottom = r1[m_x0[x]] + (r1[m_x1[x]] - r1[m_x0[x]]) * m_tx[x];
            out[x] = top + (bottom - top) * ty;
        }
    }

private:
    int m_w, m_h, m_factor, m_height;
    std::vector<float> m_field;
    std::vector<int> m_x0, m_x1;
    std::vector<float> m_tx;
};

}  // namespace

TStrokeProposal ProposeStrokes(const TBitmap24& picture, const std::vector<TPhotographColumns>& photographs,
                               int brushRadius) {
    TStrokeProposal proposal;
    const int width = picture.Width(), height = picture.Height();
    if (picture.Empty()) {
        proposal.Refusal = StrRes::ProposalNoPicture;
        return proposal;
    }
    std::vector<TPhotograph> parts;
    if (photographs.size() <= 1) {
        parts.push_back({0, width, height, {}, StrRes::ProposalPlacePicture});
    } else {
        for (std::size_t i = 0; i < photographs.size(); ++i) {
            const int left = std::clamp(photographs[i].Left, 0, width);
            const int right = std::clamp(photographs[i].Right, left, width);
            parts.push_back({left, right, PhotographHeight(picture, left, right), {},
                             i == 0 ? StrRes::ProposalPlaceLeft : StrRes::ProposalPlaceRight});
        }
    }
    int shortest = std::min(width, height);
    for (const TPhotograph& p : parts) shortest = std::min({shortest, p.Right - p.Left, p.Height});
    const int factor = std::max(1, shortest / kReducedSide);

    const TGrid<TLab> lab = ReducePicture(picture, factor);
    TMask regions(lab.Width(), lab.Height());
    std::vector<TBackdrop> backdrops(parts.size());
    std::vector<double> lows(parts.size());
    TGrid<float> levelBeyondShadow(lab.Width(), lab.Height()), levelInFull(lab.Width(), lab.Height());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        TPhotograph& p = parts[k];
        // Only whole blocks: a block across the seam mixes both photographs.
        p.Reduced = {(p.Left + factor - 1) / factor, p.Right / factor, 0, p.Height / factor};
        if (p.Reduced.Width() < 8 || p.Reduced.Height() < 8) {
            proposal.Refusal = Format(StrRes::ProposalNothingStandsOutFormat, {p.Place});
            return proposal;
        }
        switch (FindSpecimen(lab, p.Reduced, regions, backdrops[k], lows[k], levelBeyondShadow, levelInFull)) {
            case TFinding::Found: break;
            case TFinding::NothingStandsOut:
                proposal.Refusal = Format(StrRes::ProposalNothingStandsOutFormat, {p.Place});
                return proposal;
            case TFinding::SeveralObjects:
                proposal.Refusal = Format(StrRes::ProposalSeveralObjectsFormat, {p.Place});
                return proposal;
        }
    }

    // Disc centres lie a brush radius deeper than the safety distances, so
    // that the discs reach no nearer to the edges than them: gum strokes
    // inside the sure gum, or inside the likely gum and further from what
    // may be a shadow (the search for it may have stopped within a steep
    // one); background strokes outside everything that may be gum or its
    // shadow.
    const double sureMargin = kGumMargin * shortest + factor;
    const double shadeMargin = (kGumMargin + kLikelyGumMargin) * shortest + factor;
    const double backgroundMargin = kBackgroundMargin * shortest + factor;
    const double sharpMargin = kSharpBackgroundMargin * shortest + factor;
    auto level = [&](std::uint8_t least) {
        TMask m(regions.Width(), regions.Height());
        for (std::size_t i = 0; i < m.Size(); ++i) m.Data()[i] = (regions.Data()[i] & kLevels) >= least;
        return m;
    };
    TMask shadedMask(regions.Width(), regions.Height());
    for (std::size_t i = 0; i < shadedMask.Size(); ++i) shadedMask.Data()[i] = (regions.Data()[i] & kShaded) != 0;
    const TFullField sureDistance(level(kSureGum), factor, width, height);
    const TFullField likelyDistance(level(kLikelyGum), factor, width, height);
    const TFullField shadedDistance(shadedMask, factor, width, height);
    const TFullField outsideDistance(level(kMaybeGum), factor, width, height);
    TMask roughMask(regions.Width(), regions.Height());
    for (std::size_t i = 0; i < roughMask.Size(); ++i) roughMask.Data()[i] = (regions.Data()[i] & kRough) != 0;
    const TFullField roughDistance(roughMask, factor, width, height);

    // The interpolated distances change by at most about sqrt(2) per pixel,
    // so no pixel within a brush radius of a centre is left out of the test
    // by the wider reach allowed here.
    const float reach = 1.5f * brushRadius + 2;
    const float sureCentre = static_cast<float>(sureMargin + brushRadius);
    const float cleanCentre = static_cast<float>(kCleanGumMargin * shortest + factor + brushRadius);
    // A centre this near a rough zone may have its nearest edge in it.
    const float roughNear = -sureCentre;
    const float shadeCentre = static_cast<float>(shadeMargin + brushRadius);
    const float backgroundCentre = static_cast<float>(backgroundMargin + brushRadius);
    const float sharpCentre = static_cast<float>(sharpMargin + brushRadius);
    // The picture's own pixels are judged in a band along the found edge
    // of the gum: from as far inside it as the found edge may overshoot
    // (the reduced pixel twice, for its block and the 3 x 3 average, and
    // two pixels of the picture's own blur) to as far outside as a gum disc
    // kept off by the softness may reach.
    const double softReach = brushRadius + kSoftnessPixels + kSoftnessFraction * shortest;
    const float band = 2.0f * factor + 2;
    const float bandOutside = static_cast<float>(1.5 * softReach + 2);
    // Per pixel: bit 0 a gum disc centre, bit 1 a pixel a gum disc may
    // reach, bits 2 and 3 the same for the background; bit 4 a pixel near
    // the gum's edge that is not gum-like, bit 5 a gum disc centre near
    // enough to it to be tested.
    constexpr std::uint8_t kBackdropLike = 16, kNearEdge = 32;
    TMask where(width, height);
    const auto& linear = LinearTable();
    std::vector<int> partOf(width, -1);
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (int x = parts[k].Left; x < parts[k].Right; ++x) partOf[x] = static_cast<int>(k);
    std::vector<float> sureRow(width), likelyRow(width), shadedRow(width), outsideRow(width), roughRow(width);
    for (int y = 0; y < height; ++y) {
        sureDistance.Row(y, sureRow.data());
        likelyDistance.Row(y, likelyRow.data());
        shadedDistance.Row(y, shadedRow.data());
        outsideDistance.Row(y, outsideRow.data());
        roughDistance.Row(y, roughRow.data());
        std::uint8_t* bits = where.Row(y);
        for (int x = 0; x < width; ++x) {
            // In likely gum, a disc keeps off the edge as in sure gum, and
            // further off what may be a shadow.
            const float gumCentre = roughRow[x] >= roughNear ? sureCentre : cleanCentre;
            const float likely = std::min(likelyRow[x] - gumCentre, -shadedRow[x] - shadeCentre);
            const float g = std::max(sureRow[x] - gumCentre, likely);
            const float o = std::min(-outsideRow[x] - sharpCentre, -shadedRow[x] - backgroundCentre);
            bits[x] = static_cast<std::uint8_t>((g >= 0) | ((g >= -reach) << 1) | ((o >= 0) << 2) | ((o >= -reach) << 3));
        }
        const std::uint8_t* px = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const float d = likelyRow[x];
            if ((bits[x] & 1) && d < band + bandOutside) bits[x] |= kNearEdge;
            if (d >= band || d < -bandOutside) continue;
            const int k = partOf[x];
            if (k < 0 || y >= parts[k].Height) continue;
            const TLab c = LabOfLinear(linear[px[3 * x + 2]] / 65535.0, linear[px[3 * x + 1]] / 65535.0,
                                       linear[px[3 * x]] / 65535.0);
            const double rx = (x + 0.5) / factor - 0.5, ry = (y + 0.5) / factor - 0.5;
            const TLab b = backdrops[k].At(rx, ry);
            const int cx = std::clamp(static_cast<int>(std::lround(rx)), 0, lab.Width() - 1);
            const int cy = std::clamp(static_cast<int>(std::lround(ry)), 0, lab.Height() - 1);
            const double td = std::max(lows[k], kEdgeLevel * levelBeyondShadow(cx, cy));
            const double tf = std::max(kDarkerThanShadow, kEdgeLevel * levelInFull(cx, cy));
            if (!(Difference(c, b, kShadowWeight) > td || Difference(c, b, 1.0) > tf))
                bits[x] |= kBackdropLike;
        }
    }
    ForEachNear(
        width, height, softReach, [&](int x, int y) { return (where(x, y) & kBackdropLike) != 0; },
        [&](int x, int y) { return (where(x, y) & kNearEdge) != 0; },
        [&](int x, int y) { where(x, y) &= static_cast<std::uint8_t>(~1u); });
    proposal.Strokes.Resize(width, height, 0);
    T2DIntegerArray& strokes = proposal.Strokes;
    ForEachNear(
        width, height, brushRadius, [&](int x, int y) { return (where(x, y) & 1) != 0; },
        [&](int x, int y) { return (where(x, y) & 2) != 0; }, [&](int x, int y) { strokes(x, y) = 1; });
    // Background never covers gum strokes.
    ForEachNear(
        width, height, brushRadius, [&](int x, int y) { return (where(x, y) & 4) != 0; },
        [&](int x, int y) { return (where(x, y) & 8) != 0 && strokes(x, y) == 0; },
        [&](int x, int y) { strokes(x, y) = 2; });
    // Calculate learns from a stroke of each kind; a specimen too small to
    // hold a gum stroke a safe distance from its edge gets none.
    for (const TPhotograph& p : parts) {
        bool gum = false, background = false;
        for (int y = 0; y < height && !(gum && background); ++y)
            for (int x = p.Left; x < p.Right; ++x) {
                gum = gum || proposal.Strokes(x, y) == 1;
                background = background || proposal.Strokes(x, y) == 2;
            }
        if (!gum || !background) {
            proposal.Strokes.Clear();
            proposal.Refusal = Format(StrRes::ProposalTooSmallFormat, {p.Place});
            return proposal;
        }
    }
    return proposal;
}

}  // namespace mixalys
