#include "analysis/DistanceTransform.h"

#include "analysis/SimdSupport.h"
#include "common/ParallelTasks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// One row of the downward sweep: 0 on a feature pixel, else one more than
// the row above (inf on the first row), at most inf.
void SweepDown(const std::uint8_t* mask, const std::int32_t* above, std::int32_t* g, int x0, int x1, std::int32_t inf,
               bool zerosAreFeatures) {
    int x = x0;
#if MIXALYS_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i infv = _mm_set1_epi32(inf);
    // Flips "is zero" into "is not zero" when the other pixels are features.
    const __m128i flip = zerosAreFeatures ? zero : _mm_set1_epi32(-1);
    for (; x + 4 <= x1; x += 4) {
        std::int32_t bytes;
        std::memcpy(&bytes, mask + x, 4);
        const __m128i m32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        const __m128i isFeature = _mm_xor_si128(_mm_cmpeq_epi32(m32, zero), flip);
        __m128i v = infv;
        if (above) {
            const __m128i next = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)), one);
            const __m128i less = _mm_cmplt_epi32(next, infv);
            v = _mm_or_si128(_mm_and_si128(less, next), _mm_andnot_si128(less, infv));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_andnot_si128(isFeature, v));
    }
#endif
    for (; x < x1; ++x)
        g[x] = (mask[x] == 0) == zerosAreFeatures ? 0 : above ? std::min(above[x] + 1, inf) : inf;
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

// One row of squared distances from its column distances `g`: the lower
// envelope of the parabolas (x - i)^2 + g(i)^2, whose segment q starts at
// column t[q] and belongs to the parabola of column s[q].
void EnvelopeRow(const std::int32_t* g, int w, std::vector<int>& s, std::vector<int>& t, std::int64_t* squared) {
    auto f = [g](std::int64_t x, int i) {
        const std::int64_t dx = x - i;
        const std::int64_t gi = g[i];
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
            // First column from which u is strictly nearer than s[q]; the
            // numerator is not negative here.
            const std::int64_t i = s[q];
            const std::int64_t gi = g[i];
            const std::int64_t gu = g[u];
            const std::int64_t sep = (static_cast<std::int64_t>(u) * u - i * i + gu * gu - gi * gi) / (2 * (u - i));
            const std::int64_t first = sep + 1;
            if (first < w) {
                ++q;
                s[q] = u;
                t[q] = static_cast<int>(first);
            }
        }
    }
    for (int u = w - 1; u >= 0; --u) {
        squared[u] = f(u, s[q]);
        if (u == t[q]) --q;
    }
}

}  // namespace

bool SquaredDistanceRows(const T2DByteArray& mask, TFeatures features, std::vector<std::int32_t>& work,
                         const std::function<bool(int y)>& wanted,
                         const std::function<void(int y, const std::int64_t* squared)>& row) {
    const int w = mask.Width();
    const int h = mask.Height();
    const std::uint8_t* m = mask.Data();
    const std::size_t n = mask.Size();
    const bool zerosAreFeatures = features == TFeatures::Zeros;
    const auto isFeature = [zerosAreFeatures](std::uint8_t v) { return (v == 0) == zerosAreFeatures; };
    if (std::none_of(m, m + n, isFeature)) return false;

    // With a feature somewhere every true distance is below w + h, so this
    // stands for "no feature in this column" and never wins in a row.
    const std::int32_t inf = w + h;

    // Phase 1: vertical distance to the nearest feature of the same column,
    // swept row by row over a range of columns.
    work.resize(n);
    std::int32_t* g = work.data();
    InPieces(w, static_cast<std::size_t>(h), [&](int x0, int x1) {
        for (int y = 0; y < h; ++y)
            SweepDown(m + static_cast<std::size_t>(y) * w, y > 0 ? g + static_cast<std::size_t>(y - 1) * w : nullptr,
                      g + static_cast<std::size_t>(y) * w, x0, x1, inf, zerosAreFeatures);
        for (int y = h - 2; y >= 0; --y)
            SweepUp(g + static_cast<std::size_t>(y + 1) * w, g + static_cast<std::size_t>(y) * w, x0, x1);
    });

    // Phase 2, per row: the squared distances from the column distances.
    InPieces(h, static_cast<std::size_t>(w), [&](int y0, int y1) {
        std::vector<int> s(static_cast<std::size_t>(w)), t(static_cast<std::size_t>(w));
        std::vector<std::int64_t> squared(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            if (wanted && !wanted(y)) continue;
            EnvelopeRow(g + static_cast<std::size_t>(y) * w, w, s, t, squared.data());
            row(y, squared.data());
        }
    });
    return true;
}

}  // namespace mixalys
