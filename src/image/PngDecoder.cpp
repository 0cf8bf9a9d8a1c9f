// PNG through libpng. libpng only unpacks samples narrower than a byte; every
// other step to blue-green-red is done here, in integers, so that the values
// are exact and independent of libpng's transform options:
//  - grey below 8 bits is stretched to 0..255 (exact: 255 is a multiple of
//    1, 3 and 15);
//  - 16-bit samples become round(v * 255 / 65535);
//  - an alpha channel is composited over black: round(c * a / max), for 16 bits
//    round(255 * c * a / 65535^2), each one rounding of the exact quotient;
//  - a palette's alpha table is applied the same way to the palette entries;
//  - a tRNS key colour of a grey or RGB image is left alone, and gamma too.
// None of these quotients can fall on a half (the divisors are odd), so
// "round" needs no tie rule.

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace mixalys {
namespace {

inline unsigned Scale16(unsigned v) { return detail::SampleToByte(v, 16); }

inline unsigned Composite8(unsigned c, unsigned a) { return (c * a + 127u) / 255u; }

inline unsigned Composite16(std::uint64_t c, std::uint64_t a) {
    constexpr std::uint64_t Max2 = 65535ull * 65535ull;
    return static_cast<unsigned>((255u * c * a + Max2 / 2) / Max2);
}

inline unsigned Load16(const png_byte* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

// How the stored samples of one image become blue-green-red.
struct TPngFormat {
    int ColourType = 0;
    int BitDepth = 0;
    std::array<std::array<std::uint8_t, 3>, 256> Palette{};  // already composited, BGR

    // Converts `count` pixels from src (one stored row, samples unpacked to at
    // least a byte) to dst, `dstStep` bytes apart.
    void Convert(const png_byte* src, int count, std::uint8_t* dst, std::size_t dstStep) const;
};

void TPngFormat::Convert(const png_byte* src, int count, std::uint8_t* dst, std::size_t dstStep) const {
    auto put = [&](unsigned b, unsigned g, unsigned r) {
        dst[0] = static_cast<std::uint8_t>(b);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(r);
        dst += dstStep;
    };
    switch (ColourType) {
    case PNG_COLOR_TYPE_GRAY:
        if (BitDepth == 16) {
            for (int i = 0; i < count; ++i, src += 2) {
                const unsigned v = Scale16(Load16(src));
                put(v, v, v);
            }
        } else {
            const unsigned factor = 255u / ((1u << BitDepth) - 1u);
            for (int i = 0; i < count; ++i, ++src) {
                const unsigned v = *src * factor;
                put(v, v, v);
            }
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        if (BitDepth == 16) {
            for (int i = 0; i < count; ++i, src += 6) put(Scale16(Load16(src + 4)), Scale16(Load16(src + 2)), Scale16(Load16(src)));
        } else {
            for (int i = 0; i < count; ++i, src += 3) put(src[2], src[1], src[0]);
        }
        break;
    case PNG_COLOR_TYPE_PALETTE:
        for (int i = 0; i < count; ++i, ++src) {
            const auto& e = Palette[*src];
            put(e[0], e[1], e[2]);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (BitDepth == 16) {
            for (int i = 0; i < count; ++i, src += 4) {
                const unsigned v = Composite16(Load16(src), Load16(src + 2));
                put(v, v, v);
            }
        } else {
            for (int i = 0; i < count; ++i, src += 2) {
                const unsigned v = Composite8(src[0], src[1]);
                put(v, v, v);
            }
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (BitDepth == 16) {
            for (int i = 0; i < count; ++i, src += 8) {
                const unsigned a = Load16(src + 6);
                put(Composite16(Load16(src + 4), a), Composite16(Load16(src + 2), a), Composite16(Load16(src), a));
            }
        } else {
            for (int i = 0; i < count; ++i, src += 4)
                put(Composite8(src[2], src[3]), Composite8(src[1], src[3]), Composite8(src[0], src[3]));
        }
        break;
    default:
        break;  // libpng refuses any other colour type in the header
    }
}

struct TPngDecode {
    ~TPngDecode() { png_destroy_read_struct(&Png, &Info, nullptr); }

    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::FILE* File = nullptr;
    std::string Problem;  // set where the library's own words would say less
    char Message[512] = {};
    char Warning[256] = {};  // the latest warning, which may explain the next error
    // Owned here rather than in RunPng: the jump back must skip no destructor.
    TPngFormat Format;
    std::vector<png_byte> Stored;           // one row as stored (samples unpacked)
    std::vector<std::uint8_t> Converted;    // one row, or the whole image when interlaced
    std::vector<std::uint8_t*> Targets;     // where each row goes, when interlaced
};

// libpng's error callback must not return: it jumps back into RunPng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* d = static_cast<TPngDecode*>(png_get_error_ptr(png));
    if (!message) message = "";
    // libpng gives the reason for a rejected header (zero width, too wide, bad
    // depth) as a warning just before this general error.
    if (std::strcmp(message, "Invalid IHDR data") == 0 && d->Warning[0])
        std::snprintf(d->Message, sizeof d->Message, "%s: %s", message, d->Warning);
    else
        std::snprintf(d->Message, sizeof d->Message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's own reader says only "Read Error" for a file cut short and for
// one the system cannot read; this one tells them apart.
void ReadPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* d = static_cast<TPngDecode*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, d->File) == length) return;
    const int err = errno;
    d->Problem = std::ferror(d->File) ? Format(StrRes::CannotReadImageFormat, {std::strerror(err)})
                                      : std::string(StrRes::ImageFileCutShort);
    png_error(png, "Read Error");
}

// Warnings concern ancillary data (colour profiles, text chunks); the pixels
// are intact, so they are only kept in case an error follows.
void OnPngWarning(png_structp png, png_const_charp message) {
    auto* d = static_cast<TPngDecode*>(png_get_error_ptr(png));
    std::snprintf(d->Warning, sizeof d->Warning, "%s", message ? message : "");
}

void ReadPalette(TPngDecode& d) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(d.Png, d.Info, &palette, &count)) return;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_valid(d.Png, d.Info, PNG_INFO_tRNS)) png_get_tRNS(d.Png, d.Info, &alpha, &alphaCount, nullptr);
    // Entries past the palette stay black.
    for (int i = 0; i < count && i < 256; ++i) {
        const unsigned a = i < alphaCount ? alpha[i] : 255u;
        d.Format.Palette[i] = {static_cast<std::uint8_t>(Composite8(palette[i].blue, a)),
                               static_cast<std::uint8_t>(Composite8(palette[i].green, a)),
                               static_cast<std::uint8_t>(Composite8(palette[i].red, a))};
    }
}

// Adam7 delivers seven sub-images; each pixel appears in exactly one, so each
// is converted once and put in its place in the full picture.
void ReadInterlaced(TPngDecode& d, int width, int height, IRowSink& sink) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    d.Targets.resize(height);
    bool allTargets = true;
    for (int y = 0; y < height; ++y) {
        d.Targets[y] = sink.RowTarget(y);
        if (!d.Targets[y]) allTargets = false;
    }
    if (!allTargets) {
        d.Converted.resize(rowBytes * height);
        for (int y = 0; y < height; ++y) d.Targets[y] = d.Converted.data() + rowBytes * y;
    }
    for (int pass = 0; pass < 7; ++pass) {
        const int cols = static_cast<int>(PNG_PASS_COLS(static_cast<png_uint_32>(width), pass));
        const int rows = static_cast<int>(PNG_PASS_ROWS(static_cast<png_uint_32>(height), pass));
        if (cols == 0 || rows == 0) continue;  // libpng skips empty passes too
        const int x0 = PNG_PASS_START_COL(pass);
        const std::size_t step = std::size_t{3} << PNG_PASS_COL_SHIFT(pass);
        for (int r = 0; r < rows; ++r) {
            png_read_row(d.Png, d.Stored.data(), nullptr);
            const int y = PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass));
            d.Format.Convert(d.Stored.data(), cols, d.Targets[y] + std::size_t{3} * x0, step);
        }
    }
    for (int y = 0; y < height; ++y) sink.Row(y, d.Targets[y]);
}

// Returns false when the picture was refused or libpng reported an error;
// why is then in d.Problem, else in d.Message. What the sink throws passes
// through.
bool RunPng(TPngDecode& d, IRowSink& sink) {
    if (setjmp(png_jmpbuf(d.Png))) return false;

    png_set_read_fn(d.Png, &d, ReadPngData);
    png_read_info(d.Png, d.Info);
    const png_uint_32 width = png_get_image_width(d.Png, d.Info);
    const png_uint_32 height = png_get_image_height(d.Png, d.Info);
    d.Problem = detail::DecodedSizeProblem(width, height);
    if (!d.Problem.empty()) return false;

    d.Format.ColourType = png_get_color_type(d.Png, d.Info);
    d.Format.BitDepth = png_get_bit_depth(d.Png, d.Info);
    if (d.Format.ColourType == PNG_COLOR_TYPE_PALETTE) ReadPalette(d);
    if (d.Format.BitDepth < 8) png_set_packing(d.Png);
    png_read_update_info(d.Png, d.Info);
    d.Stored.resize(png_get_rowbytes(d.Png, d.Info));

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    sink.Begin(w, h);
    if (png_get_interlace_type(d.Png, d.Info) == PNG_INTERLACE_ADAM7) {
        ReadInterlaced(d, w, h, sink);
    } else {
        d.Converted.resize(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            png_read_row(d.Png, d.Stored.data(), nullptr);
            std::uint8_t* target = sink.RowTarget(y);
            if (!target) target = d.Converted.data();
            d.Format.Convert(d.Stored.data(), w, target, 3);
            sink.Row(y, target);
        }
    }
    // Reads on to the end chunk, so a file cut short after the pixels is refused too.
    png_read_end(d.Png, nullptr);
    return true;
}

}  // namespace

std::optional<TImageFailure> DecodePngFile(const std::filesystem::path& path, IRowSink& sink) {
    const detail::TOpenedImageFile opened = detail::OpenImageFile(path);
    if (!opened.File) return ImageFailure(path, opened.Problem);
    TPngDecode d;
    d.File = opened.File.get();
    d.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnPngError, OnPngWarning);
    if (!d.Png) throw std::bad_alloc();
    d.Info = png_create_info_struct(d.Png);
    if (!d.Info) throw std::bad_alloc();
    // Only the image chunks (header, palette, transparency, data) are used.
    // libpng reads a text chunk, like other chunks of variable size, whole
    // into memory, so a tiny file whose text chunk claims a gigabyte had it
    // allocate and clear one; skipped unread, such chunks cost nothing.
    png_set_keep_unknown_chunks(d.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (RunPng(d, sink)) return std::nullopt;
    return ImageFailure(path, d.Problem.empty() ? std::string(d.Message) : d.Problem);
}

TDecodedImage DecodePngFile(const std::filesystem::path& path) {
    TBitmapRowSink sink;
    if (std::optional<TImageFailure> failure = DecodePngFile(path, sink)) return std::move(*failure);
    return sink.TakeBitmap();
}

}  // namespace mixalys
