// HEIF / HEIC through libheif: the primary image with the file's own
// transformations applied (clean aperture, rotation, mirroring), as every
// HEIF reader shows it: unlike a JPEG's EXIF tag these are part of the
// picture's geometry, and the clean aperture cuts off the coder's padding.
// Samples deeper than 8 bits become round(v * 255 / (2^bits - 1)); alpha is
// dropped.

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace mixalys {
namespace {

struct TContextFree {
    void operator()(heif_context* p) const { heif_context_free(p); }
};
struct THandleFree {
    void operator()(const heif_image_handle* p) const { heif_image_handle_release(p); }
};
struct TImageFree {
    void operator()(const heif_image* p) const { heif_image_release(p); }
};

// The coding a brand stands for, or nullptr.
const char* CodingOfBrand(std::string_view brand) {
    struct TBrand {
        std::string_view Brand;
        const char* Coding;
    };
    static constexpr std::array<TBrand, 15> Brands{{{"heic", "HEVC"}, {"heix", "HEVC"}, {"heim", "HEVC"},
                                                    {"heis", "HEVC"}, {"hevc", "HEVC"}, {"hevx", "HEVC"},
                                                    {"avif", "AV1"}, {"avis", "AV1"}, {"avci", "AVC"},
                                                    {"avcs", "AVC"}, {"vvic", "VVC"}, {"jpeg", "JPEG"},
                                                    {"jpgs", "JPEG"}, {"j2ki", "JPEG 2000"}, {"evbi", "EVC"}}};
    for (const TBrand& b : Brands)
        if (b.Brand == brand) return b.Coding;
    return nullptr;
}

// The coding the file's brands name (its major brand first), for telling
// which decoder is missing.
std::string CodingOfFile(std::span<const std::uint8_t> bytes) {
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
    char fourcc[5] = {};
    heif_brand_to_fourcc(heif_read_main_brand(bytes.data(), length), fourcc);
    if (const char* coding = CodingOfBrand(fourcc)) return coding;
    heif_brand2* brands = nullptr;
    int count = 0;
    std::string coding = StrRes::HeifCodecUnknown;
    if (heif_list_compatible_brands(bytes.data(), length, &brands, &count).code == heif_error_Ok) {
        for (int i = 0; i < count; ++i) {
            heif_brand_to_fourcc(brands[i], fourcc);
            if (const char* c = CodingOfBrand(fourcc)) {
                coding = c;
                break;
            }
        }
        heif_free_list_of_compatible_brands(brands);
    }
    return coding;
}

// libheif's words for a failure, or the missing decoder named.
std::string ReasonOf(const heif_error& error, std::span<const std::uint8_t> bytes) {
    if (error.code == heif_error_Unsupported_feature && error.subcode == heif_suberror_Unsupported_codec)
        return Format(StrRes::HeifReasonNoDecoderFormat, {CodingOfFile(bytes)});
    return error.message && *error.message ? error.message : StrRes::TiffReasonLibraryFailed;
}

// The decoded pixels as blue, green, red.
TBitmap24 ToPicture(const heif_image* image, int bits, int width, int height) {
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    TBitmap24 picture(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = picture.ScanLine(y);
        if (bits <= 8) {
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            const auto byte = [bits](const std::uint8_t* p) {
                return static_cast<std::uint8_t>(detail::SampleToByte(p[0] | (p[1] << 8), static_cast<unsigned>(bits)));
            };
            for (int x = 0; x < width; ++x, in += 6, out += 3) {
                out[0] = byte(in + 4);
                out[1] = byte(in + 2);
                out[2] = byte(in);
            }
        }
    }
    return picture;
}

}  // namespace

// Longer than any phone's or camera's picture (their HEIF pictures are
// grids of small tiles), short enough that one plane stays far from the
// decoded size limit's memory.
constexpr int kMaxHeifCodedSide = 12288;

TDecodedImage DecodeHeifBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName) {
    const auto fail = [&](const std::string& reason) { return ImageFailure(fileName, reason, StrRes::CouldNotLoadHeif); };
    const std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
    if (!context) throw std::bad_alloc();
    // No side of a coded picture or tile longer than this is decoded: a few
    // hundred bytes can state a picture of gigabytes.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifCodedSide);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok) return fail(ReasonOf(error, bytes));
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const std::unique_ptr<const heif_image_handle, THandleFree> handle(rawHandle);
    if (error.code != heif_error_Ok) return fail(ReasonOf(error, bytes));

    // The sizes after the transformations, checked before any decoding.
    const std::int64_t width = heif_image_handle_get_width(handle.get());
    const std::int64_t height = heif_image_handle_get_height(handle.get());
    if (std::string size = detail::DecodedSizeProblem(width, height); !size.empty())
        return ImageFailure(fileName, size);
    // The coded picture, before a crop or turn, is what the library decodes
    // into first: a small crop of a huge one must not pass.
    const std::int64_t codedWidth = heif_image_handle_get_ispe_width(handle.get());
    const std::int64_t codedHeight = heif_image_handle_get_ispe_height(handle.get());
    if (codedWidth > 0 || codedHeight > 0)
        if (std::string size = detail::DecodedSizeProblem(codedWidth, codedHeight); !size.empty())
            return ImageFailure(fileName, size);
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    if (bits > 16) return fail(Format(StrRes::HeifReasonSampleBitsFormat, {bits}));

    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              bits > 8 ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB,
                              nullptr);
    const std::unique_ptr<const heif_image, TImageFree> image(rawImage);
    if (error.code != heif_error_Ok) return fail(ReasonOf(error, bytes));

    const int frameWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int frameHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (std::string size = detail::DecodedSizeProblem(frameWidth, frameHeight); !size.empty())
        return ImageFailure(fileName, size);
    const int decodedBits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    if (decodedBits < 1 || decodedBits > 16 || (decodedBits > 8) != (bits > 8))
        return fail(Format(StrRes::HeifReasonSampleBitsFormat, {decodedBits}));
    return ToPicture(image.get(), decodedBits, frameWidth, frameHeight);
}

TDecodedImage DecodeHeifFile(const std::filesystem::path& path) {
    std::string problem;
    const std::vector<std::uint8_t> bytes = detail::ReadWholeImageFile(path, problem);
    if (!problem.empty()) return ImageFailure(path, problem);
    return DecodeHeifBytes(bytes, path);
}

}  // namespace mixalys
