/*
 * Tests that the JPEG, PNG and BMP decoders give exact blue-green-red pixels and clear failures.
 * Helpers build PNG, JPEG and BMP files in memory; tests write them to a temporary directory or
 * take shared sample files, decode them, and compare the bitmap with a reference image, Qt's own
 * reading, a second encoding of the same picture or hand-computed values. Further tests decode
 * through a row sink that records what it receives, so row order and the moment of refusal can be
 * checked. The tables of bad files damage good fixtures at known offsets, which ties those cases
 * to the byte layouts the builders produce.
 */
#include "common/StrRes.h"
#include "image/Decoders.h"
#include "image/ImageLoading.h"
#include "image/QtGuiFunctions.h"
#include "qtgui/QtGui.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QRgba64>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::SharedTestData;
using test::TTempDir;

// ---------------------------------------------------------------------------
// Comparing images

::testing::AssertionResult SameImage(const TBitmap24& got, const TBitmap24& want) {
    // The sizes must agree before the loops run, because one set of coordinates is used to read
    // rows of both images.
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return ::testing::AssertionFailure() << "size " << got.Width() << " x " << got.Height() << ", expected "
                                             << want.Width() << " x " << want.Height();
    for (int y = 0; y < got.Height(); ++y)
        for (int x = 0; x < got.Width(); ++x) {
            // Pixels are reached row by row through ScanLine, three bytes each, so bytes a row may
            // hold after its last pixel are never compared.
            const std::uint8_t* g = got.ScanLine(y) + 3 * x;
            const std::uint8_t* w = want.ScanLine(y) + 3 * x;
            if (g[0] != w[0] || g[1] != w[1] || g[2] != w[2])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") BGR " << int(g[0]) << "," << int(g[1]) << "," << int(g[2])
                       << ", expected " << int(w[0]) << "," << int(w[1]) << "," << int(w[2]);
        }
    // Two empty images also end here as equal, since the loops have nothing to visit.
    return ::testing::AssertionSuccess();
}

// The picture of a decode that must succeed (an empty one, and the test
// fails with the decoder's message, where it does not).
TBitmap24 PictureOf(TDecodedImage decoded) {
    // The parameter is taken by value, so the picture can be moved out of it instead of copied.
    if (decoded.Picture) return std::move(*decoded.Picture);
    // ADD_FAILURE marks the test as failed but lets it run on, so a caller gets an empty bitmap.
    // Tests that read single pixels afterwards should assert the size first.
    ADD_FAILURE() << "no picture: " << decoded.Failure.Message;
    return {};
}

// A binary PPM (maxval 255) as blue-green-red.
TBitmap24 ReadPpm(const fs::path& path) {
    // The whole file is kept in one string: the stream parses only the text header from it, and
    // the pixels are then taken from the same string by index.
    const std::string bytes = test::ReadFileBytes(path);
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // A maxval of 255 means one byte per sample, which the offset arithmetic below depends on.
    if (magic != "P6" || maxval != 255) throw std::runtime_error("unexpected PPM");
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;  // one whitespace byte
    TBitmap24 image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding. With a width of 4, pixel (1, 2) starts at
            // start + (2 * 4 + 1) * 3 = start + 27.
            const std::size_t at = start + (static_cast<std::size_t>(y) * width + x) * 3;
            std::uint8_t* p = image.ScanLine(y) + 3 * x;
            // PPM stores red first, so the outer two bytes are swapped. The at() calls throw on a
            // file shorter than its header promises, which fails the test instead of reading past
            // the end.
            p[0] = static_cast<std::uint8_t>(bytes.at(at + 2));
            p[1] = static_cast<std::uint8_t>(bytes.at(at + 1));
            p[2] = static_cast<std::uint8_t>(bytes.at(at));
        }
    return image;
}

// Channel 0 is blue, 1 green and 2 red. Coordinates are not checked here, so callers keep them
// within the image.
std::uint8_t Px(const TBitmap24& image, int x, int y, int channel) { return image.ScanLine(y)[3 * x + channel]; }

// ---------------------------------------------------------------------------
// Fixtures made in code

std::string Be32(std::uint32_t v) {
    // Most significant byte first, as PNG wants its numbers: 258 becomes 0, 0, 1, 2. The braces
    // build a string of exactly four characters, zero bytes included.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Each value becomes two bytes, high byte first, as PNG stores 16-bit samples: 30000 is 0x7530 and
// gives 0x75, 0x30. Bits above the lowest 16 are lost.
std::string Samples16(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s += {static_cast<char>(v >> 8), static_cast<char>(v)};
    return s;
}

// Takes ints so that values above 127 can be written plainly, and keeps zero bytes, at which a
// string made from a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The length field counts the data alone, while the checksum covers the type and the data but not
// the length. A chunk is therefore its data plus 12 bytes, and an empty one such as IEND is
// exactly 12 bytes long.
std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

// Eight bytes with no zero among them, so building the string from a literal keeps them all.
const std::string PngSignature = "\x89PNG\r\n\x1a\n";

// The data is 13 bytes: two sizes of four bytes, then depth, colour type, compression, filter
// method and interlace. The last three are 0, so the file is not interlaced. Sizes are not
// checked, which lets the bad-file cases ask for a width of 0 or 2000000.
std::string Ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
    return PngChunk("IHDR", Be32(width) + Be32(height) + Bytes({depth, colourType, 0, 0, 0}));
}

// A non-interlaced PNG; `pixels` holds the rows back to back as stored,
// without filter bytes; `extra` goes between IHDR and IDAT (PLTE, tRNS).
std::string MakePng(std::uint32_t width, std::uint32_t height, int depth, int colourType, const std::string& pixels,
                    const std::string& extra = {}) {
    // Samples per pixel, indexed by PNG colour type: grey 1, RGB 3, palette index 1, grey with
    // alpha 2, RGBA 4. Types 1 and 5 do not exist in PNG; their zeros only keep the positions
    // right.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    // Rounds up to whole bytes, because a PNG row always starts on a byte boundary. Four pixels of
    // 2 bits take (8 + 7) / 8 = 1 byte, nine pixels of 1 bit take (9 + 7) / 8 = 2.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels[colourType] * depth + 7) / 8;
    std::string raw;
    // Every stored row begins with its filter type; 0 means the bytes follow unfiltered. `pixels`
    // must hold height * rowBytes bytes, since substr throws when a row would start beyond the end
    // and gives a short row when too little is left.
    for (std::uint32_t y = 0; y < height; ++y) raw += '\0' + pixels.substr(y * rowBytes, rowBytes);
    // compressBound gives the largest size zlib can need for this input, so the output buffer is
    // big enough whatever the pixels are.
    std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // packedSize goes in as the room available and comes back as the bytes written.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    // Cuts off the unused part of the buffer; otherwise the IDAT chunk would carry stray zeros
    // after the zlib stream.
    packed.resize(packedSize);
    return PngSignature + Ihdr(width, height, depth, colourType) + extra + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

// The same picture as MakePng, Adam7-interlaced, written by libpng;
// `palette` holds red, green, blue triples.
std::string MakeInterlacedPng(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                              const std::string& pixels, const std::string& palette = {}) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over its output in pieces, and the callback appends each one to `out`, which it
    // gets back through the I/O pointer. The lambda captures nothing, because libpng needs a plain
    // function pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    // Stops before an incomplete triple, so one or two left-over bytes at the end of the palette
    // are ignored.
    for (std::size_t i = 0; i + 2 < palette.size(); i += 3)
        entries.push_back({static_cast<png_byte>(palette[i]), static_cast<png_byte>(palette[i + 1]),
                           static_cast<png_byte>(palette[i + 2])});
    // The palette has to be set before png_write_info, which writes the chunks that go ahead of
    // the image data.
    if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_write_info(png, info);
    // The row size libpng reports follows the same round-up rule as MakePng, so one `pixels`
    // string can feed both writers.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(height);
    // libpng wants non-const row pointers but only reads from them when writing, so casting the
    // const away does not change the caller's string.
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<char*>(pixels.data())) + y * rowBytes;
    // The whole image is passed at once because interlacing goes over the rows seven times;
    // png_write_image runs these passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit JPEG in memory; `pixels` holds `components` bytes per pixel in `space`.
std::string EncodeJpeg(int width, int height, J_COLOR_SPACE space, int components, const std::vector<std::uint8_t>& pixels,
                       J_COLOR_SPACE stored = JCS_UNKNOWN) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The library allocates the output buffer and replaces it when it grows, so `out` is valid
    // only once compression has finished, and this function has to free it.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    // Needs in_color_space to be set already, since it derives the colour space stored in the file
    // and the sampling from it.
    jpeg_set_defaults(&c);
    // Comes after the defaults, which would overwrite the choice. It lets the same CMYK pixels be
    // stored either as CMYK or as YCCK.
    if (stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, stored);
    // TRUE limits the quantisation values to the range that baseline JPEG allows.
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter of its own.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<std::size_t>(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Writes out what is still buffered and the end marker; only then are `out` and outSize final.
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&c);
    // The buffer came from the library's malloc, not from new, and destroying the compressor does
    // not release it. The bytes were copied into the string above.
    std::free(out);
    return bytes;
}

// A colour picture with smooth and sharp parts, sides not multiples of 16.
std::string ColourJpeg(int width = 37, int height = 23) {
    // Red rises with x and green with y, while blue jumps between 30 and 220 in squares of 4 x 4
    // pixels. The default of 37 x 23 leaves partly filled blocks at the right and bottom edges.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                                   static_cast<std::uint8_t>((x / 4 + y / 4) % 2 ? 220 : 30)});
    return EncodeJpeg(width, height, JCS_RGB, 3, rgb);
}

// Qt writes this picture with 24 bits per pixel: 16 * 3 = 48 bytes a row, 8 rows make 384, and
// with 54 bytes of headers the file has 438. The case with the file cut in half expects these
// numbers.
std::string ColourBmp() {
    QImage image(16, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, qRgb(x * 16, y * 32, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// Offset of a JPEG frame header's height field (the width follows it).
std::size_t SofSizeOffset(const std::string& jpeg) {
    // FF C0 opens a baseline frame header. The marker takes two bytes, the segment length two and
    // the sample precision one, so the height starts 5 bytes on.
    const std::size_t at = jpeg.find("\xff\xc0");
    if (at == std::string::npos) throw std::runtime_error("no SOF0");
    return at + 5;
}

// Overwrites only the four size bytes, height first, high byte first: 65000 becomes 253, 232. The
// compressed data still belongs to the old size, so the file is good only for checks made on the
// header.
std::string WithJpegSize(std::string jpeg, int width, int height) {
    const std::size_t at = SofSizeOffset(jpeg);
    jpeg.replace(at, 4, Bytes({height >> 8, height & 255, width >> 8, width & 255}));
    return jpeg;
}

// The width is at offset 18 and the height at 22, low byte first. Casting to unsigned gives a
// negative height its two's complement bytes: -10000 is 0xFFFFD8F0, stored as F0 D8 FF FF, and a
// negative height marks a top-down BMP. The string must hold at least 26 bytes.
std::string WithBmpSize(std::string bmp, std::int32_t width, std::int32_t height) {
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<char>(static_cast<std::uint32_t>(width) >> (8 * i));
        bmp[22 + i] = static_cast<char>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return bmp;
}

// A sink without row targets: the decoder must use its own buffers.
class TRecordingSink : public IRowSink {
public:
    // Sizing the image here gives Row its place to write, so a decoder must call Begin before the
    // first row.
    void Begin(int width, int height) override {
        ++BeginCalls;
        Image.SetSize(width, height);
    }
    // Copies the row at once, so nothing depends on the decoder's buffer afterwards. The decoder
    // must supply at least Image.RowBytes() bytes for each row.
    void Row(int y, const std::uint8_t* bgr) override {
        RowOrder.push_back(y);
        std::copy(bgr, bgr + Image.RowBytes(), Image.ScanLine(y));
    }
    // Tells a file refused at its header, which leaves 0, from a started decode, and also shows a
    // second start.
    int BeginCalls = 0;
    // Row numbers as they arrive, so a missing, repeated or misplaced row shows up when compared
    // with 0, 1, 2 and so on.
    std::vector<int> RowOrder;
    TBitmap24 Image;
};

// ---------------------------------------------------------------------------
// JPEG

TEST(JpegDecoder, ReferenceImageMatchesTheAccurateIntegerDecode) {
    const fs::path dir = SharedTestData() / "jpeg" / "libjpeg-turbo";
    MIXALYS_REQUIRE_TESTDATA(dir / "testorig.jpg");
    MIXALYS_REQUIRE_TESTDATA(dir / "testimg.ppm");
    // There is no tolerance here: a faster but less accurate transform that is off by one in a
    // single pixel fails the test.
    EXPECT_TRUE(SameImage(PictureOf(DecodeJpegFile(dir / "testorig.jpg")), ReadPpm(dir / "testimg.ppm")));
}

// Stores one grey component and expects it three times over. The brightness grows by 6 per column,
// up to 39 * 6 = 234, so it fits a byte and stays smooth enough for JPEG loss to remain within 4
// levels.
TEST(JpegDecoder, GreyExpandsToThreeEqualBytes) {
    TTempDir tmp;
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) grey.push_back(static_cast<std::uint8_t>(x * 6));
    test::WriteFileBytes(tmp / "grey.jpg", EncodeJpeg(40, 16, JCS_GRAYSCALE, 1, grey));

    const TBitmap24 image = PictureOf(DecodeJpegFile(tmp / "grey.jpg"));
    // Asserted rather than expected, because the loops below read pixels at fixed coordinates.
    ASSERT_EQ(image.Width(), 40);
    ASSERT_EQ(image.Height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(Px(image, x, y, 0), Px(image, x, y, 1)) << x << "," << y;
            ASSERT_EQ(Px(image, x, y, 0), Px(image, x, y, 2)) << x << "," << y;
            ASSERT_NEAR(Px(image, x, y, 0), x * 6, 4) << x << "," << y;
        }
}

// One flat colour is used, so compression loss is small and only the channel order matters. Red
// 230 and blue 20 are far apart: swapped channels would miss by 210 where 3 is allowed.
TEST(JpegDecoder, ColourComesOutBlueGreenRed) {
    TTempDir tmp;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {230, 120, 20});
    test::WriteFileBytes(tmp / "orange.jpg", EncodeJpeg(16, 16, JCS_RGB, 3, rgb));
    const TBitmap24 image = PictureOf(DecodeJpegFile(tmp / "orange.jpg"));
    EXPECT_NEAR(Px(image, 8, 8, 0), 20, 3);
    EXPECT_NEAR(Px(image, 8, 8, 1), 120, 3);
    EXPECT_NEAR(Px(image, 8, 8, 2), 230, 3);
}

TEST(JpegDecoder, CmykAndYcckAreRefused) {
    TTempDir tmp;
    const std::vector<std::uint8_t> cmyk(8 * 8 * 4, 100);
    // Both ways of storing four components are covered: the samples as they are, and converted to
    // YCCK by the encoder. The decoder must refuse each with the same message.
    for (J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        const fs::path path = tmp / "cmyk.jpg";
        test::WriteFileBytes(path, EncodeJpeg(8, 8, JCS_CMYK, 4, cmyk, stored));
        const TDecodedImage decoded = DecodeJpegFile(path);
        EXPECT_FALSE(decoded.Picture) << "decoded a file stored as " << stored;
        EXPECT_EQ(decoded.Failure.Message,
                  "\"" + path.string() + "\": CMYK JPEG images are not supported: convert the photograph to RGB first");
    }
}

// ---------------------------------------------------------------------------
// PNG: the public suite against Qt's reading of the same files

// The file without its tRNS chunk (chunk boundaries need no checksum change).
std::string WithoutTransparency(const std::string& png) {
    // The eight signature bytes are copied as they are; the chunks begin right after them.
    std::string out = png.substr(0, 8);
    // A chunk takes at least 12 bytes, so the walk ends when fewer are left, and such a tail is
    // not copied.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The bytes are made unsigned before shifting. A plain char may be negative, and its sign
        // bits would then spoil the combined length.
        const std::size_t length = static_cast<std::uint8_t>(png[at]) << 24 | static_cast<std::uint8_t>(png[at + 1]) << 16 |
                                   static_cast<std::uint8_t>(png[at + 2]) << 8 | static_cast<std::uint8_t>(png[at + 3]);
        // length + 12 covers the length field, type, data and checksum. A grey key chunk with 2
        // data bytes is skipped as 14 bytes.
        if (png.compare(at + 4, 4, "tRNS") != 0) out += png.substr(at, length + 12);
        at += length + 12;
    }
    return out;
}

// How the expected picture treats transparency. Composite multiplies the colours by alpha; Opaque
// only scales them; IgnoreKey removes the tRNS chunk before Qt reads the file and then scales as
// Opaque does.
enum class TAlpha { Composite, Opaque, IgnoreKey };

// The stored samples as Qt reads them, widened to 16 bits, then brought to
// 8 bits: composited over black for images with alpha, else only scaled.
// Qt turns a key colour into transparency, so key-colour files are given to
// it without their tRNS chunk.
TBitmap24 PngExpectation(const fs::path& path, TAlpha alpha) {
    const bool composite = alpha == TAlpha::Composite;
    QImage source;
    if (alpha == TAlpha::IgnoreKey)
        source.loadFromData(QByteArray::fromStdString(WithoutTransparency(test::ReadFileBytes(path))), "PNG");
    else
        source.load(QString::fromStdString(path.string()), "PNG");
    // RGBA64 keeps 16 bits per channel and does not premultiply, so the stored colours arrive
    // unchanged by alpha and are rounded only once, below.
    const QImage image = source.convertToFormat(QImage::Format_RGBA64);
    // Converting a null image gives a null image, so this one check also catches a failed load.
    if (image.isNull()) throw std::runtime_error("Qt cannot read " + path.string());
    TBitmap24 out(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Full alpha cancels one of the two divisors of 65535 below, so a single formula
            // serves both the composited and the scaled case.
            const double a = composite ? row[x].alpha() : 65535.0;
            const unsigned channels[3] = {row[x].blue(), row[x].green(), row[x].red()};
            // Scaling and compositing share one rounding. A sample of 30000 with alpha 30000 gives
            // 255 * 30000 * 30000 / 65535^2 = 53.4, so 53; two separate roundings would give 54.
            for (int c = 0; c < 3; ++c)
                out.ScanLine(y)[3 * x + c] =
                    static_cast<std::uint8_t>(std::nearbyint(255.0 * channels[c] * a / (65535.0 * 65535.0)));
        }
    }
    return out;
}

struct PngSuiteCase {
    const char* name;
    const char* file;
    TAlpha alpha;
    // Makes GoogleTest print the case by its name instead of dumping the bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const PngSuiteCase& c) { return os << c.name; }
};

class PngSuite : public ::testing::TestWithParam<PngSuiteCase> {};

// The expectation comes from Qt's reading of the same file, so the table needs no stored reference
// pictures.
TEST_P(PngSuite, DecodesToTheStoredColours) {
    const fs::path path = SharedTestData() / "png" / "pngsuite" / GetParam().file;
    MIXALYS_REQUIRE_TESTDATA(path);
    EXPECT_TRUE(SameImage(PictureOf(DecodePngFile(path)), PngExpectation(path, GetParam().alpha)));
}

// The alpha mode has to match what each file holds: an alpha channel or alpha table needs
// Composite, a key colour needs IgnoreKey, and anything else is Opaque. The names become part of
// the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, PngSuite,
    ::testing::Values(PngSuiteCase{"Grey1", "basn0g01.png", TAlpha::Opaque}, PngSuiteCase{"Grey8", "basn0g08.png", TAlpha::Opaque},
                      PngSuiteCase{"Grey16", "basn0g16.png", TAlpha::Opaque}, PngSuiteCase{"Rgb8", "basn2c08.png", TAlpha::Opaque},
                      PngSuiteCase{"Rgb16", "basn2c16.png", TAlpha::Opaque}, PngSuiteCase{"Palette4", "basn3p04.png", TAlpha::Opaque},
                      PngSuiteCase{"Palette8", "basn3p08.png", TAlpha::Opaque}, PngSuiteCase{"GreyAlpha8", "basn4a08.png", TAlpha::Composite},
                      PngSuiteCase{"Rgba8", "basn6a08.png", TAlpha::Composite}, PngSuiteCase{"Rgba16", "basn6a16.png", TAlpha::Composite},
                      PngSuiteCase{"GreyKey", "ftbbn0g04.png", TAlpha::IgnoreKey}, PngSuiteCase{"RgbKey", "ftbrn2c08.png", TAlpha::IgnoreKey},
                      PngSuiteCase{"PaletteAlpha", "ftbbn3p08.png", TAlpha::Composite},
                      PngSuiteCase{"InterlacedRgb8", "ibasn2c08.png", TAlpha::Opaque},
                      PngSuiteCase{"InterlacedPalette8", "ibasn3p08.png", TAlpha::Opaque}),
    [](const auto& info) { return std::string(info.param.name); });

// An interlaced file has the name of its plain twin with an "i" in front, for example ibasn2c08
// and basn2c08. Both hold the same picture, so they must decode alike.
TEST(PngSuiteFiles, InterlacedEqualsNonInterlaced) {
    const fs::path dir = SharedTestData() / "png" / "pngsuite";
    for (const char* name : {"basn2c08", "basn3p08"}) {
        MIXALYS_REQUIRE_TESTDATA(dir / (std::string("i") + name + ".png"));
        EXPECT_TRUE(SameImage(PictureOf(DecodePngFile(dir / (std::string("i") + name + ".png"))),
                              PictureOf(DecodePngFile(dir / (std::string(name) + ".png")))))
            << name;
    }
}

TEST(PngSuiteFiles, KeyColourPixelsKeepTheirStoredColour) {
    const fs::path dir = SharedTestData() / "png" / "pngsuite";
    MIXALYS_REQUIRE_TESTDATA(dir / "ftbbn0g04.png");
    MIXALYS_REQUIRE_TESTDATA(dir / "ftbrn2c08.png");
    // Grey level 15 of 4 bits is the key: it must come out white, not black.
    // The RGB file's key is white itself.
    for (const char* file : {"ftbbn0g04.png", "ftbrn2c08.png"}) {
        // Counts the pixels that are pure white. Treating the key as transparent would turn them
        // black over the black background, so a count of 0 means the stored colour was lost.
        const TBitmap24 image = PictureOf(DecodePngFile(dir / file));
        int white = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                white += Px(image, x, y, 0) == 255 && Px(image, x, y, 1) == 255 && Px(image, x, y, 2) == 255;
        EXPECT_GT(white, 0) << file;
    }
}

// ---------------------------------------------------------------------------
// PNG: exact values from small files

struct PngValueCase {
    const char* name;
    int depth, colourType;
    // `pixels` are the stored row bytes without a filter byte; `extra` holds complete chunks, such
    // as PLTE and tRNS, that MakePng puts ahead of the image data.
    std::string pixels, extra;
    // Its length also sets the width of the test image, so it must hold exactly three values for
    // each stored pixel.
    std::vector<int> expectedBgr;  // per pixel: blue, green, red
    friend std::ostream& operator<<(std::ostream& os, const PngValueCase& c) { return os << c.name; }
};

class PngValues : public ::testing::TestWithParam<PngValueCase> {};

TEST_P(PngValues, AreExact) {
    const auto& c = GetParam();
    // Each case is a single row, so nine expected values mean an image 3 pixels wide and 1 high.
    const int width = static_cast<int>(c.expectedBgr.size() / 3);
    TTempDir tmp;
    test::WriteFileBytes(tmp / "f.png", MakePng(width, 1, c.depth, c.colourType, c.pixels, c.extra));
    const TBitmap24 image = PictureOf(DecodePngFile(tmp / "f.png"));
    // The size is asserted first, because the loop below reads width * 3 bytes straight from the
    // first row.
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), 1);
    for (int i = 0; i < width * 3; ++i) EXPECT_EQ(image.ScanLine(0)[i], c.expectedBgr[i]) << "byte " << i;
}

// Packed samples are read from the high bits down: 0b01000100 holds the indices 1, 0, 1, 0, and
// 0b00011011 the grey levels 0 to 3, which scale by 85. 16-bit samples divide by 257 and round, so
// the key colour 1000, 40000, 65535 comes out as 4, 156, 255, written in reverse as blue, green,
// red.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngValues,
    ::testing::Values(
        // round(200 * 128 / 255) = 100, round(100 * 128 / 255) = 50, round(50 * 128 / 255) = 25
        PngValueCase{"Rgba8", 8, 6, Bytes({200, 100, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255}), "",
                     {25, 50, 100, 0, 0, 0, 30, 20, 10}},
        // One rounding of 255 c a / 65535^2: red gives 53 where scaling first and
        // compositing the 8-bit values after would give 54.
        PngValueCase{"Rgba16", 16, 6,
                     Samples16({30000, 40000, 12345, 30000, 30000, 40000, 12345, 65535, 65535, 65535, 65535, 0}), "",
                     {22, 71, 53, 48, 156, 117, 0, 0, 0}},
        PngValueCase{"GreyAlpha8", 8, 4, Bytes({200, 128, 7, 0}), "", {100, 100, 100, 0, 0, 0}},
        PngValueCase{"GreyAlpha16", 16, 4, Samples16({30000, 30000, 65535, 65535}), "", {53, 53, 53, 255, 255, 255}},
        // Entry 0 half transparent; entry 1 lies past the alpha table, so it is opaque.
        PngValueCase{"PaletteAlpha", 8, 3, Bytes({0, 1}),
                     PngChunk("PLTE", Bytes({200, 100, 50, 1, 2, 3})) + PngChunk("tRNS", Bytes({128})),
                     {25, 50, 100, 3, 2, 1}},
        PngValueCase{"PaletteAlpha2Bit", 2, 3, Bytes({0b01000100}),
                     PngChunk("PLTE", Bytes({200, 100, 50, 1, 2, 3})) + PngChunk("tRNS", Bytes({255, 0})),
                     {0, 0, 0, 50, 100, 200, 0, 0, 0, 50, 100, 200}},
        // A key colour is not transparency here: the stored values stay.
        PngValueCase{"GreyKey8", 8, 0, Bytes({200, 17}), PngChunk("tRNS", Samples16({200})), {200, 200, 200, 17, 17, 17}},
        PngValueCase{"RgbKey16", 16, 2, Samples16({1000, 40000, 65535, 300, 300, 300}),
                     PngChunk("tRNS", Samples16({1000, 40000, 65535})), {255, 156, 4, 1, 1, 1}},
        PngValueCase{"Grey2", 2, 0, Bytes({0b00011011}), "", {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecoder, InterlacedEqualsNonInterlacedAtEdgeSizes) {
    // Sizes below 8 leave some of the seven passes empty; packed and 16-bit samples.
    struct Shape {
        // bitsPerPixel is depth times samples per pixel, written out so that the test can size the
        // rows itself: 16-bit RGBA has 4 * 16 = 64.
        int depth, colourType, bitsPerPixel;
    };
    TTempDir tmp;
    for (const Shape shape : {Shape{1, 0, 1}, Shape{4, 3, 4}, Shape{16, 6, 64}})
        for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{2u, 1u}, std::pair{1u, 5u}, std::pair{3u, 7u},
                                  std::pair{9u, 10u}, std::pair{17u, 3u}}) {
            // Same rounding up as in MakePng: 17 pixels of 1 bit take (17 + 7) / 8 = 3 bytes, 3
            // pixels of 4 bits take (12 + 7) / 8 = 2.
            const std::size_t rowBytes = (w * shape.bitsPerPixel + 7) / 8;
            std::string pixels;
            // The bytes step by 37, which is odd, so 256 different values pass before the pattern
            // repeats and a misplaced pixel shows. Unused bits at the end of a row are filled too,
            // and must not affect the picture.
            for (std::size_t i = 0; i < rowBytes * h; ++i) pixels += static_cast<char>(i * 37 + 11);
            std::string palette;
            // Sixteen entries, so any 4-bit index has a colour. The first channel rises to 240
            // while the second falls from 255 to 15, which keeps all entries distinct.
            for (int i = 0; i < 16; ++i) palette += Bytes({i * 16, 255 - i * 16, i * 5});
            // MakePng expects the finished PLTE chunk, whereas MakeInterlacedPng takes the bare
            // triples and leaves it to libpng to write the chunk.
            const std::string extra = shape.colourType == 3 ? PngChunk("PLTE", palette) : "";
            test::WriteFileBytes(tmp / "plain.png", MakePng(w, h, shape.depth, shape.colourType, pixels, extra));
            test::WriteFileBytes(tmp / "interlaced.png",
                                 MakeInterlacedPng(w, h, shape.depth, shape.colourType, pixels,
                                                   shape.colourType == 3 ? palette : ""));
            // Only the two decodes are compared with each other; the absolute colours are covered
            // by the exact-value cases.
            EXPECT_TRUE(SameImage(PictureOf(DecodePngFile(tmp / "interlaced.png")), PictureOf(DecodePngFile(tmp / "plain.png"))))
                << w << " x " << h << ", depth " << shape.depth << ", colour type " << shape.colourType;
        }
}

// 45 bytes: a header, then a text chunk that claims a gigabyte and is cut
// short. libpng held every such chunk whole, so it allocated and cleared the
// gigabyte before noticing the end of the file.
TEST(PngDecoder, AChunkClaimingAGigabyteCostsNoMemory) {
    const fs::path path = test::RepoTestData() / "fuzz" / "png" / "text-chunk-claims-1gib.png";
    // Peak memory is taken before and after, so that only the growth caused by this decode counts.
    const std::int64_t before = test::PeakResidentBytes();
    EXPECT_FALSE(DecodePngFile(path).Picture);
    // The limit is 256 MiB, well above what a refusal needs and well below the claimed gigabyte,
    // so ordinary allocations do not trip the test.
    EXPECT_LT(test::PeakResidentBytes() - before, std::int64_t{256} << 20);
}

TEST(PngDecoder, SixteenBitSamplesRoundToTheNearestByte) {
    // Every 16-bit value once: 256 x 256 grey.
    std::string pixels;
    // Samples are stored row by row, so value v ends up at x = v % 256, y = v / 256; the check
    // below uses the same mapping.
    for (unsigned v = 0; v < 65536; ++v) pixels += Samples16({v});
    TTempDir tmp;
    test::WriteFileBytes(tmp / "all.png", MakePng(256, 256, 16, 0, pixels));
    const TBitmap24 image = PictureOf(DecodePngFile(tmp / "all.png"));
    for (unsigned v = 0; v < 65536; ++v) {
        const int x = static_cast<int>(v % 256), y = static_cast<int>(v / 256);
        // 65535 / 255 is 257, so the expected byte is v / 257 rounded: 128 gives 0.498 and so 0,
        // 129 gives 0.502 and so 1. Keeping just the high byte would turn 255 into 0 instead of 1.
        // An exact half cannot occur, because 257 is odd.
        ASSERT_EQ(Px(image, x, y, 0), std::nearbyint(v * 255.0 / 65535.0)) << "value " << v;
    }
}

// ---------------------------------------------------------------------------
// BMP

struct BmpSuiteCase {
    const char* name;
    const char* bmp;
    // A PNG in the suite's html folder. Several BMP files may share one, as the run-length and
    // top-down versions of the 8-bit palette picture do.
    const char* reference;
    friend std::ostream& operator<<(std::ostream& os, const BmpSuiteCase& c) { return os << c.name; }
};

class BmpSuite : public ::testing::TestWithParam<BmpSuiteCase> {};

TEST_P(BmpSuite, MatchesTheReferenceRendering) {
    const fs::path dir = SharedTestData() / "bmp" / "bmpsuite";
    MIXALYS_REQUIRE_TESTDATA(dir / GetParam().bmp);
    MIXALYS_REQUIRE_TESTDATA(dir / "html" / GetParam().reference);
    // The reference is read with DecodePngFile, so a mismatch can also come from the PNG side;
    // look at the PNG tests first when both fail.
    EXPECT_TRUE(SameImage(PictureOf(DecodeBmpFile(dir / GetParam().bmp)),
                          PictureOf(DecodePngFile(dir / "html" / GetParam().reference))));
}

// The cases vary the storage rather than the picture: palette depth, run-length packing, row
// order, row padding, 16-bit layouts and bit fields.
INSTANTIATE_TEST_SUITE_P(Files, BmpSuite,
                         ::testing::Values(BmpSuiteCase{"Palette1", "g/pal1.bmp", "pal1.png"},
                                           BmpSuiteCase{"Palette4", "g/pal4.bmp", "pal4.png"},
                                           BmpSuiteCase{"Palette8", "g/pal8.bmp", "pal8.png"},
                                           BmpSuiteCase{"Palette8Rle", "g/pal8rle.bmp", "pal8.png"},
                                           BmpSuiteCase{"Palette8TopDown", "g/pal8topdown.bmp", "pal8.png"},
                                           BmpSuiteCase{"Palette8Width126", "g/pal8w126.bmp", "pal8w126.png"},
                                           BmpSuiteCase{"Rgb16_565", "g/rgb16-565.bmp", "rgb16-565.png"},
                                           BmpSuiteCase{"Rgb16_555", "g/rgb16.bmp", "rgb16.png"},
                                           BmpSuiteCase{"Rgb24", "g/rgb24.bmp", "rgb24.png"},
                                           BmpSuiteCase{"Rgb32", "g/rgb32.bmp", "rgb24.png"},
                                           BmpSuiteCase{"Rgb32Bitfields", "g/rgb32bf.bmp", "rgb24.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecoder, TopDownRunLengthFileDecodesOrIsRefusedCleanly) {
    const fs::path path = SharedTestData() / "bmp" / "bmpsuite" / "b" / "rletopdown.bmp";
    MIXALYS_REQUIRE_TESTDATA(path);
    const TDecodedImage decoded = DecodeBmpFile(path);
    // Both outcomes are accepted. What is fixed is that a picture has the right size and that a
    // refusal names the file.
    if (decoded.Picture) {
        EXPECT_EQ(decoded.Picture->Width(), 127);
        EXPECT_EQ(decoded.Picture->Height(), 64);
    } else {
        EXPECT_NE(decoded.Failure.Message.find(path.string()), std::string::npos) << decoded.Failure.Message;
    }
}

TEST(BmpDecoder, AlphaOfThirtyTwoBitFileIsDroppedNotComposited) {
    // 2 x 1, 32 bits, BITMAPV4HEADER with an alpha mask; pixels BGRA.
    std::string bmp = "BM" + std::string(12, '\0') + std::string(108, '\0');
    // Writes a 32-bit number low byte first at an absolute file offset. It changes `bmp` in place,
    // so the bytes must already exist.
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The pixels follow the 14-byte file header and the 108-byte info header directly, at offset
    // 122, which is where they are appended below.
    le32(10, 14 + 108);                                                              // pixel data offset
    le32(14, 108);                                                                   // header size
    le32(18, 2);                                                                     // width
    le32(22, 1);                                                                     // height
    bmp[26] = 1;                                                                     // planes
    bmp[28] = 32;                                                                    // bits per pixel
    le32(30, 3);                                                                     // bit fields
    le32(34, 8);                                                                     // image size
    // Masks for red, green, blue and alpha in that order. Read as a little-endian number, a pixel
    // then lies in the file as blue, green, red, alpha.
    le32(54, 0x00ff0000), le32(58, 0x0000ff00), le32(62, 0x000000ff), le32(66, 0xff000000);
    bmp += Bytes({50, 100, 200, 128, 7, 8, 9, 0});
    // Written last, because the file size is known only after the pixels are appended: 14 + 108 +
    // 8 = 130.
    le32(2, static_cast<std::uint32_t>(bmp.size()));

    TTempDir tmp;
    test::WriteFileBytes(tmp / "alpha.bmp", bmp);
    const TBitmap24 image = PictureOf(DecodeBmpFile(tmp / "alpha.bmp"));
    ASSERT_EQ(image.Width(), 2);
    ASSERT_EQ(image.Height(), 1);
    // The stored colours, untouched by alpha 128 and 0. Compositing over black would give 25, 50,
    // 100 and three zeros instead.
    const std::vector<int> want = {50, 100, 200, 7, 8, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.ScanLine(0)[i], want[i]) << "byte " << i;
}

// Where the program installed no Qt GUI functions, or they cannot be had (the
// tool's module missing), a BMP file is not used and the reason says why.
TEST(BmpDecoder, WithoutTheQtGuiFunctionsTheFileIsRefusedSayingWhy) {
    TTempDir tmp;
    const fs::path path = tmp / "a.bmp";
    test::WriteFileBytes(path, ColourBmp());
    // The previous provider is kept, because the setting is shared by the whole program and other
    // tests decode BMP files through it.
    const TQtGuiProvider installed = SetQtGuiProvider(nullptr);
    const TDecodedImage none = MainOpenImage(path);
    // Stands for a provider that exists but cannot deliver. Its exception must come back as a
    // failure of this one file, with the exception's text as the reason.
    SetQtGuiProvider([]() -> const TQtGuiFunctions& { throw std::runtime_error("the module is missing"); });
    const TDecodedImage unavailable = MainOpenImage(path);
    // Put back before any check runs, and needed by the last one, which expects the same file to
    // open again.
    SetQtGuiProvider(installed);

    EXPECT_FALSE(none.Picture);
    EXPECT_EQ(none.Failure.Reason, StrRes::BmpReaderMissing);
    EXPECT_FALSE(unavailable.Picture);
    EXPECT_EQ(unavailable.Failure.Message, "\"" + path.string() + "\": the module is missing");
    EXPECT_TRUE(MainOpenImage(path).Picture);
}

// ---------------------------------------------------------------------------
// Row delivery

enum class TFormat { Jpeg, Png, Bmp };

TBitmap24 Decode(TFormat format, const fs::path& path) {
    switch (format) {
    case TFormat::Jpeg: return PictureOf(DecodeJpegFile(path));
    case TFormat::Png: return PictureOf(DecodePngFile(path));
    case TFormat::Bmp: return PictureOf(DecodeBmpFile(path));
    }
    // Reached only for a value outside the enumeration, since each format returns above.
    return {};
}

// Why decoding fails, through the sink where the format delivers rows.
std::optional<TImageFailure> DecodeInto(TFormat format, const fs::path& path, IRowSink& sink) {
    // JPEG and PNG pass their rows to the sink. BMP is decoded to a whole picture and leaves the
    // sink untouched, so BeginCalls says nothing about a BMP file.
    switch (format) {
    case TFormat::Jpeg: return DecodeJpegFile(path, sink);
    case TFormat::Png: return DecodePngFile(path, sink);
    case TFormat::Bmp: break;
    }
    TDecodedImage decoded = DecodeBmpFile(path);
    // An empty optional means success, as with the overloads that take a sink.
    if (decoded.Picture) return std::nullopt;
    return std::move(decoded.Failure);
}

struct StreamCase {
    const char* name;
    TFormat format;
    // Called inside the test, not when the table is built, because a generated file needs the
    // test's own temporary directory. It returns the path to decode.
    std::function<fs::path(const TTempDir&)> file;
    friend std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.name; }
};

class Streaming : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streaming, DeliversEveryRowOnceInOrderAsThePlainDecode) {
    TTempDir tmp;
    const fs::path path = GetParam().file(tmp);
    MIXALYS_REQUIRE_TESTDATA(path);
    TRecordingSink sink;
    // An empty optional converts to false, so this expects the decode to succeed.
    EXPECT_FALSE(DecodeInto(GetParam().format, path, sink));
    const TBitmap24 plain = Decode(GetParam().format, path);
    EXPECT_EQ(sink.BeginCalls, 1);
    // The expected order is 0 to height - 1. Comparing whole lists catches missing, repeated and
    // swapped rows at once, also for the interlaced file, whose data does not arrive row by row.
    std::vector<int> order(plain.Height());
    for (int y = 0; y < plain.Height(); ++y) order[y] = y;
    EXPECT_EQ(sink.RowOrder, order);
    EXPECT_TRUE(SameImage(sink.Image, plain));
}

// The JPEG is 61 x 45, so neither side fills its last block. One of the two PNG files is
// interlaced, so its complete rows exist only after the last pass.
INSTANTIATE_TEST_SUITE_P(
    Files, Streaming,
    ::testing::Values(StreamCase{"Jpeg", TFormat::Jpeg,
                                 [](const TTempDir& t) {
                                     test::WriteFileBytes(t / "a.jpg", ColourJpeg(61, 45));
                                     return t / "a.jpg";
                                 }},
                      StreamCase{"Png", TFormat::Png,
                                 [](const TTempDir&) { return SharedTestData() / "png" / "pngsuite" / "basn6a16.png"; }},
                      StreamCase{"InterlacedPng", TFormat::Png,
                                 [](const TTempDir&) { return SharedTestData() / "png" / "pngsuite" / "ibasn3p08.png"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamingSink, ARefusalFromTheSinkPassesThrough) {
    // Throws as soon as the decoder announces the size. The exception must reach the caller with
    // its own type and not be turned into a TImageFailure like a fault in the file.
    struct TRefusingSink : IRowSink {
        void Begin(int, int) override { throw std::length_error("refused by the sink"); }
        void Row(int, const std::uint8_t*) override {}
    };
    TTempDir tmp;
    test::WriteFileBytes(tmp / "a.jpg", ColourJpeg());
    test::WriteFileBytes(tmp / "a.png", MakePng(1, 1, 8, 0, Bytes({5})));
    TRefusingSink sink;
    EXPECT_THROW(DecodeJpegFile(tmp / "a.jpg", sink), std::length_error);
    EXPECT_THROW(DecodePngFile(tmp / "a.png", sink), std::length_error);
}

// ---------------------------------------------------------------------------
// Bad files: each gives a failure naming the file, with the decoder's words

struct BadFileCase {
    const char* name;
    TFormat format;
    // May contradict the content on purpose, such as PNG bytes in photo.jpg. The decoder is chosen
    // by `format`, not by the extension.
    const char* fileName;
    std::function<std::string()> bytes;  // no value: the file does not exist
    const char* expected;                // part of the message after the file's name
    bool refusedAtHeader = false;        // then the sink must never have been started
    friend std::ostream& operator<<(std::ostream& os, const BadFileCase& c) { return os << c.name; }
};

class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, GiveAClearErrorNamingTheFile) {
    const auto& c = GetParam();
    TTempDir tmp;
    const fs::path path = tmp / c.fileName;
    // An empty function writes nothing, so the path stays missing and the decoder has to report
    // that it cannot open it.
    if (c.bytes) test::WriteFileBytes(path, c.bytes());
    TRecordingSink sink;
    const std::optional<TImageFailure> failure = DecodeInto(c.format, path, sink);
    // Asserted, because the lines below dereference the failure.
    ASSERT_TRUE(failure) << "no failure";
    const std::string prefix = "\"" + path.string() + "\": ";
    // Fixes the relation between the two texts: the message is the quoted path, a colon and a
    // space, then the reason.
    EXPECT_EQ(failure->Message, prefix + failure->Reason);
    EXPECT_NE(failure->Reason.find(c.expected), std::string::npos) << failure->Message;
    if (c.refusedAtHeader) {
        // No Begin means that the file was turned down before the sink was asked to make room for
        // an image.
        EXPECT_EQ(sink.BeginCalls, 0);
    }
}

// A pipe named like a picture would block a reader for ever.
TEST(Decoders, RefuseAnythingButARegularFile) {
    TTempDir tmp;
    for (const TFormat format : {TFormat::Jpeg, TFormat::Png, TFormat::Bmp}) {
        // Each format gets its own name (pipe0, pipe1, pipe2), because mkfifo fails when the path
        // already exists.
        const fs::path fifo = tmp / ("pipe" + std::to_string(static_cast<int>(format)));
        // No process ever opens the pipe for writing, so a decoder that simply opened it for
        // reading would hang here instead of failing.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        TBitmapRowSink sink;
        const std::optional<TImageFailure> failure = DecodeInto(format, fifo, sink);
        ASSERT_TRUE(failure) << "decoded a pipe";
        EXPECT_NE(failure->Message.find("it is not a regular file"), std::string::npos) << failure->Message;
    }
}

// Keeps the first `keep` bytes; a value beyond the end returns the whole string.
std::string Cut(const std::string& s, std::size_t keep) { return s.substr(0, keep); }

// IEND carries no data, so it is exactly the last 12 bytes of a file built by MakePng.
std::string WithoutIend(const std::string& png) { return png.substr(0, png.size() - 12); }

// A valid 64 x 64 RGB picture with 64 * 64 * 3 = 12288 sample bytes. The bad-file cases cut it,
// change it or hand it to the wrong decoder.
std::string SmallPng() {
    std::string pixels;
    for (int i = 0; i < 64 * 64 * 3; ++i) pixels += static_cast<char>(i * 7);
    return MakePng(64, 64, 8, 2, pixels);
}

// The limit is 100000000 pixels: 65000 x 2000 is 130 million and 20000 x 10000 is 200 million. The
// BMP case stores its height as -10000, yet the message must show 10000. A width of 2000000 at
// height 1 stays below that limit but is over libpng's own width limit, so the error text is
// libpng's.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFileCase{"JpegMissing", TFormat::Jpeg, "none.jpg", nullptr, "Cannot open the file: No such file or directory"},
        BadFileCase{"JpegEmpty", TFormat::Jpeg, "empty.jpg", [] { return std::string(); }, "the file is empty", true},
        BadFileCase{"PngEmpty", TFormat::Png, "empty.png", [] { return std::string(); }, "the file is empty", true},
        BadFileCase{"BmpEmpty", TFormat::Bmp, "empty.bmp", [] { return std::string(); }, "the file is empty"},
        BadFileCase{"JpegCutInHalf", TFormat::Jpeg, "half.jpg",
                    [] {
                        const std::string j = ColourJpeg(200, 150);
                        return Cut(j, j.size() / 2);
                    },
                    "Premature end of JPEG file"},
        BadFileCase{"JpegWithoutEndMarker", TFormat::Jpeg, "noeoi.jpg",
                    [] {
                        const std::string j = ColourJpeg();
                        // The last two bytes are the end-of-image marker. All the picture data is
                        // still there, yet the file must be refused.
                        return Cut(j, j.size() - 2);
                    },
                    "Premature end of JPEG file"},
        BadFileCase{"JpegMarkerInScanData", TFormat::Jpeg, "marker.jpg",
                    [] {
                        std::string j = ColourJpeg(200, 150);
                        // FF D9 is the end-of-image marker. Placed in the middle it ends the
                        // picture data early, while the file keeps its length and its real end
                        // marker.
                        j.replace(j.size() / 2, 2, "\xff\xd9");
                        return j;
                    },
                    "Corrupt JPEG data"},
        BadFileCase{"PngNamedJpg", TFormat::Jpeg, "photo.jpg", SmallPng, "Not a JPEG file: starts with 0x89 0x50"},
        BadFileCase{"JpegOverLimit", TFormat::Jpeg, "huge.jpg", [] { return WithJpegSize(ColourJpeg(), 65000, 2000); },
                    "The image is too large: 65000 x 2000 pixels (at most 100000000 pixels can be loaded)", true},
        BadFileCase{"JpegZeroHeight", TFormat::Jpeg, "zero.jpg", [] { return WithJpegSize(ColourJpeg(), 37, 0); },
                    "Empty JPEG image", true},
        // 190 valid progressive scans in 7 KB; such files can take minutes.
        BadFileCase{"JpegWithTooManyScans", TFormat::Jpeg, "scans.jpg",
                    [] { return test::ReadFileBytes(test::RepoTestData() / "jpeg" / "190-scans.jpg"); },
                    "The progressive JPEG file holds more than 100 scans"},
        BadFileCase{"PngMissing", TFormat::Png, "none.png", nullptr, "Cannot open the file: No such file or directory"},
        BadFileCase{"PngCutInHalf", TFormat::Png, "half.png",
                    [] {
                        const std::string p = SmallPng();
                        return Cut(p, p.size() / 2);
                    },
                    "the file is cut short"},
        BadFileCase{"PngHeaderCut", TFormat::Png, "header.png", [] { return Cut(SmallPng(), 20); }, "the file is cut short",
                    true},
        BadFileCase{"PngWithoutEnd", TFormat::Png, "noiend.png", [] { return WithoutIend(SmallPng()); },
                    "the file is cut short"},
        BadFileCase{"PngBadCrc", TFormat::Png, "crc.png",
                    [] {
                        std::string p = SmallPng();
                        // The 12 bytes of IEND come last, so the 13th byte from the end closes the
                        // chunk before it. Changing one bit there leaves the compressed data
                        // intact and only the checksum wrong.
                        p[p.size() - 13] ^= 1;  // last byte of the IDAT checksum
                        return p;
                    },
                    "CRC error"},
        BadFileCase{"JpegNamedPng", TFormat::Png, "photo.png", [] { return ColourJpeg(); }, "Not a PNG file"},
        BadFileCase{"PngOverLimit", TFormat::Png, "huge.png",
                    [] { return PngSignature + Ihdr(20000, 10000, 8, 2) + PngChunk("IDAT", "x") + PngChunk("IEND", ""); },
                    "The image is too large: 20000 x 10000 pixels", true},
        BadFileCase{"PngZeroWidth", TFormat::Png, "zero.png",
                    [] { return PngSignature + Ihdr(0, 10, 8, 2) + PngChunk("IEND", ""); },
                    "Invalid IHDR data: Image width is zero in IHDR", true},
        BadFileCase{"PngBeyondLibraryWidth", TFormat::Png, "wide.png",
                    [] { return PngSignature + Ihdr(2000000, 1, 8, 2) + PngChunk("IEND", ""); },
                    "Invalid IHDR data: Image width exceeds user limit in IHDR", true},
        BadFileCase{"BmpMissing", TFormat::Bmp, "none.bmp", nullptr, "Cannot open the file:"},
        BadFileCase{"BmpCutInHalf", TFormat::Bmp, "half.bmp",
                    [] {
                        const std::string b = ColourBmp();
                        // The file has 54 + 16 * 3 * 8 = 438 bytes, and half of that is the 219 in
                        // the expected message. Changing the size of ColourBmp changes both
                        // numbers.
                        return Cut(b, b.size() / 2);
                    },
                    "Truncated BMP file: the header promises 438 bytes, the file holds 219"},
        BadFileCase{"BmpHeaderOnly", TFormat::Bmp, "header.bmp", [] { return Cut(ColourBmp(), 20); },
                    "Unable to read image data"},
        BadFileCase{"PngNamedBmp", TFormat::Bmp, "photo.bmp", SmallPng, "Unable to read image data"},
        BadFileCase{"BmpOverLimit", TFormat::Bmp, "huge.bmp", [] { return WithBmpSize(ColourBmp(), 20000, -10000); },
                    "The image is too large: 20000 x 10000 pixels"},
        BadFileCase{"BmpZeroWidth", TFormat::Bmp, "zero.bmp", [] { return WithBmpSize(ColourBmp(), 0, 8); },
                    "The image has no pixels: 0 x 8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mixalys
