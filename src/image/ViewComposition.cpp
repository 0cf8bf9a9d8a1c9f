#include "image/ViewComposition.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mixalys {

namespace {

struct TRowContext {
    int Width;                 // the picture's
    bool InsideRow;            // neither the first nor the last row
    const std::int32_t* Labels;
    const std::uint8_t* Mask;  // this row, the one above, the one below
    const std::uint8_t* MaskAbove;
    const std::uint8_t* MaskBelow;
    TBgrColour Border;
};

void ComposePixel(const TRowContext& r, int x, std::uint8_t* px) {
    const std::int32_t label = r.Labels[x];
    if (label == 1 || label == 2) {
        const TRgb& tint = ScribbleTints[label - 1];
        px[0] = static_cast<std::uint8_t>(px[0] / 2 + tint.Blue / 2);
        px[1] = static_cast<std::uint8_t>(px[1] / 2 + tint.Green / 2);
        px[2] = static_cast<std::uint8_t>(px[2] / 2 + tint.Red / 2);
        return;
    }
    const std::uint8_t m = r.Mask[x];
    if (m == 0 || !r.InsideRow || x == 0 || x == r.Width - 1) return;
    const std::uint8_t n[4] = {r.Mask[x + 1], r.Mask[x - 1], r.MaskBelow[x], r.MaskAbove[x]};
    bool rim = false;
    if (m == 1)
        rim = n[0] != 1 || n[1] != 1 || n[2] != 1 || n[3] != 1;
    else if (m == 2)
        rim = n[0] == 0 || n[1] == 0 || n[2] == 0 || n[3] == 0;
    if (rim) std::memcpy(px, r.Border.data(), 3);
}

std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool NoLabels8(const std::int32_t* labels) {
    std::uint64_t l[4];
    std::memcpy(l, labels, sizeof l);
    return (l[0] | l[1] | l[2] | l[3]) == 0;
}

// Most pixels are left as copied: those of the background without a stroke,
// and those inside the specimen whose four neighbours are specimen too.
// Eight of them are recognised at once.
void ComposeRow(const TRowContext& r, std::uint8_t* out) {
    constexpr std::uint64_t kAllSpecimen = 0x0101010101010101ull;
    const int w = r.Width;
    int x = 0;
    while (x < w) {
        if (x + 8 <= w && NoLabels8(r.Labels + x)) {
            const std::uint64_t m = Load8(r.Mask + x);
            if (m == 0) {
                x += 8;
                continue;
            }
            if (m == kAllSpecimen && r.InsideRow && x >= 1 && x + 9 <= w && Load8(r.Mask + x - 1) == kAllSpecimen &&
                Load8(r.Mask + x + 1) == kAllSpecimen && Load8(r.MaskAbove + x) == kAllSpecimen &&
                Load8(r.MaskBelow + x) == kAllSpecimen) {
                x += 8;
                continue;
            }
        }
        for (const int end = std::min(x + 8, w); x < end; ++x) ComposePixel(r, x, out + static_cast<std::size_t>(x) * 3);
    }
}

}  // namespace

void ComposeViewBuffer(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border) {
    const int w = picture.Width(), h = picture.Height();
    if (!picture.Empty() &&
        (scribbles.Width() != w || scribbles.Height() != h || mask.Width() != w || mask.Height() != h))
        throw std::invalid_argument("the scribbles and the mask must have the picture's size");
    // Pixels of the picture beyond the buffer are composed into a spare row
    // and dropped: the buffer is always at least the picture's size where
    // the view fits it.
    const int shownWidth = std::min(w, buffer.Width());
    const std::size_t shownBytes = static_cast<std::size_t>(shownWidth) * 3;
    std::vector<std::uint8_t> spare(shownWidth < w ? picture.RowBytes() : 0);
    for (int y = 0; y < buffer.Height(); ++y) {
        std::uint8_t* out = buffer.ScanLine(y);
        if (y >= h) {
            std::memset(out, 255, buffer.RowBytes());
            continue;
        }
        std::uint8_t* target = shownWidth < w ? spare.data() : out;
        std::memcpy(target, picture.ScanLine(y), picture.RowBytes());
        const bool insideRow = y > 0 && y < h - 1;
        const TRowContext row{w,
                              insideRow,
                              scribbles.Row(y),
                              mask.Row(y),
                              insideRow ? mask.Row(y - 1) : nullptr,
                              insideRow ? mask.Row(y + 1) : nullptr,
                              border};
        ComposeRow(row, target);
        if (shownWidth < w) std::memcpy(out, spare.data(), shownBytes);
        std::memset(out + shownBytes, 255, buffer.RowBytes() - shownBytes);
    }
}

}  // namespace mixalys
