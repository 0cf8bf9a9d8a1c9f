#include "analysis/proposal/StrokePainting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mixalys::proposal {

namespace {

// Safety distances of the strokes from the found edges, as fractions of the
// photograph's shorter side, each plus one reduced pixel for the
// reduction's own uncertainty:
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
// Near the found edge of the gum, each pixel of the picture is judged by
// itself: it is gum-like when it differs from the backdrop beyond a shadow
// by more than the low threshold and by half as much as the gum within two
// reduced pixels does (half-way up a blurred step is where its edge lies,
// and colour that JPEG bled across the edge stays below it). Gum discs keep
// off every other pixel by the picture's own softness: 1.5 pixels plus
// 0.2 % of the shorter side (lens and JPEG blur grow with the picture).
constexpr double kEdgeLevel = 0.5;
constexpr double kSoftnessPixels = 1.5;
constexpr double kSoftnessFraction = 0.002;

// Per pixel of the picture: a gum disc centre, a pixel a gum disc may
// reach, the same two for the background; a pixel near the gum's edge that
// is not gum-like, and a gum disc centre near enough to it to be tested.
constexpr std::uint8_t kGumCentre = 1, kGumReach = 2, kBackgroundCentre = 4, kBackgroundReach = 8;
constexpr std::uint8_t kBackdropLike = 16, kNearEdge = 32;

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
    TFullField(const TMask& mask, int factor, int width)
        : m_w(mask.Width()), m_h(mask.Height()), m_factor(factor), m_field(mask.Size()) {
        const auto toOutside = SquaredDistances(mask, TFeatures::Zeros);
        const auto toInside = SquaredDistances(mask, TFeatures::NonZeros);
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
    int m_w, m_h, m_factor;
    std::vector<float> m_field;
    std::vector<int> m_x0, m_x1;
    std::vector<float> m_tx;
};

// The regions' pixels whose level is at least `least`.
TMask LevelMask(const TMask& regions, std::uint8_t least) {
    TMask m(regions.Width(), regions.Height());
    for (std::size_t i = 0; i < m.Size(); ++i) m.Data()[i] = (regions.Data()[i] & kLevels) >= least;
    return m;
}

// The regions' pixels that carry `flag`.
TMask FlagMask(const TMask& regions, std::uint8_t flag) {
    TMask m(regions.Width(), regions.Height());
    for (std::size_t i = 0; i < m.Size(); ++i) m.Data()[i] = (regions.Data()[i] & flag) != 0;
    return m;
}

// The signed distances to each found edge.
struct TEdgeFields {
    TEdgeFields(const TMask& regions, int factor, int width)
        : Sure(LevelMask(regions, kSureGum), factor, width),
          Likely(LevelMask(regions, kLikelyGum), factor, width),
          Shaded(FlagMask(regions, kShaded), factor, width),
          Outside(LevelMask(regions, kMaybeGum), factor, width),
          Rough(FlagMask(regions, kRough), factor, width) {}
    TFullField Sure, Likely, Shaded, Outside, Rough;
};

// How far disc centres keep from the found edges, and how far the tests
// reach, in picture pixels.
struct TReach {
    float Reach, SureCentre, CleanCentre, RoughNear, ShadeCentre, BackgroundCentre, SharpCentre;
    double SoftReach;
    float Band, BandOutside;
};

TReach ReachOf(const TStrokeScale& s) {
    const int shortest = s.Shortest, factor = s.Factor, brushRadius = s.BrushRadius;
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
    TReach r;
    // The interpolated distances change by at most about sqrt(2) per pixel,
    // so no pixel within a brush radius of a centre is left out of the test
    // by the wider reach allowed here.
    r.Reach = 1.5f * brushRadius + 2;
    r.SureCentre = static_cast<float>(sureMargin + brushRadius);
    r.CleanCentre = static_cast<float>(kCleanGumMargin * shortest + factor + brushRadius);
    // A centre this near a rough zone may have its nearest edge in it.
    r.RoughNear = -r.SureCentre;
    r.ShadeCentre = static_cast<float>(shadeMargin + brushRadius);
    r.BackgroundCentre = static_cast<float>(backgroundMargin + brushRadius);
    r.SharpCentre = static_cast<float>(sharpMargin + brushRadius);
    // The picture's own pixels are judged in a band along the found edge
    // of the gum: from as far inside it as the found edge may overshoot
    // (the reduced pixel twice, for its block and the 3 x 3 average, and
    // two pixels of the picture's own blur) to as far outside as a gum disc
    // kept off by the softness may reach.
    r.SoftReach = brushRadius + kSoftnessPixels + kSoftnessFraction * shortest;
    r.Band = 2.0f * factor + 2;
    r.BandOutside = static_cast<float>(1.5 * r.SoftReach + 2);
    return r;
}

// Whether the picture's pixel `bgr` at (x, y) near the gum's edge differs
// from photograph p's backdrop by too little to be gum beside the gum there.
bool LooksLikeBackdrop(const std::uint8_t* bgr, int x, int y, const TPhotograph& p, const TSpecimenMap& map, int factor) {
    const auto& linear = LinearTable();
    const TLab c = LabOfLinear(linear[bgr[2]] / 65535.0, linear[bgr[1]] / 65535.0, linear[bgr[0]] / 65535.0);
    const double rx = (x + 0.5) / factor - 0.5, ry = (y + 0.5) / factor - 0.5;
    const TLab b = p.Backdrop.Plane.At(rx, ry);
    const int cx = std::clamp(static_cast<int>(std::lround(rx)), 0, map.Regions.Width() - 1);
    const int cy = std::clamp(static_cast<int>(std::lround(ry)), 0, map.Regions.Height() - 1);
    const double td = std::max(p.Backdrop.Low, kEdgeLevel * map.LevelBeyondShadow(cx, cy));
    const double tf = std::max(kDarkerThanShadow, kEdgeLevel * map.LevelInFull(cx, cy));
    return !(Difference(c, b, kShadowWeight) > td || Difference(c, b, 1.0) > tf);
}

// Every pixel's bits (kGumCentre ... kNearEdge).
TMask MarkPixels(const TBitmap24& picture, const std::vector<TPhotograph>& photographs, const TSpecimenMap& map,
                 const TStrokeScale& scale, const TReach& r) {
    const int width = picture.Width(), height = picture.Height();
    const TEdgeFields fields(map.Regions, scale.Factor, width);
    TMask where(width, height);
    std::vector<int> partOf(width, -1);
    for (std::size_t k = 0; k < photographs.size(); ++k)
        for (int x = photographs[k].Left; x < photographs[k].Right; ++x) partOf[x] = static_cast<int>(k);
    std::vector<float> sureRow(width), likelyRow(width), shadedRow(width), outsideRow(width), roughRow(width);
    for (int y = 0; y < height; ++y) {
        fields.Sure.Row(y, sureRow.data());
        fields.Likely.Row(y, likelyRow.data());
        fields.Shaded.Row(y, shadedRow.data());
        fields.Outside.Row(y, outsideRow.data());
        fields.Rough.Row(y, roughRow.data());
        std::uint8_t* bits = where.Row(y);
        for (int x = 0; x < width; ++x) {
            // In likely gum, a disc keeps off the edge as in sure gum, and
            // further off what may be a shadow.
            const float gumCentre = roughRow[x] >= r.RoughNear ? r.SureCentre : r.CleanCentre;
            const float likely = std::min(likelyRow[x] - gumCentre, -shadedRow[x] - r.ShadeCentre);
            const float g = std::max(sureRow[x] - gumCentre, likely);
            const float o = std::min(-outsideRow[x] - r.SharpCentre, -shadedRow[x] - r.BackgroundCentre);
            bits[x] = static_cast<std::uint8_t>((g >= 0) | ((g >= -r.Reach) << 1) | ((o >= 0) << 2) |
                                                ((o >= -r.Reach) << 3));
        }
        const std::uint8_t* px = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const float d = likelyRow[x];
            if ((bits[x] & kGumCentre) && d < r.Band + r.BandOutside) bits[x] |= kNearEdge;
            if (d >= r.Band || d < -r.BandOutside) continue;
            const int k = partOf[x];
            if (k < 0 || y >= photographs[k].Height) continue;
            if (LooksLikeBackdrop(px + 3 * x, x, y, photographs[k], map, scale.Factor)) bits[x] |= kBackdropLike;
        }
    }
    return where;
}

}  // namespace

T2DIntegerArray PaintStrokes(const TBitmap24& picture, const std::vector<TPhotograph>& photographs,
                             const TSpecimenMap& map, const TStrokeScale& scale) {
    const int width = picture.Width(), height = picture.Height();
    const TReach r = ReachOf(scale);
    TMask where = MarkPixels(picture, photographs, map, scale, r);
    // Gum discs keep the picture's softness off every pixel that does not
    // look like gum.
    ForEachNear(
        width, height, r.SoftReach, [&](int x, int y) { return (where(x, y) & kBackdropLike) != 0; },
        [&](int x, int y) { return (where(x, y) & kNearEdge) != 0; },
        [&](int x, int y) { where(x, y) &= static_cast<std::uint8_t>(~kGumCentre); });
    T2DIntegerArray strokes(width, height, 0);
    ForEachNear(
        width, height, scale.BrushRadius, [&](int x, int y) { return (where(x, y) & kGumCentre) != 0; },
        [&](int x, int y) { return (where(x, y) & kGumReach) != 0; }, [&](int x, int y) { strokes(x, y) = 1; });
    // Background never covers gum strokes.
    ForEachNear(
        width, height, scale.BrushRadius, [&](int x, int y) { return (where(x, y) & kBackgroundCentre) != 0; },
        [&](int x, int y) { return (where(x, y) & kBackgroundReach) != 0 && strokes(x, y) == 0; },
        [&](int x, int y) { strokes(x, y) = 2; });
    return strokes;
}

}  // namespace mixalys::proposal
