#pragma once
// Area-averaging resampling of 24-bit images.
//
// Each destination pixel is the average of the source area it covers, every
// source pixel weighted by the exact overlap, rounded half to even. All
// weights are integers (a destination pixel spans `srcWidth` units of
// 1/`dstWidth` source pixel), so the result is exact and the same everywhere.
// Enlarging replicates pixels; reducing averages them.

#include "image/Bitmap24.h"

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

private:
    struct Span {
        int First;                      // first source index
        std::vector<std::int32_t> Weights;  // one per source index from First on
    };
    static std::vector<Span> Spans(int srcLength, int dstLength);
    void EmitRow(int dy);

    int m_srcWidth, m_srcHeight, m_dstWidth, m_dstHeight;
    TBitmap24& m_dst;
    std::vector<Span> m_colSpans;
    std::vector<std::int64_t> m_reduced;         // the current source row reduced horizontally
    std::vector<std::int64_t> m_accum;           // the destination row being built
    int m_srcRow = 0;
};

// The whole picture at once; equal to pushing its rows through TAreaRescaler.
TBitmap24 RescaleAreaAverage(const TBitmap24& source, int dstWidth, int dstHeight);

}  // namespace mixalys
