#include "image/ViewComposition.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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
void ComposeRow(const TRowContext& r, int x, int end, std::uint8_t* out) {
    constexpr std::uint64_t kAllSpecimen = 0x0101010101010101ull;
    const int w = r.Width;
    while (x < end) {
        if (x + 8 <= end && NoLabels8(r.Labels + x)) {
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
        for (const int stop = std::min(x + 8, end); x < stop; ++x) ComposePixel(r, x, out + static_cast<std::size_t>(x) * 3);
    }
}

struct TComposition {
    TBitmap24& Buffer;
    const TBitmap24& Picture;
    const T2DIntegerArray& Scribbles;
    const T2DByteArray& Mask;
    TBgrColour Border;

    TComposition(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                 const T2DByteArray& mask, TBgrColour border)
        : Buffer(buffer), Picture(picture), Scribbles(scribbles), Mask(mask), Border(border) {
        const int w = picture.Width(), h = picture.Height();
        if (!picture.Empty() &&
            (scribbles.Width() != w || scribbles.Height() != h || mask.Width() != w || mask.Height() != h))
            throw std::invalid_argument("the scribbles and the mask must have the picture's size");
    }

    // The part of the picture that the buffer holds (all of it where the
    // view fits the buffer to the picture).
    int ShownWidth() const { return std::min(Picture.Width(), Buffer.Width()); }
    int ShownHeight() const { return std::min(Picture.Height(), Buffer.Height()); }

    // Pixels x0 .. x1-1 of row y, copied from the picture and composed.
    void Span(int y, int x0, int x1) const {
        std::uint8_t* out = Buffer.ScanLine(y);
        std::memcpy(out + static_cast<std::size_t>(x0) * 3, Picture.ScanLine(y) + static_cast<std::size_t>(x0) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
        const int h = Picture.Height();
        const bool insideRow = y > 0 && y < h - 1;
        const TRowContext row{Picture.Width(),
                              insideRow,
                              Scribbles.Row(y),
                              Mask.Row(y),
                              insideRow ? Mask.Row(y - 1) : nullptr,
                              insideRow ? Mask.Row(y + 1) : nullptr,
                              Border};
        ComposeRow(row, x0, x1, out);
    }
};

}  // namespace

void ComposeViewBuffer(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border) {
    const TComposition c(buffer, picture, scribbles, mask, border);
    const int shownWidth = c.ShownWidth(), shownHeight = c.ShownHeight();
    const std::size_t shownBytes = static_cast<std::size_t>(shownWidth) * 3;
    for (int y = 0; y < buffer.Height(); ++y) {
        if (y < shownHeight) {
            c.Span(y, 0, shownWidth);
            std::memset(buffer.ScanLine(y) + shownBytes, 255, buffer.RowBytes() - shownBytes);
        } else {
            std::memset(buffer.ScanLine(y), 255, buffer.RowBytes());
        }
    }
}

void ComposeViewPixels(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border, TPixelRect area) {
    const TComposition c(buffer, picture, scribbles, mask, border);
    const int left = std::clamp(area.Left, 0, c.ShownWidth()), right = std::clamp(area.Right, left, c.ShownWidth());
    const int top = std::clamp(area.Top, 0, c.ShownHeight()), bottom = std::clamp(area.Bottom, top, c.ShownHeight());
    for (int y = top; y < bottom; ++y) c.Span(y, left, right);
}

}  // namespace mixalys
