#pragma once
// Shared by the image decoders: error messages that name the file, the size
// check made after the header, and opening a file as a C stream.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace mixalys::detail {

// Throws EImageError with the message "name": problem.
[[noreturn]] void ThrowImageError(const std::filesystem::path& path, const std::string& problem);

// Refuses an image with no pixels or with more than MaxDecodedPixels.
void CheckDecodedSize(const std::filesystem::path& path, std::int64_t width, std::int64_t height);

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Throws naming the file when something other than a regular file is there:
// reading a pipe or a device could block for ever or never end.
void RefuseIfNotRegular(const std::filesystem::path& path);

// Opens the file for binary reading, or throws naming it and the system's
// reason; only a regular file is opened.
TFilePtr OpenImageFile(const std::filesystem::path& path);

}  // namespace mixalys::detail
