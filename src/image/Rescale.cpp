#include "image/Rescale.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mixalys {

TImageSize RescaledSize(int width, int height, int rescaleSize) {
    if (width <= 0 || height <= 0) return {};
    const int longer = width > height ? width : height;
    const float s = ToSingle(static_cast<double>(rescaleSize) / longer);
    // A very long, thin picture must not collapse to nothing.
    auto side = [s](int length) { return std::max(1, RoundToInt<int>(static_cast<double>(length) * s)); };
    return {side(width), side(height)};
}

namespace {

// Overlap of [a0, a1) and [b0, b1), or 0.
std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    const std::int64_t lo = std::max(a0, b0);
    const std::int64_t hi = std::min(a1, b1);
    return hi > lo ? hi - lo : 0;
}

}  // namespace

// Source pixel i covers [i*dst, (i+1)*dst), destination pixel j covers
// [j*src, (j+1)*src): the overlaps of one destination pixel sum to src.
std::vector<TAreaRescaler::Span> TAreaRescaler::Spans(int srcLength, int dstLength) {
    std::vector<Span> spans(static_cast<std::size_t>(dstLength));
    const std::int64_t s = srcLength, d = dstLength;
    for (std::int64_t j = 0; j < d; ++j) {
        const std::int64_t first = (j * s) / d;
        const std::int64_t last = ((j + 1) * s + d - 1) / d - 1;
        Span& span = spans[static_cast<std::size_t>(j)];
        span.First = static_cast<int>(first);
        for (std::int64_t i = first; i <= last; ++i)
            span.Weights.push_back(static_cast<std::int32_t>(Overlap(i * d, (i + 1) * d, j * s, (j + 1) * s)));
    }
    return spans;
}

TAreaRescaler::TAreaRescaler(int srcWidth, int srcHeight, TBitmap24& destination)
    : m_srcWidth(srcWidth),
      m_srcHeight(srcHeight),
      m_dstWidth(destination.Width()),
      m_dstHeight(destination.Height()),
      m_dst(destination) {
    if (srcWidth <= 0 || srcHeight <= 0 || m_dstWidth <= 0 || m_dstHeight <= 0)
        throw std::invalid_argument("rescaling needs non-empty pictures");
    m_colSpans = Spans(srcWidth, m_dstWidth);
    m_reduced.assign(static_cast<std::size_t>(m_dstWidth) * 3, 0);
    m_accum.assign(static_cast<std::size_t>(m_dstWidth) * 3, 0);
}

void TAreaRescaler::PushRow(const std::uint8_t* bgr) {
    if (Finished()) throw std::logic_error("more rows than the picture has");

    // Horizontal reduction of this source row.
    std::int64_t* reduced = m_reduced.data();
    for (const Span& span : m_colSpans) {
        const std::uint8_t* p = bgr + static_cast<std::size_t>(span.First) * 3;
        std::int64_t b = 0, g = 0, r = 0;
        for (const std::int32_t w : span.Weights) {
            b += w * p[0];
            g += w * p[1];
            r += w * p[2];
            p += 3;
        }
        reduced[0] = b;
        reduced[1] = g;
        reduced[2] = r;
        reduced += 3;
    }

    // Its share of each destination row it overlaps; a destination row is
    // written when its last source row has been added.
    const std::int64_t s = m_srcHeight, d = m_dstHeight, row = m_srcRow;
    const std::int64_t dyFirst = (row * d) / s;
    const std::int64_t dyLast = ((row + 1) * d + s - 1) / s - 1;
    for (std::int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        const std::int64_t w = Overlap(row * d, (row + 1) * d, dy * s, (dy + 1) * s);
        for (std::size_t k = 0; k < m_accum.size(); ++k) m_accum[k] += w * m_reduced[k];
        const std::int64_t lastSourceRow = ((dy + 1) * s + d - 1) / d - 1;
        if (lastSourceRow == row) EmitRow(static_cast<int>(dy));
    }
    ++m_srcRow;
}

void TAreaRescaler::EmitRow(int dy) {
    // value = accum / (srcWidth * srcHeight), rounded half to even. The
    // quotient is estimated in floating point and corrected exactly.
    const std::int64_t den = static_cast<std::int64_t>(m_srcWidth) * m_srcHeight;
    const double inv = 1.0 / static_cast<double>(den);
    std::uint8_t* out = m_dst.ScanLine(dy);
    for (std::size_t k = 0; k < m_accum.size(); ++k) {
        const std::int64_t num = m_accum[k];
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(num) * inv);
        std::int64_t rem = num - q * den;
        while (rem < 0) {
            --q;
            rem += den;
        }
        while (rem >= den) {
            ++q;
            rem -= den;
        }
        if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
        out[k] = static_cast<std::uint8_t>(q);
        m_accum[k] = 0;
    }
}

TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight) {
    TBitmap24 result(dstWidth, dstHeight);
    if (result.Empty() || source.Empty()) return result;
    TAreaRescaler rescaler(source.Width(), source.Height(), result);
    for (int y = 0; y < source.Height(); ++y) rescaler.PushRow(source.ScanLine(y));
    return result;
}

}  // namespace mixalys
