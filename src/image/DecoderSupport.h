#pragma once
// Shared by the image decoders: the size check made after the header, what
// is checked before a file is opened, opening a file as a C stream or reading
// it whole, and the rounding of deep samples to 8 bits.
// Each says what is wrong in plain words; ImageFailure (Decoders.h) adds the
// file's name.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mixalys::detail {

// A sample of `bits` bits (1 to 16) as 8 bits: round(v * 255 / (2^bits - 1)),
// so that full scale stays full scale (65535 -> 255, 1023 -> 255) and 16-bit
// values v * 257 give back v. The divisor is odd, so the quotient never lies
// halfway and one integer division rounds it exactly.
constexpr unsigned SampleToByte(unsigned v, unsigned bits) {
    const unsigned max = (1u << bits) - 1u;
    return (v * 255u + max / 2u) / max;
}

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

// The whole file, for the formats decoded from memory; or nothing, and
// `problem` says why (as OpenImageFile, or a file far larger than any
// picture that could be opened, or a read error).
std::vector<std::uint8_t> ReadWholeImageFile(const std::filesystem::path& path, std::string& problem);

}  // namespace mixalys::detail
