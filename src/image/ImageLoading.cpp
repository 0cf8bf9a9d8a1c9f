/*
 * Turns a file name into a picture. The extension alone picks the decoder, so a PNG named .jpg
 * goes to the JPEG decoder, and a failure is returned as a value in the same TDecodedImage. The
 * longer MainOpenImage builds on the short one and then uses StoredOrientation and TurnUpright for
 * the turning. PlaceSideBySide works on pictures that are already decoded and keeps no state
 * between calls.
 */
#include "image/ImageLoading.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"
#include "image/ImageLimits.h"
#include "image/Orientation.h"
#include "image/QtGuiFunctions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mixalys {

// Searches the last path component only, so a dot in a folder's name is not taken for an
// extension. "scan.v2.JPG" gives ".JPG" and so Jpeg; a name with no dot, or ending in one, is
// Unknown.
TImageFileKind ImageKindOfFileName(const std::filesystem::path& fileName) {
    const std::string name = fileName.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return TImageFileKind::Unknown;
    const std::string_view ext = std::string_view(name).substr(dot);
    const auto is = [&](std::string_view e) { return SameTextIgnoringCase(ext, e); };
    if (is(".bmp")) return TImageFileKind::Bmp;
    if (is(".png")) return TImageFileKind::Png;
    if (is(".tif") || is(".tiff")) return TImageFileKind::Tiff;
    if (is(".jpg") || is(".jpeg")) return TImageFileKind::Jpeg;
    if (is(".heic") || is(".heif")) return TImageFileKind::Heif;
    return TImageFileKind::Unknown;
}

namespace {

TDecodedImage OpenBmp(const std::filesystem::path& fileName) {
    const TQtGuiFunctions* gui = nullptr;
    try {
        gui = InstalledQtGui();
    } catch (const std::runtime_error& e) {
        return ImageFailure(fileName, e.what());
    }
    if (!gui) return ImageFailure(fileName, StrRes::BmpReaderMissing);
    return gui->DecodeBmpFile(fileName);
}

}  // namespace

TDecodedImage MainOpenImage(const std::filesystem::path& fileName, bool turnUpright, int& storedOrientation) {
    TDecodedImage decoded = MainOpenImage(fileName);
    // Set on every return, to 1 after a failed decode. The dereference below relies on this: a
    // value other than 1 means there is a picture. It stays the stored value even when the picture
    // has been turned.
    storedOrientation = decoded.Picture ? StoredOrientation(fileName) : 1;
    if (turnUpright && storedOrientation != 1) decoded.Picture = TurnUpright(*decoded.Picture, storedOrientation);
    return decoded;
}

std::string AbsoluteFileName(const std::filesystem::path& fileName) {
    // With an error code the call reports failure instead of throwing, and the name is then kept
    // as given. The normalising is textual, so symbolic links are not resolved.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName, ec);
    return (ec ? fileName : absolute).lexically_normal().string();
}

TDecodedImage MainOpenImage(const std::filesystem::path& fileName) {
    switch (ImageKindOfFileName(fileName)) {
        case TImageFileKind::Bmp:
            return OpenBmp(fileName);
        case TImageFileKind::Png:
            return DecodePngFile(fileName);
        case TImageFileKind::Jpeg:
            return DecodeJpegFile(fileName);
        case TImageFileKind::Tiff:
            return DecodeTiffFile(fileName);
        case TImageFileKind::Heif:
            return DecodeHeifFile(fileName);
        case TImageFileKind::Unknown:
            break;
    }
    return ImageFailure(fileName, StrRes::UnknownImageType);
}

TDecodedImage PlaceSideBySide(const TBitmap24& first, const TBitmap24& second,
                              const std::filesystem::path& secondName) {
    // Summed and multiplied in 64 bits, as the product can pass the range of int. The white area
    // counts too: 10000 x 5000 beside 12000 x 4000 needs 22000 x 5000 = 110,000,000 pixels and is
    // refused, though the two hold 98,000,000.
    const std::int64_t width = static_cast<std::int64_t>(first.Width()) + second.Width();
    const std::int64_t height = std::max(first.Height(), second.Height());
    if (width * height > MaxDecodedPixels)
        return ImageFailure(secondName, Format(StrRes::ComposedImageTooLargeFormat,
                                               {static_cast<long long>(width), static_cast<long long>(height),
                                                static_cast<long long>(MaxDecodedPixels)}));
    TBitmap24 result(static_cast<int>(width), static_cast<int>(height), 255);
    for (int y = 0; y < first.Height(); ++y) std::copy_n(first.ScanLine(y), first.RowBytes(), result.ScanLine(y));
    // The second picture starts first.RowBytes() into each row, which is right only while a row is
    // exactly three bytes a pixel with no padding.
    for (int y = 0; y < second.Height(); ++y)
        std::copy_n(second.ScanLine(y), second.RowBytes(), result.ScanLine(y) + first.RowBytes());
    return result;
}

}  // namespace mixalys
