#pragma once
// PNG encoding through libpng, written whole or not at all (see AtomicFile).
//
// The files are libpng's with its default settings, byte for byte: zlib's
// default level, libpng's default strategy and its adaptive filter choice
// per row. That choice is made here with vector code, since libpng's own
// trial of all five filters costs more than the compression itself; libpng
// is then told the chosen filter and applies it.

#include "common/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace mixalys {

enum class TPngColour { Grey, RGB, RGBA };

// `pixels` holds `height` rows of `width` pixels, 1, 3 or 4 bytes each (grey;
// red, green, blue; red, green, blue, alpha), rows without padding. A picture
// of no pixels cannot be a PNG and throws EFileError.
void WritePng(const std::filesystem::path& fileName, int width, int height, TPngColour colour,
              const std::uint8_t* pixels);
// The same into a file the caller commits (several files can then be
// renamed into place together, once all are written).
void WritePng(TAtomicFile& file, int width, int height, TPngColour colour, const std::uint8_t* pixels);

// Gives row y (0 is the top) as bytes laid out as above: a pointer into the
// caller's own picture, or `scratch` (room for one row) filled with them.
// Rows are asked for once each, top to bottom; the scratch given for a row is
// not given again for the next one, so the row before stays readable.
using TPngRowSource = std::function<const std::uint8_t*(int y, std::uint8_t* scratch)>;
// The same two for a picture made row by row, without a copy of all of it.
void WritePng(const std::filesystem::path& fileName, int width, int height, TPngColour colour,
              const TPngRowSource& rows);
void WritePng(TAtomicFile& file, int width, int height, TPngColour colour, const TPngRowSource& rows);

}  // namespace mixalys
