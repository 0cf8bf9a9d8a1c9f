/*
 * Turns a 24-bit picture into a smaller L*a*b* grid. ReducePicture looks each byte up in
 * LinearTable, sums the linear values block by block, and passes each block's mean to LabOfLinear.
 * The averaging has to come before the conversion, since L*a*b* is not linear in light.
 */
#include "analysis/proposal/ReducedLab.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mixalys::proposal {

const std::array<std::uint32_t, 256>& LinearTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Byte 10 (0.0392) takes the straight part and gives 199; byte 11 (0.0431) is the
            // first on the power curve.
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            t[i] = static_cast<std::uint32_t>(std::lround(linear * 65535.0));
        }
        return t;
    }();
    return table;
}

TLab LabOfLinear(double r, double g, double b) {
    // Both branches give about 0.2069 at 0.008856, so dark colours show no jump.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    // Dividing by the white point makes r = g = b = 1 give L = 100 and A = B = 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = f(x), fy = f(y), fz = f(z);
    return {static_cast<float>(116 * fy - 16), static_cast<float>(500 * (fx - fy)), static_cast<float>(200 * (fy - fz))};
}

TGrid<TLab> ReducePicture(const TBitmap24& picture, int factor) {
    const int w = picture.Width(), h = picture.Height();
    // Rounds up, so width 10 at factor 4 gives 3 columns, the last holding 2 pixels; factor must
    // be at least 1.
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
                // x and px run on from block to block, reading each pixel of the row once.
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

}  // namespace mixalys::proposal
