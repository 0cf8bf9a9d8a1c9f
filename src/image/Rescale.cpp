#include "image/Rescale.h"

#include "common/Rounding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mixalys {

namespace {

float RescaleFactor(int width, int height, int rescaleSize) {
    const int longer = width > height ? width : height;
    return ToSingle(static_cast<double>(rescaleSize) / longer);
}

}  // namespace

TImageSize RescaledSize(int width, int height, int rescaleSize) {
    if (width <= 0 || height <= 0) return {};
    const float s = RescaleFactor(width, height, rescaleSize);
    // A very long, thin picture must not collapse to nothing.
    auto side = [s](int length) { return std::max(1, RoundToInt<int>(static_cast<double>(length) * s)); };
    return {side(width), side(height)};
}

int RescaledLength(int length, int width, int height, int rescaleSize) {
    if (width <= 0 || height <= 0) return 0;
    return RoundToInt<int>(static_cast<double>(length) * RescaleFactor(width, height, rescaleSize));
}

namespace {

// Overlap of [a0, a1) and [b0, b1), or 0.
std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    const std::int64_t lo = std::max(a0, b0);
    const std::int64_t hi = std::min(a1, b1);
    return hi > lo ? hi - lo : 0;
}

}  // namespace

#define MIXALYS_KERNEL_FILE "image/RescaleRows.inc"
#include "common/KernelBuilds.inc"

namespace {

struct TRowKernels {
    using TReduce = void (*)(const std::int32_t*, const std::int32_t*, const std::int32_t*, int, int, std::int32_t*);
    void (*SetRow)(std::int32_t*, const std::uint8_t*, std::size_t, std::int32_t);
    void (*AddRow)(std::int32_t*, const std::uint8_t*, std::size_t, std::int32_t);
    TReduce ReduceRow[5];  // by the number of taps, 0 for any number
    void (*RoundRow)(const std::int32_t*, std::size_t, std::int32_t, float, std::uint8_t*);
};

std::atomic<bool> g_baselineKernels{false};

const TRowKernels& RowKernels() {
    using namespace baseline;
    static const TRowKernels baselineKernels{
        SetRow, AddRow, {ReduceRow<0>, ReduceRow<1>, ReduceRow<2>, ReduceRow<3>, ReduceRow<4>}, RoundRow};
    static const TRowKernels avx2Kernels{
        avx2::SetRow,
        avx2::AddRow,
        {avx2::ReduceRow<0>, avx2::ReduceRow<1>, avx2::ReduceRow<2>, avx2::ReduceRow<3>, avx2::ReduceRow<4>},
        avx2::RoundRow};
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && !g_baselineKernels.load(std::memory_order_relaxed) ? avx2Kernels : baselineKernels;
}

}  // namespace

// Source pixel i covers [i*dst, (i+1)*dst), destination pixel j covers
// [j*src, (j+1)*src): the overlaps of one destination pixel sum to src. Every
// overlap is a multiple of gcd(src, dst), so the weights are kept divided by
// it: the same averages with smaller sums.
TAreaRescaler::TAreaRescaler(int srcWidth, int srcHeight, TBitmap24& destination, std::optional<TPixelRect> window)
    : m_srcWidth(srcWidth),
      m_srcHeight(srcHeight),
      m_dstWidth(destination.Width()),
      m_dstHeight(destination.Height()),
      m_dst(destination) {
    if (srcWidth <= 0 || srcHeight <= 0 || m_dstWidth <= 0 || m_dstHeight <= 0)
        throw std::invalid_argument("rescaling needs non-empty pictures");
    m_window = {0, 0, m_dstWidth, m_dstHeight};
    if (window) {
        m_window = {std::clamp(window->Left, 0, m_dstWidth), std::clamp(window->Top, 0, m_dstHeight),
                    std::clamp(window->Right, 0, m_dstWidth), std::clamp(window->Bottom, 0, m_dstHeight)};
        if (m_window.Empty()) m_window = {};
    }
    // The source rows that the window's rows overlap.
    const std::int64_t sh = srcHeight, dh = m_dstHeight;
    m_firstRow = static_cast<int>(m_window.Top * sh / dh);
    m_endRow = m_window.Empty() ? m_firstRow : static_cast<int>((m_window.Bottom * sh + dh - 1) / dh);
    m_srcRow = m_firstRow;
    m_rowsDone = m_window.Top;

    const std::int64_t s = srcWidth, d = m_dstWidth;
    const std::int64_t g = std::gcd(s, d);
    auto firstTap = [&](std::int64_t j) { return (j * s) / d; };
    auto lastTap = [&](std::int64_t j) { return ((j + 1) * s + d - 1) / d - 1; };
    const std::int64_t left = m_window.Left, columns = m_window.Width();
    for (std::int64_t j = left; j < left + columns; ++j)
        m_taps = std::max(m_taps, static_cast<int>(lastTap(j) - firstTap(j) + 1));
    m_tapStart.resize(static_cast<std::size_t>(columns));
    m_tapWeights.assign(static_cast<std::size_t>(columns) * m_taps, 0);
    for (std::int64_t j = left; j < left + columns; ++j) {
        // Every column reads m_taps pixels; near the right edge the window
        // starts earlier, its extra pixels weighted 0.
        const std::int64_t start = std::min(firstTap(j), s - m_taps);
        m_tapStart[j - left] = static_cast<std::int32_t>(start * 3);
        for (std::int64_t i = firstTap(j); i <= lastTap(j); ++i)
            m_tapWeights[(j - left) * m_taps + (i - start)] =
                static_cast<std::int32_t>(Overlap(i * d, (i + 1) * d, j * s, (j + 1) * s) / g);
    }
    m_rowGcd = std::gcd(static_cast<std::int64_t>(srcHeight), static_cast<std::int64_t>(m_dstHeight));
    m_den = (s / g) * (srcHeight / m_rowGcd);
    m_small = m_den < kSmallDen;
    const std::size_t rowValues = static_cast<std::size_t>(srcWidth) * 3;
    const std::size_t dstValues = static_cast<std::size_t>(columns) * 3;
    if (m_small) {
        m_rowSum32.resize(rowValues + 1);
        m_sums32.resize((dstValues + 1 + 7) / 8 * 8);  // the spare value, whole groups of eight
    } else {
        m_rowSum64.resize(rowValues);
    }
}

// Vertical first: each source row is added, weighted, into the destination
// row it belongs to; the horizontal reduction then runs once per destination
// row.
void TAreaRescaler::AddSourceRow(const std::uint8_t* bgr, std::int64_t weight) {
    const std::size_t n = static_cast<std::size_t>(m_srcWidth) * 3;
    if (m_small) {
        const auto w = static_cast<std::int32_t>(weight);
        (m_rowStarted ? RowKernels().AddRow : RowKernels().SetRow)(m_rowSum32.data(), bgr, n, w);
    } else {
        std::int64_t* acc = m_rowSum64.data();
        for (std::size_t k = 0; k < n; ++k) acc[k] = (m_rowStarted ? acc[k] : 0) + weight * bgr[k];
    }
    m_rowStarted = true;
}

void TAreaRescaler::PushRow(const std::uint8_t* bgr) {
    if (Finished()) throw std::logic_error("more rows than the picture has");
    // This row's share of each destination row it overlaps; a destination
    // row is written when its last source row has been added.
    const std::int64_t s = m_srcHeight, d = m_dstHeight, row = m_srcRow;
    const std::int64_t dyFirst = std::max<std::int64_t>((row * d) / s, m_window.Top);
    const std::int64_t dyLast = std::min<std::int64_t>(((row + 1) * d + s - 1) / s - 1, m_window.Bottom - 1);
    for (std::int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        AddSourceRow(bgr, Overlap(row * d, (row + 1) * d, dy * s, (dy + 1) * s) / m_rowGcd);
        if (((dy + 1) * s + d - 1) / d - 1 == row) EmitRow(static_cast<int>(dy));
    }
    ++m_srcRow;
}

void TAreaRescaler::EmitRow(int dy) {
    const int columns = m_window.Width();
    std::uint8_t* out = m_dst.ScanLine(dy) + static_cast<std::size_t>(m_window.Left) * 3;
    const std::size_t n = static_cast<std::size_t>(columns) * 3;
    if (m_small) {
        const TRowKernels& k = RowKernels();
        const std::int32_t* acc = m_rowSum32.data();
        k.ReduceRow[m_taps < 5 ? m_taps : 0](acc, m_tapStart.data(), m_tapWeights.data(), columns, m_taps,
                                             m_sums32.data());
        // A float a little below 1 / (2 den): the estimate of each quotient
        // then errs only downwards, by less than one.
        const float inverse = static_cast<float>(1.0 / (2.0 * static_cast<double>(m_den)) * (1.0 - 1.0 / (1 << 20)));
        k.RoundRow(m_sums32.data(), n, static_cast<std::int32_t>(m_den), inverse, out);
    } else {
        // sum / den rounded half to even. The product with the reciprocal is
        // within 1e-13 of the true quotient, while a quotient that is not an
        // exact half lies at least 1 / (2 * den) > 5e-9 away from one; so
        // only exact halves need the integer test.
        const double inverse = 1.0 / static_cast<double>(m_den);
        for (int j = 0; j < columns; ++j) {
            const std::int64_t* p = m_rowSum64.data() + m_tapStart[j];
            const std::int32_t* w = m_tapWeights.data() + static_cast<std::size_t>(j) * m_taps;
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int t = 0; t < m_taps; ++t) sum += w[t] * p[3 * t + c];
                std::int64_t q = static_cast<std::int64_t>(static_cast<double>(sum) * inverse + 0.5);
                const std::int64_t e = 2 * (sum - q * m_den);
                if (e == m_den) q += q & 1;
                if (e == -m_den) q -= q & 1;
                out[j * 3 + c] = static_cast<std::uint8_t>(q);
            }
        }
    }
    m_rowStarted = false;
    m_rowsDone = dy + 1;
}

TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight) {
    TBitmap24 result(dstWidth, dstHeight);
    if (result.Empty() || source.Empty()) return result;
    TAreaRescaler rescaler(source.Width(), source.Height(), result);
    for (int y = 0; y < source.Height(); ++y) rescaler.PushRow(source.ScanLine(y));
    return result;
}

void StretchAreaAverage(const TBitmap24& source, TPixelRect area, TBitmap24& destination,
                        std::optional<TPixelRect> window) {
    if (area.Empty() || destination.Empty()) return;
    const int width = area.Width();
    // The columns of `area` that lie in the picture; the rest stays white.
    const int inLeft = std::clamp(area.Left, 0, source.Width());
    const int inRight = std::clamp(area.Right, 0, source.Width());
    const bool whole = inLeft == area.Left && inRight == area.Right;
    std::vector<std::uint8_t> row(whole ? 0 : static_cast<std::size_t>(width) * 3, 255);
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * 3, 255);
    auto sourceRow = [&](int y) -> const std::uint8_t* {
        if (y < 0 || y >= source.Height() || inLeft >= inRight) return white.data();
        const std::uint8_t* p = source.ScanLine(y) + static_cast<std::size_t>(inLeft) * 3;
        if (whole) return p;
        std::memcpy(row.data() + static_cast<std::size_t>(inLeft - area.Left) * 3, p,
                    static_cast<std::size_t>(inRight - inLeft) * 3);
        return row.data();
    };
    if (width == destination.Width() && area.Height() == destination.Height()) {
        // One to one: the average of one pixel is that pixel.
        const TPixelRect all{0, 0, destination.Width(), destination.Height()};
        const TPixelRect w = window.value_or(all);
        const int left = std::clamp(w.Left, 0, all.Right), right = std::clamp(w.Right, left, all.Right);
        for (int y = std::max(w.Top, 0); y < std::min(w.Bottom, all.Bottom); ++y)
            std::memcpy(destination.ScanLine(y) + static_cast<std::size_t>(left) * 3,
                        sourceRow(area.Top + y) + static_cast<std::size_t>(left) * 3,
                        static_cast<std::size_t>(right - left) * 3);
        return;
    }
    TAreaRescaler rescaler(width, area.Height(), destination, window);
    for (int y = rescaler.FirstSourceRow(); y < rescaler.EndSourceRow(); ++y) rescaler.PushRow(sourceRow(area.Top + y));
}

TPixelRect StretchedPixelsOf(TPixelRect changed, TPixelRect area, int destinationWidth, int destinationHeight) {
    if (changed.Empty() || area.Empty()) return {};
    // Source pixel i covers [i*dst, (i+1)*dst) and destination pixel j
    // [j*src, (j+1)*src): j meets the pixels a .. b-1 from a*dst/src up to
    // below b*dst/src.
    auto span = [](std::int64_t a, std::int64_t b, std::int64_t src, std::int64_t dst) {
        a = std::clamp<std::int64_t>(a, 0, src);
        b = std::clamp<std::int64_t>(b, 0, src);
        return std::pair<int, int>{static_cast<int>(a * dst / src), static_cast<int>((b * dst + src - 1) / src)};
    };
    const auto [left, right] = span(changed.Left - area.Left, changed.Right - area.Left, area.Width(), destinationWidth);
    const auto [top, bottom] = span(changed.Top - area.Top, changed.Bottom - area.Top, area.Height(), destinationHeight);
    const TPixelRect r{left, top, right, bottom};
    return r.Empty() ? TPixelRect{} : r;
}

void UseBaselineRescaleKernels(bool baselineOnly) { g_baselineKernels.store(baselineOnly, std::memory_order_relaxed); }

}  // namespace mixalys
