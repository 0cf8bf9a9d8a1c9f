#pragma once
// Area-averaging resampling of 24-bit images.
//
// Each destination pixel is the average of the source area it covers, every
// source pixel weighted by the exact overlap, rounded half to even. All
// weights are integers (a destination pixel spans `srcWidth` units of
// 1/`dstWidth` source pixel), so the result is exact and the same everywhere.
// Enlarging replicates pixels; reducing averages them.

#include "common/Bitmap24.h"

#include <cstdint>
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

// Receives the source rows one by one, top first, and writes the destination
// rows as soon as they are complete; so a large picture can be reduced while
// it is being decoded, without holding it whole.
class TAreaRescaler {
public:
    TAreaRescaler(int srcWidth, int srcHeight, TBitmap24& destination);
    // `bgr` holds srcWidth pixels; rows must come in order 0 .. srcHeight-1.
    void PushRow(const std::uint8_t* bgr);
    bool Finished() const { return m_srcRow == m_srcHeight; }
    // Destination rows 0 .. RowsDone()-1 are complete.
    int RowsDone() const { return m_rowsDone; }

private:
    template <class Acc>
    void Accumulate(std::vector<Acc>& acc, const std::uint8_t* bgr, std::int64_t weight);
    template <class Acc>
    void EmitRow(std::vector<Acc>& acc, int dy);

    int m_srcWidth, m_srcHeight, m_dstWidth, m_dstHeight;
    TBitmap24& m_dst;
    // Destination column j takes source pixels m_first[j] .. m_first[j] +
    // m_count[j] - 1 with the weights m_weights[m_offset[j] ...].
    std::vector<int> m_first, m_count, m_offset;
    std::vector<std::int32_t> m_weights;
    // The destination row being built, still at the source's width: the
    // weighted sum of its source rows. 32 bits hold 255 times any height
    // below 2^23; taller pictures use the 64-bit row.
    std::vector<std::int32_t> m_rowSum32;
    std::vector<std::int64_t> m_rowSum64;
    int m_srcRow = 0;
    int m_rowsDone = 0;
};

// The whole picture at once; equal to pushing its rows through TAreaRescaler.
TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight);

}  // namespace mixalys
