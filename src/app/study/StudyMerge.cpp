/*
 * Carries cell edits from one copy of a study table into a newer one, as a three-way merge. The
 * cells that differ between base and ours are collected row by row, each edited row is looked up
 * in theirs by its identity, and each edit is then written, skipped or recorded as a conflict.
 * Rows of base and ours are paired by place but rows of base and theirs by key, so ours must still
 * have base's row order.
 */
#include "app/study/StudyMerge.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <map>

namespace mixalys {

namespace {

// The separator keeps the fields apart: image "ab" with image2 "c" and image "a" with image2 "bc"
// would otherwise give the same key.
std::string KeyOf(const TManifestRow& row) {
    return row.Image + '\x1f' + row.Image2 + '\x1f' + row.Id + '\x1f' + row.Side;
}

// The cell of `column` (a header name) in `record` of `study`; "" where the
// header or the record lacks it.
std::string CellOf(const TStudy& study, std::size_t record, std::string_view column) {
    const auto index = study.Table.ColumnOf(column);
    const TCsvRecord& r = study.Table.Records.at(record);
    return index && *index < r.size() ? r[*index] : std::string();
}

struct TEdit {
    std::size_t Row;  // a place in ours' Rows
    std::string Column, Before, After;
};

// What ours changed since base, cell by cell, row by row.
std::vector<TEdit> EditsOf(const TStudy& base, const TStudy& ours) {
    std::vector<TEdit> edits;
    const TCsvRecord& header = ours.Table.Records.at(0);
    for (std::size_t r = 0; r < ours.Rows.size() && r < base.Rows.size(); ++r) {
        const std::size_t record = ours.Rows[r].Record;
        // The header is that of ours, so a column that base lacks is compared as well; base then
        // counts as "" and only filled cells become edits.
        for (const std::string& name : header) {
            const std::string column(TrimBlanks(name));
            if (column.empty()) continue;
            std::string before = CellOf(base, base.Rows[r].Record, column), after = CellOf(ours, record, column);
            if (before != after) edits.push_back({r, column, std::move(before), std::move(after)});
        }
    }
    return edits;
}

}  // namespace

// Equal keys are used up in file order: with three such rows in `from` and two in `to`, the first
// two are matched and the third gets none.
std::vector<std::optional<std::size_t>> MatchStudyRows(const TStudy& from, const TStudy& to) {
    std::map<std::string, std::vector<std::size_t>> places;
    for (std::size_t r = 0; r < to.Rows.size(); ++r) places[KeyOf(to.Rows[r].Manifest)].push_back(r);
    std::map<std::string, std::size_t> taken;
    std::vector<std::optional<std::size_t>> match(from.Rows.size());
    for (std::size_t r = 0; r < from.Rows.size(); ++r) {
        const std::string key = KeyOf(from.Rows[r].Manifest);
        const auto found = places.find(key);
        std::size_t& k = taken[key];
        if (found != places.end() && k < found->second.size()) match[r] = found->second[k];
        ++k;
    }
    return match;
}

TStudyMerge MergeStudyEdits(const TStudy& base, const TStudy& ours, const TStudy& theirs, TConflictRule rule) {
    TStudyMerge merge{theirs, {}};
    // Rows are matched as they stood when the changes were made: by base.
    const std::vector<std::optional<std::size_t>> where = MatchStudyRows(base, theirs);
    for (const TEdit& edit : EditsOf(base, ours)) {
        const TManifestRow& row = ours.Rows[edit.Row].Manifest;
        const auto target = edit.Row < where.size() ? where[edit.Row] : std::nullopt;
        // With no row left to take the edit, both KeepOurs and KeepTheirs drop it; only Refuse
        // reports it.
        if (!target) {
            if (rule == TConflictRule::Refuse)
                merge.Conflicts.push_back({row.Line, row.Id, edit.Column, edit.After, "", true});
            continue;
        }
        const std::string now = CellOf(theirs, theirs.Rows[*target].Record, edit.Column);
        // With "20" in base and "25" in ours, "25" in theirs needs nothing, "20" takes our "25",
        // and "30" is a conflict.
        if (now == edit.After) continue;
        if (now != edit.Before) {
            if (rule == TConflictRule::Refuse) {
                merge.Conflicts.push_back({row.Line, row.Id, edit.Column, edit.After, now});
                continue;
            }
            if (rule == TConflictRule::KeepTheirs) continue;
        }
        SetStudyCell(merge.Merged, *target, edit.Column, edit.After);
    }
    // Edits handled before or after the conflicting one may already be set in Merged, so the copy
    // is put back whole.
    if (merge.Refused()) merge.Merged = theirs;
    return merge;
}

std::string ConflictText(const std::filesystem::path& studyFile, const TCellConflict& conflict) {
    const std::string specimen = conflict.Id.empty()
                                     ? Format(StrRes::StudyRowOfLineFormat, {static_cast<long long>(conflict.Line)})
                                     : conflict.Id;
    const std::string file = Utf8FromPath(studyFile.filename());
    if (conflict.RowGone)
        return Format(StrRes::StudyRowGoneFormat, {file, specimen, conflict.Column, conflict.Ours});
    return Format(StrRes::StudyCellConflictFormat, {file, conflict.Column, specimen, conflict.Theirs, conflict.Ours});
}

}  // namespace mixalys
