#include "analysis/ColourSpaces.h"

#include "common/ParallelTasks.h"
#include "common/Rounding.h"

#include <algorithm>
#include <atomic>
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
// (R + G + B) / 3 as a product: the sum of three extracted floats has few
// significant bits and its third rounds to the same float either way (the
// exhaustive test of all colours checks it).
constexpr double kOneThirdDouble = 1.0 / 3.0;

// Four lanes of doubles, floats and their comparison results. The functions
// taking them stay inside this file, so the note about their calling
// convention without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double TDouble4 __attribute__((vector_size(32)));
typedef float TFloat4 __attribute__((vector_size(16)));
typedef long long TMask4 __attribute__((vector_size(32)));
typedef int TMask4F __attribute__((vector_size(16)));

// atan2(y, x) rounded to a float, bit for bit what ToSingle(std::atan2(y, x))
// gives, in a fraction of the time: the approximation decides the float
// whenever both ends of its error interval round to the same float; the rare
// values closer than that to a rounding boundary, zeros and non-finite values
// go to libm.
constexpr double kAtan2ErrorBound = 1e-13;

inline float Atan2ToSingle(double y, double x, double approximation) {
    const float lo = ToSingle(approximation - kAtan2ErrorBound);
    const float hi = ToSingle(approximation + kAtan2ErrorBound);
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
    out[2] = ToSingle((static_cast<double>(R) + G + B) * kOneThirdDouble);
    return {kHalfSqrt3 * (static_cast<double>(g) - b), (2.0 * r - g - b) / 2.0};
}

// (a / pi + 1) / 2 rounded to a float; the product with the reciprocal of pi
// rounds to the same float for every angle a colour can have (the exhaustive
// test of all colours checks it).
constexpr double kInversePi = 1.0 / std::numbers::pi;
inline float HueOfAngle(float a) { return ToSingle((a * kInversePi + 1.0) / 2.0); }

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

vector3 HSI(float R, float G, float B);

#define MIXALYS_KERNEL_FILE "analysis/ColourSpaceRows.inc"
#include "common/KernelBuilds.inc"

vector3 HSI(float R, float G, float B) {
    vector3 out;
    const THuePoint p = HSIWithoutHue(R, G, B, out);
    const double angle = baseline::Atan2Approximation4(TDouble4{} + p.y, TDouble4{} + p.x)[0];
    out[0] = HueOfAngle(Atan2ToSingle(p.y, p.x, angle));
    return out;
}

struct TRowKernels {
    void (*NormalisedRGB)(const vector3*, vector3*, int);
    void (*YCbCr)(const vector3*, vector3*, int);
    void (*HSI)(const vector3*, vector3*, int);
};

std::atomic<bool> g_baselineKernels{false};

const TRowKernels& RowKernels() {
    static const TRowKernels baselineKernels{baseline::NormalisedRGBRow, baseline::YCbCrRow, baseline::HSIRow};
    static const TRowKernels avx2Kernels{avx2::NormalisedRGBRow, avx2::YCbCrRow, avx2::HSIRow};
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && !g_baselineKernels.load(std::memory_order_relaxed) ? avx2Kernels : baselineKernels;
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

void ConvertColourRow(std::int32_t colourSpace, const vector3* rgb, vector3* out, int count) {
    const TRowKernels& kernels = RowKernels();
    if (colourSpace == csHSI) {
        kernels.HSI(rgb, out, count);
    } else if (colourSpace == csYCbCr) {
        kernels.YCbCr(rgb, out, count);
    } else if (colourSpace == csNormalisedRGB) {
        kernels.NormalisedRGB(rgb, out, count);
    } else {
        for (int i = 0; i < count; ++i) out[i] = ConvertColour(colourSpace, rgb[i]);
    }
}

void ConvertPixelRows(const TBitmap24& source, std::int32_t colourSpace, T2DV3Array& pixelRGB,
                      T2DV3Array& pixelColours, int yBegin, int yEnd) {
    const auto& unit = ByteToUnit();
    const int w = source.Width();
    const TRowKernels& kernels = RowKernels();
    for (int y = yBegin; y < yEnd; ++y) {
        const std::uint8_t* src = source.ScanLine(y);
        vector3* rgbRow = pixelRGB.Row(y);
        vector3* colourRow = pixelColours.Row(y);
        for (int x = 0; x < w; ++x, src += 3) rgbRow[x] = {unit[src[2]], unit[src[1]], unit[src[0]]};
        if (colourSpace == csRGB) {
            std::memcpy(colourRow, rgbRow, sizeof(vector3) * static_cast<std::size_t>(w));
        } else if (colourSpace == csYCbCr) {
            kernels.YCbCr(rgbRow, colourRow, w);
        } else if (colourSpace == csHSI) {
            kernels.HSI(rgbRow, colourRow, w);
        } else if (colourSpace == csNormalisedRGB) {
            kernels.NormalisedRGB(rgbRow, colourRow, w);
        } else {
            for (int x = 0; x < w; ++x) colourRow[x] = ConvertColour(colourSpace, rgbRow[x]);
        }
    }
}

void ConvertPixels(const TBitmap24& source, std::int32_t colourSpace, T2DV3Array& pixelRGB,
                   T2DV3Array& pixelColours) {
    const int w = source.Width();
    const int h = source.Height();
    if (pixelRGB.Width() != w || pixelRGB.Height() != h || pixelColours.Width() != w || pixelColours.Height() != h)
        throw std::logic_error("pixel grids do not have the picture's size");

    // Every pixel is converted on its own, so the rows can be shared between
    // two threads without changing a single bit. Copying alone is limited by
    // memory and gains nothing from a second thread.
    constexpr std::int64_t kMinPixelsForThreads = 1 << 16;
    if (colourSpace != csRGB && static_cast<std::int64_t>(w) * h >= kMinPixelsForThreads) {
        const int split = h / 2;
        RunParallel(2, [&](std::size_t half) {
            ConvertPixelRows(source, colourSpace, pixelRGB, pixelColours, half == 0 ? 0 : split, half == 0 ? split : h);
        });
    } else {
        ConvertPixelRows(source, colourSpace, pixelRGB, pixelColours, 0, h);
    }
}

void UseBaselineColourKernels(bool baselineOnly) { g_baselineKernels.store(baselineOnly, std::memory_order_relaxed); }

}  // namespace mixalys
