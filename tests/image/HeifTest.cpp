// HEIC files made here with libheif's own HEVC encoder (lossless where it
// can), 8 and 10 bits a sample: each opens to what was written, within the
// little that the colour conversion of HEVC costs.

#include "common/StrRes.h"
#include "image/Decoders.h"
#include "image/ImageLoading.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

// Sample c of pixel (x, y) at `bits` bits: a smooth field, as photographs are.
int SampleAt(int x, int y, int c, int bits) {
    const int max = (1 << bits) - 1;
    return (max / 16 + (x + y + c * 40) * (max / 255)) % (max + 1);
}

struct HeifCase {
    const char* name;
    int width, height, bits;
    bool alpha;
    friend std::ostream& operator<<(std::ostream& os, const HeifCase& c) { return os << c.name; }
};

// Writes the picture of SampleAt as HEIC; false where no encoder is at hand.
bool WriteHeic(const fs::path& path, const HeifCase& c) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return false;
    const heif_chroma chroma = c.bits > 8 ? (c.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                          : (c.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* image = nullptr;
    heif_image_create(c.width, c.height, heif_colorspace_RGB, chroma, &image);
    heif_image_add_plane(image, heif_channel_interleaved, c.width, c.height, c.bits);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int samples = c.alpha ? 4 : 3;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int k = 0; k < samples; ++k) {
                const int v = k < 3 ? SampleAt(x, y, k, c.bits) : 0;  // fully transparent: must be dropped
                std::uint8_t* at = plane + static_cast<std::ptrdiff_t>(y) * stride;
                if (c.bits > 8) {
                    const auto v16 = static_cast<std::uint16_t>(v);
                    std::memcpy(at + 2 * (x * samples + k), &v16, 2);
                } else {
                    at[x * samples + k] = static_cast<std::uint8_t>(v);
                }
            }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossless(encoder, 1);
    heif_encoding_options* options = heif_encoding_options_alloc();
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    const bool ok = encoded.code == heif_error_Ok &&
                    heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    heif_context_free(context);
    return ok;
}

class HeifFiles : public ::testing::TestWithParam<HeifCase> {};

TEST_P(HeifFiles, OpenToWhatWasWritten) {
    const HeifCase& c = GetParam();
    test::TTempDir dir;
    const fs::path path = dir / "photo.heic";
    if (!WriteHeic(path, c)) GTEST_SKIP() << "libheif cannot write HEVC at " << c.bits << " bits here";
    const TDecodedImage decoded = MainOpenImage(path);
    ASSERT_TRUE(decoded.Picture) << decoded.Failure.Message;
    ASSERT_EQ(decoded.Picture->Width(), c.width);
    ASSERT_EQ(decoded.Picture->Height(), c.height);
    int worst = 0;
    const double scale = 255.0 / ((1 << c.bits) - 1);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int want = static_cast<int>(std::lround(SampleAt(x, y, k, c.bits) * scale));
                worst = std::max(worst, std::abs(decoded.Picture->ScanLine(y)[3 * x + 2 - k] - want));
            }
    // RGB to YCbCr and back in integers: a few steps at most.
    EXPECT_LE(worst, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeifFiles,
                         ::testing::Values(HeifCase{"Bits8", 64, 48, 8, false},
                                           // Odd sides: the coder pads, the clean aperture cuts it off.
                                           HeifCase{"Bits8OddSides", 37, 23, 8, false},
                                           HeifCase{"Bits8Alpha", 32, 32, 8, true},
                                           HeifCase{"Bits10", 64, 48, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut short is refused after "Could not load HEIF file", naming the
// file; one that is no HEIF file at all likewise.
TEST(HeifFiles, DamagedFilesSayWhy) {
    test::TTempDir dir;
    const fs::path path = dir / "photo.heic";
    if (!WriteHeic(path, HeifCase{"cut", 64, 48, 8, false})) GTEST_SKIP() << "libheif cannot write HEVC here";
    const std::string whole = test::ReadFileBytes(path);
    for (const std::string& bytes : {whole.substr(0, whole.size() / 2), std::string("not a picture at all")}) {
        test::WriteFileBytes(path, bytes);
        const TDecodedImage decoded = MainOpenImage(path);
        EXPECT_FALSE(decoded.Picture);
        EXPECT_EQ(decoded.Failure.Message.rfind("\"" + path.string() + "\": " + StrRes::CouldNotLoadHeif + " (", 0), 0u)
            << decoded.Failure.Message;
    }
}

TEST(HeifFiles, ExtensionsAreKnown) {
    EXPECT_EQ(ImageKindOfFileName("a.HEIC"), TImageFileKind::Heif);
    EXPECT_EQ(ImageKindOfFileName("a.heif"), TImageFileKind::Heif);
}

}  // namespace
}  // namespace mixalys
