#pragma once
// A study walked one specimen at a time: the study file and its rows, each
// row's status, the results table, the strokes not yet written, and which
// row the picture in the program state belongs to. The window shows it and
// forwards the user's commands; the rules of the walk live here.
//
//  - Binding. A row is bound to the picture opened for it (the state's
//    PictureSerial, its photographs and their SHA-256). A picture put into
//    the state by any other road leaves the row: nothing is written for the
//    row until a row is opened again.
//  - Nothing carried between rows. A row opens with its own cells and,
//    where it has none, with the study's choices (the options when the
//    study was opened, or as the user changed them for a row without that
//    cell); a row without cycles opens with none, so Calculate asks for
//    them. A choice the user makes for a row that has that cell goes into
//    the cell.
//  - Error rows. A row whose cells cannot be used, or whose photograph is
//    missing or unusable, empties the picture; its results row is the one
//    the batch tool writes for it.
//  - Outside edits kept. The study file is rewritten over what was read
//    only: when another program changed it meanwhile, the session's changed
//    cells are set in the new version (MergeStudyEdits); a cell both changed
//    is refused (EStudyConflict) until ResolveConflict says which to keep.
//  - One failure, one row. A scribble file that cannot be written is its
//    row's error (its strokes stay in memory); only a study or results file
//    that cannot be written keeps the whole study in memory (Writable()
//    false), and then HasUnsavedWork() says so until Save Study As.
//  - Files kept as they are. A scribble file is written only when its
//    strokes changed.
//  - One analysis. The results row of a row calculated in the window is
//    made from that Calculate (ResultsRowOf), the batch tool's row for the
//    same files and choices.

#include "app/run/AnalysisChoices.h"
#include "app/run/ResultsTable.h"
#include "app/settings/Settings.h"
#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "app/specimen/ProgramState.h"
#include "app/study/Study.h"
#include "app/study/StudyMerge.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// The study file was changed by another program in a cell the session
// changed too (or can no longer be read); nothing was written.
class EStudyConflict : public EStudyError {
public:
    EStudyConflict(const std::string& message, std::vector<TCellConflict> conflicts)
        : EStudyError(message), Conflicts(std::move(conflicts)) {}
    std::vector<TCellConflict> Conflicts;
};

// Where a row's strokes came from when it opened.
enum class TRowStrokes { None, Kept, File, Proposed };

struct TRowOpened {
    bool Opened = false;   // the row's picture is in the state, bound to the row
    std::string Error;     // why not (a clause): the picture was emptied
    TRowStrokes Strokes = TRowStrokes::None;
    // The scribble file could not be read, or nothing was proposed (a clause).
    std::string StrokesProblem;
};

struct TRowCalculated {
    bool Kept = false;     // the row's strokes and results are kept
    std::string Problem;   // why not, for the user (a clause)
};

// The rows to analyse again, and how (Recalculate Study): copied out of the
// session so that another thread may run them.
struct TStudyRecalculation {
    TStudy Study;
    std::vector<std::size_t> Rows;  // places in Study.Rows
    TSettings Settings;
    TRowAnalysisOptions Options;
};

// Analyses each row of the recalculation as `mixalys-cli batch` does;
// `progress(done)` after each (false stops: the rows done so far are
// returned). The results, one per row analysed, in the order of Rows.
std::vector<TCsvRecord> RecalculateRows(const TStudyRecalculation& job,
                                        const std::function<bool(std::size_t done)>& progress);

// The options that turn the settings file's choices into `choices`, as the
// batch tool takes them (only where they differ).
TSpecimenOptions OptionsForChoices(const TSpecimenChoices& choices, const TSettings& settings);

class TStudySession {
public:
    // Reads the study and its results. `settings` is the settings file as
    // the batch tool reads it, `choices` the options in force when the study
    // opens (the rows' defaults). Throws EStudyError. A folder that takes no
    // file opens the study in memory (WriteProblem says why).
    static TStudySession Open(const std::filesystem::path& file, const TSettings& settings,
                              const TSpecimenChoices& choices);

    const TStudy& Study() const { return m_study; }
    const TStudyResults& Results() const { return m_results; }
    const std::vector<TStudyRowStatus>& Statuses() const { return m_statuses; }
    // The row chosen last, bound or not.
    std::optional<std::size_t> Cursor() const { return m_cursor; }
    // The row whose picture the state holds; none after any other picture.
    std::optional<std::size_t> BoundRow(const ProgramState& state) const;
    // The choices rows without cells open with.
    const TSpecimenChoices& Choices() const { return m_choices; }
    // The choices row `row` opens with (its cycles "" when it has none).
    // Throws std::invalid_argument for a cell that cannot be used.
    TSpecimenChoices RowChoices(std::size_t row) const;

    bool Writable() const { return m_writeProblem.empty(); }
    // Why the study is kept in memory ("" while it is written).
    const std::string& WriteProblem() const { return m_writeProblem; }
    // Strokes or changes that are only in memory: closing would lose them.
    bool HasUnsavedWork() const;

    // Leaves the bound row (its strokes kept, KeepStrokes) and opens row
    // `row` into the state: its choices, its photographs (OpenPictures), its
    // strokes (kept in memory, else its scribble file, else proposed when
    // the option is on), no results. A row that cannot be opened empties
    // the picture and is an error row. Throws EStudyConflict (see
    // SetCell).
    TRowOpened OpenRow(std::size_t row, ProgramState& state, TImageViewState& view, std::optional<TViewSize> viewSize);
    // Keeps the bound row's strokes: written to its scribble file when they
    // differ from what the file holds (its error when that fails, the
    // strokes then kept in memory). Nothing without a bound row or strokes.
    void KeepStrokes(const ProgramState& state);
    // Keeps the bound row's strokes and leaves it.
    void LeaveRow(const ProgramState& state);

    // The user typed cycles (a valid count) or chose a colour space, gum or
    // constriction for the bound row: the row's cell takes it where the row
    // has that cell (cycles always); otherwise it becomes the study's
    // choice. `column` is "cycles", "colour_space", "gum" or "constriction".
    // Nothing without a bound row. Throws EStudyConflict.
    void ChoiceChanged(const ProgramState& state, std::string_view column, const std::string& value);

    // After a Calculate of the state's picture: for the bound row, its
    // cycles cell follows the state's, its strokes are kept and its results
    // row is made from `calculation` and written. Without a bound row
    // nothing is kept. Throws EStudyConflict.
    TRowCalculated RowCalculated(const ProgramState& state, const TSpecimenCalculation& calculation,
                                 const std::string& analysedAt);

    // Why Calculate may not run: the state holds no picture because the
    // row chosen could not be opened (its reason, a clause). None otherwise.
    std::optional<std::string> CalculateRefusal(const ProgramState& state) const;

    // The row a study opens at: the first to walk, else the first not done,
    // else the first; none for a study without rows.
    std::optional<std::size_t> FirstRowToOpen() const;
    // The next row to walk after `from` (neither done nor an error).
    std::optional<std::size_t> NextRowToWalk(std::size_t from) const;
    std::string ProgressText() const { return StudyProgressText(m_statuses); }
    bool EveryRowDone() const { return mixalys::EveryRowDone(m_statuses); }

    // Recalculate Study: every row with a scribble file, with `settings`
    // (the settings file now) and the study's choices.
    TStudyRecalculation Recalculation(const TSettings& settings) const;
    // Takes what RecalculateRows gave for `job` and writes the results file
    // once. Rows the study no longer has are dropped.
    void TakeRecalculation(const TStudyRecalculation& job, const std::vector<TCsvRecord>& results);

    // The cells that conflicted last: set as this window has them
    // (keepOurs) or as the file has them; then the file is written.
    void ResolveConflict(bool keepOurs);
    bool HasConflict() const { return m_conflict.has_value(); }

    // Save Study As: the bound row's strokes kept, then the study with every
    // row's strokes (those only in memory too) copied to `file`
    // (CopyStudyTo); the copy's path. Throws EStudyError, EFileError.
    std::filesystem::path SaveAs(const std::filesystem::path& file, const ProgramState& state);

    // The choices rows without cells open with from now on.
    void SetChoices(const TSpecimenChoices& choices) { m_choices = choices; }
    // The options that no row's cell sets (rescaling, full paths, the graph
    // type) as the window has them now: every row is analysed with them.
    void TakeGeneralOptions(const TSpecimenChoices& window) {
        m_choices.RescaleImage = window.RescaleImage;
        m_choices.ExportFullPath = window.ExportFullPath;
        m_choices.GraphType = window.GraphType;
    }
    // The settings file changed (the gums were edited): rows use it.
    void SetSettings(const TSettings& settings) { m_settings = settings; }

    // The scribble file of a row as the session names it.
    std::filesystem::path ScribblesFile(std::size_t row) const { return StudyScribblesFile(m_study, row); }

private:
    struct TBinding {
        std::size_t Row = 0;
        std::uint64_t Picture = 0;             // the state's PictureSerial after the open
        std::vector<std::string> ImageSha256;  // of the photographs as opened
        T2DIntegerArray OnFile;                // the strokes the row's scribble file holds
    };

    // Strokes that are only in memory: the folder took no file, or this
    // row's scribble file could not be written (Error says why).
    struct TUnsavedStrokes {
        T2DIntegerArray Strokes;
        std::string Sha256;  // of the scribble file they make, once calculated
        std::string Error;
    };

    TRowAnalysisOptions AnalysisOptions() const;
    TManifestRow BatchRow(std::size_t row) const;
    std::string RowProblem(std::size_t row) const;
    void FailRow(std::size_t row, const std::string& reason);
    void LoadRowStrokes(std::size_t row, ProgramState& state, TImageViewState& view, TRowOpened& opened);
    bool WriteStrokes(std::size_t row, const T2DIntegerArray& strokes);
    void SetCell(std::size_t row, std::string_view column, const std::string& value);
    void CommitStudy(TConflictRule rule = TConflictRule::Refuse);
    void Adopt(TStudy study, std::string text);
    void WriteResults();
    void KeepInMemory(const std::string& why);
    void UpdateStatus(std::size_t row);
    void UpdateStatuses();

    TStudy m_study;          // as the session has it, its changed cells included
    TStudy m_base;           // as last read from or written to the file
    std::string m_baseText;  // the file's text then
    TStudyResults m_results;
    std::vector<TStudyRowStatus> m_statuses;
    TSettings m_settings;
    TSpecimenChoices m_choices;
    std::optional<std::size_t> m_cursor;
    std::optional<TBinding> m_bound;
    std::map<std::size_t, TUnsavedStrokes> m_unsaved;  // by row
    std::map<std::size_t, std::string> m_rowErrors;    // why a row failed here, by row
    std::string m_writeProblem;
    bool m_dirty = false;  // changes kept in memory only
    std::optional<std::string> m_conflict;  // the file's text whose cells conflicted
};

}  // namespace mixalys
