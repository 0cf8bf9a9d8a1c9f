/*
 * Copies a study row by row to a new place. The copy begins as the whole source with another path,
 * and a row has the same index in both, so cells are read from the source and set in the copy.
 * Stroke files are written first, then the study file that names them, and last the results, which
 * take their cells from the finished copy.
 */
#include "app/study/StudyCopy.h"

#include "app/run/ResultsTable.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace mixalys {

namespace {

// The file's bytes; none when it cannot be read.
std::optional<std::string> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

TStudy CopyStudyTo(const TStudy& study, const std::filesystem::path& file,
                   const std::map<std::size_t, T2DIntegerArray>& strokes, const TStudyResults& results) {
    // An absolute path always has a parent folder, and the copy no longer depends on the current
    // directory.
    const std::filesystem::path target = std::filesystem::absolute(file);
    if (const auto problem = StudyFolderProblem(target))
        throw EStudyError(Format(StrRes::FileProblemFormat, {Utf8FromPath(target), *problem}));
    TStudy copy = study;
    copy.File = target;
    // The photographs first, so that every row's default scribble file is
    // named from the same cells.
    for (std::size_t r = 0; r < copy.Rows.size(); ++r) {
        // Refers to the source's row on purpose: SetStudyCell rebuilds copy.Rows, which would
        // leave a reference into the copy dangling.
        const TManifestRow& row = study.Rows[r].Manifest;
        if (!row.Image.empty()) SetStudyCell(copy, r, "image", Utf8FromPath(ResolveManifestPath(study.File, row.Image)));
        if (!row.Image2.empty())
            SetStudyCell(copy, r, "image2", Utf8FromPath(ResolveManifestPath(study.File, row.Image2)));
    }
    for (std::size_t r = 0; r < copy.Rows.size(); ++r) {
        const TManifestRow& row = study.Rows[r].Manifest;
        // Must come before any strokes are written, or they would go to the absolute path, outside
        // the copy's folder.
        if (!row.Scribbles.empty() && PathFromUtf8(row.Scribbles).is_absolute())
            SetStudyCell(copy, r, "scribbles", RowDefaultScribblesCell(copy, r));
        if (const auto kept = strokes.find(r); kept != strokes.end()) {
            SaveStudyScribbles(copy, r, kept->second);
            continue;
        }
        const std::filesystem::path from = StudyScribblesFile(study, r), to = StudyScribblesFile(copy, r);
        std::error_code error;
        // When both names lead to the same file there is nothing to copy. If the target does not
        // exist yet, equivalent gives false and the copying goes on.
        if (!std::filesystem::is_regular_file(from, error) || std::filesystem::equivalent(from, to, error)) continue;
        const auto bytes = FileBytes(from);
        if (!bytes) continue;  // unreadable strokes stay where they are; the row starts without them
        std::filesystem::create_directories(to.parent_path(), error);
        TAtomicFile out(to);
        out.Write(bytes->data(), bytes->size());
        out.Commit();
        // The batch tool reads a row's strokes from its cell only.
        if (copy.Rows[r].Manifest.Scribbles.empty())
            SetStudyCell(copy, r, "scribbles", RowDefaultScribblesCell(copy, r));
    }
    WriteStudy(copy);
    // The results of the rows, named by the copy's cells.
    TStudyResults copied(copy.Rows.size());
    for (std::size_t r = 0; r < copy.Rows.size() && r < results.size(); ++r) {
        if (!results[r]) continue;
        const TManifestRow& row = copy.Rows[r].Manifest;
        // ReadStudyResults compares these cells with the row's, so a record still naming the
        // source's paths would be dropped on reopening. Id and side are the same in both studies.
        TCsvRecord rec = *results[r];
        rec[kImageColumn] = row.Image;
        rec[kImage2Column] = row.Image2;
        rec[kScribblesColumn] = row.Scribbles;
        copied[r] = std::move(rec);
    }
    if (std::any_of(copied.begin(), copied.end(), [](const auto& r) { return r.has_value(); }))
        WriteStudyResults(copy, copied);
    return copy;
}

}  // namespace mixalys
