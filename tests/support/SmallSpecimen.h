#pragma once
// A small specimen that any test can calculate in a moment: a 40 x 30
// photograph of grey card with a band of gum down its middle (columns 16 to
// 23), and strokes on the band and on the card either side of it.

#include "common/TypesMisc.h"

#include <cstdint>
#include <filesystem>

namespace mixalys::test {

inline constexpr int kBandWidth = 40, kBandHeight = 30;

// Writes the photograph (PNG, or the type its name says) with a gum of the
// colour red, green, blue.
void WriteBandPhotograph(const std::filesystem::path& file, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Strokes for `photographs` such photographs side by side: a gum stroke down
// the band (moved by `shift` columns) and background strokes on the card.
T2DIntegerArray BandStrokes(int shift = 0, int photographs = 1);

// Writes `strokes` as a scribble file as another program would: the same
// pixels (transparent, opaque yellow, opaque red) in other bytes than the
// program's own writer gives.
void WriteScribblesOfAnotherProgram(const std::filesystem::path& file, const T2DIntegerArray& strokes);

}  // namespace mixalys::test
