#include "analysis/ColourSpaces.h"

#include "common/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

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

vector3 NormalisedRGB(float R, float G, float B) {
    const float s = ToSingle(static_cast<double>(R) + G + B);
    if (s != 0.0f) return {ToSingle(R / static_cast<double>(s)), ToSingle(G / static_cast<double>(s)), 0.5f};
    return {kOneThird, kOneThird, 0.5f};
}

vector3 HSI(float R, float G, float B) {
    const float s = ToSingle(static_cast<double>(R) + G + B);
    float r = kOneThird, g = kOneThird, b = kOneThird;
    if (s != 0.0f) {
        r = ToSingle(R / static_cast<double>(s));
        g = ToSingle(G / static_cast<double>(s));
        b = ToSingle(B / static_cast<double>(s));
    }
    const double y = (std::sqrt(3.0) / 2.0) * (static_cast<double>(g) - b);
    const double x = (2.0 * r - g - b) / 2.0;
    const float a = ToSingle(std::atan2(y, x));
    const float hue = ToSingle((a / std::numbers::pi + 1.0) / 2.0);
    float saturation = 0.0f;
    // A grey pixel has saturation 0 exactly; the rounding of 1/3 would
    // otherwise leave some grey levels a few 1e-8 above it.
    if (!(R == G && G == B)) {
        const float m = std::min({r, g, b});
        saturation = std::max(ToSingle(1.0 - 3.0 * m), 0.0f);
    }
    const float intensity = ToSingle((static_cast<double>(R) + G + B) / 3.0);
    return {hue, saturation, intensity};
}

vector3 YCbCr(float R, float G, float B) {
    const float y = ToSingle(65.481 * R + 128.553 * G + 24.966 * B + 16.0);
    const float cb = ToSingle(-37.797 * R - 74.203 * G + 112.0 * B + 128.0);
    const float cr = ToSingle(112.0 * R - 93.786 * G - 18.214 * B + 128.0);
    return {ToSingle((y - 16.0) / 219.0), ToSingle((cb - 16.0) / 224.0), ToSingle((cr - 16.0) / 224.0)};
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

void GetPixelsFromImage(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    if (state.SourceBitmap.Width() != w || state.SourceBitmap.Height() != h || state.PixelRGB.Width() != w ||
        state.PixelRGB.Height() != h || state.PixelColours.Width() != w || state.PixelColours.Height() != h)
        throw std::logic_error("pixel grids do not have the working image's size");

    const auto& unit = ByteToUnit();
    const std::int32_t space = state.ColourSpace;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = state.SourceBitmap.ScanLine(y);
        vector3* rgbRow = state.PixelRGB.Row(y);
        vector3* colourRow = state.PixelColours.Row(y);
        for (int x = 0; x < w; ++x, src += 3) {
            const vector3 rgb{unit[src[2]], unit[src[1]], unit[src[0]]};
            rgbRow[x] = rgb;
            colourRow[x] = ConvertColour(space, rgb);
        }
    }
}

void ChangeColourSpace(ProgramState& state, std::int32_t index) {
    state.ColourSpace = index;
    GetPixelsFromImage(state);
}

}  // namespace mixalys
