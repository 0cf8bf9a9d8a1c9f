#pragma once
// "Save Study As...": a study moved to another folder with everything the
// user painted, for a study whose own folder cannot be written.

#include "app/study/Study.h"
#include "common/TypesMisc.h"

#include <cstddef>
#include <filesystem>
#include <map>

namespace mixalys {

// Writes a copy of `study` as `file` (normally in another folder) and
// returns it. The photographs stay where they are: the copy names them by
// absolute paths. Every row's strokes go to its scribble file beside the
// copy (a relative scribbles cell stays as it is, an absolute one becomes
// the default's): the strokes of `strokes` for the rows it holds (those the
// old folder did not take), otherwise the row's scribble file as it is.
// `results` (one per row, or none) go into the copy's results file with the
// copy's cells, so that the rows done stay done. Throws
// EStudyError when the new folder cannot take the files (nothing written),
// EFileError when a write fails.
TStudy CopyStudyTo(const TStudy& study, const std::filesystem::path& file,
                   const std::map<std::size_t, T2DIntegerArray>& strokes, const TStudyResults& results = {});

}  // namespace mixalys
