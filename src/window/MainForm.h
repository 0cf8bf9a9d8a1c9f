#pragma once
// The main window: its life cycle, commands, menus and the results panel.
// Handlers read the controls, call the core and show what it returns; the
// work itself is done by the commands in src/app.

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "app/specimen/ProgramState.h"
#include "app/run/ResultsTable.h"
#include "app/study/StudySession.h"
#include "app/specimen/MeasureCommands.h"
#include "window/WindowUserInterface.h"

#include <QLabel>
#include <QSpinBox>
#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Ui {
class TMainForm;
}

namespace mixalys {

class ISpreadsheetProgram;
class TSpreadsheetSender;
class TJobQueue;
class TStudyPanel;

// The results text as the clipboard takes it: every line ended by CR LF.
QString ResultsText(const ProgramState& state);

// What the program entry passes on: the executable (the settings file lives
// beside it) and the files named on the command line.
struct TStartOptions {
    std::filesystem::path Executable;
    std::vector<std::filesystem::path> Images;  // opened as the open command opens them
    std::filesystem::path Scribbles;            // loaded after the images
    // Where "Send to Excel" sends; the system's spreadsheet program when none.
    std::shared_ptr<ISpreadsheetProgram> Spreadsheet;
    std::filesystem::path Study;  // a study file to open
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TStartOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The state the window owns, and its controls, for the program entry and tests.
    ProgramState& State() { return m_state; }
    Ui::TMainForm& Controls() { return *m_form; }

    // Each dimension of a requested outer size is kept at or above the
    // smallest the window may have, independently of the other.
    static void FormCanResize(int& newWidth, int& newHeight, bool& resize);

    // The open command once files are chosen: opens them, then redraws what
    // shows the picture. Files that cannot be used are named in one message.
    // False when nothing could be opened (the user has been told; nothing
    // changed). With "Propose Strokes on Opening" the picture gets proposed
    // strokes, unless `strokesFollow` (the caller loads strokes next).
    bool OpenImageFiles(const std::vector<std::filesystem::path>& files, bool strokesFollow = false);
    // Loads the strokes of a scribble file; false (the user told, nothing
    // changed) when it cannot be used.
    bool LoadScribbleFile(const std::filesystem::path& file);
    // What dropping `files` does: a study file (.csv) opens the study, one
    // scribble file of the working picture's size loads its strokes,
    // anything else opens as photographs.
    void OpenDroppedFiles(const std::vector<std::filesystem::path>& files);
    // The image view's own state: its size, scroll bars, bitmap and history.
    const TImageViewState& View() const { return m_view; }

    // Command handlers
    void ActionExitExecute();
    void ActionOpenImageExecute();
    void ActionZoomExecute(bool zoomIn);
    void ActionZoomFitExecute();
    void ActionClearScribble(QAction* action);
    void ActionBorderColorExecute();
    void ActionUndoExecute();
    void ActionRedoExecute();
    void ActionLoadScribblesExecute();
    // "Propose Strokes"; the status bar says what came of it. False when
    // nothing was proposed.
    bool ActionProposeStrokesExecute();

    // Studies: a study file opened (the first row to walk opens; false,
    // the user told why, when the file cannot be read or the open study
    // was kept open), its rows walked.
    bool OpenStudy(const std::filesystem::path& file);
    // Keeps the open row's strokes and closes the study; the options return
    // to those before it. Asks first when strokes or results are only in
    // memory; false when the user kept the study open.
    bool CloseStudy();
    void OpenStudyRow(std::size_t row);
    void ActionNewStudyExecute();
    void ActionOpenStudyExecute();
    void ActionSaveStudyAsExecute();
    void ActionCalculateNextExecute();
    void ActionSendStudyExecute();
    void ActionSaveStudyReportExecute();
    void ActionRecalculateStudyExecute();
    // The open study, for tests; nullptr without one.
    const TStudySession* Study() const { return m_study ? &*m_study : nullptr; }
    // Waits until the study's background work is done; for tests and closing.
    void FinishStudyWork();
    void ActionSaveScribblesExecute();
    void ActionSaveRGBExecute();
    void ActionSavePNGExecute();
    void ActionSaveReportExecute();
    void CopyAllButClick();
    void CopyMeasuresButClick();
    void SendExcelButClick();
    void CalcAndSendButClick();
    void ActionAboutExecute();
    void ActionRescaleImageTogExecute();
    void ActionThresholdThumbExecute();
    void ActionExportFullPathExecute();
    void ActionCalculateExecute();

    // Control handlers
    void MainImageMouseDown(QMouseEvent* event);
    void MainImageMouseMove(QMouseEvent* event);
    void MainImageMouseUp(QMouseEvent* event);
    void MainImageMouseWheel(QWheelEvent* event);
    void ScrollHorzVertScroll(TScrollBarKind kind);
    void FormResize();
    void ColorSpaceCBChange();
    void ErodeCBChange();
    void CalibrationCBChange();
    void GraphTypeRGClick();
    void ChewCyclesEdChange();
    void BrushSizeSBChange();

    // The Plot tab's controls
    void PointSizeTBChange();
    void PointSmoothCBClick();
    void AxesOptionCBChange();
    void ActionAnaglyphExecute();

    // Recomputes the statistics and shows the results text and graph.
    void CalcResults();
    // Takes new calibration gums (the editor saved them): refills the
    // calibration box, keeps the selected gum by name where one still has it
    // (else "<none>"), and shows the results with it.
    void ShowCalibrationGums(std::vector<TGumCalibrationData> gums);
    // Shows whether the results on hand belong to the picture, strokes and
    // options on screen: the results text greyed and a line in the status
    // bar when they do not, the reason when Calculate found no specimen.
    void ShowResultsStanding();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // FormMouseWheel: the wheel zooms the plot while its tab is on top.
    void wheelEvent(QWheelEvent* event) override;
    // The results panel's resizing, for the graph that fills its width.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files dropped on the window: photographs open as "Open Images..."
    // opens them; a scribble file of the picture's size is loaded.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    void SetUpCommands();
    void SetUpTexts();
    void ConnectHandlers();
    void ApplyMinimumSize();
    void ShowThumbnail();
    void ShowStoredTurnNote();
    void SetUpPlot();
    void SetUpImageView();
    void SetUpExports();
    // Runs a writer of `file`; a failure is told with the file's name and why.
    void SaveWithReport(const std::filesystem::path& file, const std::function<void()>& save);
    // Mirrors the view's scroll bars and bitmap into its controls.
    void ShowView();
    void UpdateUndoActions();
    // The picture's pixels or mask changed: the plot takes them again.
    void PlotPictureChanged();
    // Brings the plot up to date and draws it.
    void ShowPlot();
    void ShowError(const std::exception& error);
    // Calculate with its refreshes, when the rules let it run; otherwise the
    // user is told why. False when it did not run.
    bool RunCalculate();
    // An information box with a clause of the core's rules as its sentence.
    void TellClause(const std::string& clause);
    // Whether the specimen's pixels may be saved: a picture, and results that
    // belong to it; otherwise the user is told why.
    bool MaySaveResults();
    // The results graph at the width of the results panel, the graph's
    // proportions kept; redrawn at that size.
    void FitResultsGraph();
    // Shows the results text, graph, notes and measures of `statistics`.
    void ShowResults(const TResultStatistics& statistics, const TSpecimenMeasures& measures);
    // Fills the Measures tab.
    void ShowMeasures(const TSpecimenMeasures& measures, const TResultStatistics& statistics);
    // Studies (MainFormStudy.cpp)
    void SetUpStudy();
    void UpdateStudyActions();
    void ShowRecentStudies();
    void RememberRecentStudy(const std::filesystem::path& file);
    void TellStudy(const std::string& line);
    void ShowStudyPanel();
    void StepStudyRow(int step);
    // Runs a command of the study; when another program changed the study
    // file in a cell this window changed too, the user chooses which to
    // keep (this window's: the command runs again). False when it did not
    // run through.
    bool RunStudyCommand(const std::function<void()>& command);
    // Asks what to do with work only in memory before the study closes;
    // false to keep it open.
    bool AskAboutUnsavedStudy();
    // The user changed a choice of the open row (see TStudySession::ChoiceChanged).
    void StudyChoiceChanged(std::string_view column, const std::string& value);
    // After a Calculate: the open row's strokes and results kept.
    void StudyRowCalculated(const TSpecimenCalculation& calculation);
    // The controls show the state's colour space, gum, constriction and cycles.
    void ShowChoices();
    // What shows a picture just put into the state: its size, the brush,
    // the view and the plot.
    void ShowPictureOpened();
    TSpecimenChoices WindowChoices() const;
    // The settings file as the batch tool reads it; the window's own when it
    // cannot be read.
    TSettings StudySettings() const;

    std::unique_ptr<Ui::TMainForm> m_form;
    ProgramState m_state;
    TWindowUserInterface m_ui{this};
    TImageViewState m_view;
    TStartOptions m_options;
    QString m_lastOpenFolder;
    bool m_plotStale = false;  // the plot's picture is older than the state's
    std::unique_ptr<TSpreadsheetSender> m_sender;  // made at the first transfer
    bool m_shown = false;
    QLabel* m_standingLabel = nullptr;  // the status bar's line on the results
    QSpinBox* m_brushSize = nullptr;    // the brush's radius, in the tool bar
    TResultStatistics m_shownStatistics;  // what the results graph shows
    TMeasuresTable m_measuresTable;       // what the Measures tab shows
    std::optional<bool> m_shownStale;   // whether the results text is shown greyed
    std::optional<TStudySession> m_study;  // the open study
    TStudyPanel* m_studyPanel = nullptr;   // its Specimens panel
    std::unique_ptr<TJobQueue> m_jobs;     // its recalculation, away from the window's thread
    std::string m_calculatedAt;  // when the results shown were calculated (ISO 8601)
    bool m_showingChoices = false;  // the controls are being set by the program: not the user's choices
};

}  // namespace mixalys
