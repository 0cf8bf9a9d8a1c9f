// TIFF files the own reader leaves aside, made here with libtiff: each must
// open to the pixels it was written with (the uncompressed twin's), or say
// why not. And the two roads agree on every uncompressed sample file.

#include "common/StrRes.h"
#include "image/Decoders.h"
#include "image/ImageLoading.h"
#include "image/Tiff.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t Width = 37, Height = 23;  // tiles of 16 reach past both edges

struct TiffCase {
    const char* name;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t bits = 8;
    std::uint16_t extra = 0;  // extra samples (alpha) after the colours
    bool tiled = false;
    bool planes = false;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    int pages = 1;
    int tolerance = 0;      // JPEG is lossy
    std::string reason{};   // empty: the picture
    bool headline = false;  // "Could not load Tiff file" heads the reason
    friend std::ostream& operator<<(std::ostream& os, const TiffCase& c) { return os << c.name; }
};

// Sample c of pixel (x, y) at full 16-bit range; smooth, so that JPEG keeps
// it closely, and never a multiple of 257, so rounding is seen.
std::uint16_t Sample16(std::uint32_t x, std::uint32_t y, int c) {
    return static_cast<std::uint16_t>(600 + x * 700 + y * 700 + c * 8000 + 97);
}
std::uint8_t Sample8(std::uint32_t x, std::uint32_t y, int c) { return static_cast<std::uint8_t>(Sample16(x, y, c) >> 8); }

// What the picture must hold: 8-bit samples as written, 16-bit ones v as
// the nearest of v / 257 (257 is odd, so no ties).
int Expected(const TiffCase& c, std::uint32_t x, std::uint32_t y, int channel) {
    if (c.bits == 8) return Sample8(x, y, channel);
    return static_cast<int>(std::lround(Sample16(x, y, channel) / 257.0));
}

// Sample k of pixel x in row y of plane `plane` (-1: interleaved) into `out`.
void FillRow(const TiffCase& c, std::uint32_t y, std::uint32_t x0, std::uint32_t count, int plane, std::uint8_t* out) {
    const int samples = 3 + c.extra;
    for (std::uint32_t x = x0; x < x0 + count; ++x)
        for (int k = 0; k < samples; ++k) {
            if (plane >= 0 && k != plane) continue;
            const int channel = k < 3 ? k : 2;  // alpha repeats blue: any value must be dropped
            const std::size_t at = (x - x0) * (plane >= 0 ? 1 : samples) + (plane >= 0 ? 0 : k);
            if (c.bits == 8) {
                out[at] = k < 3 ? Sample8(x, y, channel) : 77;
            } else {
                const std::uint16_t v = k < 3 ? Sample16(x, y, channel) : 7777;
                std::memcpy(out + 2 * at, &v, 2);
            }
        }
}

void WriteImage(TIFF* tif, const TiffCase& c) {
    const int samples = 3 + c.extra;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (c.extra) {
        std::vector<std::uint16_t> kinds(c.extra, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, c.extra, kinds.data());
    }
    if (c.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 100);
    // As cameras store it: YCbCr inside, RGB rows handed to libtiff.
    if (c.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const int planes = c.planes ? samples : 1;
    const std::size_t pixelBytes = (c.planes ? 1 : samples) * (c.bits / 8);
    if (c.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(16 * 16 * pixelBytes);
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t top = 0; top < Height; top += 16)
                for (std::uint32_t left = 0; left < Width; left += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (std::uint32_t r = 0; r < 16 && top + r < Height; ++r)
                        FillRow(c, top + r, left, std::min<std::uint32_t>(16, Width - left), c.planes ? p : -1,
                                tile.data() + r * 16 * pixelBytes);
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), left, top, 0, static_cast<std::uint16_t>(p)), 0);
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);  // JPEG's YCbCr needs whole blocks of 16
        std::vector<std::uint8_t> row(Width * pixelBytes);
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t y = 0; y < Height; ++y) {
                FillRow(c, y, 0, Width, c.planes ? p : -1, row.data());
                ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(p)), 1);
            }
    }
}

void WriteTiff(const fs::path& path, const TiffCase& c) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (int page = 0; page < c.pages; ++page) {
        WriteImage(tif, page == 0 ? c : TiffCase{"second", COMPRESSION_LZW});
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

class LibTiffFiles : public ::testing::TestWithParam<TiffCase> {};

TEST_P(LibTiffFiles, OpenToTheirPixelsOrSayWhyNot) {
    const TiffCase& c = GetParam();
    test::TTempDir dir;
    const fs::path path = dir / "scan.tif";
    WriteTiff(path, c);
    const TDecodedImage decoded = MainOpenImage(path);
    if (!c.reason.empty()) {
        ASSERT_FALSE(decoded.Picture);
        EXPECT_EQ(decoded.Failure.Reason, c.reason);
        const std::string headline = c.headline ? std::string(StrRes::CouldNotLoadTiff) + " (" + c.reason + ")" : c.reason;
        EXPECT_EQ(decoded.Failure.Message, "\"" + path.string() + "\": " + headline);
        return;
    }
    ASSERT_TRUE(decoded.Picture) << decoded.Failure.Message;
    const TBitmap24& picture = *decoded.Picture;
    ASSERT_EQ(picture.Width(), static_cast<int>(Width));
    ASSERT_EQ(picture.Height(), static_cast<int>(Height));
    int worst = 0;
    for (std::uint32_t y = 0; y < Height; ++y)
        for (std::uint32_t x = 0; x < Width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                const int got = picture.ScanLine(static_cast<int>(y))[3 * x + 2 - channel];
                const int difference = std::abs(got - Expected(c, x, y, channel));
                if (difference > c.tolerance && worst <= c.tolerance)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": " << got;
                worst = std::max(worst, difference);
            }
}

const std::string Grey = StrRes::TiffReasonGrey;

INSTANTIATE_TEST_SUITE_P(
    Cases, LibTiffFiles,
    ::testing::Values(TiffCase{"Uncompressed"}, TiffCase{"Lzw", COMPRESSION_LZW},
                      TiffCase{"Deflate", COMPRESSION_ADOBE_DEFLATE}, TiffCase{"OldDeflate", COMPRESSION_DEFLATE},
                      TiffCase{"PackBits", COMPRESSION_PACKBITS},
                      TiffCase{.name = "Jpeg", .compression = COMPRESSION_JPEG, .tolerance = 6},
                      TiffCase{.name = "JpegYCbCr", .compression = COMPRESSION_JPEG, .photometric = PHOTOMETRIC_YCBCR,
                               .tolerance = 8},
                      TiffCase{.name = "TiledUncompressed", .tiled = true},
                      TiffCase{.name = "TiledLzw", .compression = COMPRESSION_LZW, .tiled = true},
                      TiffCase{.name = "PlanesLzw", .compression = COMPRESSION_LZW, .planes = true},
                      TiffCase{.name = "TiledPlanesDeflate", .compression = COMPRESSION_ADOBE_DEFLATE, .tiled = true,
                               .planes = true},
                      TiffCase{.name = "Bits16Uncompressed", .bits = 16},
                      TiffCase{.name = "Bits16Lzw", .compression = COMPRESSION_LZW, .bits = 16},
                      TiffCase{.name = "Bits16TiledPlanes", .compression = COMPRESSION_LZW, .bits = 16, .tiled = true,
                               .planes = true},
                      TiffCase{.name = "AlphaUncompressed", .extra = 1},
                      TiffCase{.name = "AlphaLzw", .compression = COMPRESSION_LZW, .extra = 1},
                      TiffCase{.name = "Alpha16Uncompressed", .bits = 16, .extra = 1},
                      TiffCase{.name = "Alpha16Deflate", .compression = COMPRESSION_ADOBE_DEFLATE, .bits = 16, .extra = 1},
                      // Ten bytes a pixel: beyond the own reader.
                      TiffCase{.name = "TwoExtra16Uncompressed", .bits = 16, .extra = 2},
                      TiffCase{.name = "TwoPagesLzwFirstUsed", .compression = COMPRESSION_LZW, .pages = 2},
                      TiffCase{.name = "GreyLzw", .compression = COMPRESSION_LZW, .extra = 0,
                               .photometric = PHOTOMETRIC_MINISBLACK, .reason = Grey, .headline = true},
                      TiffCase{.name = "CmykLzw", .compression = COMPRESSION_LZW, .extra = 1,
                               .photometric = PHOTOMETRIC_SEPARATED,
                               .reason = "the colour model (5) is not supported; only RGB, palette and grey-scale "
                                         "files can be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size limit holds before any pixel is decoded: a file that claims
// 20000 x 10000 pixels in a strip of a few bytes is refused at once.
TEST(LibTiffFiles, TooLargeIsRefusedBeforeDecoding) {
    test::TTempDir dir;
    const fs::path path = dir / "huge.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 20000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 10000u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 10000u);
    std::uint8_t strip[4] = {0x80, 0, 0, 0};
    TIFFWriteRawStrip(tif, 0, strip, sizeof strip);
    TIFFClose(tif);
    const TDecodedImage decoded = MainOpenImage(path);
    ASSERT_FALSE(decoded.Picture);
    EXPECT_NE(decoded.Failure.Message.find("20000 x 10000"), std::string::npos) << decoded.Failure.Message;
}

// A damaged compressed file says so after "Could not load Tiff file", in
// libtiff's words, and gives no picture.
TEST(LibTiffFiles, DamagedDataIsAnError) {
    test::TTempDir dir;
    const fs::path path = dir / "cut.tif";
    WriteTiff(path, TiffCase{"Lzw", COMPRESSION_LZW});
    std::string bytes = test::ReadFileBytes(path);
    for (std::size_t i = 8; i < 400; ++i) bytes[i] = static_cast<char>(0xFF);  // the first strip's codes
    test::WriteFileBytes(path, bytes);
    const TDecodedImage decoded = MainOpenImage(path);
    ASSERT_FALSE(decoded.Picture);
    EXPECT_EQ(decoded.Failure.Message.rfind("\"" + path.string() + "\": " + StrRes::CouldNotLoadTiff + " (", 0), 0u)
        << decoded.Failure.Message;
}

// Every uncompressed sample file the own reader opens gives the same picture
// through libtiff: the two roads share their rules.
TEST(LibTiffFiles, AgreeWithTheOwnReaderOnEverySampleFile) {
    const fs::path folder = test::SharedTestData() / "tiff";
    MIXALYS_REQUIRE_TESTDATA(folder);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".tif" && ext != ".tiff")) continue;
        const std::string text = test::ReadFileBytes(entry.path());
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        TTiffImage own;
        if (!own.LoadFromStream(bytes)) continue;
        const TDecodedImage mine = DecodeTiffFile(entry.path());
        if (!mine.Picture) continue;
        const TDecodedImage library = DecodeTiffWithLibTiff(bytes, entry.path());
        ASSERT_TRUE(library.Picture) << entry.path() << ": " << library.Failure.Message;
        ASSERT_EQ(library.Picture->Width(), mine.Picture->Width()) << entry.path();
        ASSERT_EQ(library.Picture->Height(), mine.Picture->Height()) << entry.path();
        const std::size_t size = mine.Picture->RowBytes() * static_cast<std::size_t>(mine.Picture->Height());
        EXPECT_TRUE(std::equal(mine.Picture->Data(), mine.Picture->Data() + size, library.Picture->Data()))
            << entry.path();
        ++compared;
    }
    EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace mixalys
