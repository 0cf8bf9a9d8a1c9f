#include "image/ImageLoading.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"
#include "image/ImageLimits.h"
#include "image/QtGuiFunctions.h"
#include "image/Tiff.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mixalys {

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
    return TImageFileKind::Unknown;
}

namespace {

// A TIFF holds at most 8 bytes per pixel; a file much larger than the largest
// picture we accept cannot be one we could open.
constexpr std::int64_t MaxTiffFileBytes = MaxDecodedPixels * 8 + (64 << 20);

// The whole file; or nothing, and `problem` says why.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& fileName, std::string& problem) {
    const detail::TOpenedImageFile opened = detail::OpenImageFile(fileName);
    if (!opened.File) {
        problem = opened.Problem;
        return {};
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) {
        problem = Format(StrRes::CannotOpenImageFormat, {ec.message()});
        return {};
    }
    if (static_cast<std::int64_t>(size) > MaxTiffFileBytes) {
        problem = Format(StrRes::ImageFileTooLargeFormat, {static_cast<long long>(size)});
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), opened.File.get()) != bytes.size()) {
        const int err = errno;
        problem = std::ferror(opened.File.get()) ? Format(StrRes::CannotReadImageFormat, {std::strerror(err)})
                                                 : std::string(StrRes::ImageFileCutShort);
        return {};
    }
    return bytes;
}

// Why a TIFF the reader decoded cannot be used; empty when it can: three
// 8-bit samples per pixel. A grey (black-is-zero) image decodes to one sample
// per pixel whatever SamplesPerPixel says, so it is refused by its colour
// model.
std::string UnusableTiffReason(const TTiffImage& tiff) {
    constexpr std::int32_t PhotometricBlackIsZero = 1;
    if (tiff.Photometric == PhotometricBlackIsZero) return StrRes::TiffReasonGrey;
    if (tiff.BitPerSample.empty()) return StrRes::TiffReasonNoColourImage;
    if (tiff.BitPerSample[0] != 8) return Format(StrRes::TiffReasonSampleBitsFormat, {tiff.BitPerSample[0]});
    const std::size_t needed = static_cast<std::size_t>(tiff.width) * static_cast<std::size_t>(tiff.height) * 3;
    if (tiff.SamplesPerPixel != 3 || tiff.theStream.size() < needed) return StrRes::TiffReasonNoColourImage;
    return {};
}

TDecodedImage OpenTiff(const std::filesystem::path& fileName) {
    std::string problem;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName, problem);
    if (!problem.empty()) return ImageFailure(fileName, problem);
    TTiffImage tiff;
    if (!tiff.LoadFromStream(bytes)) {
        if (tiff.TooLarge) return ImageFailure(fileName, detail::DecodedSizeProblem(tiff.width, tiff.height));
        // The reader's message, where it gave one, heads its reason.
        return ImageFailure(fileName, tiff.Reason, tiff.Message ? tiff.Message->Text.c_str() : nullptr);
    }
    // A file without a directory, or with sides of 0, decodes to no pixels.
    if (std::string size = detail::DecodedSizeProblem(tiff.width, tiff.height); !size.empty())
        return ImageFailure(fileName, size);
    if (std::string reason = UnusableTiffReason(tiff); !reason.empty())
        return ImageFailure(fileName, reason, StrRes::CouldNotLoadTiff);
    TBitmap24 picture(tiff.width, tiff.height);
    std::copy_n(tiff.theStream.data(), picture.RowBytes() * static_cast<std::size_t>(tiff.height), picture.Data());
    return picture;
}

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

std::string AbsoluteFileName(const std::filesystem::path& fileName) {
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
            return OpenTiff(fileName);
        case TImageFileKind::Unknown:
            break;
    }
    return ImageFailure(fileName, StrRes::UnknownImageType);
}

TDecodedImage PlaceSideBySide(const TBitmap24& first, const TBitmap24& second,
                              const std::filesystem::path& secondName) {
    const std::int64_t width = static_cast<std::int64_t>(first.Width()) + second.Width();
    const std::int64_t height = std::max(first.Height(), second.Height());
    if (width * height > MaxDecodedPixels)
        return ImageFailure(secondName, Format(StrRes::ComposedImageTooLargeFormat,
                                               {static_cast<long long>(width), static_cast<long long>(height),
                                                static_cast<long long>(MaxDecodedPixels)}));
    TBitmap24 result(static_cast<int>(width), static_cast<int>(height), 255);
    for (int y = 0; y < first.Height(); ++y) std::copy_n(first.ScanLine(y), first.RowBytes(), result.ScanLine(y));
    for (int y = 0; y < second.Height(); ++y)
        std::copy_n(second.ScanLine(y), second.RowBytes(), result.ScanLine(y) + first.RowBytes());
    return result;
}

}  // namespace mixalys
