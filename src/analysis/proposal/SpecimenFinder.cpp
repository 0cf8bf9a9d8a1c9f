#include "analysis/proposal/SpecimenFinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace mixalys::proposal {

namespace {

// Lengths given as fractions are of the photograph's shorter side, so that a
// picture analysed at full size and the same picture rescaled get the same
// proposal.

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
// A thin line touching the gum at a tangent stays within the opening's
// reach of its edge along about 13 % of the shorter side (a gum of 20 %
// radius): the edge counts as rough this far from the line's free part.
constexpr double kRoughReach = 0.07;
// The gum's own difference, against which the picture's pixels near its
// edge are judged, is the strongest within this many reduced pixels.
constexpr int kLevelReach = 2;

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

// One photograph's differences from its backdrop (grids of its area) and
// the thresholds and disc sizes that go with them.
struct TDifferences {
    TGrid<float> Discounted;  // darkening at the backdrop's hue counting kShadowWeight
    TGrid<float> Full;        // every change in full
    double Unevenness = 0, Low = 0, High = 0;
    double Side = 0, Opening = 0, Closing = 0;
};

TDifferences MeasureDifferences(const TGrid<TLab>& lab, const TArea& a, const TBackdrop& backdrop, double unevenness) {
    TDifferences d;
    d.Side = std::min(a.Width(), a.Height());
    d.Discounted = DifferenceMap(lab, a, backdrop, kShadowWeight);
    d.Full = DifferenceMap(lab, a, backdrop, 1.0);
    d.Unevenness = unevenness;
    d.Low = std::max(kLowThreshold, kLowPerUnevenness * unevenness);
    d.High = std::max(kHighThreshold, kHighPerUnevenness * unevenness);
    d.Opening = std::max(1.5, kOpeningFraction * d.Side);
    d.Closing = std::max(1.0, kClosingFraction * d.Side);
    return d;
}

// The strongest differences within kLevelReach pixels: how much the gum
// differs there, against which the picture's own pixels are judged.
void NoteStrongestNear(const TDifferences& d, const TArea& a, TSpecimenMap& map) {
    const int w = a.Width(), h = a.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float beyond = 0, full = 0;
            for (int yy = std::max(0, y - kLevelReach); yy <= std::min(h - 1, y + kLevelReach); ++yy)
                for (int xx = std::max(0, x - kLevelReach); xx <= std::min(w - 1, x + kLevelReach); ++xx)
                    beyond = std::max(beyond, d.Discounted(xx, yy)), full = std::max(full, d.Full(xx, yy));
            map.LevelBeyondShadow(a.X0 + x, a.Y0 + y) = beyond, map.LevelInFull(a.X0 + x, a.Y0 + y) = full;
        }
}

struct TObjects {
    TGrid<std::int32_t> Label;  // the object of each pixel, -1 for none
    std::vector<TObject> Found;
};

// The connected objects of `objects` (8-neighbours), each with its score.
TObjects LabelObjects(const TMask& objects, const TDifferences& d) {
    const int w = objects.Width(), h = objects.Height();
    TObjects result{TGrid<std::int32_t>(w, h, -1), {}};
    TGrid<std::int32_t>& label = result.Label;
    std::vector<std::pair<int, int>> stack;
    std::vector<double> beyondShadow;
    const double typical = std::max(kTypicalThreshold, kTypicalPerUnevenness * d.Unevenness);
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!objects(x0, y0) || label(x0, y0) >= 0) continue;
            const auto id = static_cast<std::int32_t>(result.Found.size());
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
                distinct = distinct || d.Discounted(x, y) > d.High || d.Full(x, y) > kDarkerThanShadow;
                beyondShadow.push_back(d.Discounted(x, y));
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
            result.Found.push_back(o);
        }
    return result;
}

// The best scoring object in `best`, unless there is none or a rival.
TFinding ChooseSpecimen(const std::vector<TObject>& found, int& best) {
    best = -1;
    int second = -1;
    for (int i = 0; i < static_cast<int>(found.size()); ++i) {
        if (found[i].Score <= 0) continue;
        if (best < 0 || found[i].Score > found[best].Score) second = best, best = i;
        else if (second < 0 || found[i].Score > found[second].Score) second = i;
    }
    if (best < 0) return TFinding::NothingStandsOut;
    if (second >= 0 && found[second].Score >= kRivalShare * found[best].Score) return TFinding::SeveralObjects;
    return TFinding::Found;
}

// The sure gum of object `best`: its pixels that differ beyond a shadow,
// less thin lines (a mat's grid running into the gum), together with what
// lies well inside their convex hull. Not closed: a closing would round the
// outline's bays out over the backdrop.
TMask SureGum(const TDifferences& d, const TGrid<std::int32_t>& label, std::int32_t best) {
    const int w = label.Width(), h = label.Height();
    TMask core(w, h);
    for (std::size_t i = 0; i < core.Size(); ++i)
        core.Data()[i] = d.Discounted.Data()[i] > d.Low || d.Full.Data()[i] > kDarkerThanShadow;
    core = Dilate(Erode(core, d.Opening), d.Opening);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) core(x, y) = core(x, y) && label(x, y) == best;
    FillHoles(core);
    const TMask inside = Erode(ConvexHull(core), kHullInset * d.Side);
    TMask sure(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool object = label(x, y) == best;
            sure(x, y) = (core(x, y) || inside(x, y)) && object;
        }
    FillHoles(sure);
    return sure;
}

// Marks object `best` in the map by its levels and flags.
void MarkRegions(const TGrid<TLab>& lab, const TArea& a, const TDifferences& d, const TGrid<std::int32_t>& label,
                 std::int32_t best, TMask& regions) {
    const int w = a.Width(), h = a.Height();
    const TMask sure = SureGum(d, label, best);
    const TMask shaded = SoftBorder(lab, a, label, best, sure, kSoftDepth * d.Side);
    // Likely gum is taken from the object before its gaps were closed: the
    // closing rounds out the corners where a line (a mat's grid) meets the
    // gum, over the backdrop.
    const TMask unclosed = CleanThreshold(d.Full, d.Low, d.Opening, 0);
    TMask likely(w, h);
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
        thin.Data()[i] = d.Full.Data()[i] > d.Low && !fringe.Data()[i];
    const TMask rough = Dilate(thin, kRoughReach * d.Side);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            regions(a.X0 + x, a.Y0 + y) = static_cast<std::uint8_t>(
                (sure(x, y) ? kSureGum : likely(x, y) ? kLikelyGum : label(x, y) == best ? kMaybeGum : 0) |
                (shaded(x, y) ? kShaded : 0) | (rough(x, y) ? kRough : 0));
}

}  // namespace

TFinding FindSpecimen(const TGrid<TLab>& lab, const TArea& a, TSpecimenMap& map, TFoundBackdrop& backdrop) {
    double unevenness = 0;
    backdrop.Plane = LearnBackdrop(lab, a, unevenness);
    const TDifferences d = MeasureDifferences(lab, a, backdrop.Plane, unevenness);
    backdrop.Low = d.Low;
    const TMask objects = CleanThreshold(d.Full, d.Low, d.Opening, d.Closing);
    NoteStrongestNear(d, a, map);
    const TObjects found = LabelObjects(objects, d);
    int best = -1;
    const TFinding finding = ChooseSpecimen(found.Found, best);
    if (finding != TFinding::Found) return finding;
    MarkRegions(lab, a, d, found.Label, best, map.Regions);
    return TFinding::Found;
}

}  // namespace mixalys::proposal
