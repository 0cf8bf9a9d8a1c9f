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
};

// Decodes one file into a 24-bit picture. A BMP, PNG or JPEG file that cannot
// be read or decoded throws EImageError, as does any picture over the size
// limit.
TDecodedImage MainOpenImage(const std::filesystem::path& fileName);

// `second` to the right of `first`: top edges aligned, white where neither
// picture lies. Throws EImageError, naming `secondName`, when the result
// would be over the size limit.
TBitmap24 PlaceSideBySide(const TBitmap24& first, const TBitmap24& second, const std::filesystem::path& secondName);

// The full path under which an opened file is remembered (ImageFileName1/2).
std::string AbsoluteFileName(const std::filesystem::path& fileName);

}  // namespace mixalys
