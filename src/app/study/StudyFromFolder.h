#pragma once
// A new study from a folder of photographs: the rows proposed from the file
// names, for the user to check and edit before the study file is written.
//
// File names are read with a pattern of one line, matched against the name
// without its extension, in any letter case:
//   {id}      the specimen's identifier (any text)
//   {cycles}  the chewing cycles: a whole number followed (directly or after
//             one separator) by "c", "cyc", "cycles" or "chews", or a bare
//             number of one to three digits without a leading zero (so that
//             "IMG_0042", "DSC_1234" and dates give no cycles)
//   {side}    the side: "side1"/"side2", "s1"/"s2", "A"/"B" or "top"/"bottom"
//             (stored as 1 or 2)
//   *         any text
//   [ ... ]   an optional part
//   |         between whole alternative patterns, tried in order
//   _ - . and the blank each stand for any run of these separators; every
//   other character stands for itself.
// Of the ways a pattern can match a name, the first found is taken among
// those with cycles marked by a word, else among those with cycles, else
// among those with a side, else the one without the optional parts, else
// any: "subject 7 - 15 chews" has 15 cycles, and a name of which the default
// reads no field ("IMG_0042") is its identifier whole.
// The default, "{id}[_{cycles}][_{side}][_*]", reads "P01_20_side1.jpg",
// "P01-20cycles-A.png" and "P01_side2.tif": the identifier is the first
// field, cycles the number field after it, side the field after that.
// A pattern that begins with "regex:" is a regular expression (Perl's) with
// the named groups id, cycles and side instead, matched against the whole
// name; a group name may stand in several alternatives, the first that took
// part in the match counts.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

inline constexpr const char* kDefaultNamePattern = "{id}[_{cycles}][_{side}][_*]";

// A pattern that cannot be used; the message says why, for the user.
class ENamePatternError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct TNameParts {
    bool Recognised = false;  // the pattern matched the name
    bool Partial = false;     // ... but gave no identifier or no cycles, where the pattern has a place for them
    std::string Id, Cycles, Side;
};

// The parts of one file name ("P01_20_side1.jpg" gives P01, 20, 1). A name
// the pattern does not match gives Recognised false and nothing else. Throws
// ENamePatternError.
TNameParts ReadFileName(std::string_view fileName, std::string_view pattern);
// Why the pattern cannot be used, for the user; "" when it can.
std::string NamePatternProblem(std::string_view pattern);

// The photographs of a folder: its files (not its sub-folders) of the
// types the open dialog offers (ImageFileExtensions, any letter case), by
// name in natural order ("P2" before "P10"). Throws std::runtime_error naming
// the folder when it cannot be listed.
std::vector<std::filesystem::path> ListPhotographs(const std::filesystem::path& folder);

// One row of the study to be written; every cell as text.
struct TStudyDraftRow {
    std::string Id, Side, Image, Image2, Scribbles, Cycles;
    bool Recognised = false;  // false: the file name was not understood (Id is then the name without extension)
    bool Partial = false;     // understood only in part (TNameParts::Partial)
};

// The rows for `photographs` (file names in the study's folder, in the order
// given), each read with `pattern`. With `pairSides`, two photographs of the
// same identifier and cycles, one of side 1 and one of side 2, become one
// row: image the side 1, image2 the side 2, side "1+2", placed where the
// first of them stands. Scribbles: DefaultScribblesCell of the image, or of
// its whole name where two rows would share one. Throws ENamePatternError.
std::vector<TStudyDraftRow> DraftStudyRows(const std::vector<std::string>& photographs, std::string_view pattern,
                                           bool pairSides);

// The study file's text: the columns id, side, image, image2, scribbles,
// cycles, then one line per row, CR LF.
std::string StudyDraftText(const std::vector<TStudyDraftRow>& rows);
// Writes it whole or not at all. Throws EFileError.
void WriteStudyDraft(const std::filesystem::path& studyFile, const std::vector<TStudyDraftRow>& rows);

}  // namespace mixalys
