#pragma once
// PNG encoding through libpng, written whole or not at all (see AtomicFile).

#include "common/AtomicFile.h"

#include <cstdint>
#include <filesystem>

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

}  // namespace mixalys
