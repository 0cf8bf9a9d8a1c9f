#pragma once
// The two files that carry the specimen's pixels out of the program: the RGB
// values file (one "R<TAB>G<TAB>B" line per specimen pixel, CR LF, scan
// order) and the masked PNG (RGBA, 8 bits, transparent black outside the
// specimen). "Specimen" is mask value 1 only. Both are written whole or not
// at all: a failure throws EFileError (common/AtomicFile.h) and leaves no
// partial file under the chosen name.

#include "common/AtomicFile.h"
#include "common/TypesMisc.h"

#include <filesystem>

namespace mixalys {

void SaveRGBValues(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask);

void SaveMaskedPng(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask);
// The name a masked picture is saved under, which always ends in ".png": a
// PNG's name stays, the extension of another picture type is replaced
// ("gum.jpg" gives "gum.png") and any other name gets ".png" after it
// ("gum", "gum.", "gum.v2" give "gum.png", "gum.png", "gum.v2.png").
std::filesystem::path MaskedPngFileName(const std::filesystem::path& typed);

// An 8-bit grey PNG, such as the mask.
void SaveGreyPng(const std::filesystem::path& fileName, const T2DByteArray& values);

// The same three into files the caller commits, so that several outputs can
// be renamed into place together once all are written.
void SaveRGBValues(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask);
void SaveMaskedPng(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask);
void SaveGreyPng(TAtomicFile& file, const T2DByteArray& values);

}  // namespace mixalys
