#pragma once
// Area-averaging resampling of 24-bit images.
//
// Each destination pixel is the average of the source area it covers, every
// source pixel weighted by the exact overlap, rounded half to even. All
// weights are integers (a destination pixel spans `srcWidth` units of
// 1/`dstWidth` source pixel), so the result is exact and the same everywhere.
// Enlarging replicates pixels; reducing averages them.

#include "common/Bitmap24.h"
#include "image/PixelRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mixalys {

// Size of the working image after rescaling its longer side to `rescaleSize`:
// s = rescaleSize / longer side as a 32-bit float, each side Round(side * s),
// never below 1 pixel. An empty size stays empty.
struct TImageSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TImageSize&, const TImageSize&) = default;
};
TImageSize RescaledSize(int width, int height, int rescaleSize);

// A length within that picture (a column's position, the width of a part)
// scaled by the same s: Round(length * s). Example: in 800 + 400 photographs
// side by side (1200 x 600), the first one's 800 columns become 667 of 1000.
int RescaledLength(int length, int width, int height, int rescaleSize);

// Receives the source rows one by one, top first, and writes the destination
// rows as soon as they are complete; so a large picture can be reduced while
// it is being decoded, without holding it whole.
class TAreaRescaler {
public:
    // With a `window`, only the destination pixels in it are written, each
    // exactly as without one; the others stay as they are.
    TAreaRescaler(int srcWidth, int srcHeight, TBitmap24& destination,
                  std::optional<TPixelRect> window = std::nullopt);
    // `bgr` holds srcWidth pixels; rows must come in order FirstSourceRow()
    // .. EndSourceRow()-1 (all rows without a window).
    void PushRow(const std::uint8_t* bgr);
    int FirstSourceRow() const { return m_firstRow; }
    int EndSourceRow() const { return m_endRow; }
    bool Finished() const { return m_srcRow == m_endRow; }
    // Destination rows 0 .. RowsDone()-1 are complete (from the window's top).
    int RowsDone() const { return m_rowsDone; }

private:
    void AddSourceRow(const std::uint8_t* bgr, std::int64_t weight);
    void EmitRow(int dy);

    int m_srcWidth, m_srcHeight, m_dstWidth, m_dstHeight;
    TBitmap24& m_dst;
    TPixelRect m_window;  // within the destination
    int m_firstRow = 0, m_endRow = 0;
    // Destination column m_window.Left + j takes m_taps source pixels from
    // the value index m_tapStart[j] (3 per pixel) on, with the weights
    // m_tapWeights[j * m_taps ...]; columns with fewer taps have zero weights
    // at an end.
    int m_taps = 0;
    std::vector<std::int32_t> m_tapStart;
    std::vector<std::int32_t> m_tapWeights;  // overlaps divided by gcd(srcWidth, dstWidth)
    std::int64_t m_rowGcd = 1;               // the same for the rows
    // Sum of the weights of one destination pixel: the divisor of its value.
    std::int64_t m_den = 1;
    // Below this divisor every sum fits 32 bits and the vector kernels run;
    // larger ones (only pictures of many megapixels reduced by odd factors)
    // take 64-bit sums.
    static constexpr std::int64_t kSmallDen = std::int64_t{1} << 22;
    bool m_small = true;
    // The destination row being built, still at the source's width: the
    // weighted sum of its source rows; then its values before the division.
    // Both have a spare value at the end, the latter whole groups of eight,
    // for the vector kernels.
    std::vector<std::int32_t> m_rowSum32, m_sums32;
    std::vector<std::int64_t> m_rowSum64;
    bool m_rowStarted = false;
    int m_srcRow = 0;
    int m_rowsDone = 0;
};

// The whole picture at once; equal to pushing its rows through TAreaRescaler.
TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight);

// Stretches the rectangle `area` of `source` over the whole of `destination`
// with the same averaging; the part of `area` outside `source` counts as
// white. Example: the 1000 x 750 rectangle at (0, 0) onto 700 x 525 pixels
// averages each block of 10 x 10 pixels into 7 x 7. Nothing is drawn
// when either is empty. With a `window`, only the destination pixels in it
// are drawn.
void StretchAreaAverage(const TBitmap24& source, TPixelRect area, TBitmap24& destination,
                        std::optional<TPixelRect> window = std::nullopt);

// The destination pixels of a stretch of `area` onto `destination` whose
// value depends on the source pixels `changed`; empty when none does.
TPixelRect StretchedPixelsOf(TPixelRect changed, TPixelRect area, int destinationWidth, int destinationHeight);

// For tests: use the baseline kernels even where AVX2 is available (both
// give the same bytes).
void UseBaselineRescaleKernels(bool baselineOnly);

}  // namespace mixalys
