#include "image/PngWriter.h"

#include "common/AtomicFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace mixalys {
namespace {

std::size_t PixelBytes(TPngColour colour) { return colour == TPngColour::Grey ? 1 : colour == TPngColour::RGB ? 3 : 4; }

struct TPicture {
    int Width, Height;
    TPngColour Colour;
    std::vector<std::uint8_t> Pixels;
};

// libpng left to its defaults, as the program always wrote its files: every
// file must come out the same, byte for byte.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FailOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

std::string LibpngDefaultEncoding(const TPicture& p) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailOnError, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng failed";
    }
    png_set_write_fn(png, &out, AppendToString, nullptr);
    const int type = p.Colour == TPngColour::Grey  ? PNG_COLOR_TYPE_GRAY
                     : p.Colour == TPngColour::RGB ? PNG_COLOR_TYPE_RGB
                                                   : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, p.Width, p.Height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * PixelBytes(p.Colour);
    for (int y = 0; y < p.Height; ++y) png_write_row(png, const_cast<png_bytep>(p.Pixels.data() + y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The filter type of each row of a PNG of one IDAT stream.
std::set<int> FilterTypesUsed(const std::string& png, const TPicture& p) {
    std::string idat;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * PixelBytes(p.Colour) + 1;
    std::vector<Bytef> raw(rowBytes * static_cast<std::size_t>(p.Height));
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
    std::set<int> types;
    for (int y = 0; y < p.Height; ++y) types.insert(raw[y * rowBytes]);
    return types;
}

// Pictures that make libpng's heuristic take every one of its filters, at
// widths that leave the vector code a remainder, one pixel wide and one
// row high, and large enough for several IDAT chunks.
TPicture Make(int w, int h, TPngColour colour, const std::function<int(int x, int y, int c, std::mt19937&)>& value) {
    TPicture p{w, h, colour, {}};
    std::mt19937 rng(static_cast<unsigned>(w * 131 + h));
    const int channels = static_cast<int>(PixelBytes(colour));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) p.Pixels.push_back(static_cast<std::uint8_t>(value(x, y, c, rng)));
    return p;
}

struct TPngCase {
    std::string Name;
    std::function<TPicture()> Picture;
};

void PrintTo(const TPngCase& c, std::ostream* out) { *out << c.Name; }

std::vector<TPngCase> PngCases() {
    using C = TPngColour;
    return {
        {"Noise", [] { return Make(61, 47, C::RGB, [](int, int, int, std::mt19937& r) { return int(r() & 255); }); }},
        {"Gradients", [] { return Make(97, 64, C::RGBA, [](int x, int y, int c, std::mt19937&) {
             return c == 0 ? 3 * x : c == 1 ? 4 * y : c == 2 ? 2 * (x + y) : 255 - x; }); }},
        {"SmoothWithNoise", [] { return Make(203, 150, C::RGB, [](int x, int y, int c, std::mt19937& r) {
             return (x * (c + 1) + y * (3 - c)) / 3 + int(r() % 9); }); }},
        {"Flat", [] { return Make(40, 30, C::Grey, [](int, int, int, std::mt19937&) { return 200; }); }},
        {"MaskValues", [] { return Make(120, 80, C::Grey, [](int x, int y, int, std::mt19937&) {
             const int dx = x - 60, dy = y - 40;
             return dx * dx + dy * dy < 900 ? 1 : dx * dx + dy * dy < 1100 ? 2 : 0; }); }},
        {"SpecimenOnTransparent", [] { return Make(150, 90, C::RGBA, [](int x, int y, int c, std::mt19937& r) {
             const bool inside = (x - 75) * (x - 75) + (y - 45) * (y - 45) < 1600;
             return !inside ? 0 : c == 3 ? 255 : int(80 + 40 * c + r() % 60); }); }},
        {"OnePixelWide", [] { return Make(1, 50, C::Grey, [](int, int y, int, std::mt19937& r) {
             return y < 25 ? 4 * y : int(r() & 255); }); }},
        {"OneRowHigh", [] { return Make(50, 1, C::RGB, [](int x, int, int c, std::mt19937&) { return x * c; }); }},
        {"TwoByTwo", [] { return Make(2, 2, C::RGBA, [](int x, int y, int c, std::mt19937&) {
             return 60 * x + 90 * y + c; }); }},
        {"SeveralChunks", [] { return Make(300, 200, C::RGB, [](int, int, int, std::mt19937& r) {
             return int(r() & 255); }); }},
    };
}

class PngWriterMatchesLibpng : public ::testing::TestWithParam<TPngCase> {};

TEST_P(PngWriterMatchesLibpng, ByteForByte) {
    const TPicture p = GetParam().Picture();
    test::TTempDir dir;
    WritePng(dir / "picture.png", p.Width, p.Height, p.Colour, p.Pixels.data());
    EXPECT_EQ(test::ReadFileBytes(dir / "picture.png"), LibpngDefaultEncoding(p));

    // Rows handed over one at a time in the writer's scratch rows give the
    // same file.
    const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * PixelBytes(p.Colour);
    TAtomicFile file(dir / "rows.png");
    WritePng(file, p.Width, p.Height, p.Colour, [&](int y, std::uint8_t* scratch) {
        std::copy_n(p.Pixels.data() + y * rowBytes, rowBytes, scratch);
        return scratch;
    });
    file.Commit();
    EXPECT_EQ(test::ReadFileBytes(dir / "rows.png"), LibpngDefaultEncoding(p));
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngWriterMatchesLibpng, ::testing::ValuesIn(PngCases()),
                         [](const auto& info) { return info.param.Name; });

// The pictures above would prove little if libpng's heuristic never left
// some of its filters to the choice made here.
TEST(PngWriter, TheComparedPicturesUseEveryFilter) {
    std::set<int> used;
    for (const TPngCase& c : PngCases()) {
        const TPicture p = c.Picture();
        for (int type : FilterTypesUsed(LibpngDefaultEncoding(p), p)) used.insert(type);
    }
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4}));
}

// A row that cannot be made stops the encoding: the error comes through and
// no file is left.
TEST(PngWriter, ARowSourceThatFailsLeavesNoFile) {
    test::TTempDir dir;
    std::vector<std::uint8_t> row(30, 7);
    EXPECT_THROW(WritePng(dir / "broken.png", 10, 8, TPngColour::RGB,
                          [&](int y, std::uint8_t*) -> const std::uint8_t* {
                              if (y == 3) throw std::runtime_error("no row");
                              return row.data();
                          }),
                 std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The disk refuses more bytes in the middle of the encoding (a file size
// limit, as a full disk would): the write fails cleanly, leaves no file and
// no exception active afterwards. Run in a child process, whose limit does
// not reach the other tests.
TEST(PngWriterDeathTest, AFailureInTheMiddleOfEncodingLeavesNothingBehind) {
    test::TTempDir dir;
    // Noise compresses badly, so the encoding passes the limit half-way.
    std::vector<std::uint8_t> noise(512 * 512 * 3);
    std::mt19937 rng(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    const auto writeUnderALimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1;
        try {
            WritePng(dir / "noise.png", 512, 512, TPngColour::RGB, noise.data());
        } catch (const EFileError&) {
            status = 0;
        }
        if (std::current_exception()) status = 2;
        if (!std::filesystem::is_empty(dir.Path())) status = 3;
        std::_Exit(status);
    };
    EXPECT_EXIT(writeUnderALimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mixalys
