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
TAreaRescaler::TAreaRescaler(int srcWidth, int srcHeight, TBitmap24& destination)
    : m_srcWidth(srcWidth),
      m_srcHeight(srcHeight),
      m_dstWidth(destination.Width()),
      m_dstHeight(destination.Height()),
      m_dst(destination) {
    if (srcWidth <= 0 || srcHeight <= 0 || m_dstWidth <= 0 || m_dstHeight <= 0)
        throw std::invalid_argument("rescaling needs non-empty pictures");
    const std::int64_t s = srcWidth, d = m_dstWidth;
    for (std::int64_t j = 0; j < d; ++j) {
        const std::int64_t first = (j * s) / d;
        const std::int64_t last = ((j + 1) * s + d - 1) / d - 1;
        m_first.push_back(static_cast<int>(first));
        m_count.push_back(static_cast<int>(last - first + 1));
        m_offset.push_back(static_cast<int>(m_weights.size()));
        for (std::int64_t i = first; i <= last; ++i)
            m_weights.push_back(static_cast<std::int32_t>(Overlap(i * d, (i + 1) * d, j * s, (j + 1) * s)));
    }
    const std::size_t rowValues = static_cast<std::size_t>(srcWidth) * 3;
    if (srcHeight < (1 << 23))
        m_rowSum32.assign(rowValues, 0);
    else
        m_rowSum64.assign(rowValues, 0);
}

// Vertical first: each source row is added, weighted, into the destination
// row it belongs to; the horizontal reduction then runs once per destination
// row. A simple multiply-add over contiguous values, which the compiler
// turns into vector code (integer arithmetic only, so exact).
template <class Acc>
void TAreaRescaler::Accumulate(std::vector<Acc>& acc, const std::uint8_t* bgr, std::int64_t weight) {
    const Acc w = static_cast<Acc>(weight);
    Acc* a = acc.data();
    const std::size_t n = acc.size();
    for (std::size_t k = 0; k < n; ++k) a[k] += w * static_cast<Acc>(bgr[k]);
}

void TAreaRescaler::PushRow(const std::uint8_t* bgr) {
    if (Finished()) throw std::logic_error("more rows than the picture has");
    // This row's share of each destination row it overlaps; a destination
    // row is written when its last source row has been added.
    const std::int64_t s = m_srcHeight, d = m_dstHeight, row = m_srcRow;
    const std::int64_t dyFirst = (row * d) / s;
    const std::int64_t dyLast = ((row + 1) * d + s - 1) / s - 1;
    for (std::int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        const std::int64_t w = Overlap(row * d, (row + 1) * d, dy * s, (dy + 1) * s);
        const bool complete = ((dy + 1) * s + d - 1) / d - 1 == row;
        if (!m_rowSum32.empty()) {
            Accumulate(m_rowSum32, bgr, w);
            if (complete) EmitRow(m_rowSum32, static_cast<int>(dy));
        } else {
            Accumulate(m_rowSum64, bgr, w);
            if (complete) EmitRow(m_rowSum64, static_cast<int>(dy));
        }
    }
    ++m_srcRow;
}

template <class Acc>
void TAreaRescaler::EmitRow(std::vector<Acc>& acc, int dy) {
    // value = (sum of weight x value) / (srcWidth * srcHeight), rounded half
    // to even. The product with the reciprocal is within 1e-13 of the true
    // quotient, while a quotient that is not an exact half lies at least
    // 1 / (2 * den) > 5e-9 away from one; so only near-halves need the exact
    // integer test.
    const std::int64_t den = static_cast<std::int64_t>(m_srcWidth) * m_srcHeight;
    const double inv = 1.0 / static_cast<double>(den);
    std::uint8_t* out = m_dst.ScanLine(dy);
    const Acc* rowSum = acc.data();
    for (int j = 0; j < m_dstWidth; ++j, out += 3) {
        const Acc* p = rowSum + static_cast<std::size_t>(m_first[j]) * 3;
        const std::int32_t* w = m_weights.data() + m_offset[j];
        std::int64_t sum[3] = {0, 0, 0};
        for (int k = 0; k < m_count[j]; ++k, p += 3) {
            sum[0] += static_cast<std::int64_t>(w[k]) * p[0];
            sum[1] += static_cast<std::int64_t>(w[k]) * p[1];
            sum[2] += static_cast<std::int64_t>(w[k]) * p[2];
        }
        for (int c = 0; c < 3; ++c) {
            const double q = static_cast<double>(sum[c]) * inv;  // never negative
            std::int64_t value = static_cast<std::int64_t>(q + 0.5);
            // Written so that the usual case takes no unpredictable branch.
            const std::int64_t k = static_cast<std::int64_t>(q);
            if (std::fabs(q - static_cast<double>(k) - 0.5) < 1e-9) {
                value = 2 * sum[c] < (2 * k + 1) * den ? k : k + 1;
                if (2 * sum[c] == (2 * k + 1) * den) value = (k & 1) ? k + 1 : k;
            }
            out[c] = static_cast<std::uint8_t>(value);
        }
    }
    std::fill(acc.begin(), acc.end(), Acc{0});
    m_rowsDone = dy + 1;
}

TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight) {
    TBitmap24 result(dstWidth, dstHeight);
    if (result.Empty() || source.Empty()) return result;
    TAreaRescaler rescaler(source.Width(), source.Height(), result);
    for (int y = 0; y < source.Height(); ++y) rescaler.PushRow(source.ScanLine(y));
    return result;
}

}  // namespace mixalys
