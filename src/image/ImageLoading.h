#pragma once
// Decoding a chosen file by its type, and composing two pictures side by
// side. Plain pictures in and out; telling the user is the caller's part.

#include "common/Bitmap24.h"
#include "common/Message.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mixalys {

enum class TImageFileKind { Unknown, Bmp, Png, Tiff, Jpeg };

// By the file name's extension (from its last "." on), in any letter case.
TImageFileKind ImageKindOfFileName(const std::filesystem::path& fileName);

// What decoding one chosen file gave: a picture, or nothing when the file
// cannot be used (an unrecognised extension, or a TIFF file this program
// cannot read), and then possibly the message the user must be shown.
struct TDecodedImage {
    std::optional<TBitmap24> Picture;
    std::optional<TMessage> Message;
    // For a TIFF file that gave no picture: why, in plain words (such as
    // "16-bit samples are not supported"), also where no message is shown.
    // The window shows only the message; the command-line tool adds this.
    std::string Reason;
};

// Decodes one file into a 24-bit picture. A BMP, PNG or JPEG file that cannot
// be read or decoded throws EImageError, as does any picture of no pixels or
// over the size limit, TIFF included.
TDecodedImage MainOpenImage(const std::filesystem::path& fileName);

// `second` to the right of `first`: top edges aligned, white where neither
// picture lies. Throws EImageError, naming `secondName`, when the result
// would be over the size limit.
TBitmap24 PlaceSideBySide(const TBitmap24& first, const TBitmap24& second, const std::filesystem::path& secondName);

// The full path under which an opened file is remembered (ImageFileName1/2).
std::string AbsoluteFileName(const std::filesystem::path& fileName);

}  // namespace mixalys
