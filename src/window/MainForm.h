#pragma once
// The main window: its life cycle, commands, menus and the results panel.
// Handlers read the controls, call the core and show what it returns; the
// work itself is done by the commands in src/app.

#include "app/AnalysisCommands.h"
#include "app/ProgramState.h"
#include "window/WindowUserInterface.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TMainForm;
}

namespace mixalys {

// What the program entry passes on: the executable (the settings file lives
// beside it) and the files named on the command line.
struct TStartOptions {
    std::filesystem::path Executable;
    std::vector<std::filesystem::path> Images;  // opened as the open command opens them
    std::filesystem::path Scribbles;            // loaded after the images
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
    // shows the picture. False when a file could not be decoded (the user
    // has been told; nothing changed).
    bool OpenImageFiles(const std::vector<std::filesystem::path>& files);

    // Command handlers
    void ActionExitExecute();
    void ActionAboutExecute();
    void ActionRescaleImageTogExecute();
    void ActionThresholdThumbExecute();
    void ActionExportFullPathExecute();
    void ActionCalculateExecute();

    // Control handlers
    void ColorSpaceCBChange();
    void ErodeCBChange();
    void CalibrationCBChange();
    void GraphTypeRGClick();
    void ChewCyclesEdChange();

    // The Plot tab's controls
    void PointSizeTBChange();
    void PointSmoothCBClick();
    void AxesOptionCBChange();
    void ActionAnaglyphExecute();

    // Recomputes the statistics and shows the results text and graph.
    void CalcResults();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // FormMouseWheel: the wheel zooms the plot while its tab is on top.
    void wheelEvent(QWheelEvent* event) override;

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
    void SetUpPlot();
    // The picture has changed: the view and the plot show it again.
    void PictureChanged();
    void ShowError(const std::exception& error);

    std::unique_ptr<Ui::TMainForm> m_form;
    ProgramState m_state;
    TWindowUserInterface m_ui{this};
    TStartOptions m_options;
    bool m_shown = false;
};

}  // namespace mixalys
