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

#include <algorithm>
#include <system_error>

namespace mixalys {

namespace {

constexpr int kStudyMessageMs = 15000;
constexpr std::size_t kRecentStudies = 5;

bool IsFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The photographs of a row, relative paths taken from the study's folder.
std::vector<std::filesystem::path> RowImages(const TStudy& study, std::size_t row) {
    const TManifestRow& manifest = study.Rows[row].Manifest;
    std::vector<std::filesystem::path> images{ResolveManifestPath(study.File, manifest.Image)};
    if (!manifest.Image2.empty()) images.push_back(ResolveManifestPath(study.File, manifest.Image2));
    return images;
}

}  // namespace

void TMainForm::SetUpStudy() {
    Ui::TMainForm& f = *m_form;
    m_studyPanel = new TStudyPanel(f.PageControl1);
    m_studyPanel->hide();
    connect(m_studyPanel, &TStudyPanel::RowChosen, this, [this](std::size_t row) {
        // Opened after the click has been handled: the panel is refilled.
        QTimer::singleShot(0, this, [this, row] { OpenStudyRow(row); });
    });
    connect(m_studyPanel, &TStudyPanel::RowActivated, this, [this](std::size_t row) {
        QTimer::singleShot(0, this, [this, row] {
            OpenStudyRow(row);
            m_form->PageControl1->setCurrentWidget(m_form->TabImage);
        });
    });
    f.ActionOpenStudy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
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
    connect(f.MenuRecentStudies, &QMenu::aboutToShow, this, &TMainForm::ShowRecentStudies);
    m_jobs = std::make_unique<TJobQueue>();
    UpdateStudyActions();
}

void TMainForm::UpdateStudyActions() {
    Ui::TMainForm& f = *m_form;
    const bool open = m_study.has_value();
    for (QAction* action : {f.ActionCloseStudy, f.ActionSaveStudyAs, f.ActionCalculateNext, f.ActionNextSpecimen,
                            f.ActionPreviousSpecimen, f.ActionSendStudy, f.ActionSaveStudyReport})
        action->setEnabled(open);
    f.MenuRecentStudies->setEnabled(!m_state.RecentStudies.empty());
    setWindowTitle(open ? Text(Format(StrRes::StudyWindowTitleFormat, {Utf8FromPath(m_study->Study.File.filename())}))
                        : Text(StrRes::ProductName));
}

void TMainForm::ShowRecentStudies() {
    QMenu* menu = m_form->MenuRecentStudies;
    menu->clear();
    int number = 1;
    for (const std::string& file : m_state.RecentStudies) {
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(Text(file)));
        connect(item, &QAction::triggered, this, [this, file] { OpenStudy(PathFromUtf8(file)); });
    }
}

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

bool TMainForm::OpenStudy(const std::filesystem::path& file) {
    Ui::TMainForm& f = *m_form;
    TStudySession session;
    try {
        const TBusyScope busy(m_ui);
        session.Study = ReadStudy(std::filesystem::absolute(file));
        session.Results = ReadStudyResults(session.Study);
        session.Statuses = StudyStatuses(session.Study, session.Results);
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        return false;
    }
    CloseStudy();
    if (const auto problem = StudyFolderProblem(session.Study.File)) {
        // Said once; the strokes stay in memory and Save Study As... takes them elsewhere.
        session.Writable = false;
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::StudyFolderReadOnlyFormat, {*problem}));
    }
    session.Generation = ++m_studyGeneration;
    m_study = std::move(session);
    m_lastOpenFolder = Text(Utf8FromPath(m_study->Study.File.parent_path()));
    RememberRecentStudy(m_study->Study.File);
    if (f.PageControl1->indexOf(m_studyPanel) < 0)
        f.PageControl1->insertTab(1, m_studyPanel, Text(StrRes::StudyPanelTitle));
    UpdateStudyActions();
    ShowStudyPanel();
    if (!m_study->Study.Rows.empty()) OpenStudyRow(NextRowNotDone(m_study->Statuses).value_or(0));
    return true;
}

void TMainForm::CloseStudy() {
    if (!m_study) return;
    LeaveStudyRow();
    // What the rows' analyses still have to write goes to this study's files.
    FinishStudyWork();
    m_study.reset();
    m_studyPanel->Clear();
    if (const int tab = m_form->PageControl1->indexOf(m_studyPanel); tab >= 0) m_form->PageControl1->removeTab(tab);
    m_form->StudyLbl->clear();
    UpdateStudyActions();
}

void TMainForm::ShowStudyPanel() {
    if (!m_study) return;
    m_studyPanel->ShowStudy(m_study->Study, m_study->Statuses, m_study->Results, m_study->Cursor);
    // Above the picture: which specimen, and how far the study is.
    std::string line = StudyProgressText(m_study->Statuses);
    if (m_study->Cursor) {
        const TManifestRow& row = m_study->Study.Rows[*m_study->Cursor].Manifest;
        line = Format(StrRes::StudySpecimenLineFormat,
                      {row.Id.empty() ? std::to_string(*m_study->Cursor + 1) : row.Id, row.Side.empty() ? "-" : row.Side,
                       StudyStatusName(m_study->Statuses[*m_study->Cursor].Status), line});
    }
    m_form->StudyLbl->setText(Text(line));
}

bool TMainForm::SaveStudyStrokes(bool evenUnchanged) {
    if (!m_study || !m_study->Row) return true;
    const std::size_t row = *m_study->Row;
    const TStrokeKinds kinds = StrokeKindsOf(m_state.ScribbleMap);
    if (!kinds.Gum && !kinds.Background) return true;  // nothing painted: nothing to keep
    const bool changed = m_state.ScribbleSerial != m_study->SavedSerial;
    if (!changed && !evenUnchanged && IsFile(StudyScribblesFile(m_study->Study, row))) return true;
    m_study->SavedSerial = m_state.ScribbleSerial;
    if (m_study->Writable) {
        try {
            if (SaveStudyScribbles(m_study->Study, row, m_state.ScribbleMap)) WriteStudy(m_study->Study);
            m_study->Unsaved.erase(row);
            m_study->Statuses[row] = StudyRowStatus(m_study->Study, row, m_study->Results[row]);
            return true;
        } catch (const EFileError& e) {
            m_study->Writable = false;
            m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                             Format(StrRes::StudyStrokesKeptFormat, {Utf8FromPath(e.File), e.Reason}));
        }
    }
    m_study->Unsaved[row] = m_state.ScribbleMap;
    return false;
}

void TMainForm::LeaveStudyRow() {
    if (!m_study || !m_study->Row) return;
    SaveStudyStrokes(false);
    m_study->Row.reset();
}

void TMainForm::OpenStudyRow(std::size_t row) {
    if (!m_study || row >= m_study->Study.Rows.size()) return;
    if (m_study->Row == row) return;
    LeaveStudyRow();
    m_study->Cursor = row;
    TStudy& study = m_study->Study;
    const TManifestRow& manifest = study.Rows[row].Manifest;
    const std::vector<std::filesystem::path> images = RowImages(study, row);
    const bool missing = std::any_of(images.begin(), images.end(), [](const auto& p) { return !IsFile(p); });
    if (missing || !OpenImageFiles(images, true)) {
        // The walk goes on; the row says why in the panel and its tool tip.
        m_study->Statuses[row] = StudyRowStatus(study, row, m_study->Results[row]);
        if (m_study->Statuses[row].Status != TStudyStatus::Error)
            m_study->Statuses[row] = {TStudyStatus::Error, StrRes::StudyPhotographNotOpened};
        TellStudy(AsSentence(m_study->Statuses[row].Reason));
        ShowStudyPanel();
        // Marked in the results file as the batch tool marks it.
        QueueStudyRowAnalysis(row);
        return;
    }
    // The row's own choices, as the batch tool applies them.
    Ui::TMainForm& f = *m_form;
    const TSpecimenOptions& cells = manifest.Overrides;
    try {
        if (cells.ColourSpace) f.ColorSpaceCB->setCurrentIndex(ColourSpaceIndexOf(*cells.ColourSpace));
        if (cells.Gum) f.CalibrationCB->setCurrentIndex(GumIndexOf(*cells.Gum, m_state.CalibrationGums));
        if (cells.Constriction) {
            m_state.ErodeForeground = ConstrictionOf(*cells.Constriction);
            const QSignalBlocker block(f.ErodeCB);
            f.ErodeCB->setCurrentIndex(ConstrictionItemIndex(m_state.ErodeForeground));
        }
    } catch (const std::invalid_argument&) {
        // The row's status names the cell.
    }
    {
        m_openingRow = true;
        if (cells.Cycles) f.ChewCyclesEd->setText(Text(*cells.Cycles));
        m_openingRow = false;
    }
    // Strokes: kept in memory, else the row's file, else proposed.
    m_study->Row = row;
    const std::filesystem::path strokes = StudyScribblesFile(study, row);
    if (const auto kept = m_study->Unsaved.find(row); kept != m_study->Unsaved.end()) {
        ReplaceStrokes(m_state, m_view, kept->second);
        ShowView();
        m_study->SavedSerial = 0;
    } else {
        if (IsFile(strokes)) LoadScribbleFile(strokes);
        else if (m_state.ProposeStrokesOnOpening) ActionProposeStrokesExecute();
        // Proposed strokes are kept once the user calculates or changes them.
        m_study->SavedSerial = m_state.ScribbleSerial;
    }
    m_study->Statuses[row] = StudyRowStatus(study, row, m_study->Results[row]);
    ShowStudyPanel();
}

void TMainForm::StepStudyRow(int step) {
    if (!m_study || m_study->Study.Rows.empty()) return;
    const auto count = static_cast<std::ptrdiff_t>(m_study->Study.Rows.size());
    const std::ptrdiff_t from = m_study->Cursor ? static_cast<std::ptrdiff_t>(*m_study->Cursor) : -step;
    const std::ptrdiff_t to = from + step;
    if (to < 0 || to >= count) return;
    OpenStudyRow(static_cast<std::size_t>(to));
}

void TMainForm::StudyCyclesChanged() {
    if (!m_study || !m_study->Row || m_openingRow) return;
    const std::size_t row = *m_study->Row;
    const std::string text = m_state.ChewCyclesText;
    if (!ValidChewingCycles(text) || m_study->Study.Rows[row].Manifest.Overrides.Cycles == text) return;
    SetStudyCell(m_study->Study, row, "cycles", text);
    if (m_study->Writable) {
        try {
            WriteStudy(m_study->Study);
        } catch (const EFileError& e) {
            m_study->Writable = false;
            m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                             Format(StrRes::StudyStrokesKeptFormat, {Utf8FromPath(e.File), e.Reason}));
        }
    }
    m_study->Statuses[row] = StudyRowStatus(m_study->Study, row, m_study->Results[row]);
    ShowStudyPanel();
}

TRowAnalysisOptions TMainForm::StudyAnalysisOptions(const TSettings& file) const {
    // The window's choices where they differ from the settings file's, so
    // that the batch tool, given that file, makes the same rows.
    TRowAnalysisOptions options;
    TSpecimenOptions& d = options.Defaults;
    if (m_state.ColourSpace != file.General.ColourSpace) d.ColourSpace = ColourSpaceName(m_state.ColourSpace);
    if (m_state.CalibrationIndex != InitialCalibrationIndex(file.CalibrationGums.size()))
        d.Gum = std::to_string(m_state.CalibrationIndex);
    if (m_state.ErodeForeground != file.General.ErodeForeground) d.Constriction = std::to_string(m_state.ErodeForeground);
    if (m_state.RescaleImage != file.General.RescaleImage) d.Rescale = m_state.RescaleImage;
    if (m_state.ExportFullPath != file.General.ExportFullPath) d.FullPath = m_state.ExportFullPath;
    return options;
}

TSettings TMainForm::StudySettings() const {
    // The settings file as the batch tool reads it; the window's own when it cannot be read.
    TSettings settings;
    settings.General = GeneralSettingsOf(m_state);
    settings.CalibrationGums = m_state.CalibrationGums;
    if (!m_state.IniReadFileName.empty()) {
        TSettings read;
        if (!ReadIniSettings(m_state.IniReadFileName, read)) settings = std::move(read);
    }
    return settings;
}

void TMainForm::QueueStudyRowAnalysis(std::size_t row) {
    TSettings settings = StudySettings();
    TRowAnalysisOptions options = StudyAnalysisOptions(settings);
    // The results file's row is made by the batch tool's own code from the
    // files as saved, away from the window's thread.
    // The row as the batch tool reads it (a row without strokes is an error there).
    TManifestRow manifest = ManifestRowOf(m_study->Study.Table, m_study->Study.Rows[row].Record);
    m_jobs->Post([this, generation = m_study->Generation, row, manifest = std::move(manifest),
                  file = m_study->Study.File, settings = std::move(settings), options = std::move(options)] {
        TCsvRecord result = AnalyseManifestRow(manifest, file, settings, options);
        QMetaObject::invokeMethod(this, [this, generation, row, result = std::move(result)] {
            StudyRowAnalysed(generation, row, result);
        }, Qt::QueuedConnection);
    });
}

void TMainForm::StudyRowCalculated() {
    if (!m_study || !m_study->Row) return;
    const std::size_t row = *m_study->Row;
    // The row's cycles are the ones calculated with.
    if (ValidChewingCycles(m_state.ChewCyclesText) &&
        m_study->Study.Rows[row].Manifest.Overrides.Cycles != m_state.ChewCyclesText)
        StudyCyclesChanged();
    if (!SaveStudyStrokes(true)) {
        TellStudy(StrRes::StudyResultsNotWritten);
        ShowStudyPanel();
        return;
    }
    m_study->Statuses[row] = StudyRowStatus(m_study->Study, row, m_study->Results[row]);
    QueueStudyRowAnalysis(row);
    ShowStudyPanel();
}

void TMainForm::StudyRowAnalysed(std::uint64_t generation, std::size_t row, const TCsvRecord& result) {
    if (!m_study || m_study->Generation != generation || row >= m_study->Study.Rows.size()) return;
    m_study->Results[row] = result;
    m_study->Statuses[row] = StudyRowStatus(m_study->Study, row, m_study->Results[row]);
    ShowStudyPanel();
    if (!m_study->Writable) return;
    m_jobs->Post([this, study = m_study->Study, results = m_study->Results] {
        try {
            WriteStudyResults(study, results);
        } catch (const EFileError& e) {
            const std::string line = Format(StrRes::CouldNotWriteFileFormat, {Utf8FromPath(e.File)}) + " (" + e.Reason + ")";
            QMetaObject::invokeMethod(this, [this, line] { TellStudy(line); }, Qt::QueuedConnection);
        }
    });
}

void TMainForm::ActionCalculateNextExecute() {
    if (!m_study) return;
    if (!RunCalculate()) return;
    if (ResultsStanding(m_state) == TResultsStanding::NoSpecimen) {
        TellClause(NoSpecimenReason(m_state));
        return;
    }
    std::vector<TStudyRowStatus> statuses = m_study->Statuses;
    const std::size_t here = m_study->Cursor.value_or(0);
    if (here < statuses.size()) statuses[here].Status = TStudyStatus::Done;  // its results are on their way
    const auto next = NextRowNotDone(statuses, here + 1);
    if (!next) {
        TellStudy(StrRes::StudyAllDone);
        return;
    }
    OpenStudyRow(*next);
}

void TMainForm::FinishStudyWork() {
    m_jobs->Drain();
    QCoreApplication::sendPostedEvents(this);
    // A row's analysis posts the writing of the results file when it is shown.
    m_jobs->Drain();
    QCoreApplication::sendPostedEvents(this);
}

void TMainForm::ActionSendStudyExecute() {
    if (!m_study) return;
    FinishStudyWork();
    // The results file's columns, the done specimens in the study's order.
    TSheetTable table;
    table.Header = ResultsTableHeader();
    for (std::size_t r = 0; r < m_study->Study.Rows.size(); ++r)
        if (m_study->Statuses[r].Status == TStudyStatus::Done && m_study->Results[r])
            table.Rows.push_back(*m_study->Results[r]);
    if (table.Rows.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::StudyNothingToSend);
        return;
    }
    if (!m_sender)
        m_sender = std::make_unique<TSpreadsheetSender>(m_options.Spreadsheet ? m_options.Spreadsheet
                                                                              : SystemSpreadsheetProgram());
    std::optional<TMessage> failure;
    try {
        const TBusyScope busy(m_ui);
        failure = m_sender->SendTable(table, Utf8FromPath(m_study->Study.File.stem()));
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    if (failure) m_ui.ShowMessage(*failure);
}

void TMainForm::ActionSaveStudyReportExecute() {
    if (!m_study) return;
    FinishStudyWork();
    // The rows analysed so far, as their results rows say.
    std::vector<TManifestRow> rows;
    std::vector<TCsvRecord> results;
    for (std::size_t r = 0; r < m_study->Study.Rows.size(); ++r)
        if (m_study->Results[r]) {
            rows.push_back(ManifestRowOf(m_study->Study.Table, m_study->Study.Rows[r].Record));
            results.push_back(*m_study->Results[r]);
        }
    if (results.empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::StudyNothingToSend);
        return;
    }
    std::filesystem::path proposed = m_study->Study.File;
    proposed.replace_extension(".report.pdf");
    const auto file = AskSaveFileName(this, m_form->ActionSaveStudyReport->text().remove("..."),
                                      StrRes::SavePdfFilter, "pdf", proposed);
    if (file.empty()) return;
    try {
        const TBusyScope busy(m_ui);
        TSettings settings = StudySettings();
        SaveStudyReport(m_study->Study.File, rows, results, settings, StudyAnalysisOptions(settings),
                        Utf8FromPath(m_study->Study.File.stem()), file);
    } catch (const EFileError& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::CouldNotSaveReportFormat, {Utf8FromPath(e.File), e.Reason}));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TMainForm::ActionSaveStudyAsExecute() {
    if (!m_study) return;
    const auto file = AskSaveFileName(this, m_form->ActionSaveStudyAs->text().remove("..."), StrRes::StudyFileFilter,
                                      "csv", m_study->Study.File.filename());
    if (file.empty()) return;
    SaveStudyStrokes(false);
    try {
        const TBusyScope busy(m_ui);
        TStudy copy = CopyStudyTo(m_study->Study, file, m_study->Unsaved);
        m_study->Study = std::move(copy);
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, e.what());
        return;
    }
    const std::filesystem::path saved = m_study->Study.File;
    m_study->Row.reset();  // its strokes are in the copy now
    OpenStudy(saved);
}

}  // namespace mixalys
