#pragma once
// Decoding a chosen file by its type, and composing two pictures side by
// side. Plain pictures in, a picture or why there is none out; telling the
// user is the caller's part.

#include "common/Bitmap24.h"
#include "image/Decoders.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <string>

namespace mixalys {

enum class TImageFileKind { Unknown, Bmp, Png, Tiff, Jpeg, Heif };

// By the file name's extension (from its last "." on), in any letter case.
TImageFileKind ImageKindOfFileName(const std::filesystem::path& fileName);
// Every extension that names a kind, in the order the open dialog lists
// them (StrRes::OpenFilterAll); a folder's photographs are its files of these.
inline constexpr std::array<std::string_view, 8> ImageFileExtensions = {".jpg",  ".jpeg", ".bmp", ".png",
                                                                        ".tif",  ".tiff", ".heic", ".heif"};

// Decodes one file into a 24-bit picture by its extension, or says why it
// cannot be used: an unrecognised extension, a file that cannot be read or
// decoded, a picture of no pixels or over the size limit, or a TIFF or HEIF
// file this program cannot use (see Decoders.h). BMP files
// are read through the installed Qt GUI functions (QtGuiFunctions.h); where
// none are installed, or they cannot be had, that is the reason.
TDecodedImage MainOpenImage(const std::filesystem::path& fileName);

// The same, and the orientation the camera stored (Orientation.h) in
// `storedOrientation`; with `turnUpright`, the picture turned by it.
TDecodedImage MainOpenImage(const std::filesystem::path& fileName, bool turnUpright, int& storedOrientation);

// `second` to the right of `first`: top edges aligned, white where neither
// picture lies. When the result would be over the size limit, nothing is
// allocated and the failure says so, naming `secondName`.
TDecodedImage PlaceSideBySide(const TBitmap24& first, const TBitmap24& second,
                              const std::filesystem::path& secondName);

// The full path under which an opened file is remembered (ImageFileName1/2).
std::string AbsoluteFileName(const std::filesystem::path& fileName);

}  // namespace mixalys
