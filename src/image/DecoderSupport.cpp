/*
 * Turns what is wrong with an image file into text, with an empty string standing for no problem.
 * ReadWholeImageFile opens through OpenImageFile, which asks FileKindProblem first, and each
 * passes the earlier problem on unchanged. ImageFailure later joins such a text to the file's
 * name.
 */
#include "image/DecoderSupport.h"

#include "common/StrRes.h"
#include "common/NumberFormat.h"
#include "image/Decoders.h"
#include "image/ImageLimits.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace mixalys {

TImageFailure ImageFailure(const std::filesystem::path& file, const std::string& reason, const char* headline) {
    std::string problem = reason;
    // Headline "H" with reason "r" gives "H (r)" while Reason stays "r"; with an empty reason the
    // headline alone serves as both.
    if (headline) problem = reason.empty() ? std::string(headline) : std::string(headline) + " (" + reason + ")";
    return {Format(StrRes::ImageFileErrorFormat, {file.string(), problem}), reason.empty() ? problem : reason};
}

namespace detail {

std::string DecodedSizeProblem(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return Format(StrRes::ImageEmptyFormat, {static_cast<long long>(width), static_cast<long long>(height)});
    // Each side has at most 31 bits in every format read here, so the product fits.
    if (width * height > MaxDecodedPixels)
        return Format(StrRes::ImageTooLargeFormat, {static_cast<long long>(width), static_cast<long long>(height),
                                                    static_cast<long long>(MaxDecodedPixels)});
    return {};
}

std::string FileKindProblem(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A failed status query is no verdict here: fopen then fails or succeeds by itself, and its
    // errno gives the reason.
    if (ec || !std::filesystem::exists(status)) return {};
    if (!std::filesystem::is_regular_file(status))
        return Format(StrRes::CannotOpenImageFormat, {StrRes::NotARegularFile});
    if (std::filesystem::file_size(path, ec) == 0 && !ec) return StrRes::ImageFileEmpty;
    return {};
}

TOpenedImageFile OpenImageFile(const std::filesystem::path& path) {
    if (std::string problem = FileKindProblem(path); !problem.empty()) return {nullptr, std::move(problem)};
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f) {
        // Saved at once, because the library calls that build the message may change errno.
        const int err = errno;
        return {nullptr, Format(StrRes::CannotOpenImageFormat, {std::strerror(err)})};
    }
    return {TFilePtr(f), {}};
}

// A file holds at most 8 bytes per pixel even uncompressed; one much larger
// than the largest picture accepted cannot be one that could be opened.
constexpr std::int64_t MaxImageFileBytes = MaxDecodedPixels * 8 + (64 << 20);

// `problem` is written only on failure and never cleared, so callers pass it in empty and test it
// afterwards, as DecodeHeifFile does.
std::vector<std::uint8_t> ReadWholeImageFile(const std::filesystem::path& path, std::string& problem) {
    const TOpenedImageFile opened = OpenImageFile(path);
    if (!opened.File) {
        problem = opened.Problem;
        return {};
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        problem = Format(StrRes::CannotOpenImageFormat, {ec.message()});
        return {};
    }
    // Checked before the buffer is allocated, so that an enormous file costs a message and not its
    // size in memory.
    if (static_cast<std::int64_t>(size) > MaxImageFileBytes) {
        problem = Format(StrRes::ImageFileTooLargeFormat, {static_cast<long long>(size)});
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short count has two causes: ferror tells a read error from reaching the end early, as when
    // the file shrank after its size was taken.
    if (std::fread(bytes.data(), 1, bytes.size(), opened.File.get()) != bytes.size()) {
        const int err = errno;
        problem = std::ferror(opened.File.get()) ? Format(StrRes::CannotReadImageFormat, {std::strerror(err)})
                                                 : std::string(StrRes::ImageFileCutShort);
        return {};
    }
    return bytes;
}

}  // namespace detail
}  // namespace mixalys
