#pragma once

#include <stdexcept>
#include <string>

namespace mixalys {

// A scribble file that cannot be read, or a working picture over the size
// limit. The message names the file and the problem; the window shows it, the
// command-line tool prints it. (A photograph that cannot be decoded is an
// outcome, not an error: see TImageFailure in Decoders.h.)
class EImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The working picture would be over the size limit. The message tells the
// window's user how to open it; other front ends can word their own advice
// from the figures.
class EWorkingImageTooLarge : public EImageError {
public:
    EWorkingImageTooLarge(const std::string& message, std::string files, int width, int height)
        : EImageError(message), Files(std::move(files)), Width(width), Height(height) {}
    std::string Files;  // "a.jpg", "a.jpg + b.png"
    int Width, Height;
};

}  // namespace mixalys
