#pragma once
// Shared by the image decoders: the size check made after the header, what
// is checked before a file is opened, and opening a file as a C stream.
// Each says what is wrong in plain words; ImageFailure (Decoders.h) adds the
// file's name.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace mixalys::detail {

// Why an image of these sides cannot be decoded (no pixels, or more than
// MaxDecodedPixels); empty when it can.
std::string DecodedSizeProblem(std::int64_t width, std::int64_t height);

// Why the file at `path` cannot be read as a picture, seen before opening
// it: something other than a regular file is there (reading a pipe or a
// device could block for ever or never end), or the file is empty. Empty
// when neither; a file that is not there is left to opening it.
std::string FileKindProblem(const std::filesystem::path& path);

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// A file opened for binary reading, or (File empty) why it could not be:
// FileKindProblem or the system's reason.
struct TOpenedImageFile {
    TFilePtr File;
    std::string Problem;
};
TOpenedImageFile OpenImageFile(const std::filesystem::path& path);

}  // namespace mixalys::detail
