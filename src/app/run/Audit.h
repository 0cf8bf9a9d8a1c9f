#pragma once
// The audit trail of a result: which photographs, which strokes, which
// calibration record and which program gave it, and when. Files are named by
// their SHA-256 (lowercase hexadecimal, as sha256sum prints it).

#include "app/run/Analysis.h"
#include "common/GumCalibrationData.h"
#include "common/TypesMisc.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

struct TAudit {
    std::vector<std::string> ImageSha256;  // each photograph's, left first; "" for one that cannot be read
    // The scribble file's; with proposed strokes, that of the scribble file
    // that SaveScribbleFile writes for them. "" when there is none.
    std::string ScribblesSha256;
    bool StrokesProposed = false;
    std::string GumName;          // the selected calibration gum; "" for none
    std::string GumRecordSha256;  // of its record's text as read (TGumCalibrationData::record); "" for none
    std::string ProgramVersion;   // ProgramVersion()
    std::string AnalysedAt;       // AnalysisTimeNow() when the analysis began
    // Each photograph's resolution as its file states it (PhotographFacts.h),
    // left first; none where it states none.
    std::vector<std::optional<double>> ImageDpi;
    bool Upright = false;  // a photograph was turned by its camera's stored orientation
};

// A resolution as the audit writes it: "300", "72.009" (at most three
// decimals, "." always); "" for none.
std::string DpiText(const std::optional<double>& dpi);

// Takes the photographs' resolutions and whether one was turned from the
// state the analysis opened them in.
void AddPhotographAudit(TAudit& audit, const ProgramState& state);

std::string Sha256Hex(std::string_view bytes);
// The file's SHA-256; "" when it is not a regular file (a pipe, a device,
// a link to one: nothing of it is read) or cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);
// The SHA-256 of the scribble file SaveScribbleFile writes for `scribbles`
// (written to a temporary folder and read back). Throws EFileError when that
// cannot be written.
std::string ScribblesSha256(const T2DIntegerArray& scribbles);

// A moment as ISO 8601 with the offset from UTC, to the second:
// 1700000000000 ms with offset 3600 s gives "2023-11-14T23:13:20+01:00"; an
// offset of 0 gives "+00:00".
std::string IsoDateTime(std::int64_t msecsSinceEpoch, std::int32_t offsetSeconds);
// Now, in the system's time zone.
std::string AnalysisTimeNow();

// The audit of one analysis: the photographs `images`, the strokes of
// `scribblesFile` or, when `proposedStrokes` is given, those strokes, and the
// selected `gum` (nullptr: none). Reads the files; what cannot be read gives
// "". ProgramVersion is filled in; `analysedAt` is taken as given. The
// resolutions are read from the photographs' files; Upright is left false.
TAudit AuditOf(const std::vector<std::filesystem::path>& images, const std::filesystem::path& scribblesFile,
               const T2DIntegerArray* proposedStrokes, const TGumCalibrationData* gum, std::string analysedAt);
// The same for a request and what RunAnalysis made of it (its strokes when
// they were proposed, and AddPhotographAudit of its state); `outcome`
// nullptr when the analysis failed.
TAudit AuditOf(const TAnalysisRequest& request, const TAnalysisOutcome* outcome, std::string analysedAt);

}  // namespace mixalys
