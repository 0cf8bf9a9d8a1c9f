// The TIFF files the program's own reader leaves aside (compressed, tiled,
// pixels of more than 8 bytes), read with libtiff from memory. The pixels
// follow the own reader's rules, so that a file both can read gives the same
// picture: RGB as stored, extra samples dropped, an 8-bit palette's entries
// by their high byte; 16-bit samples and a 16-bit palette's entries become
// round(v * 255 / 65535). What the own reader refuses on purpose (grey-scale,
// other colour models, a palette without colour map) is refused here in the
// same words.
//
// libtiff never prints: its errors are collected into the failure's reason
// and its warnings dropped. Rows and tiles are decoded one at a time into the
// picture; no buffer of a whole strip is held.

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace mixalys {
namespace {

// The largest row, tile or other single block libtiff or this reader may
// allocate: far beyond any photograph's row or tile, and a bound on what a
// hostile file can make either of them take.
constexpr std::uint64_t MaxBlockBytes = 256ull << 20;

// The file as libtiff sees it: the bytes in memory, mapped (so that strips
// and tiles are decoded straight from them), and the first error it reports.
struct TMemoryTiff {
    std::span<const std::uint8_t> Data;
    std::uint64_t Pos = 0;
    std::string FirstError;
};

TMemoryTiff& Of(thandle_t handle) { return *static_cast<TMemoryTiff*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    TMemoryTiff& file = Of(handle);
    if (size <= 0 || file.Pos >= file.Data.size()) return 0;
    const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.Data.size() - file.Pos);
    std::memcpy(buffer, file.Data.data() + file.Pos, count);
    file.Pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TMemoryTiff& file = Of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = file.Pos;
    if (whence == SEEK_END) base = file.Data.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    file.Pos = base + offset;
    return file.Pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return Of(handle).Data.size(); }

int MapProc(thandle_t handle, void** base, toff_t* size) {
    *base = const_cast<std::uint8_t*>(Of(handle).Data.data());
    *size = Of(handle).Data.size();
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error; later ones mostly follow from it. Its module
// (a function's or the file's name) tells the user nothing and is left out.
// Returning 1 keeps it from the process-wide handlers.
int CollectError(TIFF*, void* user, const char*, const char* format, va_list args) {
    TMemoryTiff& file = *static_cast<TMemoryTiff*>(user);
    if (!file.FirstError.empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    try {
        file.FirstError = text;
    } catch (...) {
        // No room for the text: the failure is told without it.
    }
    return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The few reports libtiff makes without a file at hand go to its process-wide
// handlers, which print to stderr: those are switched off once.
void SilenceLibTiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct TTiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TTiffPtr = std::unique_ptr<TIFF, TTiffCloser>;

TTiffPtr OpenMemoryTiff(TMemoryTiff& file, const std::filesystem::path& fileName) {
    SilenceLibTiff();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MaxBlockBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, CollectError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, nullptr);
    TIFF* tif = TIFFClientOpenExt(fileName.filename().string().c_str(), "r", &file, ReadProc, WriteProc, SeekProc,
                                  CloseProc, SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return TTiffPtr(tif);
}

// What a failure says: its reason, and whether "Could not load Tiff file"
// heads it (a damaged file, and the refusals the own reader's loader heads).
struct TProblem {
    std::string Reason;
    bool Headline = true;
};

// The sample layout of the first image, as far as decoding needs it.
struct TLayout {
    std::uint32_t Width = 0, Height = 0;
    std::uint16_t Bits = 0, Samples = 0, Photometric = 0, Compression = 0, Planar = PLANARCONFIG_CONTIG;
    bool Tiled = false;
    std::uint32_t TileWidth = 0, TileHeight = 0;
    std::uint16_t *Red = nullptr, *Green = nullptr, *Blue = nullptr;  // the colour map, 2^Bits each
};

// Why the image cannot be decoded by the rules above; empty when it can.
// A JPEG-compressed YCbCr image is asked of libtiff as RGB.
std::optional<TProblem> ReadLayout(TIFF* tif, TLayout& layout) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_IMAGEWIDTH, &layout.Width);
    TIFFGetFieldDefaulted(tif, TIFFTAG_IMAGELENGTH, &layout.Height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.Bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.Samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.Compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &layout.Planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.Photometric)) return TProblem{StrRes::TiffReasonLibraryFailed};
    switch (layout.Photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            return TProblem{StrRes::TiffReasonGrey};
        case PHOTOMETRIC_RGB:
            break;
        case PHOTOMETRIC_PALETTE:
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &layout.Red, &layout.Green, &layout.Blue))
                return TProblem{StrRes::TiffReasonNoColourMap, false};
            break;
        case PHOTOMETRIC_YCBCR:
            if (layout.Compression == COMPRESSION_JPEG && TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                break;
            [[fallthrough]];
        default:
            return TProblem{Format(StrRes::TiffReasonColourModelFormat, {layout.Photometric}), false};
    }
    if (!TIFFIsCODECConfigured(layout.Compression))
        return TProblem{Format(StrRes::TiffReasonCodecMissingFormat, {layout.Compression}), false};
    if (layout.Bits != 8 && layout.Bits != 16) return TProblem{Format(StrRes::TiffReasonSampleBitsFormat, {layout.Bits})};
    if (layout.Photometric != PHOTOMETRIC_PALETTE && layout.Samples < 3) return TProblem{StrRes::TiffReasonTooFewSamples};
    // As the own reader: the samples beyond the colours must be declared as
    // extra ones (alpha), or the image is not one it knows how to read.
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    if (layout.Samples - extraCount != (layout.Photometric == PHOTOMETRIC_PALETTE ? 1 : 3))
        return TProblem{StrRes::TiffReasonNoColourImage};
    if (std::string size = detail::DecodedSizeProblem(layout.Width, layout.Height); !size.empty())
        return TProblem{size, false};
    layout.Tiled = TIFFIsTiled(tif);
    if (layout.Tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &layout.TileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &layout.TileHeight);
        if (layout.TileWidth == 0 || layout.TileHeight == 0) return TProblem{StrRes::TiffReasonLibraryFailed};
    }
    return std::nullopt;
}

// Turns runs of stored samples into blue-green-red pixels.
class TSampleConverter {
public:
    explicit TSampleConverter(const TLayout& layout) : m_layout(layout), m_bytes(layout.Bits / 8) {
        if (layout.Photometric == PHOTOMETRIC_PALETTE) {
            const std::size_t colours = std::size_t{1} << layout.Bits;
            m_palette.resize(3 * colours);
            for (std::size_t i = 0; i < colours; ++i) {
                m_palette[3 * i] = Entry(layout.Blue[i]);
                m_palette[3 * i + 1] = Entry(layout.Green[i]);
                m_palette[3 * i + 2] = Entry(layout.Red[i]);
            }
        }
    }

    // The samples of a plane (or, with plane -1, of whole interleaved pixels)
    // in the order they are stored: colour plane 0, 1, 2 is red, green, blue.
    // A palette image has its indices in plane 0.
    bool PlaneUsed(int plane) const { return plane < (IsPalette() ? 1 : 3); }
    int PixelStride(int plane) const { return plane < 0 ? m_layout.Samples * m_bytes : m_bytes; }

    // `count` pixels from `in` (samples in the machine's byte order, as libtiff
    // gives them) into `out`, three bytes a pixel.
    void Convert(const std::uint8_t* in, std::size_t count, int plane, std::uint8_t* out) const {
        const std::size_t stride = static_cast<std::size_t>(PixelStride(plane));
        if (IsPalette()) {
            for (std::size_t x = 0; x < count; ++x, in += stride, out += 3)
                std::memcpy(out, &m_palette[3 * static_cast<std::size_t>(Sample(in, 0))], 3);
        } else if (plane >= 0) {
            for (std::size_t x = 0; x < count; ++x, in += stride, out += 3) out[2 - plane] = Byte(in, 0);
        } else if (m_bytes == 1) {
            for (std::size_t x = 0; x < count; ++x, in += stride, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            for (std::size_t x = 0; x < count; ++x, in += stride, out += 3) {
                out[0] = Byte(in, 2);
                out[1] = Byte(in, 1);
                out[2] = Byte(in, 0);
            }
        }
    }

private:
    bool IsPalette() const { return m_layout.Photometric == PHOTOMETRIC_PALETTE; }
    unsigned Sample(const std::uint8_t* in, int k) const {
        if (m_bytes == 1) return in[k];
        std::uint16_t v;
        std::memcpy(&v, in + 2 * k, 2);
        return v;
    }
    std::uint8_t Byte(const std::uint8_t* in, int k) const {
        return static_cast<std::uint8_t>(m_bytes == 1 ? in[k] : detail::SampleToByte(Sample(in, k), 16));
    }
    // A colour map entry is 16 bits; an 8-bit image takes its high byte, as
    // the own reader does.
    std::uint8_t Entry(std::uint16_t v) const {
        return static_cast<std::uint8_t>(m_bytes == 1 ? v >> 8 : detail::SampleToByte(v, 16));
    }

    const TLayout& m_layout;
    int m_bytes;
    std::vector<std::uint8_t> m_palette;  // blue, green, red per index
};

// The libtiff failure, or why the block to decode cannot be had.
TProblem ReadFailure(const TMemoryTiff& file) {
    return TProblem{file.FirstError.empty() ? std::string(StrRes::TiffReasonLibraryFailed) : file.FirstError};
}

std::optional<TProblem> CheckBlockSize(std::uint64_t bytes) {
    if (bytes == 0) return TProblem{StrRes::TiffReasonLibraryFailed};
    if (bytes > MaxBlockBytes)
        return TProblem{Format(StrRes::TiffReasonChunkTooLargeFormat, {static_cast<long long>(bytes)})};
    return std::nullopt;
}

// Strips, row by row: every plane in turn where the planes are separate.
std::optional<TProblem> DecodeRows(TIFF* tif, const TMemoryTiff& file, const TLayout& layout, TBitmap24& picture) {
    const std::uint64_t rowBytes = TIFFScanlineSize64(tif);
    if (auto problem = CheckBlockSize(rowBytes)) return problem;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    const TSampleConverter converter(layout);
    const bool separate = layout.Planar == PLANARCONFIG_SEPARATE;
    for (int plane = separate ? 0 : -1; plane < 0 || (separate && converter.PlaneUsed(plane)); ++plane) {
        for (std::uint32_t y = 0; y < layout.Height; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, static_cast<std::uint16_t>(std::max(plane, 0))) < 0)
                return ReadFailure(file);
            converter.Convert(row.data(), layout.Width, plane, picture.ScanLine(static_cast<int>(y)));
        }
        if (!separate) break;
    }
    return std::nullopt;
}

// Tiles, each copied into its place; those at the right and bottom edges
// reach past the image and are cut.
std::optional<TProblem> DecodeTiles(TIFF* tif, const TMemoryTiff& file, const TLayout& layout, TBitmap24& picture) {
    const std::uint64_t tileBytes = TIFFTileSize64(tif);
    if (auto problem = CheckBlockSize(tileBytes)) return problem;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
    const TSampleConverter converter(layout);
    const bool separate = layout.Planar == PLANARCONFIG_SEPARATE;
    const std::uint64_t tileRowBytes = std::uint64_t{layout.TileWidth} * converter.PixelStride(separate ? 0 : -1);
    if (tileRowBytes * layout.TileHeight > tileBytes) return TProblem{StrRes::TiffReasonLibraryFailed};
    for (std::uint32_t top = 0; top < layout.Height; top += std::min(layout.TileHeight, layout.Height - top)) {
        const std::uint32_t rows = std::min(layout.TileHeight, layout.Height - top);
        for (std::uint32_t left = 0; left < layout.Width; left += std::min(layout.TileWidth, layout.Width - left)) {
            const std::uint32_t columns = std::min(layout.TileWidth, layout.Width - left);
            for (int plane = separate ? 0 : -1; plane < 0 || (separate && converter.PlaneUsed(plane)); ++plane) {
                if (TIFFReadTile(tif, tile.data(), left, top, 0, static_cast<std::uint16_t>(std::max(plane, 0))) < 0)
                    return ReadFailure(file);
                for (std::uint32_t r = 0; r < rows; ++r)
                    converter.Convert(tile.data() + r * tileRowBytes, columns, plane,
                                      picture.ScanLine(static_cast<int>(top + r)) + 3 * std::size_t{left});
                if (!separate) break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

TDecodedImage DecodeTiffWithLibTiff(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName) {
    TMemoryTiff file{bytes, 0, {}};
    const auto fail = [&](const TProblem& problem) {
        return ImageFailure(fileName, problem.Reason, problem.Headline ? StrRes::CouldNotLoadTiff : nullptr);
    };
    const TTiffPtr tif = OpenMemoryTiff(file, fileName);
    if (!tif) return fail(ReadFailure(file));
    TLayout layout;
    if (auto problem = ReadLayout(tif.get(), layout)) return fail(*problem);
    TBitmap24 picture(static_cast<int>(layout.Width), static_cast<int>(layout.Height));
    const auto problem = layout.Tiled ? DecodeTiles(tif.get(), file, layout, picture)
                                      : DecodeRows(tif.get(), file, layout, picture);
    if (problem) return fail(*problem);
    return picture;
}

}  // namespace mixalys
