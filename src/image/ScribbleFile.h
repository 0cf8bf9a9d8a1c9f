#pragma once
// Scribble files: the strokes of one working picture as an RGBA PNG of the
// same size. A fully transparent pixel carries no stroke, opaque yellow
// (255, 255, 0) a foreground stroke (label 1) and opaque red (255, 0, 0) a
// background stroke (label 2). Any other pixel makes the file invalid; the
// error names the first such pixel in scan order. Lets strokes be painted in
// any image editor and every result be reproduced from files.

#include "common/AtomicFile.h"
#include "common/TypesMisc.h"

#include <filesystem>

namespace mixalys {

// Reads a scribble file into a label grid. Throws EImageError naming the file
// and the problem (unreadable, not a PNG, larger than any working picture,
// or a pixel of another colour).
T2DIntegerArray ReadScribbleFile(const std::filesystem::path& fileName);
// The same for the working picture of `width` x `height`: a file of another
// size is refused too, with both sizes in the message.
T2DIntegerArray ReadScribbleFileFor(const std::filesystem::path& fileName, int width, int height);

// Writes labels 1 and 2 as opaque yellow and red, everything else
// transparent. Throws EFileError; never leaves a partial file.
void SaveScribbleFile(const std::filesystem::path& fileName, const T2DIntegerArray& scribbles);
// The same into a file the caller commits.
void SaveScribbleFile(TAtomicFile& file, const T2DIntegerArray& scribbles);

}  // namespace mixalys
