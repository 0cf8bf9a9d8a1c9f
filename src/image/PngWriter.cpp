#include "image/PngWriter.h"

#include "common/AtomicFile.h"

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace mixalys {

namespace {

struct TPngWriteContext {
    TAtomicFile* File;
    std::string Error;
};

// libpng leaves through longjmp, which must never start inside a catch
// block: the exception would stay active for ever. The error is recorded,
// the handler left, and only then is libpng told.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<TPngWriteContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        ctx->File->Write(data, length);
    } catch (const EFileError& e) {
        ctx->Error = e.Reason;
        failed = true;
    } catch (const std::exception& e) {
        ctx->Error = e.what();
        failed = true;
    }
    if (failed) png_error(png, "write failed");
}

void FlushData(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<TPngWriteContext*>(png_get_error_ptr(png));
    if (ctx->Error.empty()) ctx->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// ---- libpng's filter heuristic ------------------------------------------
//
// libpng filters each row in all five ways and keeps the first, in the order
// none, sub, up, average, Paeth, whose bytes, read as signed, have the least
// sum of magnitudes. The same sums are taken here; libpng then applies the
// one filter it is given.

using TFilterSums = std::array<std::uint64_t, 5>;
constexpr int kFilterFlags[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

unsigned Magnitude(int filtered) {
    const unsigned v = static_cast<unsigned>(filtered) & 0xffu;
    return v < 128 ? v : 256 - v;
}

int PaethPredictor(int a, int b, int c) {
    const int p = b - c, q = a - c;
    const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Bytes [from, to) of the row; left of the first pixel counts as zero.
void AddFilterSums(TFilterSums& sums, const std::uint8_t* row, const std::uint8_t* up, std::size_t from,
                   std::size_t to, std::size_t pixelBytes) {
    for (std::size_t i = from; i < to; ++i) {
        const int x = row[i], b = up[i];
        const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int c = i >= pixelBytes ? up[i - pixelBytes] : 0;
        sums[0] += Magnitude(x);
        sums[1] += Magnitude(x - a);
        sums[2] += Magnitude(x - b);
        sums[3] += Magnitude(x - ((a + b) >> 1));
        sums[4] += Magnitude(x - PaethPredictor(a, b, c));
    }
}

#if defined(__SSE2__)
__m128i Magnitudes(__m128i v) { return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v)); }

__m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// PaethPredictor on eight 16-bit lanes.
__m128i PaethPredictor16(__m128i a, __m128i b, __m128i c) {
    const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(p), pb = Abs16(q), pc = Abs16(_mm_add_epi16(p, q));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    return Select(notA, Select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

// Whole blocks of 16 bytes from `from` (at least one pixel in); returns where
// they end.
std::size_t AddFilterSumsVector(TFilterSums& sums, const std::uint8_t* row, const std::uint8_t* up,
                                std::size_t from, std::size_t to, std::size_t pixelBytes) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i acc[5] = {zero, zero, zero, zero, zero};
    std::size_t i = from;
    for (; i + 16 <= to; i += 16) {
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i x = load(row + i), a = load(row + i - pixelBytes);
        const __m128i b = load(up + i), c = load(up + i - pixelBytes);
        // The average rounded down: _mm_avg_epu8 rounds up.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i paethLow = PaethPredictor16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                                  _mm_unpacklo_epi8(c, zero));
        const __m128i paethHigh = PaethPredictor16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                                   _mm_unpackhi_epi8(c, zero));
        const __m128i paeth = _mm_packus_epi16(paethLow, paethHigh);
        const __m128i filtered[5] = {x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, average),
                                     _mm_sub_epi8(x, paeth)};
        for (int k = 0; k < 5; ++k) acc[k] = _mm_add_epi64(acc[k], _mm_sad_epu8(Magnitudes(filtered[k]), zero));
    }
    for (int k = 0; k < 5; ++k) {
        alignas(16) std::uint64_t lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc[k]);
        sums[k] += lanes[0] + lanes[1];
    }
    return i;
}
#endif

// libpng's choice for `row` below `up` (both `bytes` long): a filter flag.
// One pixel wide, libpng tries none and up only.
int ChooseFilter(const std::uint8_t* row, const std::uint8_t* up, std::size_t bytes, std::size_t pixelBytes) {
    TFilterSums sums{};
    std::size_t done = std::min(pixelBytes, bytes);
    AddFilterSums(sums, row, up, 0, done, pixelBytes);
#if defined(__SSE2__)
    done = AddFilterSumsVector(sums, row, up, done, bytes, pixelBytes);
#endif
    AddFilterSums(sums, row, up, done, bytes, pixelBytes);
    const bool onePixel = bytes == pixelBytes;
    int best = 0;
    for (int k = 1; k < 5; ++k) {
        if (onePixel && k != 2) continue;
        if (sums[k] < sums[best]) best = k;
    }
    return kFilterFlags[best];
}

// Locals changed after setjmp are never read once longjmp has come back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wclobbered"

// The libpng calls. A failure comes back through longjmp, so nothing with a
// destructor is made here; the caller owns the buffers and frees libpng's
// structures.
void Encode(png_structp png, png_infop info, TPngWriteContext& ctx, int width, int height, int type,
            std::size_t pixelBytes, const TPngRowSource& rows, std::uint8_t* const scratch[2]) {
    if (setjmp(png_jmpbuf(png))) throw EFileError(ctx.File->Target(), ctx.Error);
    png_set_write_fn(png, &ctx, WriteData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    const std::uint8_t* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows(y, scratch[y & 1]);
        // The first row goes through libpng's own trial: that is when it
        // sets up the buffers every filter needs.
        if (y > 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, ChooseFilter(row, previous, rowBytes, pixelBytes));
        png_write_row(png, const_cast<png_bytep>(row));
        previous = row;
    }
    png_write_end(png, info);
}

#pragma GCC diagnostic pop

std::size_t PixelBytes(TPngColour colour) { return colour == TPngColour::Grey ? 1 : colour == TPngColour::RGB ? 3 : 4; }

struct TPngWriteStruct {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngWriteStruct() {
        if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
};

TPngRowSource RowsOf(const std::uint8_t* pixels, int width, TPngColour colour) {
    const std::size_t rowBytes = static_cast<std::size_t>(width > 0 ? width : 0) * PixelBytes(colour);
    return [=](int y, std::uint8_t*) { return pixels + static_cast<std::size_t>(y) * rowBytes; };
}

}  // namespace

void WritePng(const std::filesystem::path& fileName, int width, int height, TPngColour colour,
              const std::uint8_t* pixels) {
    WritePng(fileName, width, height, colour, RowsOf(pixels, width, colour));
}

void WritePng(TAtomicFile& file, int width, int height, TPngColour colour, const std::uint8_t* pixels) {
    WritePng(file, width, height, colour, RowsOf(pixels, width, colour));
}

void WritePng(const std::filesystem::path& fileName, int width, int height, TPngColour colour,
              const TPngRowSource& rows) {
    if (width <= 0 || height <= 0) throw EFileError(fileName, "a picture without pixels cannot be saved as PNG");
    TAtomicFile file(fileName);
    WritePng(file, width, height, colour, rows);
    file.Commit();
}

void WritePng(TAtomicFile& file, int width, int height, TPngColour colour, const TPngRowSource& rows) {
    const std::filesystem::path& fileName = file.Target();
    if (width <= 0 || height <= 0) throw EFileError(fileName, "a picture without pixels cannot be saved as PNG");
    const std::size_t pixelBytes = PixelBytes(colour);
    const int type = colour == TPngColour::Grey  ? PNG_COLOR_TYPE_GRAY
                     : colour == TPngColour::RGB ? PNG_COLOR_TYPE_RGB
                                                 : PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<std::uint8_t> scratchRows(2 * static_cast<std::size_t>(width) * pixelBytes);
    std::uint8_t* const scratch[2] = {scratchRows.data(), scratchRows.data() + scratchRows.size() / 2};
    TPngWriteContext ctx{&file, {}};
    TPngWriteStruct s;
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!s.Png) throw EFileError(fileName, "out of memory");
    s.Info = png_create_info_struct(s.Png);
    if (!s.Info) throw EFileError(fileName, "out of memory");
    Encode(s.Png, s.Info, ctx, width, height, type, pixelBytes, rows, scratch);
}

}  // namespace mixalys
