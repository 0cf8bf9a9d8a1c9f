/*
 * Paints photographs of gum on a backdrop with exactly known outlines, and writes them as PNG or
 * JPEG. MakeSpecimen turns a recipe into one or two scenes, Arrange places gum and clutter, Render
 * paints the pixels, and TrueMask rasterises the same outlines at a requested size. The values of
 * a scene come in turn from one TDraw seeded by the recipe, so adding or removing a draw changes
 * those that follow. Lengths are in photograph pixels with y downwards, pixel centres lie at +
 * 0.5, and signed distances are positive inside the gum.
 */
#include "support/SyntheticSpecimen.h"

#include "image/PngWriter.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace mixalys::synthetic {

namespace {

constexpr double Pi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Randomness: a counter-based hash, so that every value depends only on the
// seed and where it is used, never on the order of the calls.

std::uint64_t Mix(std::uint64_t z) {
    // The SplitMix64 step. The addition, the shifts with XOR and the odd multipliers can all be
    // undone, so two different inputs cannot give the same output.
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t Hash(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    // The arguments enter at different depths of the nesting, so exchanging a and b is not
    // neutral: noise at (3, 8) is unrelated to noise at (8, 3).
    return Mix(Mix(Mix(seed ^ Mix(a)) ^ b) ^ (c * 0x632be59bd9b4e019ull));
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result lies
// in [0, 1) and cannot reach 1, which TDraw::Integer relies on.
double Unit(std::uint64_t h) { return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0); }

// Draws the values of one picture in turn.
class TDraw {
public:
    explicit TDraw(std::uint64_t seed) : m_seed(seed) {}
    // The counter moves on before the hash is taken, and the last number (77, 78 or 79) keeps the
    // three kinds of draw apart: an Integer at some position does not repeat the bits of a Uniform
    // there.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(Hash(m_seed, ++m_count, 77)); }
    // Both ends are included: for Integer(0, 4) a unit value of 0.99 gives 0.99 * 5 = 4.95, cut to
    // 4. Negative bounds work too, as only the offset from lo is cut.
    int Integer(int lo, int hi) { return lo + static_cast<int>(Unit(Hash(m_seed, ++m_count, 78)) * (hi - lo + 1)); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    // A seed for noise that is hashed from pixel positions, so that painting a picture uses up no
    // draws of this sequence.
    std::uint64_t Seed() { return Hash(m_seed, ++m_count, 79); }

private:
    std::uint64_t m_seed;
    std::uint64_t m_count = 0;
};

// About normally distributed, mean 0 and deviation 1: the sum of four
// uniform values, rescaled.
double PixelNoise(std::uint64_t seed, int x, int y, int c) {
    // One hash is cut into four 16-bit parts. Their sum over 65535 runs from 0 to 4 with mean 2
    // and variance 4/12, so subtracting 2 and multiplying by the square root of 3 gives deviation
    // 1. No value goes beyond about 3.46 either way.
    const std::uint64_t h = Hash(seed, static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), c);
    const double sum = static_cast<double>(h & 0xffff) + static_cast<double>((h >> 16) & 0xffff) +
                       static_cast<double>((h >> 32) & 0xffff) + static_cast<double>(h >> 48);
    return (sum / 65535.0 - 2.0) * 1.7320508;
}

// Smooth value noise in [-1, 1] with features about one unit apart.
double ValueNoise(std::uint64_t seed, double x, double y) {
    // Floor, not a cast alone, finds the lattice cell, since coordinates left of or above a gum's
    // centre are negative and a cast would fold two cells together around 0.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    auto at = [&](std::int64_t i, std::int64_t j) {
        return Unit(Hash(seed, static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j), 5)) * 2.0 - 1.0;
    };
    double tx = x - fx, ty = y - fy;
    // Easing the fractions makes the slope 0 at the lattice points; plain linear mixing would show
    // creases along the cell borders.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
    const double bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

double Smoothstep(double lo, double hi, double v) {
    // Needs lo < hi, as it divides by their difference. Smoothstep(0, 10, 2.5) has t = 0.25 and
    // gives 0.0625 * 2.5 = 0.156; below lo it is 0 and above hi it is 1.
    const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

using TColour = std::array<double, 3>;  // red, green, blue, 0 .. 255

TColour Lerp(const TColour& a, const TColour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

TColour Jitter(TDraw& draw, TColour c, double amount) {
    for (double& v : c) v = std::clamp(v + draw.Uniform(-amount, amount), 0.0, 255.0);
    return c;
}

std::array<TColour, 2> GumColours(TGumPair pair, TDraw& draw) {
    const TColour blue{35, 85, 190}, pink{232, 110, 150}, green{50, 160, 85}, red{195, 30, 45},
        yellow{238, 205, 45}, purple{105, 45, 135};
    // Gum base is a warm white, never the blue-white of paper.
    const TColour white{238 + draw.Uniform(-5, 5), 232 + draw.Uniform(-5, 5), 214 + draw.Uniform(-8, 6)};
    // The white has used three draws by now even if the pair has none. A pair with white thus
    // takes six draws in all and one without takes nine, so changing the pair also changes what is
    // drawn after it.
    switch (pair) {
        case TGumPair::BluePink: return {Jitter(draw, blue, 12), Jitter(draw, pink, 12)};
        case TGumPair::GreenPink: return {Jitter(draw, green, 12), Jitter(draw, pink, 12)};
        case TGumPair::RedWhite: return {Jitter(draw, red, 12), white};
        case TGumPair::YellowPurple: return {Jitter(draw, yellow, 10), Jitter(draw, purple, 12)};
        case TGumPair::BlueWhite: return {Jitter(draw, blue, 12), white};
    }
    return {blue, pink};
}

// ---------------------------------------------------------------------------
// Things drawn on the backdrop as thick line segments: a label's writing, a
// ruler's ticks.

struct TSegment {
    double X0, Y0, X1, Y1, Width;
    TColour Ink;
};

double SegmentDistance(const TSegment& s, double x, double y) {
    const double dx = s.X1 - s.X0, dy = s.Y1 - s.Y0;
    const double len2 = dx * dx + dy * dy;
    // The foot of the perpendicular as a fraction of the segment, held to its ends so that strokes
    // get round caps. For (0, 0) to (10, 0) and the point (13, 4), t = 1.3 becomes 1 and the
    // distance is 5. A segment of no length counts as a point.
    double t = len2 > 0 ? ((x - s.X0) * dx + (y - s.Y0) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (s.X0 + t * dx), y - (s.Y0 + t * dy));
}

// A rectangle lying on the backdrop, turned by Angle about its centre.
struct TStrip {
    double CentreX = 0, CentreY = 0, Length = 0, Thickness = 0, Angle = 0;
    TColour Body{};
    double Shine = 0;  // a metal ruler's light band along its length
    std::vector<TSegment> Marks;

    // (along, across) in the strip's frame, from its centre.
    std::pair<double, double> Frame(double x, double y) const {
        // Turns the picture's axes into the strip's. With Angle a quarter turn, a point 5 pixels
        // below the centre comes out as along 5, across 0. Picture undoes this, and the two must
        // change together.
        const double c = std::cos(Angle), s = std::sin(Angle);
        const double dx = x - CentreX, dy = y - CentreY;
        return {dx * c + dy * s, -dx * s + dy * c};
    }
    std::pair<double, double> Picture(double along, double across) const {
        const double c = std::cos(Angle), s = std::sin(Angle);
        return {CentreX + along * c - across * s, CentreY + along * s + across * c};
    }
    // Coverage of the body at a pixel centre, with a one-pixel soft edge.
    double Coverage(double x, double y) const {
        const auto [u, v] = Frame(x, y);
        // The distance to the nearest edge, positive inside. In a strip 100 long, a point 49.75
        // along from the centre and well inside across has 0.25 left and gets coverage 0.75.
        const double inside = std::min(Length / 2 - std::abs(u), Thickness / 2 - std::abs(v));
        return std::clamp(inside + 0.5, 0.0, 1.0);
    }
    // The bounding circle's radius.
    double Reach() const { return 0.5 * std::hypot(Length, Thickness); }
};

// Marks are kept in the strip's own frame (along, across from its centre),
// so that the strip can be moved and turned afterwards.
void AddMark(TStrip& strip, double u0, double v0, double u1, double v1, double width, const TColour& ink) {
    strip.Marks.push_back({u0, v0, u1, v1, width, ink});
}

// A written label: a slip of paper with two or three lines of handwriting.
TStrip MakeLabel(TDraw& draw, double length, double thickness) {
    TStrip label;
    label.Length = length;
    label.Thickness = thickness;
    label.Angle = draw.Uniform(-0.1, 0.1);
    label.Body = draw.Chance(0.7) ? Jitter(draw, {249, 248, 243}, 4) : Jitter(draw, {250, 236, 130}, 8);
    const TColour ink = draw.Chance(0.5) ? Jitter(draw, {30, 40, 115}, 10) : Jitter(draw, {28, 28, 30}, 6);
    const int lines = draw.Integer(2, 3);
    // Spreads the lines evenly: a slip 80 thick with three lines has a line height of 20 and
    // letters 12 high, whose baselines at -14, 6 and 26 centre the letters on -20, 0 and 20.
    const double lineHeight = thickness / (lines + 1);
    const double letter = lineHeight * 0.6;
    const double pen = std::max(1.2, letter * 0.13);
    for (int line = 0; line < lines; ++line) {
        const double base = -thickness / 2 + lineHeight * (line + 1) + letter / 2;
        double u = -length / 2 + letter * draw.Uniform(0.6, 1.5);
        // Drawn anew for each line, so the right margin is ragged. A last letter begun just before
        // the end may reach a little past the slip; Render cuts marks off at the strip's edge.
        const double end = length / 2 - letter * draw.Uniform(0.6, 3.0);
        while (u < end) {
            const int letters = draw.Integer(2, 7);
            for (int k = 0; k < letters && u < end; ++k) {
                // A letter: a short pen path through three to five points.
                double pu = u + draw.Uniform(0, letter * 0.5), pv = base - draw.Uniform(0, letter);
                const int points = draw.Integer(3, 5);
                for (int p = 1; p < points; ++p) {
                    const double nu = u + draw.Uniform(0, letter * 0.7), nv = base - draw.Uniform(0, letter);
                    AddMark(label, pu, pv, nu, nv, pen, ink);
                    pu = nu, pv = nv;
                }
                // Letters advance by less than their height and may touch, as joined handwriting
                // does.
                u += letter * draw.Uniform(0.7, 0.95);
            }
            u += letter * draw.Uniform(0.8, 1.4);  // the space between words
        }
    }
    return label;
}

// A ruler: plastic, clear, wood or steel, with millimetre ticks and numbers.
TStrip MakeRuler(TDraw& draw, double length, double thickness, const TColour& backdrop) {
    TStrip ruler;
    ruler.Length = length;
    ruler.Thickness = thickness;
    ruler.Angle = draw.Uniform(-0.06, 0.06);
    switch (draw.Integer(0, 3)) {
        case 0: ruler.Body = Jitter(draw, {241, 241, 236}, 4); break;
        case 1:  // clear plastic: the backdrop, a little lighter and bluer
            ruler.Body = {std::min(255.0, backdrop[0] * 1.05 + 6), std::min(255.0, backdrop[1] * 1.05 + 8),
                          std::min(255.0, backdrop[2] * 1.05 + 12)};
            break;
        case 2: ruler.Body = Jitter(draw, {205, 168, 108}, 10); break;
        default:
            ruler.Body = Jitter(draw, {168, 170, 175}, 6);
            ruler.Shine = 0.25;
            break;
    }
    const TColour ink = Jitter(draw, {25, 25, 28}, 5);
    const double pitch = thickness * draw.Uniform(0.09, 0.14);  // a millimetre
    const double pen = std::max(1.0, pitch * 0.22);
    // Ticks grow inwards from this one long edge; the opposite edge stays bare.
    const double edge = -thickness / 2;
    int mm = 0;
    for (double u = -length / 2 + pitch; u < length / 2 - pitch; u += pitch, ++mm) {
        // Ten-tick marks are longest, five-tick marks shorter and the rest shortest. The first
        // tick, mm = 0, is a long one but gets no number.
        const double tick = thickness * (mm % 10 == 0 ? 0.45 : mm % 5 == 0 ? 0.32 : 0.2);
        AddMark(ruler, u, edge, u, edge + tick, pen, ink);
        if (mm % 10 == 0 && mm > 0) {
            // A number: a small closed loop of pen strokes beside the tick.
            const double size = thickness * 0.16, v = edge + thickness * 0.68;
            AddMark(ruler, u - size * 0.3, v - size, u + size * 0.3, v - size, pen, ink);
            AddMark(ruler, u + size * 0.3, v - size, u + size * 0.3, v + size * 0.2, pen, ink);
            AddMark(ruler, u + size * 0.3, v + size * 0.2, u - size * 0.3, v + size * 0.2, pen, ink);
        }
    }
    return ruler;
}

// ---------------------------------------------------------------------------
// One photograph's scene.

struct TScene {
    int Width = 0, Height = 0;
    TBackdrop Backdrop{};
    TColour BackdropColour{};
    double Blotch = 0.02;     // low-frequency unevenness of the backdrop
    double Grain = 1.0;       // the backdrop's own fine texture, in levels
    double Weave = 0;         // cloth: a fine woven pattern
    double WeavePitch = 4;
    double GridPitch = 0;     // a cutting mat's printed grid, 0 for none
    double GridWidth = 1;
    TColour GridColour{};
    double Noise = 2.0;       // the camera's noise, in levels
    // The relative change of brightness half a diagonal from the centre along the unit vector
    // (GradientX, GradientY).
    double Gradient = 0;
    double GradientX = 1, GradientY = 0;
    std::array<TColour, 2> Gum{};
    double Mixing = 0;
    double Contrast = 1;  // how far the two colours stay apart: (1 - Mixing)^1.5
    std::vector<TOutline> Outlines;
    // Parallel to Outlines, one entry per specimen: Arrange appends to all three together and
    // GumAt reads them with the same index.
    std::vector<double> PatternAngle, PatternOffset;
    bool Shadow = false;
    double ShadowX = 0, ShadowY = 0, ShadowBlur = 10, ShadowDepth = 0.25;
    std::vector<TStrip> Clutter;
    // The source of all the noise in a picture. The noise functions get it combined by XOR with
    // different constants, so that grain, blotches and streaks do not follow one another.
    std::uint64_t Seed = 0;
};

TColour BackdropAt(const TScene& s, int x, int y) {
    TColour c = s.BackdropColour;
    // Blotches are about a twelfth of the smaller side across, so the unevenness looks alike at
    // different picture sizes.
    const double scale = std::min(s.Width, s.Height) / 12.0;
    const double blotch = 1 + s.Blotch * ValueNoise(s.Seed ^ 0x51, x / scale, y / scale);
    double weave = 0;
    if (s.Weave > 0)
        weave = s.Weave * std::sin(2 * Pi * x / s.WeavePitch) * std::sin(2 * Pi * y / s.WeavePitch) +
                0.5 * s.Weave * ValueNoise(s.Seed ^ 0x52, x / 2.5, y / 7.0);
    const double grain = s.Grain * PixelNoise(s.Seed ^ 0x53, x, y, 3);
    // Blotch and weave scale the colour and so darken a pale backdrop by more levels than a dark
    // one, while grain adds the same levels to the three channels and leaves the tint nearly
    // alone.
    for (double& v : c) v = v * (blotch + weave) + grain;
    if (s.GridPitch > 0) {
        // The remainder is the signed distance to the nearest multiple of the pitch, so a line
        // gets both its halves. With pitch 100 and width 3, x = 98 lies 1.5 from the line at 100
        // and gets 1.5 - 1.5 + 0.5 = 0.5 of its colour.
        const double gx = std::abs(std::remainder(x + 0.5, s.GridPitch));
        const double gy = std::abs(std::remainder(y + 0.5, s.GridPitch));
        const double line = std::clamp(s.GridWidth / 2 - std::min(gx, gy) + 0.5, 0.0, 1.0);
        c = Lerp(c, s.GridColour, line);
    }
    return c;
}

// The gum's colour inside outline k at (x, y), before light and noise.
TColour GumAt(const TScene& s, std::size_t k, double x, double y, double sd) {
    const TOutline& o = s.Outlines[k];
    // Positions in units of the radius, so that the pattern grows with the piece.
    const double u = (x - o.CentreX) / o.Radius, v = (y - o.CentreY) / o.Radius;
    const double ca = std::cos(s.PatternAngle[k]), sa = std::sin(s.PatternAngle[k]);
    const double m = s.Mixing;
    // Folding draws the boundary between the colours out into swirling
    // streaks, more and finer the longer the gum was chewed.
    const double warp = (0.15 + 0.5 * m) * ValueNoise(s.Seed ^ (0x61 + k), u * 2.2, v * 2.2) +
                        (0.05 + 0.25 * m) * ValueNoise(s.Seed ^ (0x71 + k), u * 5.0 + 7, v * 5.0);
    const double along = (u * ca + v * sa) + warp;
    const double across = -u * sa + v * ca;
    // Without mixing, the stripes are about one radius wide, so a piece shows few of them; at full
    // mixing they are seven times as narrow. The offset shifts the seam away from the middle.
    const double field = std::sin(Pi * (1 + 6 * m) * (along + 0.1 * std::sin(3 * across)) + s.PatternOffset[k]);
    // The seam between the colours softens as they blend into each other.
    const double softness = 0.04 + 0.9 * m * m;
    double p = Smoothstep(-softness, softness, field);
    // Pulls both colours towards their average. At Mixing 0.5 the contrast is 0.354 and p stays
    // between 0.32 and 0.68; at Mixing 1 it is 0 and the gum has one even base colour.
    p = 0.5 + (p - 0.5) * s.Contrast;
    TColour c = Lerp(s.Gum[0], s.Gum[1], p);
    // A chewed surface is uneven, and the rounded rim faces away from the
    // light.
    const double mottle = 1 + 0.04 * ValueNoise(s.Seed ^ (0x81 + k), u * 7, v * 7);
    // Right at the edge the gum keeps 78 % of its brightness, rising to all of it at 6 % of the
    // radius inside.
    const double rim = 1 - 0.22 * (1 - Smoothstep(0, 0.06 * o.Radius, sd));
    for (double& ch : c) ch *= mottle * rim;
    return c;
}

// The order within a pixel matters: backdrop, clutter, shadow, gum, then light and noise over them
// all. Shading before the gum is laid on keeps the shadow off the gum itself. Writing and ticks
// follow in a pass of their own, since testing hundreds of small marks at each pixel would be
// slow.
TBitmap24 Render(const TScene& s) {
    TBitmap24 picture(s.Width, s.Height);
    const double cx = s.Width / 2.0, cy = s.Height / 2.0, halfDiagonal = std::hypot(cx, cy);
    // For each outline, a radius beyond which the gum covers nothing: the longest axis with all
    // lobes at their peak, and 2 pixels for the soft edge. Pixels farther out skip the costlier
    // SignedDistance. If the shape gains a new way to bulge, this bound must grow with it.
    std::vector<double> reach;
    for (const TOutline& o : s.Outlines) {
        double lobes = 1;
        for (double a : o.Harmonics) lobes += std::abs(a);
        reach.push_back(o.Radius * o.Elongation * lobes + 2);
    }
    const double shadowReach = std::hypot(s.ShadowX, s.ShadowY) + s.ShadowBlur + 2;
    for (int y = 0; y < s.Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < s.Width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            TColour c = BackdropAt(s, x, y);
            for (const TStrip& strip : s.Clutter) {
                if (std::hypot(px - strip.CentreX, py - strip.CentreY) > strip.Reach() + 2) continue;
                const double cover = strip.Coverage(px, py);
                if (cover <= 0) continue;
                TColour body = strip.Body;
                if (strip.Shine > 0) {
                    // Across the strip from -1 to 1. The light band peaks at 0.3: with Shine 0.25
                    // the factor is 1.125 there and 0.8 at the edge at -1.
                    const double across = strip.Frame(px, py).second / (strip.Thickness / 2);
                    for (double& v : body) v *= 1 + strip.Shine * (0.5 - std::abs(across - 0.3));
                }
                c = Lerp(c, body, cover);
            }
            double gum = 0;  // coverage by a specimen
            std::size_t which = 0;
            double shade = 1;
            for (std::size_t k = 0; k < s.Outlines.size(); ++k) {
                const TOutline& o = s.Outlines[k];
                const double d = std::hypot(px - o.CentreX, py - o.CentreY);
                if (s.Shadow && d <= reach[k] + shadowReach) {
                    // The shadow is the outline itself moved by the offset: a pixel is shaded as
                    // the point that far back from it lies in or near the gum. Shadows of several
                    // specimens add up, and the floor of 0.3 below keeps them from going black.
                    const double sd = o.SignedDistance(px - s.ShadowX, py - s.ShadowY);
                    shade -= s.ShadowDepth * Smoothstep(-s.ShadowBlur, s.ShadowBlur, sd);
                }
                if (d > reach[k]) continue;
                const double sd = o.SignedDistance(px, py);
                // A pixel whose centre lies on the outline is half covered, so coverage above one
                // half means a positive distance, the very test TrueMask makes.
                const double cover = std::clamp(sd + 0.5, 0.0, 1.0);
                // Where soft edges of two pieces meet, the one covering more gives the pixel its
                // colour.
                if (cover > gum) gum = cover, which = k;
            }
            for (double& v : c) v *= std::max(shade, 0.3);
            if (gum > 0) {
                const double sd = s.Outlines[which].SignedDistance(px, py);
                c = Lerp(c, GumAt(s, which, px, py, std::max(sd, 0.0)), gum);
            }
            // With Gradient 0.15 the factor runs from 0.85 to 1.15 between opposite corners when
            // the direction follows that diagonal, and is 1 in the middle.
            const double light =
                1 + s.Gradient * ((px - cx) * s.GradientX + (py - cy) * s.GradientY) / halfDiagonal;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = c[ch] * light + s.Noise * PixelNoise(s.Seed, x, y, ch);
                // Bytes in the order blue, green, red.
                row[3 * x + 2 - ch] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    // Marks are painted over whatever is there, gum included, and count on Arrange to hold strip
    // and gum apart. The ends are stored in the strip's frame and turned into the picture here.
    for (const TStrip& strip : s.Clutter) {
        for (const TSegment& seg : strip.Marks) {
            const auto [ax, ay] = strip.Picture(seg.X0, seg.Y0);
            const auto [bx, by] = strip.Picture(seg.X1, seg.Y1);
            // The mark's bounding box with room for the pen, cut to the picture. For a mark wholly
            // outside the first bound exceeds the last and nothing is painted.
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - seg.Width - 1)));
            const int x1 = std::min(s.Width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + seg.Width + 1)));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - seg.Width - 1)));
            const int y1 = std::min(s.Height - 1, static_cast<int>(std::ceil(std::max(ay, by) + seg.Width + 1)));
            for (int y = y0; y <= y1; ++y) {
                std::uint8_t* row = picture.ScanLine(y);
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const auto [u, v] = strip.Frame(px, py);
                    // The strip's coverage trims the ink, so that ticks starting on the ruler's
                    // edge do not stick out over the backdrop.
                    const double ink = std::clamp(seg.Width / 2 - SegmentDistance(seg, u, v) + 0.5, 0.0, 1.0) *
                                       strip.Coverage(px, py);
                    if (ink <= 0) continue;
                    // The bytes already carry light and noise, so only the ink still needs the
                    // light before blending.
                    const double light =
                        1 + s.Gradient * ((px - cx) * s.GradientX + (py - cy) * s.GradientY) / halfDiagonal;
                    for (int ch = 0; ch < 3; ++ch) {
                        std::uint8_t& byte = row[3 * x + 2 - ch];
                        byte = static_cast<std::uint8_t>(
                            std::clamp(std::lround(byte * (1 - ink) + seg.Ink[ch] * light * ink), 0L, 255L));
                    }
                }
            }
        }
    }
    return picture;
}

TOutline DrawOutline(TDraw& draw, double radius) {
    TOutline o;
    o.Radius = radius;
    o.Elongation = draw.Uniform(1.0, 1.3);
    o.Angle = draw.Uniform(0, Pi);
    // Lobe k has k + 2 waves around the outline (see SignedDistance) and an amplitude of at most
    // 0.09 / (k + 1). Even if all six pull inwards together they take 0.22 of the radius, so the
    // edge stays well away from the centre.
    for (int k = 0; k < 6; ++k) {
        o.Harmonics[k] = draw.Uniform(0, 0.09) / (k + 1);
        o.Phases[k] = draw.Uniform(0, 2 * Pi);
    }
    return o;
}

double Reach(const TOutline& o) {
    // Adds the amplitudes without taking absolute values, which holds only because DrawOutline
    // draws none below 0. The result is proportional to Radius, and Arrange relies on that when
    // shrinking.
    double lobes = 1;
    for (double a : o.Harmonics) lobes += a;
    return o.Radius * o.Elongation * lobes;
}

// Places the specimens, and the clutter on one side, so that nothing
// overlaps: the clutter keeps a gap of 3 % of the smaller side from the gum.
void Arrange(TScene& s, TDraw& draw, TClutter clutter, int specimens) {
    const double side = std::min(s.Width, s.Height);
    const double gap = 0.04 * side;
    // The free area for the specimens: the picture less the clutter's band.
    double left = 0, top = 0, right = s.Width, bottom = s.Height;
    if (clutter != TClutter::None) {
        const bool alongWidth = s.Width >= s.Height;  // the strip lies along the longer side
        const double length = (alongWidth ? s.Width : s.Height) *
                              (clutter == TClutter::Ruler ? draw.Uniform(0.55, 1.05) : draw.Uniform(0.25, 0.4));
        const double thickness = side * (clutter == TClutter::Ruler ? draw.Uniform(0.045, 0.065) : draw.Uniform(0.1, 0.15));
        TStrip strip = clutter == TClutter::Ruler ? MakeRuler(draw, length, thickness, s.BackdropColour)
                                                  : MakeLabel(draw, length, thickness);
        const bool first = draw.Chance(0.5);  // top or left; else bottom or right
        const double edgeGap = side * draw.Uniform(0.03, 0.07);
        // The depth the strip takes from the picture's border, its tilt included. With thickness
        // 50, length 1000, a sine of 0.05 and an edge gap of 40 the band is 140 deep; the centre
        // goes to 90 and the strip fills 40 to 140.
        const double band = thickness + std::abs(std::sin(strip.Angle)) * length + edgeGap;
        // The position along the side is free, so a long ruler may run off one end of the picture
        // or both, as in a real photograph.
        const double along = (alongWidth ? s.Width : s.Height) * draw.Uniform(0.35, 0.65);
        const double across = first ? band - thickness / 2 - std::abs(std::sin(strip.Angle)) * length / 2
                                    : (alongWidth ? s.Height : s.Width) - band + thickness / 2 +
                                          std::abs(std::sin(strip.Angle)) * length / 2;
        if (alongWidth) {
            strip.CentreX = along, strip.CentreY = across;
            (first ? top : bottom) = first ? band + gap : s.Height - band - gap;
        } else {
            // The quarter turn comes after band and position are worked out, since those need the
            // sine of the small tilt alone.
            strip.Angle += Pi / 2;
            strip.CentreX = across, strip.CentreY = along;
            (first ? left : right) = first ? band + gap : s.Width - band - gap;
        }
        s.Clutter.push_back(std::move(strip));
    }
    const double margin = 0.05 * side;
    left += margin, top += margin, right -= margin, bottom -= margin;
    // The specimens stand side by side in columns of equal width.
    const double width = (right - left) / specimens, height = bottom - top;
    for (int k = 0; k < specimens; ++k) {
        TOutline o = DrawOutline(draw, side * draw.Uniform(0.15, 0.27));
        // Shrink it until it fits its share of the free area.
        const double room = 0.5 * std::min(width, height);
        // One multiplication is enough, as Reach grows in step with Radius: a reach of 300 in a
        // room of 240 scales the radius by 0.8.
        if (Reach(o) > room) o.Radius *= room / Reach(o);
        const double slackX = width / 2 - Reach(o), slackY = height / 2 - Reach(o);
        // Moves the piece by at most 80 % of the space left on either side, so it stays within its
        // own column and clear of its neighbours.
        o.CentreX = left + width * (k + 0.5) + draw.Uniform(-slackX, slackX) * 0.8;
        o.CentreY = top + height / 2 + draw.Uniform(-slackY, slackY) * 0.8;
        s.Outlines.push_back(o);
        s.PatternAngle.push_back(draw.Uniform(0, 2 * Pi));
        s.PatternOffset.push_back(draw.Uniform(-0.6, 0.6));
    }
}

TScene MakeScene(const TSpecimenRecipe& r, int width, int height, TDraw& draw, const TColour& backdrop) {
    TScene s;
    s.Width = width;
    s.Height = height;
    s.Seed = draw.Seed();
    s.Backdrop = r.Backdrop;
    s.BackdropColour = backdrop;
    // Drawn even for a scanner, which replaces it below, so that the backdrop does not shift the
    // draws at this point.
    s.Noise = draw.Uniform(1.2, 3.0);
    switch (r.Backdrop) {
        case TBackdrop::WhitePaper: s.Blotch = 0.015, s.Grain = 1.5; break;
        case TBackdrop::GreyCard: s.Blotch = 0.02, s.Grain = 1.0; break;
        case TBackdrop::DarkCloth:
            s.Blotch = 0.06, s.Grain = 2.0, s.Weave = 0.12, s.WeavePitch = draw.Uniform(3, 6);
            break;
        case TBackdrop::ColouredMat:
            s.Blotch = 0.02, s.Grain = 1.2;
            if (draw.Chance(0.6)) {
                s.GridPitch = std::min(width, height) * draw.Uniform(0.05, 0.08);
                s.GridWidth = std::max(1.5, std::min(width, height) * 0.0025);
                // The printed lines are lighter than the mat: a channel of 40 becomes 79, and
                // bright ones stop at 255.
                for (int c = 0; c < 3; ++c) s.GridColour[c] = std::min(255.0, backdrop[c] * 1.35 + 25);
            }
            break;
        case TBackdrop::ScannerWhite: s.Blotch = 0.004, s.Grain = 0.3, s.Noise = 0.8; break;
    }
    s.Gum = GumColours(r.Pair, draw);
    s.Mixing = r.Mixing;
    s.Contrast = std::pow(1 - r.Mixing, 1.5);
    s.Gradient = r.Gradient;
    const double direction = draw.Uniform(0, 2 * Pi);
    s.GradientX = std::cos(direction), s.GradientY = std::sin(direction);
    Arrange(s, draw, r.Clutter, r.Specimens);
    s.Shadow = r.Shadow;
    // The shadow's four draws come last. Switching it on or off therefore leaves the gum, clutter
    // and colours of this photograph alone, though a second photograph drawn after it changes.
    if (s.Shadow) {
        const double side = std::min(width, height);
        const double angle = draw.Uniform(0, 2 * Pi), offset = side * draw.Uniform(0.005, 0.02);
        s.ShadowX = offset * std::cos(angle), s.ShadowY = offset * std::sin(angle);
        s.ShadowBlur = side * draw.Uniform(0.008, 0.025);
        s.ShadowDepth = draw.Uniform(0.15, 0.35);
    }
    return s;
}

TColour DrawBackdropColour(TBackdrop backdrop, TDraw& draw) {
    switch (backdrop) {
        case TBackdrop::WhitePaper: return Jitter(draw, {243, 243, 238}, 4);
        case TBackdrop::GreyCard: {
            const double grey = draw.Uniform(105, 175);
            return Jitter(draw, {grey, grey, grey + 3}, 5);
        }
        case TBackdrop::DarkCloth: {
            const TColour tints[] = {{26, 26, 30}, {24, 28, 48}, {40, 32, 28}};
            return Jitter(draw, tints[draw.Integer(0, 2)], 5);
        }
        case TBackdrop::ColouredMat: {
            const TColour mats[] = {{40, 105, 75}, {45, 75, 135}, {40, 118, 122}};
            return Jitter(draw, mats[draw.Integer(0, 2)], 8);
        }
        case TBackdrop::ScannerWhite: return Jitter(draw, {251, 251, 250}, 2);
    }
    return {128, 128, 128};
}

void WritePngFile(const std::filesystem::path& file, const TBitmap24& picture) {
    // Rows are packed without padding: the buffer is sized at three bytes a pixel and addressed by
    // RowBytes, so the two must agree. The bitmap's blue, green, red order is reversed on the way.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* bgr = picture.ScanLine(y);
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * picture.RowBytes();
        for (std::size_t i = 0; i < picture.RowBytes(); i += 3) out[i] = bgr[i + 2], out[i + 1] = bgr[i + 1], out[i + 2] = bgr[i];
    }
    WritePng(file, picture.Width(), picture.Height(), TPngColour::RGB, rgb.data());
}

}  // namespace

const char* NameOf(TGumPair pair) {
    switch (pair) {
        case TGumPair::BluePink: return "blue/pink";
        case TGumPair::GreenPink: return "green/pink";
        case TGumPair::RedWhite: return "red/white";
        case TGumPair::YellowPurple: return "yellow/purple";
        case TGumPair::BlueWhite: return "blue/white";
    }
    return "?";
}

const char* NameOf(TBackdrop backdrop) {
    switch (backdrop) {
        case TBackdrop::WhitePaper: return "white paper";
        case TBackdrop::GreyCard: return "grey card";
        case TBackdrop::DarkCloth: return "dark cloth";
        case TBackdrop::ColouredMat: return "coloured mat";
        case TBackdrop::ScannerWhite: return "scanner white";
    }
    return "?";
}

const char* NameOf(TClutter clutter) {
    switch (clutter) {
        case TClutter::None: return "nothing beside";
        case TClutter::Label: return "label";
        case TClutter::Ruler: return "ruler";
    }
    return "?";
}

double TOutline::SignedDistance(double x, double y) const {
    const double c = std::cos(Angle), s = std::sin(Angle);
    const double dx = x - CentreX, dy = y - CentreY;
    // Squeezing the long axis turns the ellipse into a circle, so one radius serves all
    // directions.
    const double u = (dx * c + dy * s) / Elongation, v = -dx * s + dy * c;
    const double theta = std::atan2(v, u);
    double edge = 1;
    // Waves start at two around the outline, because a single one would mostly shift the piece
    // instead of changing its shape.
    for (int k = 0; k < 6; ++k) edge += Harmonics[k] * std::sin((k + 2) * theta + Phases[k]);
    // Measured along the short axis, where the squeeze does not shorten it.
    return Radius * edge - std::hypot(u, v);
}

TSpecimenRecipe RandomRecipe(std::uint64_t seed) {
    // MakeSpecimen hashes the seed with another constant, so the values of the picture do not echo
    // those that chose its recipe.
    TDraw draw(Hash(seed, 0x7265636970ull));
    TSpecimenRecipe r;
    r.Seed = seed;
    // The bounds here and for backdrop and clutter are the first and last enumerators, so a new
    // one is picked only once its bound is raised.
    r.Pair = static_cast<TGumPair>(draw.Integer(0, 4));
    const double m = draw.Uniform(0, 1);
    // Gives the extremes weight: 15 % of recipes are unmixed, 15 % fully mixed, and only the rest
    // take a second draw for a value between.
    r.Mixing = m < 0.15 ? 0.0 : m > 0.85 ? 1.0 : draw.Uniform(0, 1);
    r.Backdrop = static_cast<TBackdrop>(draw.Integer(0, 4));
    r.Clutter = static_cast<TClutter>(draw.Integer(0, 2));
    const bool scanner = r.Backdrop == TBackdrop::ScannerWhite;
    // A scanner lights evenly and casts no shadow.
    r.Shadow = !scanner && draw.Chance(0.5);
    r.Gradient = draw.Uniform(0, scanner ? 0.03 : 0.15);
    // Quality 0 stands for PNG, here in one recipe of five; WriteFiles and Describe read it the
    // same way.
    r.JpegQuality = draw.Chance(0.2) ? 0 : draw.Integer(80, 95);
    r.Width = draw.Integer(800, 4000);
    const double shape = draw.Uniform(0, 1);
    // Half are 4:3, three in ten 3:2 and the rest upright 3:4. A width of 2000 gives heights of
    // 1500, 1333 or 2667.
    r.Height = static_cast<int>(std::lround(r.Width * (shape < 0.5 ? 0.75 : shape < 0.8 ? 2.0 / 3.0 : 4.0 / 3.0)));
    r.TwoPhotographs = draw.Chance(0.25);
    return r;
}

std::string Describe(const TSpecimenRecipe& r) {
    std::ostringstream out;
    out << "seed " << r.Seed << ": " << NameOf(r.Pair) << " mixed " << std::lround(r.Mixing * 100) << " % on "
        << NameOf(r.Backdrop) << ", " << NameOf(r.Clutter) << (r.Shadow ? ", shadow" : "") << ", light +-"
        << std::lround(r.Gradient * 100) << " %, " << r.Width << " x " << r.Height << " "
        << (r.JpegQuality ? "JPEG " + std::to_string(r.JpegQuality) : std::string("PNG"))
        << (r.TwoPhotographs ? ", two photographs" : "");
    if (r.Specimens != 1) out << ", " << r.Specimens << " specimens";
    return out.str();
}

// Without `render` the pictures stay empty, but sizes and outlines are the same, as Render takes
// nothing from `draw`. TrueMask can then be had without the cost of painting; WriteFiles needs the
// rendered pictures.
TSyntheticSpecimen MakeSpecimen(const TSpecimenRecipe& recipe, bool render) {
    TSyntheticSpecimen specimen;
    specimen.Recipe = recipe;
    TDraw draw(Hash(recipe.Seed, 0x70686f746full));
    const TColour backdrop = DrawBackdropColour(recipe.Backdrop, draw);
    const int photographs = recipe.TwoPhotographs ? 2 : 1;
    for (int p = 0; p < photographs; ++p) {
        int height = recipe.Height;
        // Now and then the second side is photographed a little closer.
        if (p == 1 && draw.Chance(0.25)) height = static_cast<int>(recipe.Height * 0.88);
        // Both photographs start from one backdrop colour, varied by up to 3 levels, while gum
        // colours, light and arrangement are drawn separately for each.
        const TScene scene = MakeScene(recipe, recipe.Width, height, draw, Jitter(draw, backdrop, 3));
        specimen.Photographs.push_back({render ? Render(scene) : TBitmap24(), scene.Width, scene.Height, scene.Outlines});
    }
    return specimen;
}

T2DByteArray TSyntheticSpecimen::TrueMask(int width, int height) const {
    T2DByteArray mask(width, height, 0);
    int composedWidth = 0, composedHeight = 0;
    // The photographs lie side by side with their tops aligned, the height being that of the
    // tallest. Below a shorter one the mask stays 0.
    for (const auto& p : Photographs) {
        composedWidth += p.Width;
        composedHeight = std::max(composedHeight, p.Height);
    }
    const double sx = static_cast<double>(composedWidth) / width, sy = static_cast<double>(composedHeight) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps the mask pixel's centre into the composed picture, then walks through the
            // photographs, taking off the width of those passed. With two photographs 1000 wide
            // and a mask 500 wide, x = 300 becomes 300.5 * 4 = 1202, which is 202 in the second.
            double px = (x + 0.5) * sx;
            const double py = (y + 0.5) * sy;
            for (const auto& p : Photographs) {
                if (px >= p.Width) {
                    px -= p.Width;
                    continue;
                }
                if (py < p.Height)
                    for (const TOutline& o : p.Specimens)
                        if (o.SignedDistance(px, py) > 0) mask(x, y) = 1;
                break;
            }
        }
    return mask;
}

std::vector<std::filesystem::path> TSyntheticSpecimen::WriteFiles(const std::filesystem::path& folder,
                                                                  const std::string& stem) const {
    std::vector<std::filesystem::path> files;
    // The files come back in the order of Photographs, the left-to-right order TrueMask assumes,
    // so callers should keep it when opening them.
    for (std::size_t i = 0; i < Photographs.size(); ++i) {
        const std::string name = stem + "-" + std::to_string(i + 1) + (Recipe.JpegQuality ? ".jpg" : ".png");
        files.push_back(folder / name);
        if (Recipe.JpegQuality) WriteJpeg(files.back(), Photographs[i].Picture, Recipe.JpegQuality);
        else WritePngFile(files.back(), Photographs[i].Picture);
    }
    return files;
}

void WriteJpeg(const std::filesystem::path& file, const TBitmap24& picture, int quality) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(picture.Width());
    c.image_height = static_cast<JDIMENSION>(picture.Height());
    c.input_components = 3;
    // A libjpeg-turbo colour space that takes the bitmap's byte order as it is. It must be set
    // before jpeg_set_defaults, which chooses the file's colour space from it.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The cast is there because the library's row type is not const; compressing only reads
        // the row. The library itself advances next_scanline.
        JSAMPROW row = const_cast<std::uint8_t*>(picture.ScanLine(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out what is still buffered, so it must come before the file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

}  // namespace mixalys::synthetic
