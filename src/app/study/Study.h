#pragma once
// A study: specimens walked one after another, their strokes and results kept
// beside the study file, so that a study can be closed, reopened, continued
// and re-run by `mixalys-cli batch` with the same numbers.
//
// The study file is a batch manifest (app/Manifest.h) with two optional
// columns that the analysis does not read: id (the specimen's identifier)
// and side (free text, "1" or "2", "1+2" for a pair). Every other column is
// kept as it is. The program rewrites the file only when a cell changes (the
// cycles the user typed, the scribble file a row got), whole and atomically,
// its columns, rows, blank lines and line ends as they were.
//
// Beside it:
//  - strokes/<photograph's name>.scribbles.png, the default scribble file of a
//    row whose scribbles cell is empty (the folder is made when one is saved;
//    rows that name the same photograph get one each, see
//    RowDefaultScribblesCell);
//  - <study>.results.csv ("study.csv" gives "study.results.csv"): the results
//    of every row analysed so far, in the study's order, exactly as
//    `mixalys-cli batch` writes them (app/ResultsTable.h): a row whose
//    analysis failed is marked as the batch tool marks it (status "error",
//    the reason); a row never calculated is left out. Once every row has
//    been walked the file is the batch tool's table.

#include "app/run/Manifest.h"
#include "common/Csv.h"
#include "common/TypesMisc.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

// A study file that cannot be read or is no manifest; the message names the
// file and what is wrong.
class EStudyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TStudyRow {
    std::size_t Record = 0;  // its record in TStudy::Table.Records
    TManifestRow Manifest;   // as the batch tool reads it (an empty scribbles cell is no error here)
};

struct TStudy {
    std::filesystem::path File;
    TManifestTable Table;         // every record as read, the header first, blank lines too
    std::vector<TStudyRow> Rows;  // the specimens (records not blank), in file order
    std::string LineEnd = "\r\n"; // the file's first line end, used for every line on rewriting
    bool ByteOrderMark = false;
};

// Reads and parses the file (at most kMaxManifestBytes). Throws EStudyError.
TStudy ReadStudy(const std::filesystem::path& file);
// The same from a text, for a study at `file`. Throws EStudyError.
TStudy StudyOfText(std::string_view text, const std::filesystem::path& file);
// The file's text as the study's records give it: every cell as read (only
// quoting may differ where a cell did not need it), header and row order,
// blank lines, byte-order mark and line ends kept.
std::string StudyText(const TStudy& study);
// Writes StudyText to study.File whole or not at all, then reads the rows
// again from what was written. Throws EFileError; the old file is then
// untouched.
void WriteStudy(TStudy& study);

// Sets the cell of `column` (a manifest column's name, any letter case) of
// row `row` (a place in Rows) and reads the row again. A column the header
// lacks is added at its end, with an empty cell in every record that had
// all of the header's cells. Nothing is written.
void SetStudyCell(TStudy& study, std::size_t row, std::string_view column, const std::string& value);

// "study.csv" gives "study.results.csv", beside it.
std::filesystem::path StudyResultsFile(const std::filesystem::path& studyFile);
// The scribbles cell a photograph gets by default: "strokes/<its name
// without extension>.scribbles.png" ("P01_20_side1.jpg" gives
// "strokes/P01_20_side1.scribbles.png").
std::string DefaultScribblesCell(const std::string& imageCell);
// The scribbles cell row `row` gets by default: DefaultScribblesCell of its
// photograph, unless another row without a scribbles cell names the same
// photograph, or another row's cell names that file;
// then the row's id (its letters, digits, "-" and "_") or, without one that
// tells it apart, its line is added: "strokes/P01_20_side1.P02.scribbles.png",
// "strokes/P01_20_side1.line4.scribbles.png".
std::string RowDefaultScribblesCell(const TStudy& study, std::size_t row);
// The scribble file of a row: its cell, or RowDefaultScribblesCell, relative
// to the study's folder.
std::filesystem::path StudyScribblesFile(const TStudy& study, std::size_t row);
// Saves the row's strokes to StudyScribblesFile, whole or not at all,
// making its folder as needed. A row whose scribbles cell was empty gets
// RowDefaultScribblesCell in it: the result is then true, and the caller writes the
// study (WriteStudy) so that the batch tool finds the file. Throws EFileError.
bool SaveStudyScribbles(TStudy& study, std::size_t row, const T2DIntegerArray& scribbles);

// The results of each row (a place in Rows): its results row, or none.
using TStudyResults = std::vector<std::optional<TCsvRecord>>;
// The rows of the study's results file that still belong to a row of the
// study: the row starting on the same line, with the same image, image2,
// scribbles, id and side cells. A results file that is absent or cannot be
// read gives no results.
TStudyResults ReadStudyResults(const TStudy& study);
// The results file's text: the header and the results there are (ok or
// failed), in the study's order.
std::string StudyResultsText(const TStudy& study, const TStudyResults& results);
// Writes StudyResultsText to StudyResultsFile(study.File), whole or not at
// all: a write that is interrupted, even by kill -9, leaves the old file or
// the new one. Throws EFileError; the old file is then untouched.
void WriteStudyResults(const TStudy& study, const TStudyResults& results);

enum class TStudyStatus { New, Strokes, Done, Error };

struct TStudyRowStatus {
    TStudyStatus Status = TStudyStatus::New;
    std::string Reason;  // for Error: why, for the user
};
// From the files, in this order:
//  - Error: a cell that cannot be used (the row's manifest error, cycles,
//    colour space or constriction the tool would refuse) or a photograph
//    that is missing, not a file or not of a type that can be opened;
//    or `results` is a failed row (its error);
//  - Done: `results` is an ok row whose scribbles_sha256 is the SHA-256 of
//    the scribble file now, and whose cycles are the row's cycles cell
//    (when it has one);
//  - Strokes: the scribble file exists;
//  - New otherwise.
// Reads the scribble file (to hash it) only when there are results.
TStudyRowStatus StudyRowStatus(const TStudy& study, std::size_t row, const std::optional<TCsvRecord>& results);
std::vector<TStudyRowStatus> StudyStatuses(const TStudy& study, const TStudyResults& results);
// The status's name as the Specimens panel shows it: "new", "strokes",
// "done", "error".
const char* StudyStatusName(TStudyStatus status);
// "12 of 80 done", "7 of 8 done, 1 with an error", "5 of 8 done, 2 with
// errors".
std::string StudyProgressText(const std::vector<TStudyRowStatus>& statuses);
// Whether every row is done.
bool EveryRowDone(const std::vector<TStudyRowStatus>& statuses);
// The first row from `from` on (wrapping round to the start) that is still
// to be walked: neither done nor an error; none when there is no such row.
std::optional<std::size_t> NextRowToWalk(const std::vector<TStudyRowStatus>& statuses, std::size_t from = 0);

// Why the study's folder cannot take what the program writes there (the
// study file, its results file, a file in its strokes folder), for the user;
// none when it can. Creates and removes a temporary file in each place.
std::optional<std::string> StudyFolderProblem(const std::filesystem::path& studyFile);

}  // namespace mixalys
