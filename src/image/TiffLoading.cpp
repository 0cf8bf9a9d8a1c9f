// A TIFF file to a picture: the program's own reader first, for what it reads
// (uncompressed strips), and libtiff for what it leaves aside without the
// file being damaged: compression, tiles, pixels of more than 8 bytes.
// Refusals on purpose keep the own reader's words: grey-scale, colour models
// other than RGB and palette (a JPEG-compressed YCbCr image counts as RGB:
// libtiff gives it as such), a palette without colour map; so does a damaged
// file, after "Could not load Tiff file".

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"
#include "image/Tiff.h"

#include <algorithm>
#include <vector>

namespace mixalys {
namespace {

constexpr std::int32_t PhotometricBlackIsZero = 1;
constexpr std::int32_t PhotometricPalette = 3;
constexpr std::int32_t PhotometricYCbCr = 6;
constexpr std::int32_t CompressionNone = 1;
constexpr std::int32_t CompressionJpeg = 7;

// Why pixels the own reader decoded cannot be used; empty when they can: RGB
// or palette colour of 8 or 16 bits. A grey (black-is-zero) image decodes to
// one sample per pixel whatever SamplesPerPixel says, so it is refused by its
// colour model.
std::string UnusableTiffReason(const TTiffImage& tiff) {
    if (tiff.Photometric == PhotometricBlackIsZero) return StrRes::TiffReasonGrey;
    if (tiff.BitPerSample.empty()) return StrRes::TiffReasonNoColourImage;
    const std::int32_t bits = tiff.BitPerSample[0];
    if (bits != 8 && bits != 16) return Format(StrRes::TiffReasonSampleBitsFormat, {bits});
    const std::size_t needed =
        static_cast<std::size_t>(tiff.width) * static_cast<std::size_t>(tiff.height) * 3 * static_cast<std::size_t>(bits / 8);
    if (tiff.SamplesPerPixel != 3 || tiff.theStream.size() < needed) return StrRes::TiffReasonNoColourImage;
    return {};
}

// The own reader's pixels: blue, green, red, 8-bit samples copied, 16-bit
// ones (little-endian) rounded to 8 bits.
TBitmap24 OwnReaderPicture(const TTiffImage& tiff) {
    TBitmap24 picture(tiff.width, tiff.height);
    const std::size_t bytes = picture.RowBytes() * static_cast<std::size_t>(tiff.height);
    if (tiff.BitPerSample[0] == 8) {
        std::copy_n(tiff.theStream.data(), bytes, picture.Data());
    } else {
        const std::uint8_t* in = tiff.theStream.data();
        std::uint8_t* out = picture.Data();
        for (std::size_t i = 0; i < bytes; ++i, in += 2)
            out[i] = static_cast<std::uint8_t>(detail::SampleToByte(in[0] | (in[1] << 8), 16));
    }
    return picture;
}

// Whether a file the own reader refused is one for libtiff: refused for its
// layout, or silently for a compression (in a colour model the own reader
// would take, or JPEG's YCbCr).
bool ForLibTiff(const TTiffImage& tiff) {
    if (tiff.TooLarge) return false;
    if (tiff.Message) return tiff.LayoutNotHandled;
    if (tiff.Compression == CompressionNone) return false;
    return tiff.Photometric <= PhotometricPalette ||
           (tiff.Photometric == PhotometricYCbCr && tiff.Compression == CompressionJpeg);
}

}  // namespace

TDecodedImage DecodeTiffFile(const std::filesystem::path& path) {
    std::string problem;
    const std::vector<std::uint8_t> bytes = detail::ReadWholeImageFile(path, problem);
    if (!problem.empty()) return ImageFailure(path, problem);
    TTiffImage tiff;
    if (!tiff.LoadFromStream(bytes)) {
        if (tiff.TooLarge) return ImageFailure(path, detail::DecodedSizeProblem(tiff.width, tiff.height));
        // The own reader looks at the compression before the colour map; the
        // missing map is what stops the file either way.
        if (!tiff.Message && tiff.Photometric == PhotometricPalette && tiff.ColorMapOffset == 0)
            return ImageFailure(path, StrRes::TiffReasonNoColourMap);
        if (ForLibTiff(tiff)) return DecodeTiffWithLibTiff(bytes, path);
        // The reader's message, where it gave one, heads its reason.
        return ImageFailure(path, tiff.Reason, tiff.Message ? tiff.Message->Text.c_str() : nullptr);
    }
    // A file without a directory, or with sides of 0, decodes to no pixels.
    if (std::string size = detail::DecodedSizeProblem(tiff.width, tiff.height); !size.empty())
        return ImageFailure(path, size);
    if (std::string reason = UnusableTiffReason(tiff); !reason.empty())
        return ImageFailure(path, reason, StrRes::CouldNotLoadTiff);
    return OwnReaderPicture(tiff);
}

}  // namespace mixalys
