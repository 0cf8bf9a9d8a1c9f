#include "analysis/Constriction.h"

#include <algorithm>
#include <cstddef>
#include <future>
#include <vector>

namespace mixalys {

namespace {

// Runs f(begin, end) over [0, count), in two halves on two threads when the
// work is large enough to pay for a thread.
template <class F>
void SplitInTwo(int count, std::size_t workPerItem, const F& f) {
    if (count >= 2 && static_cast<std::size_t>(count) * workPerItem >= (1u << 16)) {
        const int mid = count / 2;
        auto first = std::async(std::launch::async, [&] { f(0, mid); });
        f(mid, count);
        first.get();
    } else {
        f(0, count);
    }
}

}  // namespace

void ConstrictForeground(T2DByteArray& mask, std::int64_t radius) {
    std::vector<std::int32_t> work;
    ConstrictForeground(mask, radius, work);
}

void ConstrictForeground(T2DByteArray& mask, std::int64_t radius, std::vector<std::int32_t>& work) {
    const int w = mask.Width();
    const int h = mask.Height();
    if (radius <= 0 || mask.Empty()) return;
    const std::uint8_t* m = mask.Data();
    const std::size_t n = mask.Size();
    if (std::find(m, m + n, std::uint8_t{0}) == m + n) return;  // nothing to erode from

    // With at least one zero in the image every true distance is below w + h,
    // so this stands for "no zero in this column" and a larger radius changes
    // nothing.
    const std::int32_t inf = w + h;
    const std::int64_t r = std::min<std::int64_t>(radius, inf);
    const std::int64_t r2 = r * r;

    // Phase 1: vertical distance to the nearest zero of the same column,
    // swept row by row over a range of columns.
    work.resize(n);
    std::int32_t* g = work.data();
    SplitInTwo(w, static_cast<std::size_t>(h), [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) g[x] = m[x] == 0 ? 0 : inf;
        for (int y = 1; y < h; ++y) {
            const std::uint8_t* mr = m + static_cast<std::size_t>(y) * w;
            const std::int32_t* above = g + static_cast<std::size_t>(y - 1) * w;
            std::int32_t* gr = g + static_cast<std::size_t>(y) * w;
            for (int x = x0; x < x1; ++x) gr[x] = mr[x] == 0 ? 0 : std::min(above[x] + 1, inf);
        }
        for (int y = h - 2; y >= 0; --y) {
            const std::int32_t* below = g + static_cast<std::size_t>(y + 1) * w;
            std::int32_t* gr = g + static_cast<std::size_t>(y) * w;
            for (int x = x0; x < x1; ++x) gr[x] = std::min(gr[x], below[x] + 1);
        }
    });

    // Phase 2, per row: lower envelope of the parabolas (x - i)^2 + g(i)^2
    // (exact integer separators), then each pixel's squared distance.
    SplitInTwo(h, static_cast<std::size_t>(w), [&](int y0, int y1) {
        std::vector<int> s(static_cast<std::size_t>(w)), t(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = mask.Row(y);
            if (std::all_of(row, row + w, [](std::uint8_t v) { return v == 0; })) continue;  // nothing to remove
            const std::int32_t* gr = g + static_cast<std::size_t>(y) * w;
            auto f = [gr](std::int64_t x, int i) {
                const std::int64_t dx = x - i;
                const std::int64_t gi = gr[i];
                return dx * dx + gi * gi;
            };
            int q = 0;
            s[0] = 0;
            t[0] = 0;
            for (int u = 1; u < w; ++u) {
                while (q >= 0 && f(t[q], s[q]) > f(t[q], u)) --q;
                if (q < 0) {
                    q = 0;
                    s[0] = u;
                } else {
                    // First column from which u is strictly nearer than s[q];
                    // the numerator is not negative here.
                    const std::int64_t i = s[q];
                    const std::int64_t gi = gr[i];
                    const std::int64_t gu = gr[u];
                    const std::int64_t sep =
                        (static_cast<std::int64_t>(u) * u - i * i + gu * gu - gi * gi) / (2 * (u - i));
                    const std::int64_t first = sep + 1;
                    if (first < w) {
                        ++q;
                        s[q] = u;
                        t[q] = static_cast<int>(first);
                    }
                }
            }
            for (int u = w - 1; u >= 0; --u) {
                if (row[u] != 0 && f(u, s[q]) <= r2) row[u] = 2;
                if (u == t[q]) --q;
            }
        }
    });
}

}  // namespace mixalys
