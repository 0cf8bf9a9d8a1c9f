/*
 * Keeps an open study in step with its files while the user works through its rows: opening a row
 * loads its photographs, choices and strokes, leaving it stores the strokes, and a calculation
 * fills its results row. A changed cell goes through SetCell to CommitStudy, which merges it with
 * the file on disk, writes the file and lets Adopt take the new version over. Results, statuses,
 * errors, unsaved strokes, the cursor and the binding are all kept by a row's place, so Adopt has
 * to move them together. What cannot be written stays in memory.
 */
#include "app/study/StudySession.h"

#include "app/run/Audit.h"
#include "app/run/Manifest.h"
#include "app/specimen/CommandRules.h"
#include "app/study/StudyCopy.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ProgramVersion.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageErrors.h"
#include "image/ScribbleFile.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace mixalys {

namespace {

bool IsFile(const std::filesystem::path& file) {
    // With an error code the query does not throw: a path that cannot be examined counts as no
    // file.
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The photographs of a row, relative paths taken from the study's folder.
std::vector<std::filesystem::path> RowImages(const TStudy& study, std::size_t row) {
    const TManifestRow& manifest = study.Rows.at(row).Manifest;
    std::vector<std::filesystem::path> images{ResolveManifestPath(study.File, manifest.Image)};
    if (!manifest.Image2.empty()) images.push_back(ResolveManifestPath(study.File, manifest.Image2));
    return images;
}

// Whether a results row still belongs to a row with these cells.
bool ResultsBelongTo(const TCsvRecord& results, const TManifestRow& row) {
    // The size is tested first because it guards the indexing after it. The cycles are not
    // compared here.
    return results.size() == kResultsColumnCount && results[kImageColumn] == row.Image &&
           results[kImage2Column] == row.Image2 && results[kScribblesColumn] == row.Scribbles &&
           results[kIdColumn] == row.Id && results[kSideColumn] == row.Side;
}

// A map by row moved to the rows' new places; rows that are gone dropped.
template <class Value>
std::map<std::size_t, Value> Moved(std::map<std::size_t, Value>& byRow,
                                   const std::vector<std::optional<std::size_t>>& match) {
    // A new map is needed because old and new places overlap: moving row 0 to 1 in place would
    // overwrite row 1 before it had moved to 2. The values are moved out of `byRow`, so the caller
    // must replace it with the result.
    std::map<std::size_t, Value> moved;
    for (auto& [row, value] : byRow)
        if (row < match.size() && match[row]) moved.emplace(*match[row], std::move(value));
    return moved;
}

}  // namespace

// Works on the job alone, so the session may change meanwhile. The n-th result belongs to the n-th
// entry of job.Rows; when `progress` returns false the list ends early, with the row just finished
// still in it.
std::vector<TCsvRecord> RecalculateRows(const TStudyRecalculation& job,
                                        const std::function<bool(std::size_t done)>& progress) {
    std::vector<TCsvRecord> results;
    for (const std::size_t row : job.Rows) {
        const TManifestRow manifest = ManifestRowOf(job.Study.Table, job.Study.Rows.at(row).Record);
        results.push_back(AnalyseManifestRow(manifest, job.Study.File, job.Settings, job.Options));
        if (progress && !progress(results.size())) break;
    }
    return results;
}

// Sets an option only where the choice differs from the settings: with a constriction of 3 in the
// settings, a choice of 3 leaves it unset and 5 gives "5".
TSpecimenOptions OptionsForChoices(const TSpecimenChoices& choices, const TSettings& settings) {
    const TSpecimenChoices file = SettingsChoices(settings);
    TSpecimenOptions options;
    if (choices.ColourSpace != file.ColourSpace) options.ColourSpace = ColourSpaceName(choices.ColourSpace);
    if (choices.CalibrationIndex != file.CalibrationIndex) options.Gum = std::to_string(choices.CalibrationIndex);
    if (choices.ErodeForeground != file.ErodeForeground) options.Constriction = std::to_string(choices.ErodeForeground);
    if (choices.RescaleImage != file.RescaleImage) options.Rescale = choices.RescaleImage;
    if (choices.ExportFullPath != file.ExportFullPath) options.FullPath = choices.ExportFullPath;
    if (choices.TurnUpright != file.TurnUpright) options.Upright = choices.TurnUpright;
    if (choices.GraphType != file.GraphType)
        options.GraphType = choices.GraphType == gtFullCycleRange ? "full" : "gauss";
    return options;
}

TStudySession TStudySession::Open(const std::filesystem::path& file, const TSettings& settings,
                                  const TSpecimenChoices& choices) {
    TStudySession session;
    // Made absolute so that a later change of the current folder does not redirect reads and
    // writes.
    const std::filesystem::path path = std::filesystem::absolute(file);
    std::string text;
    try {
        text = ReadManifestText(path);
    } catch (const std::runtime_error& e) {
        throw EStudyError(e.what());
    }
    session.m_study = StudyOfText(text, path);
    // Base and study start equal; whatever differs between them later is what the next merge
    // carries into the file.
    session.m_base = session.m_study;
    session.m_baseText = std::move(text);
    session.m_settings = settings;
    session.m_choices = choices;
    session.m_results = ReadStudyResults(session.m_study);
    // A folder problem is only noted, not thrown, so the study can still be opened and worked on.
    if (const auto problem = StudyFolderProblem(path)) session.m_writeProblem = *problem;
    session.UpdateStatuses();
    return session;
}

std::optional<std::size_t> TStudySession::BoundRow(const ProgramState& state) const {
    // The serial was noted when the row was opened. Once the state shows another picture, the row
    // counts as unbound, and KeepStrokes, ChoiceChanged and RowCalculated leave it alone.
    if (!m_bound || m_bound->Picture != state.PictureSerial) return std::nullopt;
    return m_bound->Row;
}

TSpecimenChoices TStudySession::RowChoices(std::size_t row) const {
    TSpecimenChoices choices = m_choices;
    // Cycles belong to one specimen, so a row without its own gets none rather than those in the
    // study's choices. A cell that cannot be used makes the next call throw std::invalid_argument,
    // which OpenRow and RowProblem catch.
    choices.ChewCyclesText.clear();
    ApplySpecimenOptions(choices, m_study.Rows.at(row).Manifest.Overrides, m_settings.CalibrationGums);
    return choices;
}

// m_unsaved is asked as well because a scribble file that failed to be written leaves its strokes
// there without setting m_dirty.
bool TStudySession::HasUnsavedWork() const { return m_dirty || !m_unsaved.empty(); }

TRowAnalysisOptions TStudySession::AnalysisOptions() const {
    return {OptionsForChoices(m_choices, m_settings), false};
}

TManifestRow TStudySession::BatchRow(std::size_t row) const {
    // As the batch tool reads it: a row without strokes is an error there.
    return ManifestRowOf(m_study.Table, m_study.Rows.at(row).Record);
}

std::string TStudySession::RowProblem(std::size_t row) const {
    // Asked without results, so that an earlier outcome does not decide whether the row can be
    // opened now.
    const TStudyRowStatus status = StudyRowStatus(m_study, row, std::nullopt);
    if (status.Status == TStudyStatus::Error) return status.Reason;
    try {
        RowChoices(row);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return {};
}

void TStudySession::FailRow(std::size_t row, const std::string& reason) {
    // UpdateStatus looks at m_rowErrors before the results, so the reason given here is the one
    // shown for the row.
    m_rowErrors[row] = reason;
    // Marked in the results file as the batch tool marks it.
    m_results[row] = AnalyseManifestRow(BatchRow(row), m_study.File, m_settings, AnalysisOptions());
    WriteResults();
    UpdateStatus(row);
}

TRowOpened TStudySession::OpenRow(std::size_t row, ProgramState& state, TImageViewState& view,
                                  std::optional<TViewSize> viewSize) {
    // Must come first: the strokes of the row before are still in `state`, and opening the next
    // picture would replace them.
    LeaveRow(state);
    TRowOpened opened;
    m_cursor = row;
    // Its own choices, else the study's: nothing stays from the row before.
    TSpecimenChoices choices = m_choices;
    choices.ChewCyclesText.clear();
    try {
        choices = RowChoices(row);
    } catch (const std::invalid_argument&) {
        // The row is an error below, which names the cell.
    }
    // Set before the row is checked, so that a row that fails does not leave the previous row's
    // choices on show. If RowChoices threw, these are the study's choices without cycles.
    state.ColourSpace = choices.ColourSpace;
    state.CalibrationIndex = choices.CalibrationIndex;
    state.ErodeForeground = choices.ErodeForeground;
    state.ChewCyclesText = choices.ChewCyclesText;
    if (const std::string problem = RowProblem(row); !problem.empty()) {
        ClosePicture(state, view);
        FailRow(row, problem);
        opened.Error = problem;
        return opened;
    }
    const std::vector<std::filesystem::path> images = RowImages(m_study, row);
    // One photograph that cannot be used fails the whole row, even when the other was read; the
    // messages are joined with "; ".
    std::string notUsed;
    try {
        for (const TOpenedFile& file : OpenPictures(state, view, images, viewSize))
            if (!file.Used) notUsed += (notUsed.empty() ? "" : "; ") + file.Failure.Message;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so its handler has to stand before the
        // general one.
        notUsed = StrRes::OutOfMemory;
    } catch (const std::exception& e) {
        notUsed = e.what();
    }
    if (!notUsed.empty()) {
        ClosePicture(state, view);
        FailRow(row, notUsed);
        opened.Error = notUsed;
        return opened;
    }
    // An error left from an earlier attempt would otherwise go on hiding the row's real status.
    m_rowErrors.erase(row);
    // The results on hand are another specimen's.
    ForgetResults(state);
    // Bound only after OpenPictures, whose picture serial it records, and before LoadRowStrokes,
    // which stores the file's strokes in m_bound.
    m_bound = TBinding{row, state.PictureSerial, {}, {}};
    for (const auto& image : images) m_bound->ImageSha256.push_back(Sha256OfFile(image));
    LoadRowStrokes(row, state, view, opened);
    UpdateStatus(row);
    opened.Opened = true;
    return opened;
}

void TStudySession::LoadRowStrokes(std::size_t row, ProgramState& state, TImageViewState& view, TRowOpened& opened) {
    const std::filesystem::path file = ScribblesFile(row);
    // What the row's scribble file holds, read once: shown, and compared
    // with the strokes when the row is left.
    std::optional<T2DIntegerArray> onFile;
    if (IsFile(file)) {
        try {
            onFile = ReadScribbleFileFor(file, state.ImageWidth, state.ImageHeight);
            m_bound->OnFile = *onFile;
        } catch (const EImageError& e) {
            opened.StrokesProblem = e.what();
        }
    }
    // Strokes kept in memory, else the row's file, else proposed.
    if (const auto kept = m_unsaved.find(row); kept != m_unsaved.end()) {
        // Kept strokes win over the file because they are the ones that did not reach it; a
        // problem in reading that file then no longer matters.
        ReplaceStrokes(state, view, kept->second.Strokes);
        opened.Strokes = TRowStrokes::Kept;
        opened.StrokesProblem.clear();
    } else if (onFile) {
        ReplaceStrokes(state, view, std::move(*onFile));
        opened.Strokes = TRowStrokes::File;
    } else if (!IsFile(file) && ProposesOnOpening(state, false)) {
        // Strokes are proposed only where no file exists. A file that is there but unreadable
        // leaves its problem in StrokesProblem and is not covered up by a proposal.
        opened.StrokesProblem = ActionProposeStrokes(state, view);
        if (opened.StrokesProblem.empty()) opened.Strokes = TRowStrokes::Proposed;
    }
}

// Stores the strokes on screen for the bound row, if they are new. It can be called repeatedly:
// unchanged strokes cause no second write, while strokes that failed to be written are still in
// m_unsaved and are tried again.
void TStudySession::KeepStrokes(const ProgramState& state) {
    const auto row = BoundRow(state);
    if (!row) return;
    const T2DIntegerArray& strokes = state.ScribbleMap;
    const TStrokeKinds kinds = StrokeKindsOf(strokes);
    if (!kinds.Gum && !kinds.Background) return;  // nothing painted: nothing to keep
    const auto kept = m_unsaved.find(*row);
    // Kept in memory already, with no folder to write them to.
    if (kept != m_unsaved.end() && kept->second.Strokes == strokes && !Writable()) return;
    // The file stays as it is while it holds these very strokes; the batch
    // tool still needs the row's cell to find it.
    if (kept == m_unsaved.end() && strokes == m_bound->OnFile && IsFile(ScribblesFile(*row))) {
        if (m_study.Rows[*row].Manifest.Scribbles.empty())
            SetCell(*row, "scribbles", RowDefaultScribblesCell(m_study, *row));
        return;
    }
    // OnFile follows only a successful write, since the test above relies on it being what the
    // file holds.
    if (WriteStrokes(*row, strokes)) m_bound->OnFile = strokes;
}

void TStudySession::LeaveRow(const ProgramState& state) {
    KeepStrokes(state);
    m_bound.reset();
}

bool TStudySession::WriteStrokes(std::size_t row, const T2DIntegerArray& strokes) {
    if (!Writable()) {
        // The empty hash matters: results calculated from earlier strokes no longer count as done
        // until RowCalculated fills it in again.
        m_unsaved[row] = {strokes, {}, {}};
        m_dirty = true;
        UpdateStatus(row);
        return false;
    }
    const std::filesystem::path file = ScribblesFile(row);
    try {
        std::error_code error;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
        // Turned into an EFileError so that a folder that cannot be made is handled below like a
        // file that cannot be written.
        if (error) throw EFileError(file.parent_path(), error.message());
        SaveScribbleFile(file, strokes);
    } catch (const EFileError& e) {
        // This row's error only: the other rows go on being written.
        const std::string why = Format(StrRes::StudyScribblesNotWrittenFormat, {Utf8FromPath(e.File), e.Reason});
        m_unsaved[row] = {strokes, {}, why};
        UpdateStatus(row);
        return false;
    }
    // Erased before SetCell, whose status update would otherwise still find the strokes as
    // unsaved. The file is saved by then, so a conflict thrown while the cell is committed does
    // not lose the strokes.
    m_unsaved.erase(row);
    // The batch tool finds a row's strokes by its cell only.
    if (m_study.Rows[row].Manifest.Scribbles.empty()) SetCell(row, "scribbles", RowDefaultScribblesCell(m_study, row));
    UpdateStatus(row);
    return true;
}

// Cycles always go into the row's own cell. The other choices go there only if the row has such a
// cell; if not, they change the study's choices in memory, and with them every row that has no
// cell of its own.
void TStudySession::ChoiceChanged(const ProgramState& state, std::string_view column, const std::string& value) {
    const auto row = BoundRow(state);
    if (!row) return;
    const TSpecimenOptions& cells = m_study.Rows[*row].Manifest.Overrides;
    if (column == "cycles") {
        // Text that is not a valid number of cycles is ignored here and does not reach the study
        // file.
        if (!ValidChewingCycles(value) || cells.Cycles == value) return;
        SetCell(*row, column, value);
        return;
    }
    TSpecimenOptions option;
    const std::optional<std::string>* cell = nullptr;
    if (column == "colour_space") option.ColourSpace = value, cell = &cells.ColourSpace;
    else if (column == "gum") option.Gum = value, cell = &cells.Gum;
    else if (column == "constriction") option.Constriction = value, cell = &cells.Constriction;
    else throw std::invalid_argument("no choice of a row: " + std::string(column));
    if (!cell->has_value()) {
        // A row without the cell takes the study's choices: the user changed them.
        ApplySpecimenOptions(m_choices, option, m_settings.CalibrationGums);
        return;
    }
    // An equal value is skipped because each SetCell commits the study file.
    if (**cell != value) SetCell(*row, column, value);
}

// Cycles and strokes are stored first because the results row is built from the study's cells and
// records the hash of the strokes. Returns false with a reason when the picture is not the row's
// or its strokes could not be written.
TRowCalculated TStudySession::RowCalculated(const ProgramState& state, const TSpecimenCalculation& calculation,
                                            const std::string& analysedAt) {
    const auto row = BoundRow(state);
    if (!row) return {false, StrRes::StudyPictureNotPart};
    if (ValidChewingCycles(state.ChewCyclesText) &&
        m_study.Rows[*row].Manifest.Overrides.Cycles != state.ChewCyclesText)
        SetCell(*row, "cycles", state.ChewCyclesText);
    KeepStrokes(state);
    std::string scribblesSha;
    if (const auto kept = m_unsaved.find(*row); kept != m_unsaved.end()) {
        // Strokes that failed to be written give no results, because the scribble file on disk
        // does not hold them.
        if (!kept->second.Error.empty()) return {false, kept->second.Error};
        // In memory: the hash of the file the strokes will make.
        kept->second.Sha256 = ScribblesSha256(kept->second.Strokes);
        scribblesSha = kept->second.Sha256;
    } else {
        scribblesSha = Sha256OfFile(ScribblesFile(*row));
    }
    TAudit audit =
        AuditOf({}, {}, nullptr, SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex), analysedAt);
    // These hashes were taken when the row was opened, so the photographs are not read again here.
    audit.ImageSha256 = m_bound->ImageSha256;
    AddPhotographAudit(audit, state);
    audit.ScribblesSha256 = scribblesSha;
    m_results[*row] = ResultsRowOf(BatchRow(*row), state, calculation, false, audit);
    WriteResults();
    UpdateStatus(*row);
    return {true, {}};
}

std::optional<std::string> TStudySession::CalculateRefusal(const ProgramState& state) const {
    // Refuses only when no picture is shown and the cursor stands on a row in error: the reason
    // why that row did not open is then the useful answer.
    if (BoundRow(state) || !m_cursor || state.ImageWidth > 0) return std::nullopt;
    const TStudyRowStatus& status = m_statuses.at(*m_cursor);
    if (status.Status != TStudyStatus::Error) return std::nullopt;
    return status.Reason;
}

// Falls back in steps: the next row to walk, else the first row not done, else the first row of
// all. None only for a study without rows.
std::optional<std::size_t> TStudySession::FirstRowToOpen() const {
    if (m_statuses.empty()) return std::nullopt;
    if (const auto row = mixalys::NextRowToWalk(m_statuses)) return row;
    for (std::size_t r = 0; r < m_statuses.size(); ++r)
        if (m_statuses[r].Status != TStudyStatus::Done) return r;
    return 0;
}

std::optional<std::size_t> TStudySession::NextRowToWalk(std::size_t from) const {
    const auto next = mixalys::NextRowToWalk(m_statuses, from + 1);
    // If the search comes round to `from` itself, no other row is left to go to.
    if (next == from) return std::nullopt;
    return next;
}

// The job holds a copy of the study, so it stays as it is while the session goes on. Rows with
// unsaved strokes are left out because their file, if any, holds other strokes than the session
// does.
TStudyRecalculation TStudySession::Recalculation(const TSettings& settings) const {
    TStudyRecalculation job{m_study, {}, settings, {OptionsForChoices(m_choices, settings), false}};
    for (std::size_t r = 0; r < m_study.Rows.size(); ++r)
        if (IsFile(ScribblesFile(r)) && !m_unsaved.contains(r)) job.Rows.push_back(r);
    return job;
}

void TStudySession::TakeRecalculation(const TStudyRecalculation& job, const std::vector<TCsvRecord>& results) {
    const auto match = MatchStudyRows(job.Study, m_study);
    for (std::size_t i = 0; i < results.size() && i < job.Rows.size(); ++i) {
        const auto row = match[job.Rows[i]];
        if (!row || !ResultsBelongTo(results[i], m_study.Rows[*row].Manifest)) continue;
        m_results[*row] = results[i];
        (*m_results[*row])[kRowColumn] = std::to_string(m_study.Rows[*row].Manifest.Line);
        m_rowErrors.erase(*row);
    }
    // Written once after all rows are taken, not once for each.
    WriteResults();
    UpdateStatuses();
}

void TStudySession::SetCell(std::size_t row, std::string_view column, const std::string& value) {
    // Set in memory before the commit, so that a conflict thrown there does not lose the value: it
    // still differs from m_base and goes into the next commit.
    SetStudyCell(m_study, row, column, value);
    UpdateStatus(row);
    CommitStudy();
}

// Writes the study, merged first with the file if that was changed elsewhere. Throws
// EStudyConflict when the rule refuses, leaving m_study and the file as they were; failures to
// read or write do not throw but go to KeepInMemory.
void TStudySession::CommitStudy(TConflictRule rule) {
    if (!Writable()) {
        m_dirty = true;
        return;
    }
    const std::filesystem::path& file = m_study.File;
    TStudy target = m_study;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        std::string disk;
        try {
            disk = ReadManifestText(file);
        } catch (const std::runtime_error& e) {
            KeepInMemory(e.what());
            return;
        }
        // The text is compared, not the file's time: if it is what was last read or written here,
        // m_study can be written without a merge.
        if (disk != m_baseText) {
            std::optional<TStudy> theirs;
            try {
                theirs = StudyOfText(disk, file);
            } catch (const EStudyError& e) {
                // With KeepOurs a file that cannot be read as a study is replaced: `theirs` stays
                // empty and `target` is still our own version.
                if (rule != TConflictRule::KeepOurs) {
                    // Remembered before throwing, because ResolveConflict does nothing while no
                    // conflict is noted.
                    m_conflict = disk;
                    throw EStudyConflict(Format(StrRes::StudyChangedUnreadableFormat,
                                                {Utf8FromPath(file.filename()), e.what()}),
                                         {});
                }
            }
            if (theirs) {
                TStudyMerge merge = MergeStudyEdits(m_base, m_study, *theirs, rule);
                if (merge.Refused()) {
                    m_conflict = disk;
                    throw EStudyConflict(ConflictText(file, merge.Conflicts.front()), merge.Conflicts);
                }
                target = std::move(merge.Merged);
            }
        }
    }
    const std::string text = StudyText(target);
    try {
        TAtomicFile out(file);
        out.Write(text.data(), text.size());
        out.Commit();
    } catch (const EFileError& e) {
        KeepInMemory(Format(StrRes::CouldNotWriteFileFormat, {Utf8FromPath(e.File)}) + " (" + e.Reason + ")");
        return;
    }
    m_conflict.reset();
    // Parsed again from the text just written, so that the line and record numbers are those of
    // the file. `file` refers into m_study, which Adopt replaces, so it must not be used after
    // this.
    Adopt(StudyOfText(text, file), text);
}

void TStudySession::ResolveConflict(bool keepOurs) {
    if (!m_conflict) return;
    // CommitStudy reads the file afresh, so a change made since the conflict was reported is
    // merged too.
    CommitStudy(keepOurs ? TConflictRule::KeepOurs : TConflictRule::KeepTheirs);
}

void TStudySession::Adopt(TStudy study, std::string text) {
    // Has to be worked out while m_study is still the old version, since everything kept by row is
    // moved with it.
    const auto match = MatchStudyRows(m_study, study);
    TStudyResults results(study.Rows.size());
    for (std::size_t r = 0; r < match.size() && r < m_results.size(); ++r) {
        if (!match[r] || !m_results[r]) continue;
        const TManifestRow& now = study.Rows[*match[r]].Manifest;
        // Results of a row whose photographs, scribbles, id or side now read differently are not
        // carried over.
        if (!ResultsBelongTo(*m_results[r], now)) continue;
        results[*match[r]] = std::move(m_results[r]);
        (*results[*match[r]])[kRowColumn] = std::to_string(now.Line);
    }
    m_unsaved = Moved(m_unsaved, match);
    m_rowErrors = Moved(m_rowErrors, match);
    // If the row is gone, the cursor points nowhere and the binding is dropped, so the strokes on
    // screen no longer belong to a row.
    if (m_cursor) m_cursor = *m_cursor < match.size() ? match[*m_cursor] : std::nullopt;
    if (m_bound) {
        const auto row = m_bound->Row < match.size() ? match[m_bound->Row] : std::nullopt;
        if (row) m_bound->Row = *row;
        else m_bound.reset();
    }
    m_results = std::move(results);
    m_study = std::move(study);
    // The new version becomes the base, so edits already written are not found again as changes by
    // the next merge.
    m_base = m_study;
    m_baseText = std::move(text);
    // Last, because the statuses are worked out from the study, results, errors and strokes set
    // above.
    UpdateStatuses();
}

void TStudySession::WriteResults() {
    if (!Writable()) {
        m_dirty = true;
        return;
    }
    try {
        // A failed write is not passed on to the caller: the results stay in m_results, and the
        // reason is kept as it is for the study file.
        WriteStudyResults(m_study, m_results);
    } catch (const EFileError& e) {
        KeepInMemory(Format(StrRes::CouldNotWriteFileFormat, {Utf8FromPath(e.File)}) + " (" + e.Reason + ")");
    }
}

void TStudySession::KeepInMemory(const std::string& why) {
    m_writeProblem = why;
    m_dirty = true;
}

// The first that applies decides: an error noted for the row, then strokes held only in memory,
// then what StudyRowStatus finds.
void TStudySession::UpdateStatus(std::size_t row) {
    if (m_statuses.size() != m_study.Rows.size()) m_statuses.resize(m_study.Rows.size());
    if (m_results.size() != m_study.Rows.size()) m_results.resize(m_study.Rows.size());
    TStudyRowStatus& status = m_statuses[row];
    if (const auto failed = m_rowErrors.find(row); failed != m_rowErrors.end()) {
        status = {TStudyStatus::Error, failed->second};
        return;
    }
    if (const auto kept = m_unsaved.find(row); kept != m_unsaved.end()) {
        // Strokes only in memory: done when the results are of them.
        const auto& results = m_results[row];
        if (!kept->second.Error.empty()) status = {TStudyStatus::Error, kept->second.Error};
        else if (results && IsOkResultsRow(*results) && !kept->second.Sha256.empty() &&
                 (*results)[kScribblesSha256Column] == kept->second.Sha256)
            status = {TStudyStatus::Done, {}};
        else
            status = {TStudyStatus::Strokes, {}};
        return;
    }
    status = StudyRowStatus(m_study, row, m_results[row]);
}

void TStudySession::UpdateStatuses() {
    // Sized anew before the loop, so that no status of a row's former place is left over.
    m_statuses.assign(m_study.Rows.size(), {});
    m_results.resize(m_study.Rows.size());
    for (std::size_t r = 0; r < m_study.Rows.size(); ++r) UpdateStatus(r);
}

// Strokes on screen are kept first so that the copy includes them, and all unsaved strokes are
// handed over with it. The session does not move to the copy: it keeps its own file and its
// unsaved work, and the caller gets the new path.
std::filesystem::path TStudySession::SaveAs(const std::filesystem::path& file, const ProgramState& state) {
    KeepStrokes(state);
    std::map<std::size_t, T2DIntegerArray> strokes;
    for (const auto& [row, kept] : m_unsaved) strokes.emplace(row, kept.Strokes);
    return CopyStudyTo(m_study, file, strokes, m_results).File;
}

}  // namespace mixalys
