#include "image/DecoderSupport.h"

#include "common/StrRes.h"
#include "common/NumberFormat.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"

#include <cerrno>
#include <cstring>

namespace mixalys::detail {

void ThrowImageError(const std::filesystem::path& path, const std::string& problem) {
    throw EImageError(Format(StrRes::ImageFileErrorFormat, {path.string(), problem}));
}

void CheckDecodedSize(const std::filesystem::path& path, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        ThrowImageError(path, Format(StrRes::ImageEmptyFormat, {static_cast<long long>(width),
                                                                static_cast<long long>(height)}));
    // Each side has at most 31 bits in every format read here, so the product fits.
    if (width * height > MaxDecodedPixels)
        ThrowImageError(path, Format(StrRes::ImageTooLargeFormat,
                                     {static_cast<long long>(width), static_cast<long long>(height),
                                      static_cast<long long>(MaxDecodedPixels)}));
}

void RefuseIfNotRegular(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        ThrowImageError(path, Format(StrRes::CannotOpenImageFormat, {StrRes::NotARegularFile}));
}

TFilePtr OpenImageFile(const std::filesystem::path& path) {
    RefuseIfNotRegular(path);
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f) {
        const int err = errno;
        ThrowImageError(path, Format(StrRes::CannotOpenImageFormat, {std::strerror(err)}));
    }
    return TFilePtr(f);
}

}  // namespace mixalys::detail
