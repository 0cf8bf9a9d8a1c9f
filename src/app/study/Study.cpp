/*
 * Holds a study as its table of records and derives the rows from it: parsing a text, setting a
 * cell and writing the file each rebuild Rows from Table. Edits stay in memory until WriteStudy.
 * The results are a separate file, matched to the rows by line and identifying cells when it is
 * read, so a row whose cells changed there gets none back. A row's status is not stored but worked
 * out from its cells, the files on disk and its results, and the progress text and the walk to the
 * next row build on these statuses.
 */
#include "app/study/Study.h"

#include "app/run/Audit.h"
#include "app/run/ResultsTable.h"
#include "app/run/AnalysisChoices.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageLoading.h"
#include "image/ScribbleFile.h"

#include <algorithm>
#include <set>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace mixalys {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The rows of the table: every record that is not blank.
std::vector<TStudyRow> RowsOf(const TManifestTable& table) {
    std::vector<TStudyRow> rows;
    const TManifestColumns columns = ManifestColumnsOf(table);
    // Record 0 is the header. Each row keeps its place in the whole table, blank records counted,
    // because SetStudyCell uses it to find the record again.
    for (std::size_t r = 1; r < table.Records.size(); ++r)
        if (!IsBlankRecord(table.Records[r])) rows.push_back({r, ManifestRowOf(table, columns, r, true)});
    return rows;
}

// The id as a part of a file name: its ASCII letters and digits, "-" and
// "_"; anything else (a path's separators among them) is left out.
std::string IdForFileName(const std::string& id) {
    std::string part;
    for (const char c : id)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            part += c;
    return part;
}

// Whether a scribbles cell is a default of the photograph `stem` told apart
// by a row's id or line: "strokes/<stem>.<tag>.scribbles.png".
bool IsQualifiedDefault(std::string_view cell, std::string_view stem) {
    const std::string head = "strokes/" + std::string(stem) + ".";
    constexpr std::string_view tail = ".scribbles.png";
    // The length test asks for at least one character of tag. Without it the plain default
    // "strokes/P.scribbles.png" would pass too, its one dot serving both head and tail: it has 23
    // characters, head and tail together 24.
    return cell.size() > head.size() + tail.size() && cell.starts_with(head) && cell.ends_with(tail);
}

// The first line end of the text: CR LF, LF or CR; CR LF when there is none.
std::string LineEndOf(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return "\r\n";
    if (text[end] == '\n') return "\n";
    // A CR that is the last character has nothing after it to look at and counts as CR alone.
    return end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : "\r";
}

void WriteWhole(const std::filesystem::path& file, const std::string& text) {
    // The old file is replaced only at Commit; a throw before that leaves it as it was.
    TAtomicFile out(file);
    out.Write(text.data(), text.size());
    out.Commit();
}

}  // namespace

TStudy StudyOfText(std::string_view text, const std::filesystem::path& file) {
    TStudy study;
    study.File = file;
    study.ByteOrderMark = text.starts_with(kByteOrderMark);
    study.LineEnd = LineEndOf(text);
    try {
        // A study's rows may lack scribbles: they take the default file.
        study.Table = ParseManifestTable(text, true);
    } catch (const EManifestError& e) {
        throw EStudyError(Format(StrRes::FileProblemFormat, {Utf8FromPath(file), e.what()}));
    }
    study.Rows = RowsOf(study.Table);
    return study;
}

TStudy ReadStudy(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadManifestText(file);
    } catch (const std::runtime_error& e) {
        throw EStudyError(e.what());
    }
    return StudyOfText(text, file);
}

std::string StudyText(const TStudy& study) {
    std::string text = study.ByteOrderMark ? std::string(kByteOrderMark) : std::string();
    // Every record gets the same line end, the last one included, so a file with mixed line ends
    // comes out with its first kind throughout.
    for (const TCsvRecord& record : study.Table.Records) {
        std::string line = CsvLine(record);
        line.resize(line.size() - 2);  // CsvLine's CR LF
        text += line + study.LineEnd;
    }
    return text;
}

void WriteStudy(TStudy& study) {
    const std::string text = StudyText(study);
    WriteWhole(study.File, text);
    // Reached only when the write succeeded: after a throw the study in memory is still the one
    // before. The rows are replaced here, so references into them do not outlive the call.
    study = StudyOfText(text, study.File);
}

void SetStudyCell(TStudy& study, std::size_t row, std::string_view column, const std::string& value) {
    std::vector<TCsvRecord>& records = study.Table.Records;
    std::optional<std::size_t> index = study.Table.ColumnOf(column);
    if (!index) {
        // The header's old width is also the new column's index. Records of just that width grow
        // with the header; with three columns, a record of three cells gets a fourth, while one of
        // two cells keeps its two.
        const std::size_t width = records[0].size();
        for (std::size_t r = 1; r < records.size(); ++r)
            if (records[r].size() == width) records[r].emplace_back();
        records[0].emplace_back(column);
        index = width;
    }
    TCsvRecord& record = records.at(study.Rows.at(row).Record);
    // A record too short to reach the column is filled up with empty cells: for index 4, a record
    // of three cells becomes one of five.
    if (record.size() <= *index) record.resize(*index + 1);
    record[*index] = value;
    // Rebuilds the whole of Rows, so a reference to a row or its Manifest taken before the call
    // dangles after it.
    study.Rows = RowsOf(study.Table);
}

std::filesystem::path StudyResultsFile(const std::filesystem::path& studyFile) {
    std::filesystem::path results = studyFile;
    // Only the last extension goes, and += then appends to the name itself, where / would start a
    // new path element: "a.b.csv" becomes "a.b", then "a.b.results.csv".
    results.replace_extension();
    results += ".results.csv";
    return results;
}

std::string DefaultScribblesCell(const std::string& imageCell) {
    return "strokes/" + Utf8FromPath(PathFromUtf8(imageCell).stem()) + ".scribbles.png";
}

std::string RowDefaultScribblesCell(const TStudy& study, std::size_t row) {
    const TManifestRow& m = study.Rows.at(row).Manifest;
    const std::string plain = DefaultScribblesCell(m.Image);
    const std::string stem = Utf8FromPath(PathFromUtf8(m.Image).stem());
    // Two facts are gathered from the other rows: whether the plain name is taken, and which ids
    // are in use among rows on a default of this photograph. The row's own scribbles cell plays no
    // part, so a caller can ask for the default of a row that has one.
    bool shared = false;
    std::set<std::string> otherIds;
    for (std::size_t r = 0; r < study.Rows.size(); ++r) {
        if (r == row) continue;
        // Only rows that use a default of this photograph matter (a row
        // with a scribbles cell of its own takes nothing from it); a row
        // that took its qualified default keeps the others qualified.
        const TManifestRow& other = study.Rows[r].Manifest;
        const bool sameDefault = other.Image == m.Image &&
                                 (other.Scribbles.empty() || IsQualifiedDefault(other.Scribbles, stem));
        if (sameDefault || other.Scribbles == plain) shared = true;
        // Ids are compared in the form they take in a file name: "A 1" and "A1" both become "A1",
        // and would otherwise lead two rows to one file.
        if (sameDefault) otherIds.insert(IdForFileName(other.Id));
    }
    if (!shared) return plain;
    const std::string id = IdForFileName(m.Id);
    const std::string tag = !id.empty() && !otherIds.contains(id) ? id : "line" + std::to_string(m.Line);
    return "strokes/" + stem + "." + tag + ".scribbles.png";
}

std::filesystem::path StudyScribblesFile(const TStudy& study, std::size_t row) {
    const TManifestRow& m = study.Rows.at(row).Manifest;
    return ResolveManifestPath(study.File, m.Scribbles.empty() ? RowDefaultScribblesCell(study, row) : m.Scribbles);
}

bool SaveStudyScribbles(TStudy& study, std::size_t row, const T2DIntegerArray& scribbles) {
    const std::filesystem::path file = StudyScribblesFile(study, row);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) throw EFileError(file.parent_path(), ec.message());
    SaveScribbleFile(file, scribbles);
    const TManifestRow& m = study.Rows.at(row).Manifest;
    if (!m.Scribbles.empty()) return false;
    // Set only after the file is saved, so that a failed save leaves the cell empty. Nothing in
    // the study has changed since StudyScribblesFile was asked, so the name is the one just
    // written.
    SetStudyCell(study, row, "scribbles", RowDefaultScribblesCell(study, row));
    return true;
}

TStudyResults ReadStudyResults(const TStudy& study) {
    // One slot per row, all empty; each early return below hands these back, so the caller can
    // index by row whatever became of the file.
    TStudyResults results(study.Rows.size());
    std::ifstream in(StudyResultsFile(study.File), std::ios::binary);
    if (!in) return results;
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<TCsvRecord> records;
    try {
        records = ParseCsv(text.str());
    } catch (const ECsvError&) {
        return results;
    }
    // A table of other columns (an older program's) belongs to no row; one
    // written before the later columns were added is read with them empty.
    const TCsvRecord& header = ResultsTableHeader();
    if (records.empty()) return results;
    // The size is tested first because std::equal walks the header alongside the record and has no
    // end of its own for it. The earlier table must match the beginning of the present header name
    // for name.
    const bool earlier = records[0].size() == kEarlierResultsColumnCount &&
                         std::equal(records[0].begin(), records[0].end(), header.begin());
    if (records[0] != header && !earlier) return results;
    std::map<std::size_t, std::size_t> rowOfLine;
    for (std::size_t r = 0; r < study.Rows.size(); ++r) rowOfLine[study.Rows[r].Manifest.Line] = r;
    for (std::size_t i = 1; i < records.size(); ++i) {
        TCsvRecord& rec = records[i];
        if (earlier && rec.size() == kEarlierResultsColumnCount) rec.resize(kResultsColumnCount);
        // A record of any other width is passed over, so that the column constants used below stay
        // within it.
        if (rec.size() != kResultsColumnCount) continue;
        const auto line = ParseDecimalInteger(rec[kRowColumn]);
        // A negative number must go before the cast to std::size_t, which would turn it into a
        // huge line.
        if (!line || *line < 0) continue;
        const auto found = rowOfLine.find(static_cast<std::size_t>(*line));
        if (found == rowOfLine.end()) continue;
        const TManifestRow& m = study.Rows[found->second].Manifest;
        // The line alone is not enough: after rows are inserted or moved another specimen may
        // stand on it. If two records fit the same row, the later one wins.
        if (rec[kImageColumn] == m.Image && rec[kImage2Column] == m.Image2 && rec[kScribblesColumn] == m.Scribbles &&
            rec[kIdColumn] == m.Id && rec[kSideColumn] == m.Side)
            results[found->second] = rec;
    }
    return results;
}

std::string StudyResultsText(const TStudy& study, const TStudyResults& results) {
    std::vector<TCsvRecord> rows;
    // The results may be fewer than the rows; rows past their end count as having none.
    for (std::size_t r = 0; r < study.Rows.size() && r < results.size(); ++r)
        if (results[r]) rows.push_back(*results[r]);
    return ResultsTableText(rows);
}

void WriteStudyResults(const TStudy& study, const TStudyResults& results) {
    WriteWhole(StudyResultsFile(study.File), StudyResultsText(study, results));
}

TStudyRowStatus StudyRowStatus(const TStudy& study, std::size_t row, const std::optional<TCsvRecord>& results) {
    const TManifestRow& m = study.Rows.at(row).Manifest;
    auto error = [](std::string reason) { return TStudyRowStatus{TStudyStatus::Error, std::move(reason)}; };
    if (!m.Error.empty()) return error(m.Error);
    std::string cycles;
    try {
        // The cycles are kept as text for the comparison with the results row further down. Colour
        // space and constriction are converted only so that a value they refuse throws here and
        // becomes the row's error.
        if (m.Overrides.Cycles) cycles = std::to_string(CyclesOf(*m.Overrides.Cycles));
        if (m.Overrides.ColourSpace) ColourSpaceIndexOf(*m.Overrides.ColourSpace);
        if (m.Overrides.Constriction) ConstrictionOf(*m.Overrides.Constriction);
    } catch (const std::invalid_argument& e) {
        return error(e.what());
    }
    for (const std::string* cell : {&m.Image, &m.Image2}) {
        if (cell->empty()) continue;
        const std::filesystem::path photo = ResolveManifestPath(study.File, *cell);
        std::error_code ec;
        // With an error code the call does not throw; a path whose status cannot be determined
        // then counts as missing. Existence is asked first, since a missing file is not a regular
        // one either.
        const auto status = std::filesystem::status(photo, ec);
        if (!std::filesystem::exists(status))
            return error(Format(StrRes::FileProblemFormat, {*cell, StrRes::StudyPhotographMissing}));
        if (!std::filesystem::is_regular_file(status))
            return error(Format(StrRes::FileProblemFormat, {*cell, StrRes::NotARegularFile}));
        if (ImageKindOfFileName(photo) == TImageFileKind::Unknown)
            return error(Format(StrRes::FileProblemFormat, {*cell, StrRes::UnknownImageType}));
    }
    // The last analysis of the row failed (as the batch tool marks it).
    if (results && !IsOkResultsRow(*results)) return error((*results)[kErrorColumn]);
    const std::filesystem::path scribbles = StudyScribblesFile(study, row);
    std::error_code ec;
    // Without a scribble file the row is New, even when it has ok results.
    if (!std::filesystem::is_regular_file(scribbles, ec)) return {};
    if (results && IsOkResultsRow(*results) && (cycles.empty() || (*results)[kFirstFigureColumn + 1] == cycles)) {
        const std::string hash = Sha256OfFile(scribbles);
        // An empty hash never makes a row done, not even against an empty cell.
        if (!hash.empty() && hash == (*results)[kScribblesSha256Column]) return {TStudyStatus::Done, {}};
    }
    return {TStudyStatus::Strokes, {}};
}

std::vector<TStudyRowStatus> StudyStatuses(const TStudy& study, const TStudyResults& results) {
    std::vector<TStudyRowStatus> statuses;
    for (std::size_t r = 0; r < study.Rows.size(); ++r)
        statuses.push_back(StudyRowStatus(study, r, r < results.size() ? results[r] : std::nullopt));
    return statuses;
}

const char* StudyStatusName(TStudyStatus status) {
    switch (status) {
        case TStudyStatus::New:
            return StrRes::StudyStatusNew;
        case TStudyStatus::Strokes:
            return StrRes::StudyStatusStrokes;
        case TStudyStatus::Done:
            return StrRes::StudyStatusDone;
        // Error leaves the switch for the return at the end, which also serves a value outside the
        // enumeration.
        case TStudyStatus::Error:
            break;
    }
    return StrRes::StudyStatusError;
}

std::string StudyProgressText(const std::vector<TStudyRowStatus>& statuses) {
    const auto count = [&](TStudyStatus status) {
        return static_cast<long long>(std::count_if(statuses.begin(), statuses.end(),
                                                    [&](const TStudyRowStatus& s) { return s.Status == status; }));
    };
    const long long done = count(TStudyStatus::Done), errors = count(TStudyStatus::Error);
    const auto rows = static_cast<long long>(statuses.size());
    if (errors == 0) return Format(StrRes::StudyProgressFormat, {done, rows});
    if (errors == 1) return Format(StrRes::StudyProgressOneErrorFormat, {done, rows});
    return Format(StrRes::StudyProgressErrorsFormat, {done, rows, errors});
}

bool EveryRowDone(const std::vector<TStudyRowStatus>& statuses) {
    // True for no rows at all, as std::all_of is on an empty range.
    return std::all_of(statuses.begin(), statuses.end(),
                       [](const TStudyRowStatus& s) { return s.Status == TStudyStatus::Done; });
}

std::optional<std::size_t> NextRowToWalk(const std::vector<TStudyRowStatus>& statuses, std::size_t from) {
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        // Starting at 3 of 5 rows, the order is 3, 4, 0, 1, 2. A start past the end wraps too, and
        // without rows the loop never reaches the division by zero.
        const std::size_t r = (from + k) % statuses.size();
        if (statuses[r].Status == TStudyStatus::New || statuses[r].Status == TStudyStatus::Strokes) return r;
    }
    return std::nullopt;
}

std::optional<std::string> StudyFolderProblem(const std::filesystem::path& studyFile) {
    const std::filesystem::path folder = studyFile.has_parent_path() ? studyFile.parent_path() : ".";
    std::vector<std::filesystem::path> targets = {studyFile, StudyResultsFile(studyFile)};
    std::error_code ec;
    // The strokes folder is probed only when it exists, since it is made with the first save.
    // "check.png" merely names a place in it: the probe is never committed, so no such file
    // appears.
    if (std::filesystem::is_directory(folder / "strokes", ec)) targets.push_back(folder / "strokes" / "check.png");
    for (const auto& target : targets) {
        try {
            // Made and removed again: the temporary file is all it writes.
            TAtomicFile probe(target);
        } catch (const EFileError& e) {
            return Format(StrRes::StudyFolderNotWritableFormat, {Utf8FromPath(target.parent_path()), e.Reason});
        }
    }
    return std::nullopt;
}

}  // namespace mixalys
