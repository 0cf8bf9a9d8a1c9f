/*
 * Draws a picture into a 24-bit buffer with half-tinted strokes and a one-colour outline derived
 * from the mask. Full and partial redraws share one path: a row span is copied from the picture,
 * then strokes and outline are laid over the copy, with plain runs skipped eight pixels at a time.
 * A separate pass works on a screen bitmap smaller than the area it shows, marking the screen
 * pixels onto which strokes or outline fall. Nothing is kept between calls.
 */
#include "image/ViewComposition.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mixalys {

namespace {

// Borrowed row pointers. MaskAbove and MaskBelow are null when InsideRow is false, so InsideRow
// must be tested before either is read.
struct TRowContext {
    int Width;                 // the picture's
    bool InsideRow;            // neither the first nor the last row
    const std::int32_t* Labels;
    const std::uint8_t* Mask;  // this row, the one above, the one below
    const std::uint8_t* MaskAbove;
    const std::uint8_t* MaskBelow;
    TBgrColour Border;
};

// The outline of an unscribbled pixel, away from the picture's outermost
// rows and columns: the specimen's rim (mask 1 beside anything else) or the
// outer rim of the constricted band (mask 2 beside the background).
bool OnOutline(const TRowContext& r, int x) {
    const std::uint8_t m = r.Mask[x];
    // This test must come before the neighbour reads, which would otherwise leave the row or
    // follow a null pointer.
    if (m == 0 || !r.InsideRow || x == 0 || x == r.Width - 1) return false;
    const std::uint8_t n[4] = {r.Mask[x + 1], r.Mask[x - 1], r.MaskBelow[x], r.MaskAbove[x]};
    // Where mask 1 meets mask 2, only the 1 side counts as outline, so that boundary is drawn one
    // pixel thick.
    if (m == 1) return n[0] != 1 || n[1] != 1 || n[2] != 1 || n[3] != 1;
    if (m == 2) return n[0] == 0 || n[1] == 0 || n[2] == 0 || n[3] == 0;
    return false;
}

void ComposePixel(const TRowContext& r, int x, std::uint8_t* px) {
    const std::int32_t label = r.Labels[x];
    // A stroke hides the outline beneath it. Halving before adding keeps the sum within a byte:
    // 255 and 255 give 127 + 127 = 254. The blend reads px, which must therefore hold the untinted
    // picture pixel.
    if (label == 1 || label == 2) {
        const TRgb& tint = ScribbleTints[label - 1];
        px[0] = static_cast<std::uint8_t>(px[0] / 2 + tint.Blue / 2);
        px[1] = static_cast<std::uint8_t>(px[1] / 2 + tint.Green / 2);
        px[2] = static_cast<std::uint8_t>(px[2] / 2 + tint.Red / 2);
        return;
    }
    if (OnOutline(r, x)) std::memcpy(px, r.Border.data(), 3);
}

std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t v;
    // memcpy allows any alignment. Byte order does not matter, since the result is compared only
    // with zero or with eight equal bytes.
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool NoLabels8(const std::int32_t* labels) {
    std::uint64_t l[4];
    std::memcpy(l, labels, sizeof l);
    return (l[0] | l[1] | l[2] | l[3]) == 0;
}

// Most pixels show the picture alone: those of the background without a
// stroke, and those inside the specimen whose four neighbours are specimen
// too. Whether pixels x .. x+7 all are, at once.
bool PlainEight(const TRowContext& r, int x) {
    constexpr std::uint64_t kAllSpecimen = 0x0101010101010101ull;
    // The caller guarantees that x + 8 does not pass the row's end. A label other than 1 or 2 also
    // fails here, and the pixel-by-pixel path then ignores it.
    if (!NoLabels8(r.Labels + x)) return false;
    const std::uint64_t m = Load8(r.Mask + x);
    if (m == 0) return true;
    // The load at x + 1 reaches pixel x + 8, hence x + 9 <= Width: in a row 16 wide, x = 7 passes
    // and x = 8 does not. InsideRow is tested before the rows above and below are loaded.
    return m == kAllSpecimen && r.InsideRow && x >= 1 && x + 9 <= r.Width && Load8(r.Mask + x - 1) == kAllSpecimen &&
           Load8(r.Mask + x + 1) == kAllSpecimen && Load8(r.MaskAbove + x) == kAllSpecimen &&
           Load8(r.MaskBelow + x) == kAllSpecimen;
}

void ComposeRow(const TRowContext& r, int x, int end, std::uint8_t* out) {
    while (x < end) {
        if (x + 8 <= end && PlainEight(r, x)) {
            x += 8;
            continue;
        }
        // After a failed test, up to eight pixels are composed singly before testing again. With x
        // = 0 and end = 20, pixels 16 to 19 always come here.
        for (const int stop = std::min(x + 8, end); x < stop; ++x) ComposePixel(r, x, out + static_cast<std::size_t>(x) * 3);
    }
}

// Holds references only, so it must not outlive the arguments it was built from.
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
        // One x and y index all three arrays, so a mismatch throws before anything is drawn.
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
        // Needs y below ShownHeight and x0 <= x1 <= ShownWidth. Copying first removes earlier
        // tints, so repeating a span gives the same pixels.
        std::uint8_t* out = Buffer.ScanLine(y);
        std::memcpy(out + static_cast<std::size_t>(x0) * 3, Picture.ScanLine(y) + static_cast<std::size_t>(x0) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
        // The picture's height decides, not the buffer's: in a shorter buffer the last shown row
        // still has a mask row below it.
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

// What a picture pixel shows that must not thin away: 0 nothing, 1 a gum
// stroke, 2 a background stroke, 3 the outline (higher wins on a screen pixel).
std::uint8_t DetailOf(const TRowContext& r, int x) {
    // For a single pixel a stroke beats the outline, as in ComposePixel; the outline wins only
    // when several picture pixels share a screen pixel.
    const std::int32_t label = r.Labels[x];
    if (label == 1 || label == 2) return static_cast<std::uint8_t>(label);
    return OnOutline(r, x) ? 3 : 0;
}

}  // namespace

// Strokes are blended into what the screen already holds, so a second call over the same pixels
// deepens their tint. The mask is indexed by the scribbles' size and must match it.
void MarkThinDetails(TBitmap24& screen, TPixelRect area, const T2DIntegerArray& scribbles, const T2DByteArray& mask,
                     TBgrColour border, std::optional<TPixelRect> window) {
    const std::int64_t sw = area.Width(), sh = area.Height(), dw = screen.Width(), dh = screen.Height();
    // Acts only when the area is larger than the screen in both directions.
    if (screen.Empty() || sw <= dw || sh <= dh || scribbles.Empty()) return;
    const TPixelRect all{0, 0, static_cast<int>(dw), static_cast<int>(dh)};
    const TPixelRect w = window.value_or(all);
    // Using left as the lower bound turns a reversed window into an empty one.
    const int left = std::clamp(w.Left, 0, all.Right), right = std::clamp(w.Right, left, all.Right);
    const int top = std::clamp(w.Top, 0, all.Bottom), bottom = std::clamp(w.Bottom, top, all.Bottom);
    if (left >= right || top >= bottom) return;
    // The picture pixels whose position, scaled to the screen, falls in
    // screen pixels `from` .. `to`-1: from ceil(from x s / d).
    const auto firstOf = [](std::int64_t d, std::int64_t s, std::int64_t dst) { return (d * s + dst - 1) / dst; };
    const int pw = scribbles.Width(), ph = scribbles.Height();
    // With 1000 picture pixels on 300 screen pixels, screen pixel 1 covers ceil(3.33) = 4 up to
    // ceil(6.67) = 7, exclusive. The clamps drop whatever part of the area lies outside the
    // picture.
    const int sx0 = static_cast<int>(std::max<std::int64_t>(firstOf(left, sw, dw) + area.Left, 0));
    const int sx1 = static_cast<int>(std::min<std::int64_t>(firstOf(right, sw, dw) + area.Left, pw));
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(dw));
    for (int dy = top; dy < bottom; ++dy) {
        // Marks are indexed by screen column and reused for each screen row, so the window's part
        // must be cleared first.
        std::fill(marks.begin() + left, marks.begin() + right, 0);
        bool any = false;
        // The end is the next screen row's start, so no picture row is counted twice.
        const std::int64_t syEnd = firstOf(dy + 1, sh, dh) + area.Top;
        for (std::int64_t sy = firstOf(dy, sh, dh) + area.Top; sy < syEnd; ++sy) {
            if (sy < 0 || sy >= ph || sx0 >= sx1) continue;
            const int y = static_cast<int>(sy);
            const bool insideRow = y > 0 && y < ph - 1;
            const TRowContext row{pw,          insideRow, scribbles.Row(y), mask.Row(y), insideRow ? mask.Row(y - 1) : nullptr,
                                  insideRow ? mask.Row(y + 1) : nullptr, border};
            for (int x = sx0; x < sx1; ++x) {
                if (x + 8 <= sx1 && PlainEight(row, x)) {
                    // The loop's own increment adds the eighth step.
                    x += 7;
                    continue;
                }
                const std::uint8_t detail = DetailOf(row, x);
                if (detail == 0) continue;
                // Rounding down inverts firstOf: at 1000 to 300, offsets 4 to 6 give column 1 and
                // offset 7 gives 2. The index thus stays between left and right.
                std::uint8_t& mark = marks[static_cast<std::size_t>((x - area.Left) * dw / sw)];
                mark = std::max(mark, detail);
                any = true;
            }
        }
        if (!any) continue;
        std::uint8_t* out = screen.ScanLine(dy);
        for (int dx = left; dx < right; ++dx) {
            std::uint8_t* px = out + static_cast<std::size_t>(dx) * 3;
            if (marks[dx] == 3) {
                std::memcpy(px, border.data(), 3);
            } else if (marks[dx] != 0) {
                const TRgb& tint = ScribbleTints[marks[dx] - 1];
                px[0] = static_cast<std::uint8_t>(px[0] / 2 + tint.Blue / 2);
                px[1] = static_cast<std::uint8_t>(px[1] / 2 + tint.Green / 2);
                px[2] = static_cast<std::uint8_t>(px[2] / 2 + tint.Red / 2);
            }
        }
    }
}

void ComposeViewBuffer(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border) {
    const TComposition c(buffer, picture, scribbles, mask, border);
    const int shownWidth = c.ShownWidth(), shownHeight = c.ShownHeight();
    const std::size_t shownBytes = static_cast<std::size_t>(shownWidth) * 3;
    for (int y = 0; y < buffer.Height(); ++y) {
        if (y < shownHeight) {
            c.Span(y, 0, shownWidth);
            // Whatever the picture does not cover, to the right or below, becomes white.
            std::memset(buffer.ScanLine(y) + shownBytes, 255, buffer.RowBytes() - shownBytes);
        } else {
            std::memset(buffer.ScanLine(y), 255, buffer.RowBytes());
        }
    }
}

// Redraws part of the view as ComposeViewBuffer would, leaving the white margin alone. A changed
// mask pixel can alter the outline of its four neighbours, so the area must include them.
void ComposeViewPixels(TBitmap24& buffer, const TBitmap24& picture, const T2DIntegerArray& scribbles,
                       const T2DByteArray& mask, TBgrColour border, TPixelRect area) {
    const TComposition c(buffer, picture, scribbles, mask, border);
    // Limits the area to the shown picture, as Span requires; a reversed area, such as Left 10 and
    // Right 5, becomes empty.
    const int left = std::clamp(area.Left, 0, c.ShownWidth()), right = std::clamp(area.Right, left, c.ShownWidth());
    const int top = std::clamp(area.Top, 0, c.ShownHeight()), bottom = std::clamp(area.Bottom, top, c.ShownHeight());
    for (int y = top; y < bottom; ++y) c.Span(y, left, right);
}

}  // namespace mixalys
