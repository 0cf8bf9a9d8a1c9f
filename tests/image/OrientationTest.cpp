// Photographs with each of the eight EXIF orientations: a JPEG of six
// blocks, each of its own shade, with an Exif block inserted. Turned upright
// they must show their blocks where a viewer shows them; left as stored,
// the picture is the file's and the orientation is still reported.

#include "image/ImageLoading.h"
#include "image/Orientation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

constexpr int Block = 8;  // one JPEG block a shade, so that its shade survives coding
constexpr std::array<int, 6> Shades = {20, 60, 100, 140, 180, 220};

// Three blocks wide, two high, shades 0 1 2 over 3 4 5; RGB rows.
std::vector<std::uint8_t> StoredPixels() {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 2 * Block; ++y)
        for (int x = 0; x < 3 * Block; ++x)
            for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<std::uint8_t>(Shades[(y / Block) * 3 + x / Block]));
    return rgb;
}

std::string JpegWithOrientation(int orientation) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 3 * Block;
    c.image_height = 2 * Block;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    const std::vector<std::uint8_t> rgb = StoredPixels();
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + c.next_scanline * 3 * 3 * Block);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&c);
    std::free(out);
    // APP1: "Exif\0\0", a big-endian TIFF header and one directory of one
    // entry, Orientation (SHORT, 1 value); inserted right after SOI.
    const std::string exif = std::string("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25) +
                             static_cast<char>(orientation) + std::string(6, '\0');
    const std::size_t length = exif.size() + 2;
    const std::string app1 = std::string("\xFF\xE1") + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + app1 + exif + jpeg.substr(2);
}

struct OrientationCase {
    int orientation;
    int columns;              // of blocks, upright
    std::vector<int> blocks;  // shade index of each block upright, row by row
};

class Orientations : public ::testing::TestWithParam<OrientationCase> {};

// Block (bx, by)'s centre pixel must have the shade `shade`.
void ExpectBlocks(const TBitmap24& picture, int columns, const std::vector<int>& blocks) {
    ASSERT_EQ(picture.Width(), columns * Block);
    ASSERT_EQ(picture.Height(), static_cast<int>(blocks.size()) / columns * Block);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const int x = static_cast<int>(i) % columns * Block + Block / 2;
        const int y = static_cast<int>(i) / columns * Block + Block / 2;
        const int got = picture.ScanLine(y)[3 * x + 1];
        EXPECT_NEAR(got, Shades[static_cast<std::size_t>(blocks[i])], 3) << "block " << i;
    }
}

TEST_P(Orientations, TurnUprightOrStayAsStored) {
    const OrientationCase& c = GetParam();
    test::TTempDir dir;
    const fs::path path = dir / "photo.jpg";
    test::WriteFileBytes(path, JpegWithOrientation(c.orientation));
    EXPECT_EQ(StoredOrientation(path), c.orientation);

    int stored = 0;
    const TDecodedImage upright = MainOpenImage(path, true, stored);
    ASSERT_TRUE(upright.Picture) << upright.Failure.Message;
    EXPECT_EQ(stored, c.orientation);
    ExpectBlocks(*upright.Picture, c.columns, c.blocks);

    const TDecodedImage asStored = MainOpenImage(path, false, stored);
    ASSERT_TRUE(asStored.Picture);
    EXPECT_EQ(stored, c.orientation);
    ExpectBlocks(*asStored.Picture, 3, {0, 1, 2, 3, 4, 5});
}

INSTANTIATE_TEST_SUITE_P(Cases, Orientations,
                         ::testing::Values(OrientationCase{1, 3, {0, 1, 2, 3, 4, 5}},
                                           OrientationCase{2, 3, {2, 1, 0, 5, 4, 3}},
                                           OrientationCase{3, 3, {5, 4, 3, 2, 1, 0}},
                                           OrientationCase{4, 3, {3, 4, 5, 0, 1, 2}},
                                           OrientationCase{5, 2, {0, 3, 1, 4, 2, 5}},
                                           OrientationCase{6, 2, {3, 0, 4, 1, 5, 2}},
                                           OrientationCase{7, 2, {5, 2, 4, 1, 3, 0}},
                                           OrientationCase{8, 2, {2, 5, 1, 4, 0, 3}}),
                         [](const auto& info) { return "Orientation" + std::to_string(info.param.orientation); });

// A TIFF's Orientation tag counts too; files without one, or with a value
// outside 1 to 8, are upright as stored.
TEST(StoredOrientations, TiffTagAndOddValues) {
    test::TTempDir dir;
    const fs::path path = dir / "scan.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    std::uint8_t pixel[3] = {1, 2, 3};
    TIFFWriteScanline(tif, pixel, 0, 0);
    TIFFClose(tif);
    EXPECT_EQ(StoredOrientation(path), 6);

    test::WriteFileBytes(dir / "odd.jpg", JpegWithOrientation(9));
    EXPECT_EQ(StoredOrientation(dir / "odd.jpg"), 1);
    EXPECT_EQ(StoredOrientation(dir / "missing.jpg"), 1);
}

}  // namespace
}  // namespace mixalys
