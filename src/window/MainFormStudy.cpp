// The window's side of a study: its commands, the Specimens panel, and the
// walk from row to row that keeps every row's strokes and results beside the
// study file as it goes.

#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageViewCommands.h"
#include "app/run/ResultsTable.h"
#include "app/settings/Settings.h"
#include "app/run/AnalysisChoices.h"
#include "app/study/StudyCopy.h"
#include "app/report/StudyReport.h"
#include "app/study/StudyFromFolder.h"
#include "common/AtomicFile.h"
#include "export/SpreadsheetSender.h"
#include "export/spreadsheet/SystemSpreadsheet.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "window/JobQueue.h"
#include "window/NewStudyDialog.h"
#include "window/OpenPictureDialog.h"
#include "window/QtText.h"
#include "window/StudyPanel.h"

#include <QFileDialog>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QStatusBar>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

namespace mixalys {

namespace {

// In milliseconds, so a study message stays for 15 seconds.
constexpr int kStudyMessageMs = 15000;
// The longest the recent list may grow; RememberRecentStudy cuts off the oldest beyond it.
constexpr std::size_t kRecentStudies = 5;

}  // namespace

// Needs the form's actions and pages to exist. The panel is made once and stays hidden until
// OpenStudy inserts it as a tab, and the closing UpdateStudyActions disables the study commands
// while no study is open.
void TMainForm::SetUpStudy() {
    Ui::TMainForm& f = *m_form;
    m_studyPanel = new TStudyPanel(f.PageControl1);
    m_studyPanel->hide();
    connect(m_studyPanel, &TStudyPanel::RowChosen, this, [this](std::size_t row) {
        // Opened after the click has been handled: the panel is refilled.
        QTimer::singleShot(0, this, [this, row] { OpenStudyRow(row); });
    });
    // Also turns to the picture. For a row already on screen OpenStudyRow returns at once, and
    // only the tab changes.
    connect(m_studyPanel, &TStudyPanel::RowActivated, this, [this](std::size_t row) {
        QTimer::singleShot(0, this, [this, row] {
            OpenStudyRow(row);
            m_form->PageControl1->setCurrentWidget(m_form->TabImage);
        });
    });
    f.ActionOpenStudy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Qt has separate codes for the main Return key and the keypad's Enter, so both are given.
    f.ActionCalculateNext->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    f.ActionNextSpecimen->setShortcut(QKeySequence(Qt::Key_PageDown));
    f.ActionPreviousSpecimen->setShortcut(QKeySequence(Qt::Key_PageUp));
    connect(f.ActionNewStudy, &QAction::triggered, this, &TMainForm::ActionNewStudyExecute);
    connect(f.ActionOpenStudy, &QAction::triggered, this, &TMainForm::ActionOpenStudyExecute);
    connect(f.ActionCloseStudy, &QAction::triggered, this, [this] { CloseStudy(); });
    connect(f.ActionSaveStudyAs, &QAction::triggered, this, &TMainForm::ActionSaveStudyAsExecute);
    connect(f.ActionCalculateNext, &QAction::triggered, this, &TMainForm::ActionCalculateNextExecute);
    connect(f.ActionNextSpecimen, &QAction::triggered, this, [this] { StepStudyRow(+1); });
    connect(f.ActionPreviousSpecimen, &QAction::triggered, this, [this] { StepStudyRow(-1); });
    connect(f.ActionSendStudy, &QAction::triggered, this, &TMainForm::ActionSendStudyExecute);
    connect(f.ActionSaveStudyReport, &QAction::triggered, this, &TMainForm::ActionSaveStudyReportExecute);
    connect(f.ActionRecalculateStudy, &QAction::triggered, this, &TMainForm::ActionRecalculateStudyExecute);
    connect(f.MenuRecentStudies, &QMenu::aboutToShow, this, &TMainForm::ShowRecentStudies);
    m_jobs = std::make_unique<TJobQueue>();
    UpdateStudyActions();
}

// Brings the menu and title in line with m_study and the recent list, so it must run after a study
// is opened or closed.
void TMainForm::UpdateStudyActions() {
    Ui::TMainForm& f = *m_form;
    const bool open = m_study.has_value();
    for (QAction* action : {f.ActionCloseStudy, f.ActionSaveStudyAs, f.ActionCalculateNext, f.ActionNextSpecimen,
                            f.ActionPreviousSpecimen, f.ActionSendStudy, f.ActionSaveStudyReport,
                            f.ActionRecalculateStudy})
        action->setEnabled(open);
    // Depends on the list alone: a recent study can be chosen with none open.
    f.MenuRecentStudies->setEnabled(!m_state.RecentStudies.empty());
    setWindowTitle(open ? Text(Format(StrRes::StudyWindowTitleFormat, {Utf8FromPath(m_study->Study().File.filename())}))
                        : Text(StrRes::ProductName));
}

// Filled anew each time the menu is about to show, so it follows the list without being told of
// changes.
void TMainForm::ShowRecentStudies() {
    QMenu* menu = m_form->MenuRecentStudies;
    menu->clear();
    int number = 1;
    for (const std::string& file : m_state.RecentStudies) {
        // The ampersand makes the number the item's access key: the first entry answers to 1, the
        // second to 2.
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(Text(file)));
        // The name is captured by copy, because opening the study reorders the list it came from.
        connect(item, &QAction::triggered, this, [this, file] { OpenStudy(PathFromUtf8(file)); });
    }
}

// Moves the file to the front. Removing it first keeps each name once: with A, B, C in the list,
// opening C gives C, A, B.
void TMainForm::RememberRecentStudy(const std::filesystem::path& file) {
    const std::string name = Utf8FromPath(file);
    auto& recent = m_state.RecentStudies;
    recent.erase(std::remove(recent.begin(), recent.end(), name), recent.end());
    recent.insert(recent.begin(), name);
    if (recent.size() > kRecentStudies) recent.resize(kRecentStudies);
}

void TMainForm::TellStudy(const std::string& line) {
    m_form->StatusBar1->showMessage(Text(line), kStudyMessageMs);
}

// Nothing in the window changes until the dialog is accepted: a cancelled choice, an unreadable
// folder or one without photographs ends the command. The file the dialog names is then opened
// like any other study.
void TMainForm::ActionNewStudyExecute() {
    const QString folder = QFileDialog::getExistingDirectory(this, Text(StrRes::NewStudyChooseFolder), m_lastOpenFolder);
    if (folder.isEmpty()) return;
    const std::filesystem::path path = PathFromUtf8(folder.toStdString());
    std::vector<std::string> names;
    try {
        for (const std::filesystem::path& photo : ListPhotographs(path)) names.push_back(Utf8FromPath(photo.filename()));
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        return;
    }
    if (names.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close,
                         Format(StrRes::NewStudyNoPhotographsFormat, {Utf8FromPath(path)}));
        return;
    }
    TNewStudyDialog dialog(path, std::move(names), this);
    if (dialog.exec() != QDialog::Accepted) return;
    OpenStudy(dialog.StudyFile());
}

void TMainForm::ActionOpenStudyExecute() {
    const QString file = QFileDialog::getOpenFileName(this, m_form->ActionOpenStudy->text().remove("..."),
                                                      m_lastOpenFolder, Text(StrRes::StudyFileFilter));
    if (!file.isEmpty()) OpenStudy(PathFromUtf8(file.toStdString()));
}

// The new study is read before the current one closes, so a file that cannot be opened leaves the
// current study as it was. Returns false then, and also when the user chooses to keep the current
// study.
bool TMainForm::OpenStudy(const std::filesystem::path& file) {
    std::optional<TStudySession> session;
    try {
        const TBusyScope busy(m_ui);
        session = TStudySession::Open(file, StudySettings(), WindowChoices());
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        return false;
    }
    // May ask about unsaved work. If the user cancels, the new session is dropped and the old
    // study stays open.
    if (!CloseStudy()) return false;
    // The options as they are without a study: no row of the one closed
    // lends the new one its choices.
    session->SetChoices(WindowChoices());
    // Said once; the strokes stay in memory and Save Study As... takes them elsewhere.
    if (!session->Writable())
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::StudyFolderReadOnlyFormat, {session->WriteProblem()}));
    m_study = std::move(session);
    Ui::TMainForm& f = *m_form;
    m_lastOpenFolder = Text(Utf8FromPath(m_study->Study().File.parent_path()));
    RememberRecentStudy(m_study->Study().File);
    // The tab is inserted only when it is not there; CloseStudy takes it out again.
    if (f.PageControl1->indexOf(m_studyPanel) < 0)
        f.PageControl1->insertTab(1, m_studyPanel, Text(StrRes::StudyPanelTitle));
    UpdateStudyActions();
    ShowStudyPanel();
    // Comes last, when the study is in place and the panel filled, since OpenStudyRow works on
    // m_study.
    if (const auto row = m_study->FirstRowToOpen()) OpenStudyRow(*row);
    return true;
}

// Returns true when no study is open afterwards, which includes having had none. False means the
// user cancelled and the study is still open.
bool TMainForm::CloseStudy() {
    if (!m_study) return true;
    // Done before asking about unsaved work, so that the strokes on screen are counted in it.
    RunStudyCommand([this] { m_study->KeepStrokes(m_state); });
    if (m_study->HasUnsavedWork() && !AskAboutUnsavedStudy()) return false;
    // Queued work must end while the study still exists.
    FinishStudyWork();
    // The options return to what they were before the study: no row's cells
    // stay in them, nor go into the settings file.
    const TSpecimenChoices choices = m_study->Choices();
    m_study.reset();
    // The pixels are converted only when the colour space differs. The other choices are plain
    // values and are simply put back below.
    if (m_state.ColourSpace != choices.ColourSpace) {
        try {
            const TBusyScope busy(m_ui);
            ChangeColourSpace(m_state, choices.ColourSpace);
        } catch (const std::exception& e) {
            ShowError(e);
        }
        PlotPictureChanged();
    }
    m_state.CalibrationIndex = choices.CalibrationIndex;
    m_state.ErodeForeground = choices.ErodeForeground;
    m_state.ChewCyclesText = choices.ChewCyclesText;
    // With m_study already empty, the handlers this sets off find no study to report to.
    ShowChoices();
    CalcResults();
    m_studyPanel->Clear();
    // Removing a tab does not delete its page, so the same panel serves the next study.
    if (const int tab = m_form->PageControl1->indexOf(m_studyPanel); tab >= 0) m_form->PageControl1->removeTab(tab);
    m_form->StudyLbl->clear();
    UpdateStudyActions();
    return true;
}

// Returns true when the study may close: its work was saved elsewhere, or the user discards it. It
// keeps asking until one of these or Cancel is settled.
bool TMainForm::AskAboutUnsavedStudy() {
    const std::string why = m_study->Writable() ? std::string(StrRes::StudyUnsavedStrokesOnly) : m_study->WriteProblem();
    const QString question =
        Text(Format(StrRes::StudyUnsavedQuestionFormat, {Utf8FromPath(m_study->Study().File.filename()), why}));
    for (;;) {
        // The answer is the button's position: 0 saves elsewhere, 1 discards, anything else
        // cancels the closing.
        const int answer = AskChoice(this, question,
                                     {Text(StrRes::ButtonSaveStudyAs), Text(StrRes::ButtonDiscard), Text(StrRes::ButtonCancel)});
        if (answer == 1) return true;
        if (answer != 0) return false;
        // Saved elsewhere, the study opens from there: nothing is lost.
        const auto file = AskSaveFileName(this, m_form->ActionSaveStudyAs->text().remove("..."),
                                          StrRes::StudyFileFilter, "csv", m_study->Study().File.filename());
        // Leaving the file dialog is no decision about the work, so the question comes again; a
        // failed save leads back to it too.
        if (file.empty()) continue;
        try {
            const TBusyScope busy(m_ui);
            m_study->SaveAs(file, m_state);
            return true;
        } catch (const std::exception& e) {
            m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        }
    }
}

// Runs a command on the study and settles conflicts with the file on disk. After the user keeps
// this window's version the command runs again, so it must bear being repeated. Returns true only
// when the command completed. Exceptions other than the two study kinds go on to the caller.
bool TMainForm::RunStudyCommand(const std::function<void()>& command) {
    for (;;) {
        try {
            command();
            return true;
        } catch (const EStudyConflict& conflict) {
            // Without a study there is nothing to resolve the conflict in.
            if (!m_study) return false;
            int answer = 0;
            if (conflict.Conflicts.empty()) {
                // The file cannot be read now: only this window's version can be written.
                answer = AskToGoOn(this, Text(AsSentence(conflict.what())), Text(StrRes::StudyKeepMine)) ? 0 : 2;
            } else {
                answer = AskChoice(this, Text(Format(StrRes::StudyConflictQuestionFormat, {conflict.what()})),
                                   {Text(StrRes::StudyKeepMine), Text(StrRes::StudyKeepTheirs)});
            }
            try {
                // Here 0 keeps this window's version, 1 the file's, and 2 gives up, leaving the
                // conflict unresolved.
                if (answer == 2) return false;
                m_study->ResolveConflict(answer == 0);
            } catch (const std::exception& e) {
                m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
                return false;
            }
            // The file's value kept: the open row shows it, and the change is dropped.
            if (answer == 1) {
                // Only when the picture on screen belongs to a row is there a cycles text to put
                // back. ShowChoices shows it without reporting it as a new change.
                if (const auto row = m_study->BoundRow(m_state)) {
                    m_state.ChewCyclesText = m_study->RowChoices(*row).ChewCyclesText;
                    ShowChoices();
                }
                ShowStudyPanel();
                return false;
            }
        } catch (const EStudyError& e) {
            m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
            return false;
        }
    }
}

// Refreshes the panel and the line above the picture from the session. Does nothing without a
// study, so callers need not check.
void TMainForm::ShowStudyPanel() {
    if (!m_study) return;
    const std::optional<std::size_t> bound = m_study->BoundRow(m_state);
    const std::optional<std::size_t> cursor = m_study->Cursor();
    // The row on screen, or the error row whose picture could not be shown.
    std::optional<std::size_t> current = bound;
    // The cursor stands in only while no picture is loaded. With some other picture on screen no
    // row is marked, and the line says the picture is not part of the study.
    if (!current && cursor && m_state.ImageWidth == 0) current = cursor;
    m_studyPanel->ShowStudy(m_study->Study(), m_study->Statuses(), m_study->Results(), current);
    // Above the picture: which specimen, and how far the study is.
    std::string line = m_study->ProgressText();
    if (current) {
        const TManifestRow& row = m_study->Study().Rows[*current].Manifest;
        // A row without an id is named by its place, counted from 1, and a missing side is shown
        // as a dash: the third row with neither reads 3 and \"-\".
        line = Format(StrRes::StudySpecimenLineFormat,
                      {row.Id.empty() ? std::to_string(*current + 1) : row.Id, row.Side.empty() ? "-" : row.Side,
                       StudyStatusName(m_study->Statuses()[*current].Status), line});
    } else if (m_state.ImageWidth > 0) {
        line = Format(StrRes::StudyNotPartLineFormat, {line});
    }
    m_form->StudyLbl->setText(Text(line));
}

// Keeps the strokes of the row being left, opens the new one into the window's state, then
// refreshes the display from that state.
void TMainForm::OpenStudyRow(std::size_t row) {
    // The panel asks for a row through a timer, so by now the study may have closed or another
    // with fewer rows may be open.
    if (!m_study || row >= m_study->Study().Rows.size()) return;
    // Opening the row on screen again does nothing. To force it, the row must be left first, as
    // ActionRecalculateStudyExecute does.
    if (m_study->BoundRow(m_state) == row) return;
    // If the strokes could not be kept, the window stays on the current row and they remain in
    // view.
    if (!RunStudyCommand([this] { m_study->KeepStrokes(m_state); })) return;
    // Declared outside the command so that its outcome can be read afterwards.
    TRowOpened opened;
    RunStudyCommand([&] {
        const TBusyScope busy(m_ui);
        const TViewSize view{m_form->MainImage->width(), m_form->MainImage->height()};
        opened = m_study->OpenRow(row, m_state, m_view, view);
    });
    // The view says why an error row shows no picture.
    m_form->MainImage->SetEmptyText(Text(opened.Opened ? std::string(StrRes::EmptyViewText) : AsSentence(opened.Error)));
    // The picture, choices, thumbnail and results all follow the state OpenRow was given, so these
    // calls come after it.
    ShowPictureOpened();
    ShowChoices();
    ShowThumbnail();
    CalcResults();
    // The status bar holds one message, so the gravest wins: a row that did not open, then a
    // problem with its strokes, then the news that the strokes are only proposed.
    if (!opened.Opened) TellStudy(AsSentence(opened.Error));
    else if (!opened.StrokesProblem.empty()) TellStudy(AsSentence(opened.StrokesProblem));
    else if (opened.Strokes == TRowStrokes::Proposed) TellStudy(StrRes::StatusStrokesProposed);
    ShowStudyPanel();
}

// Moves the given number of rows from the cursor and stops at either end rather than wrapping
// round.
void TMainForm::StepStudyRow(int step) {
    if (!m_study || m_study->Study().Rows.empty()) return;
    // Signed, so that one step back from row 0 gives -1 and is caught below, instead of wrapping
    // to a huge index.
    const auto count = static_cast<std::ptrdiff_t>(m_study->Study().Rows.size());
    const auto cursor = m_study->Cursor();
    // Without a cursor either direction leads to the first row: forward starts at -1 and adds 1,
    // backward starts at 1 and takes 1 away.
    const std::ptrdiff_t from = cursor ? static_cast<std::ptrdiff_t>(*cursor) : -step;
    const std::ptrdiff_t to = from + step;
    if (to < 0 || to >= count) return;
    OpenStudyRow(static_cast<std::size_t>(to));
}

// Passes a choice made in the window on to the study. The state must already hold the new value,
// since it is handed over too. Choices merely being shown are not reported.
void TMainForm::StudyChoiceChanged(std::string_view column, const std::string& value) {
    if (!m_study || m_showingChoices) return;
    RunStudyCommand([&] { m_study->ChoiceChanged(m_state, column, value); });
    // Runs even when the change was refused, so the panel shows what the study really holds.
    ShowStudyPanel();
}

// Collects the choices a study works with from the state. A choice left out here would reach
// neither a newly opened study nor GraphTypeRGClick's update of the general options.
TSpecimenChoices TMainForm::WindowChoices() const {
    TSpecimenChoices choices;
    choices.ColourSpace = m_state.ColourSpace;
    choices.CalibrationIndex = m_state.CalibrationIndex;
    choices.ErodeForeground = m_state.ErodeForeground;
    choices.ChewCyclesText = m_state.ChewCyclesText;
    choices.RescaleImage = m_state.RescaleImage;
    choices.ExportFullPath = m_state.ExportFullPath;
    choices.GraphType = m_state.GraphType;
    choices.TurnUpright = m_state.TurnUpright;
    return choices;
}

TSettings TMainForm::StudySettings() const {
    // The settings file as the batch tool reads it; the window's own when it cannot be read.
    TSettings settings;
    settings.General = GeneralSettingsOf(m_state);
    settings.CalibrationGums = m_state.CalibrationGums;
    if (!m_state.IniReadFileName.empty()) {
        // Read into an object of its own, so a failed reading cannot leave the window's settings
        // half replaced. The call's result is empty or false on success, hence the negation.
        TSettings read;
        if (!ReadIniSettings(m_state.IniReadFileName, read)) settings = std::move(read);
    }
    return settings;
}

// Hands a finished calculation to the study. Called at the end of RunCalculate, when the state,
// the results and m_calculatedAt all belong together.
void TMainForm::StudyRowCalculated(const TSpecimenCalculation& calculation) {
    if (!m_study) return;
    TRowCalculated kept;
    RunStudyCommand([&] { kept = m_study->RowCalculated(m_state, calculation, m_calculatedAt); });
    // A picture that belongs to no row is not expected to be kept, so a problem is told only for a
    // row of the study.
    if (!kept.Kept && m_study->BoundRow(m_state)) TellStudy(AsSentence(kept.Problem));
    ShowStudyPanel();
}

// Calculates the row on screen and opens the next one the study names. A refused or failed
// calculation, or one that finds no specimen, stops the walk so that the user can correct the row.
void TMainForm::ActionCalculateNextExecute() {
    if (!m_study) return;
    const auto cursor = m_study->Cursor();
    const bool bound = m_study->BoundRow(m_state).has_value();
    // True when no row's picture is on screen and the cursor stands on a row that failed. A loaded
    // row is always calculated, whatever its status.
    const bool errorRow = !bound && cursor && m_study->Statuses()[*cursor].Status == TStudyStatus::Error;
    // An error row has nothing to calculate: the walk goes on.
    if (!errorRow) {
        if (!RunCalculate()) return;
        if (ResultsStanding(m_state) == TResultsStanding::NoSpecimen) {
            TellClause(NoSpecimenReason(m_state));
            return;
        }
        // A picture of its own is calculated as any picture is.
        if (!bound) return;
    }
    // Without a cursor the search starts from the first row.
    const auto next = m_study->NextRowToWalk(cursor.value_or(0));
    // No row left to walk to does not mean that all are done, so the message tells the two cases
    // apart.
    if (!next) {
        TellStudy(m_study->EveryRowDone() ? std::string(StrRes::StudyAllDone) : AsSentence(m_study->ProgressText()));
        return;
    }
    OpenStudyRow(*next);
}

// Called wherever queued work must be over first: before a study is let go, and before the results
// of a recalculation are read.
void TMainForm::FinishStudyWork() { m_jobs->Drain(); }

// Sends the finished rows to the spreadsheet program. The study itself is only read.
void TMainForm::ActionSendStudyExecute() {
    if (!m_study) return;
    // The results file's columns, the done specimens in the study's order.
    TSheetTable table;
    table.Header = ResultsTableHeader();
    // Statuses and results are indexed like the study's rows. A row needs both the done status and
    // a results row, since the results are dereferenced here.
    for (std::size_t r = 0; r < m_study->Study().Rows.size(); ++r)
        if (m_study->Statuses()[r].Status == TStudyStatus::Done && m_study->Results()[r])
            table.Rows.push_back(*m_study->Results()[r]);
    if (table.Rows.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::StudyNothingToSend);
        return;
    }
    // Made at the first sending and kept for later ones. A spreadsheet given in the options takes
    // the place of the system's.
    if (!m_sender)
        m_sender = std::make_unique<TSpreadsheetSender>(m_options.Spreadsheet ? m_options.Spreadsheet
                                                                              : SystemSpreadsheetProgram());
    // Sending can fail in two ways, by a returned message or by an exception, and both are shown.
    std::optional<TMessage> failure;
    try {
        const TBusyScope busy(m_ui);
        failure = m_sender->SendTable(table, Utf8FromPath(m_study->Study().File.stem()));
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    if (failure) m_ui.ShowMessage(*failure);
}

// Takes every row that has results, whatever its status, while ActionSendStudyExecute takes only
// those marked done.
void TMainForm::ActionSaveStudyReportExecute() {
    if (!m_study) return;
    // The rows analysed so far, as their results rows say.
    const TStudy& study = m_study->Study();
    std::vector<TManifestRow> rows;
    std::vector<TCsvRecord> results;
    for (std::size_t r = 0; r < study.Rows.size(); ++r)
        if (m_study->Results()[r]) {
            // The two lists grow together, so that each manifest row keeps the same index as its
            // results.
            rows.push_back(ManifestRowOf(study.Table, study.Rows[r].Record));
            results.push_back(*m_study->Results()[r]);
        }
    if (results.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::StudyNothingToSend);
        return;
    }
    std::filesystem::path proposed = study.File;
    // Replaces the study's own extension: pilot.csv is proposed as pilot.report.pdf.
    proposed.replace_extension(".report.pdf");
    const auto file = AskSaveFileName(this, m_form->ActionSaveStudyReport->text().remove("..."),
                                      StrRes::SavePdfFilter, "pdf", proposed);
    if (file.empty()) return;
    try {
        const TBusyScope busy(m_ui);
        const TSettings settings = StudySettings();
        SaveStudyReport(study.File, rows, results, settings,
                        {OptionsForChoices(m_study->Choices(), settings), false}, Utf8FromPath(study.File.stem()),
                        file);
    } catch (const EFileError& e) {
        // Names the file that could not be written, and why. This handler must stand before the
        // general one, which would otherwise catch the error first.
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::CouldNotSaveReportFormat, {Utf8FromPath(e.File), e.Reason}));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Saves the study under a new name and goes on working in the copy. If the saving fails, the
// present study stays open.
void TMainForm::ActionSaveStudyAsExecute() {
    if (!m_study) return;
    const auto file = AskSaveFileName(this, m_form->ActionSaveStudyAs->text().remove("..."), StrRes::StudyFileFilter,
                                      "csv", m_study->Study().File.filename());
    if (file.empty()) return;
    std::filesystem::path saved;
    try {
        const TBusyScope busy(m_ui);
        // SaveAs returns the path of the saved study, and that path is opened, not the one typed.
        saved = m_study->SaveAs(file, m_state);
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        return;
    }
    // Everything is in the copy now: the old study closes without asking.
    m_study.reset();
    // OpenStudy finds no study to close now, so it neither asks about unsaved work nor resets the
    // options.
    OpenStudy(saved);
}

// Recalculates the study's rows in a queued job while a dialog shows the progress, then takes over
// the results and opens the current row afresh.
void TMainForm::ActionRecalculateStudyExecute() {
    if (!m_study) return;
    // The strokes on screen must be in the study before the job is drawn up from it.
    if (!RunStudyCommand([this] { m_study->KeepStrokes(m_state); })) return;
    const TSettings settings = StudySettings();
    m_study->SetSettings(settings);
    // Shared and constant: the job holds its own reference and reads the data without changing it.
    auto job = std::make_shared<const TStudyRecalculation>(m_study->Recalculation(settings));
    if (job->Rows.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::StudyNothingToRecalculate);
        return;
    }
    const int total = static_cast<int>(job->Rows.size());
    QProgressDialog progress(Text(Format(StrRes::StudyRecalculatingFormat, {static_cast<long long>(total)})),
                             Text(StrRes::ButtonCancel), 0, total, this);
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once instead of after Qt's usual delay.
    progress.setMinimumDuration(0);
    // Atomic, because the dialog's Cancel sets it while the job is reading it. Both hold a
    // reference, so it outlives whichever ends first.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto results = std::make_shared<std::vector<TCsvRecord>>();
    connect(&progress, &QProgressDialog::canceled, this, [stop] { *stop = true; });
    // The dialog is a local object, so the job holds it through a QPointer, which turns null once
    // it is gone.
    m_jobs->Post([this, job, stop, results, dialog = QPointer<QProgressDialog>(&progress)] {
        *results = RecalculateRows(*job, [&](std::size_t done) {
            // Widgets may be touched only in the window's thread, so the progress is queued to run
            // there.
            QMetaObject::invokeMethod(this, [dialog, done] {
                if (dialog) dialog->setValue(static_cast<int>(done));
            }, Qt::QueuedConnection);
            // False asks the recalculation to stop, so Cancel takes effect between rows.
            return !*stop;
        });
        QMetaObject::invokeMethod(this, [dialog] {
            if (dialog) dialog->done(QDialog::Accepted);
        }, Qt::QueuedConnection);
    });
    // Runs events until the job reports its end or the user cancels, which keeps the window
    // responding.
    progress.exec();
    // After Cancel the job may still be busy with a row. Its results may be read only once it has
    // ended.
    FinishStudyWork();
    // Delivers the job's queued calls now, while the dialog they refer to still exists.
    QCoreApplication::sendPostedEvents(this);
    // After Cancel there may be fewer results than rows in the job; those that were finished are
    // still taken over.
    m_study->TakeRecalculation(*job, *results);
    TellStudy(Format(StrRes::StudyRecalculatedFormat, {static_cast<long long>(results->size()), m_study->ProgressText()}));
    // The row on screen shows its choices again, its results with them to come.
    if (const auto cursor = m_study->Cursor()) {
        if (m_study->BoundRow(m_state)) {
            // Opened afresh: the results on screen were calculated before.
            const std::size_t row = *cursor;
            // Without leaving the row first, OpenStudyRow would find it on screen already and
            // return at once.
            RunStudyCommand([this] { m_study->LeaveRow(m_state); });
            OpenStudyRow(row);
        }
    }
    ShowStudyPanel();
}

}  // namespace mixalys
