#pragma once
// A study file changed by another program (a spreadsheet, an editor) while
// the window had it open: the cells the window changed since it read the
// file are set in the file's new version, so that neither side's edits are
// lost. Rows are told apart by what names the specimen (image, image2, id
// and side), not by their place, so that rows added or moved elsewhere in
// the file do not matter.

#include "app/study/Study.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// A cell changed both here and in the file since it was read.
struct TCellConflict {
    std::size_t Line = 0;  // where the row starts in the file read here
    std::string Id;        // the row's id ("" without one)
    std::string Column;    // the column's name as the header writes it
    std::string Ours, Theirs;
    bool RowGone = false;  // the file no longer has the row
    friend bool operator==(const TCellConflict&, const TCellConflict&) = default;
};

enum class TConflictRule { Refuse, KeepOurs, KeepTheirs };

struct TStudyMerge {
    TStudy Merged;  // theirs with our changes in it; as `theirs` when refused
    std::vector<TCellConflict> Conflicts;
    bool Refused() const { return !Conflicts.empty(); }
};

// Where each row of `from` (a place in its Rows) stands in `to`: the row of
// `to` with the same image, image2, id and side cells, the k-th of several
// such rows matched with the k-th; none where `to` has no such row.
std::vector<std::optional<std::size_t>> MatchStudyRows(const TStudy& from, const TStudy& to);

// The cells in which `ours` differs from `base` (both the same file as read
// earlier, `ours` changed since by SetStudyCell only), set in `theirs` (the
// file as it is now). A cell that `theirs` changed too, to another value, is
// a conflict, and so is a changed row that `theirs` no longer has: with
// TConflictRule::Refuse any conflict leaves Merged as `theirs` and lists
// every conflict; otherwise the rule picks the value and the conflicts are
// not listed. Cells that only one side changed always merge.
TStudyMerge MergeStudyEdits(const TStudy& base, const TStudy& ours, const TStudy& theirs, TConflictRule rule);

// The conflict in a sentence for the user: which file, row and column, and
// the two values.
std::string ConflictText(const std::filesystem::path& studyFile, const TCellConflict& conflict);

}  // namespace mixalys
