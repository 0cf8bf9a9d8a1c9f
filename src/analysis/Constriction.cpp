#include "analysis/Constriction.h"

#include "common/ParallelTasks.h"
#include "analysis/SimdSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace mixalys {

namespace {

// Runs f(begin, end) over [0, count) in a few independent pieces, shared
// between two threads when the work is large enough.
template <class F>
void InPieces(int count, std::size_t workPerItem, const F& f) {
    const int pieces =
        count >= 8 && static_cast<std::size_t>(count) * workPerItem >= (1u << 16) ? 8 : 1;
    RunParallel(static_cast<std::size_t>(pieces), [&](std::size_t piece) {
        const int k = static_cast<int>(piece);
        f(count * k / pieces, count * (k + 1) / pieces);
    });
}

// One row of the downward sweep: 0 on a zero of the mask, else one more
// than the row above (inf on the first row), at most inf.
void SweepDown(const std::uint8_t* mask, const std::int32_t* above, std::int32_t* g, int x0, int x1, std::int32_t inf) {
    int x = x0;
#if MIXALYS_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i infv = _mm_set1_epi32(inf);
    for (; x + 4 <= x1; x += 4) {
        std::int32_t bytes;
        std::memcpy(&bytes, mask + x, 4);
        const __m128i m32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        const __m128i isZero = _mm_cmpeq_epi32(m32, zero);
        __m128i v = infv;
        if (above) {
            const __m128i next = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)), one);
            const __m128i less = _mm_cmplt_epi32(next, infv);
            v = _mm_or_si128(_mm_and_si128(less, next), _mm_andnot_si128(less, infv));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_andnot_si128(isZero, v));
    }
#endif
    for (; x < x1; ++x) g[x] = mask[x] == 0 ? 0 : above ? std::min(above[x] + 1, inf) : inf;
}

// One row of the upward sweep: at most one more than the row below.
void SweepUp(const std::int32_t* below, std::int32_t* g, int x0, int x1) {
    int x = x0;
#if MIXALYS_SSE2
    const __m128i one = _mm_set1_epi32(1);
    for (; x + 4 <= x1; x += 4) {
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i next = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)), one);
        const __m128i less = _mm_cmplt_epi32(next, cur);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_or_si128(_mm_and_si128(less, next), _mm_andnot_si128(less, cur)));
    }
#endif
    for (; x < x1; ++x) g[x] = std::min(g[x], below[x] + 1);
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
    InPieces(w, static_cast<std::size_t>(h), [&](int x0, int x1) {
        for (int y = 0; y < h; ++y)
            SweepDown(m + static_cast<std::size_t>(y) * w, y > 0 ? g + static_cast<std::size_t>(y - 1) * w : nullptr,
                      g + static_cast<std::size_t>(y) * w, x0, x1, inf);
        for (int y = h - 2; y >= 0; --y)
            SweepUp(g + static_cast<std::size_t>(y + 1) * w, g + static_cast<std::size_t>(y) * w, x0, x1);
    });

    // Phase 2, per row: lower envelope of the parabolas (x - i)^2 + g(i)^2
    // (exact integer separators), then each pixel's squared distance.
    InPieces(h, static_cast<std::size_t>(w), [&](int y0, int y1) {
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
