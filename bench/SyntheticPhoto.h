#pragma once
// A synthetic photograph of a chewed two-colour gum specimen for the
// benchmarks: a marbled disc of two colours with a partly mixed zone on a
// plain background, uneven light and sensor noise. Seeded, so every run
// measures the same picture.

#include "common/Bitmap24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace mixalys::bench {

inline TBitmap24 SyntheticGumPhoto(int width, int height, unsigned seed = 1) {
    TBitmap24 bmp(width, height);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 4.0);
    const double cx = width * 0.5, cy = height * 0.5, radius = std::min(width, height) * 0.36;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / radius, dy = (y - cy) / radius;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double light = 0.85 + 0.15 * (1.0 - static_cast<double>(x) / width);
            double red, green, blue;
            if (r <= 1.0) {
                // Two colours folded into each other: a swirl whose phase
                // turns with the radius, blended where the mixing is partial.
                const double angle = std::atan2(dy, dx) + 5.0 * r;
                const double swirl = 0.5 + 0.5 * std::sin(3.0 * angle + 2.0 * std::sin(7.0 * r));
                const double mix = std::clamp((swirl - 0.35) / 0.3, 0.0, 1.0);
                red = 40 + 170 * mix;      // blue-green gum towards pink gum
                green = 120 - 60 * mix;
                blue = 170 - 60 * mix;
            } else {
                red = 235, green = 232, blue = 220;  // plain light background
            }
            auto byte = [&](double v) { return static_cast<std::uint8_t>(std::clamp(v * light + noise(rng), 0.0, 255.0)); };
            row[x * 3 + 0] = byte(blue);
            row[x * 3 + 1] = byte(green);
            row[x * 3 + 2] = byte(red);
        }
    }
    return bmp;
}

}  // namespace mixalys::bench
