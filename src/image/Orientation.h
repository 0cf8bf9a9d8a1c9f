#pragma once
// How a camera stored a photograph: the orientation of EXIF and TIFF (1 to
// 8; 1 is upright as stored), read from a JPEG's Exif block or a TIFF's first
// directory, and the picture turned upright by it. A HEIF file's rotation is
// part of its picture and applied by its decoder, so it reads as 1 here.

#include "common/Bitmap24.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace mixalys {

// The orientation stored in the file, by its extension (JPEG or TIFF); 1
// where there is none, the file cannot be read, or the value is not 1 to 8.
// Reads only the file's headers.
int StoredOrientation(const std::filesystem::path& path);

// The orientation tag of a TIFF structure held in memory (an Exif block
// after its "Exif\0\0", or a whole TIFF file's first bytes that hold the
// first directory); 1 where there is none.
int OrientationOfTiffBlock(std::span<const std::uint8_t> block);

// The picture as it is meant to be seen: orientation 2 mirrors it left to
// right, 3 turns it half round, 4 mirrors it top to bottom, 5 mirrors it
// along its main diagonal, 6 turns it a quarter clockwise, 7 mirrors it
// along the other diagonal, 8 turns it a quarter anticlockwise. 5 to 8 swap
// its sides; any other value leaves it as it is.
TBitmap24 TurnUpright(const TBitmap24& picture, int orientation);

}  // namespace mixalys
