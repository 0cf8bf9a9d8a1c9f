#include "analysis/ColourSpaces.h"

#include "common/ParallelTasks.h"
#include "common/Rounding.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace mixalys {

namespace {

const std::array<float, 256>& ByteToUnit() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = ToSingle(i / 255.0);
        return t;
    }();
    return table;
}

const float kOneThird = ToSingle(1.0 / 3.0);

// atan2(y, x) for finite, non-zero x and y by a polynomial, absolute error
// below 1e-14, for two points at once (one SSE2 register). Written without
// branches: pixel colours are random to the branch predictor.
typedef double TDouble2 __attribute__((vector_size(16)));
typedef long long TMask2 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline TDouble2 Select(TMask2 mask, TDouble2 ifTrue, TDouble2 ifFalse) {
    return (TDouble2)((mask & (TMask2)ifTrue) | (~mask & (TMask2)ifFalse));
}

[[gnu::always_inline]] inline TDouble2 Atan2Approximation(TDouble2 y, TDouble2 x) {
    constexpr double kPi = std::numbers::pi;
    const TMask2 signBit = {LLONG_MIN, LLONG_MIN};
    const TDouble2 zero = {0, 0}, one = zero + 1.0;
    const TDouble2 ax = (TDouble2)((TMask2)x & ~signBit), ay = (TDouble2)((TMask2)y & ~signBit);
    const TMask2 swapped = ay > ax;
    const TDouble2 t = Select(swapped, ax, ay) / Select(swapped, ay, ax);
    const TMask2 reduced = t > 0.41421356237309503;
    const TDouble2 u = Select(reduced, (t - one) / (t + one), t);
    const TDouble2 z = u * u;
    // (atan(u) - u) / u^3 as a polynomial in u^2 (least-squares Chebyshev
    // fit), evaluated in pairs to keep the chain of dependent steps short.
    const TDouble2 z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const TDouble2 p01 = -0.33333333333336435 + 0.20000000000157436 * z;
    const TDouble2 p23 = -0.14285714292849208 + 0.11111110892000603 * z;
    const TDouble2 p45 = -0.09090884453079928 + 0.07691530878903494 * z;
    const TDouble2 p67 = -0.06653899657751015 + 0.057592684430337 * z;
    const TDouble2 p89 = -0.045504303230125755 + 0.023576634814632007 * z;
    const TDouble2 p = (p01 + z2 * p23) + z4 * (p45 + z2 * p67) + z8 * p89;
    TDouble2 a = Select(reduced, zero + kPi / 4, zero) + (u + u * z * p);
    a = Select(swapped, kPi / 2 - a, a);
    a = Select(x < zero, kPi - a, a);
    return (TDouble2)(((TMask2)a & ~signBit) | ((TMask2)y & signBit));
}

inline double Atan2Approximation(double y, double x) { return Atan2Approximation(TDouble2{y, y}, TDouble2{x, x})[0]; }

// atan2(y, x) rounded to a float, bit for bit what ToSingle(std::atan2(y, x))
// gives, in a fraction of the time: the approximation decides the float
// whenever both ends of its error interval round to the same float; the rare
// values closer than that to a rounding boundary, zeros and non-finite values
// go to libm.
inline float Atan2ToSingle(double y, double x, double approximation) {
    constexpr double kErrorBound = 1e-13;
    const float lo = ToSingle(approximation - kErrorBound);
    const float hi = ToSingle(approximation + kErrorBound);
    if (lo == hi && x != 0.0 && y != 0.0 && std::isfinite(approximation)) return lo;
    return ToSingle(std::atan2(y, x));
}

// A quotient of two floats computed in double and rounded to a float is the
// correctly rounded float quotient, so float division gives the same bits.
vector3 NormalisedRGB(float R, float G, float B) {
    const float s = ToSingle(static_cast<double>(R) + G + B);
    if (s != 0.0f) return {R / s, G / s, 0.5f};
    return {kOneThird, kOneThird, 0.5f};
}

const double kHalfSqrt3 = std::sqrt(3.0) / 2.0;

// The hue's angle comes from the point (x, y) of the normalised colour.
struct THuePoint {
    double y, x;
};

// Saturation and intensity, and the point whose angle gives the hue.
inline THuePoint HSIWithoutHue(float R, float G, float B, vector3& out) {
    const float s = ToSingle(static_cast<double>(R) + G + B);
    float r = kOneThird, g = kOneThird, b = kOneThird;
    if (s != 0.0f) {
        // R/s rounded to a float. The quotient of two floats lies at least
        // 2^-49 (relative) from any point halfway between floats unless it is
        // a float itself; the product with the double reciprocal is within
        // 2^-52 of it, so rounding it gives the same float as the division.
        const double inverse = 1.0 / s;
        r = ToSingle(R * inverse);
        g = ToSingle(G * inverse);
        b = ToSingle(B * inverse);
    }
    float saturation = 0.0f;
    // A grey pixel has saturation 0 exactly; the rounding of 1/3 would
    // otherwise leave some grey levels a few 1e-8 above it.
    if (!(R == G && G == B)) {
        const float m = std::min({r, g, b});
        saturation = std::max(ToSingle(1.0 - 3.0 * m), 0.0f);
    }
    out[1] = saturation;
    out[2] = ToSingle((static_cast<double>(R) + G + B) / 3.0);
    return {kHalfSqrt3 * (static_cast<double>(g) - b), (2.0 * r - g - b) / 2.0};
}

inline float HueOfAngle(float a) { return ToSingle((a / std::numbers::pi + 1.0) / 2.0); }

vector3 HSI(float R, float G, float B) {
    vector3 out;
    const THuePoint p = HSIWithoutHue(R, G, B, out);
    out[0] = HueOfAngle(Atan2ToSingle(p.y, p.x, Atan2Approximation(p.y, p.x)));
    return out;
}

// A row at a time, in passes, so that the long arithmetic of many pixels
// overlaps; gives exactly what HSI() gives pixel by pixel.
void HSIRow(const vector3* rgb, vector3* out, int n, std::vector<double>& ys, std::vector<double>& xs,
            std::vector<double>& angles) {
    const std::size_t padded = (static_cast<std::size_t>(n) + 1) & ~std::size_t{1};
    ys.assign(padded, 1.0);
    xs.assign(padded, 1.0);
    angles.resize(padded);
    for (int i = 0; i < n; ++i) {
        const THuePoint p = HSIWithoutHue(rgb[i][0], rgb[i][1], rgb[i][2], out[i]);
        ys[i] = p.y;
        xs[i] = p.x;
    }
    for (std::size_t i = 0; i < padded; i += 2) {
        TDouble2 y, x;
        std::memcpy(&y, &ys[i], sizeof y);
        std::memcpy(&x, &xs[i], sizeof x);
        const TDouble2 a = Atan2Approximation(y, x);
        std::memcpy(&angles[i], &a, sizeof a);
    }
    for (int i = 0; i < n; ++i) out[i][0] = HueOfAngle(Atan2ToSingle(ys[i], xs[i], angles[i]));
}

vector3 YCbCr(float R, float G, float B) {
    const float y = ToSingle(65.481 * R + 128.553 * G + 24.966 * B + 16.0);
    const float cb = ToSingle(-37.797 * R - 74.203 * G + 112.0 * B + 128.0);
    const float cr = ToSingle(112.0 * R - 93.786 * G - 18.214 * B + 128.0);
    // The subtractions are exact in float. A float divided by 219 or 224
    // (few significant bits) is never close to a point halfway between two
    // floats, so the product with the reciprocal rounds to the same float as
    // the quotient.
    constexpr double kBy219 = 1.0 / 219.0, kBy224 = 1.0 / 224.0;
    return {ToSingle(static_cast<double>(y - 16.0f) * kBy219), ToSingle(static_cast<double>(cb - 16.0f) * kBy224),
            ToSingle(static_cast<double>(cr - 16.0f) * kBy224)};
}

}  // namespace

vector3 ConvertColour(std::int32_t colourSpace, const vector3& rgb) {
    switch (colourSpace) {
        case csNormalisedRGB:
            return NormalisedRGB(rgb[0], rgb[1], rgb[2]);
        case csHSI:
            return HSI(rgb[0], rgb[1], rgb[2]);
        case csYCbCr:
            return YCbCr(rgb[0], rgb[1], rgb[2]);
        default:
            return rgb;
    }
}

void ConvertPixelRows(const TBitmap24& source, std::int32_t colourSpace, T2DV3Array& pixelRGB,
                      T2DV3Array& pixelColours, int yBegin, int yEnd) {
    const auto& unit = ByteToUnit();
    const int w = source.Width();
    std::vector<double> ys, xs, angles;
    for (int y = yBegin; y < yEnd; ++y) {
        const std::uint8_t* src = source.ScanLine(y);
        vector3* rgbRow = pixelRGB.Row(y);
        vector3* colourRow = pixelColours.Row(y);
        for (int x = 0; x < w; ++x, src += 3) rgbRow[x] = {unit[src[2]], unit[src[1]], unit[src[0]]};
        if (colourSpace == csRGB) {
            std::memcpy(colourRow, rgbRow, sizeof(vector3) * static_cast<std::size_t>(w));
        } else if (colourSpace == csHSI) {
            HSIRow(rgbRow, colourRow, w, ys, xs, angles);
        } else {
            for (int x = 0; x < w; ++x) colourRow[x] = ConvertColour(colourSpace, rgbRow[x]);
        }
    }
}

void GetPixelsFromImage(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    if (state.SourceBitmap.Width() != w || state.SourceBitmap.Height() != h || state.PixelRGB.Width() != w ||
        state.PixelRGB.Height() != h || state.PixelColours.Width() != w || state.PixelColours.Height() != h)
        throw std::logic_error("pixel grids do not have the working image's size");

    // Every pixel is converted on its own, so the rows can be shared between
    // two threads without changing a single bit. Copying alone is limited by
    // memory and gains nothing from a second thread.
    constexpr std::int64_t kMinPixelsForThreads = 1 << 16;
    if (state.ColourSpace != csRGB && static_cast<std::int64_t>(w) * h >= kMinPixelsForThreads) {
        const int split = h / 2;
        auto rows = [&state](int y0, int y1) {
            ConvertPixelRows(state.SourceBitmap, state.ColourSpace, state.PixelRGB, state.PixelColours, y0, y1);
        };
        RunParallel(2, [&](std::size_t half) { half == 0 ? rows(0, split) : rows(split, h); });
    } else {
        ConvertPixelRows(state.SourceBitmap, state.ColourSpace, state.PixelRGB, state.PixelColours, 0, h);
    }
}

void ChangeColourSpace(ProgramState& state, std::int32_t index) {
    state.ColourSpace = index;
    GetPixelsFromImage(state);
}

}  // namespace mixalys
