// The main window's life cycle, its commands and menus.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "app/settings/CalibrationGums.h"
#include "window/Hints.h"
#include "app/specimen/ImageCommands.h"
#include "app/settings/Settings.h"
#include "common/ProgramVersion.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ImageErrors.h"
#include "export/SpreadsheetSender.h"
#include "qtgui/QtGui.h"
#include "window/CalibrationDialog.h"
#include "window/JobQueue.h"
#include "window/OrvaneMenus.h"
#include "window/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>

// Outside any namespace, as the resource system wants it.
static void RegisterIcons() { Q_INIT_RESOURCE(Icons); }

namespace mixalys {

namespace {

// The commands: caption, hint, icon (an index into the icon list, or none)
// and tag.
struct TCommand {
    QAction* Ui::TMainForm::*Action;
    const char* Caption;
    const char* Hint;  // nullptr: none
    int Icon;          // -1: none
    int Tag;
};

const TCommand kCommands[] = {
    {&Ui::TMainForm::ActionExit, StrRes::ActionExitCaption, StrRes::ActionExitHint, 1, 0},
    {&Ui::TMainForm::ActionOpenImage, StrRes::ActionOpenImageCaption, StrRes::ActionOpenImageHint, 2, 0},
    {&Ui::TMainForm::ActionAbout, StrRes::ActionAboutCaption, StrRes::ActionAboutHint, -1, 0},
    {&Ui::TMainForm::ActionAnaglyph, StrRes::ActionAnaglyphCaption, StrRes::ActionAnaglyphHint, 3, 0},
    {&Ui::TMainForm::ActionZoomIn, StrRes::ActionZoomInCaption, StrRes::ActionZoomInHint, 5, 0},
    {&Ui::TMainForm::ActionZoomOut, StrRes::ActionZoomOutCaption, StrRes::ActionZoomOutHint, 6, 0},
    {&Ui::TMainForm::ActionZoomFit, StrRes::ActionZoomFitCaption, StrRes::ActionZoomFitHint, 7, 0},
    {&Ui::TMainForm::ActionRescaleImageTog, StrRes::ActionRescaleImageCaption, StrRes::ActionRescaleImageHint, -1, 0},
    {&Ui::TMainForm::ActionThresholdThumb, StrRes::ActionThresholdThumbCaption, StrRes::ActionThresholdThumbHint, -1, 0},
    {&Ui::TMainForm::ActionExportFullPath, StrRes::ActionExportFullPathCaption, StrRes::ActionExportFullPathHint, -1, 0},
    {&Ui::TMainForm::ActionClearBack, StrRes::ActionClearBackCaption, StrRes::ActionClearBackHint, 8, 2},
    {&Ui::TMainForm::ActionClearAll, StrRes::ActionClearAllCaption, StrRes::ActionClearAllHint, 9, 0},
    {&Ui::TMainForm::ActionClearFore, StrRes::ActionClearForeCaption, StrRes::ActionClearForeHint, 10, 1},
    {&Ui::TMainForm::ActionBorderColor, StrRes::ActionBorderColorCaption, nullptr, -1, 0},
    {&Ui::TMainForm::ActionCalculate, StrRes::ActionCalculateCaption, nullptr, -1, 0},
    {&Ui::TMainForm::ActionProposeStrokes, StrRes::ActionProposeStrokesCaption, StrRes::ActionProposeStrokesHint, 11, 0},
    {&Ui::TMainForm::ActionSaveReport, StrRes::ActionSaveReportCaption, StrRes::ActionSaveReportHint, -1, 0},
    {&Ui::TMainForm::ActionSaveStudyReport, StrRes::ActionSaveStudyReportCaption, StrRes::ActionSaveStudyReportHint,
     -1, 0},
    {&Ui::TMainForm::ActionNewStudy, StrRes::ActionNewStudyCaption, StrRes::ActionNewStudyHint, -1, 0},
    {&Ui::TMainForm::ActionOpenStudy, StrRes::ActionOpenStudyCaption, StrRes::ActionOpenStudyHint, -1, 0},
    {&Ui::TMainForm::ActionSaveStudyAs, StrRes::ActionSaveStudyAsCaption, StrRes::ActionSaveStudyAsHint, -1, 0},
    {&Ui::TMainForm::ActionCloseStudy, StrRes::ActionCloseStudyCaption, StrRes::ActionCloseStudyHint, -1, 0},
    {&Ui::TMainForm::ActionSendStudy, StrRes::ActionSendStudyCaption, StrRes::ActionSendStudyHint, -1, 0},
    {&Ui::TMainForm::ActionCalculateNext, StrRes::ActionCalculateNextCaption, StrRes::ActionCalculateNextHint, -1, 0},
    {&Ui::TMainForm::ActionRecalculateStudy, StrRes::ActionRecalculateStudyCaption, StrRes::ActionRecalculateStudyHint,
     -1, 0},
    {&Ui::TMainForm::ActionNextSpecimen, StrRes::ActionNextSpecimenCaption, StrRes::ActionNextSpecimenHint, -1, 0},
    {&Ui::TMainForm::ActionPreviousSpecimen, StrRes::ActionPreviousSpecimenCaption, StrRes::ActionPreviousSpecimenHint,
     -1, 0},
    {&Ui::TMainForm::ActionProposeOnOpening, StrRes::ActionProposeOnOpeningCaption, StrRes::ActionProposeOnOpeningHint,
     -1, 0},
    {&Ui::TMainForm::ActionSaveRGB, StrRes::ActionSaveRGBCaption, StrRes::ActionSaveRGBHint, -1, 0},
    {&Ui::TMainForm::ActionSavePNG, StrRes::ActionSavePNGCaption, StrRes::ActionSavePNGHint, -1, 0},
    {&Ui::TMainForm::ActionLoadScribbles, StrRes::ActionLoadScribblesCaption, StrRes::ActionLoadScribblesHint, -1, 0},
    {&Ui::TMainForm::ActionSaveScribbles, StrRes::ActionSaveScribblesCaption, StrRes::ActionSaveScribblesHint, -1, 0},
    {&Ui::TMainForm::ActionUndo, StrRes::ActionUndoCaption, StrRes::ActionUndoHint, -1, 0},
    {&Ui::TMainForm::ActionRedo, StrRes::ActionRedoCaption, StrRes::ActionRedoHint, -1, 0},
    {&Ui::TMainForm::ActionBrushSmaller, StrRes::ActionBrushSmallerCaption, StrRes::ActionBrushSmallerHint, -1, -1},
    {&Ui::TMainForm::ActionBrushLarger, StrRes::ActionBrushLargerCaption, StrRes::ActionBrushLargerHint, -1, 1},
    {&Ui::TMainForm::ActionScaleBrush, StrRes::ActionScaleBrushCaption, StrRes::ActionScaleBrushHint, -1, 0},
    {&Ui::TMainForm::ActionTurnUpright, StrRes::ActionTurnUprightCaption, StrRes::ActionTurnUprightHint, -1, 0},
    {&Ui::TMainForm::ActionCalibrationGums, StrRes::ActionCalibrationGumsCaption, StrRes::ActionCalibrationGumsHint, -1, 0},
};

// Gives a control a hint whose short part is its tool tip and whose long
// part shows in the status bar.
template <class Target>
void SetHint(Target* target, const char* hint) {
    const THint parts = SplitHint(hint);
    target->setToolTip(QString::fromStdString(parts.Short));
    target->setStatusTip(QString::fromStdString(parts.Long));
}

// The picture of the icon list at `index`.
QIcon ListIcon(int index) { return QIcon(QStringLiteral(":/icons/%1.png").arg(index)); }

}  // namespace

TMainForm::TMainForm(TStartOptions options, QWidget* parent)
    : QMainWindow(parent), m_form(std::make_unique<Ui::TMainForm>()), m_options(std::move(options)) {
    ::RegisterIcons();
    InstallQtGui();  // BMP files and the results graph
    m_form->setupUi(this);
    FormCreate();
}

TMainForm::~TMainForm() {
    // The controls go after this object's own members (m_form among them):
    // nothing they send while being taken apart may reach the handlers.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    // A study's last results are written before the window goes.
    m_jobs.reset();
    FormDestroy();
}

void TMainForm::FormCreate() {
    Ui::TMainForm& f = *m_form;
    // Drop-down menus painted the program's way; the rest keeps the look of
    // the style underneath.
    if (!dynamic_cast<TOrvaneMenuStyle*>(QApplication::style())) QApplication::setStyle(new TOrvaneMenuStyle);
    // The desktop's general font family at 8 points, for every control.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    setFont(font);
    for (QMenu* menu : {f.MenuFile, f.MenuRecentStudies, f.MenuEdit, f.MenuCalculate, f.MenuOptions, f.MenuHelp})
        menu->setFont(font);

    setAcceptDrops(true);
    SetUpCommands();
    SetUpTexts();
    ConnectHandlers();
    SetUpImageView();
    SetUpExports();
    SetUpStudy();

    m_state.ViewBitmap.emplace(f.MainImage->width(), f.MainImage->height(), 255);
    m_state.ImageWidth = 0;
    m_state.ImageHeight = 0;
    m_state.Scribbling = false;
    // Nothing to scroll before the first picture.
    f.ScrollHorz->setEnabled(false);
    f.ScrollVert->setEnabled(false);
    f.Image1->SetPicture({});
    QImage graph(ResultsGraphWidth, ResultsGraphHeight, QImage::Format_RGB888);
    graph.fill(Qt::white);
    f.Image2->setPixmap(QPixmap::fromImage(graph));

    // The lists, each selected by program without running its change handler.
    {
        const QSignalBlocker block(f.ColorSpaceCB);
        for (const char* name : ColourSpaceNames) f.ColorSpaceCB->addItem(Text(name));
        f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
    }
    const TSettingsFileLocation settingsFile = LocateSettingsFile(m_options.Executable);
    m_state.IniFileName = Utf8FromPath(settingsFile.WriteTo);
    m_state.IniReadFileName = Utf8FromPath(settingsFile.ReadFrom);
    {
        const QSignalBlocker block(f.ErodeCB);
        for (const std::string& item : ConstrictionItemTexts()) f.ErodeCB->addItem(QString::fromStdString(item));
        f.ErodeCB->setCurrentIndex(0);
    }

    // The settings file. Setting the cycles box's text runs its change
    // handling, as an edit by the user would.
    TSettings settings;
    settings.General = GeneralSettingsOf(m_state);
    std::optional<TMessage> unreadable;
    std::vector<std::string> notUsed;
    {
        const TBusyScope busy(m_ui);
        unreadable = ReadIniSettings(m_state.IniReadFileName, settings, &notUsed);
    }
    if (unreadable) {
        // The user's file stays as it is: nothing is written on close.
        m_state.IniFileName.clear();
        m_ui.ShowMessage(*unreadable);
    } else if (const auto message = SettingsNotUsedMessage(m_state.IniReadFileName, notUsed)) {
        m_ui.ShowMessage(*message);
    }
    ApplyGeneralSettings(settings.General, m_state);
    m_state.CalibrationGums = settings.CalibrationGums;
    f.ActionRescaleImageTog->setChecked(m_state.RescaleImage);
    f.ActionThresholdThumb->setChecked(m_state.ThresholdThumbnail);
    f.ActionExportFullPath->setChecked(m_state.ExportFullPath);
    f.ActionScaleBrush->setChecked(m_state.ScaleBrush);
    f.ActionProposeOnOpening->setChecked(m_state.ProposeStrokesOnOpening);
    f.ActionTurnUpright->setChecked(m_state.TurnUpright);
    {
        const QSignalBlocker block(m_brushSize);
        m_brushSize->setValue(m_state.ScribbleRadius);
    }
    {
        const QSignalBlocker block(f.ColorSpaceCB);
        f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
    }
    f.ChewCyclesEd->setText(QString::fromStdString(settings.General.ChewCyclesText));

    {
        const QSignalBlocker block(f.CalibrationCB);
        f.CalibrationCB->addItem(Text(StrRes::None));
        // Long gum names are cut in the box: the whole name is its tool tip.
        for (const TGumCalibrationData& gum : m_state.CalibrationGums) {
            f.CalibrationCB->addItem(QString::fromStdString(gum.name));
            f.CalibrationCB->setItemData(f.CalibrationCB->count() - 1, QString::fromStdString(gum.name), Qt::ToolTipRole);
        }
        m_state.CalibrationIndex = InitialCalibrationIndex(m_state.CalibrationGums.size());
        f.CalibrationCB->setCurrentIndex(m_state.CalibrationIndex);
        f.CalibrationCB->setToolTip(f.CalibrationCB->currentText());
    }
    {
        // A radius that is none of the items leaves "<none>" shown; the
        // radius itself stays in force.
        const QSignalBlocker block(f.ErodeCB);
        f.ErodeCB->setCurrentIndex(ConstrictionItemIndex(m_state.ErodeForeground));
    }
    UpdateStudyActions();
}

void TMainForm::SetUpCommands() {
    Ui::TMainForm& f = *m_form;
    for (const TCommand& c : kCommands) {
        QAction* action = f.*c.Action;
        action->setText(Text(c.Caption));
        if (c.Hint) SetHint(action, c.Hint);
        if (c.Icon >= 0) action->setIcon(ListIcon(c.Icon));
        action->setData(c.Tag);
    }
    f.ActionOpenImage->setShortcut(QKeySequence::Open);
    f.ActionExit->setShortcut(QKeySequence::Quit);
    f.ActionZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    f.ActionZoomOut->setShortcut(QKeySequence::ZoomOut);
    f.ActionZoomFit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    f.ActionCalculate->setShortcut(QKeySequence(Qt::Key_F5));
    f.ActionProposeStrokes->setShortcut(QKeySequence(Qt::Key_F6));
    f.ActionBrushSmaller->setShortcut(QKeySequence(Qt::Key_BracketLeft));
    f.ActionBrushLarger->setShortcut(QKeySequence(Qt::Key_BracketRight));
    // Shortcuts work wherever the focus is in the window.
    for (const TCommand& c : kCommands) addAction(f.*c.Action);

    f.ToolBar1->setIconSize(QSize(TOrvaneMenuStyle::IconSize, TOrvaneMenuStyle::IconSize));
    for (QToolBar* bar : {f.ToolBar1, f.ToolBarPlot})
        for (QAction* action : bar->actions())
            if (QWidget* button = bar->widgetForAction(action); button && !action->isSeparator()) {
                button->setFixedSize(29, 28);
                button->setAccessibleName(action->text());
            }
    // The brush's size, beside the commands that clear strokes.
    f.ToolBar1->addSeparator();
    m_brushSize = new QSpinBox(f.ToolBar1);
    m_brushSize->setObjectName(QStringLiteral("BrushSizeSB"));
    m_brushSize->setRange(MinBrushRadius, MaxBrushRadius);
    m_brushSize->setSuffix(Text(StrRes::BrushSizeSuffix));
    m_brushSize->setMinimumWidth(m_brushSize->fontMetrics().horizontalAdvance(QStringLiteral("60 px")) + 36);
    m_brushSize->setAccessibleName(Text(StrRes::AccessibleBrushSize));
    if (auto* edit = m_brushSize->findChild<QLineEdit*>()) edit->setAccessibleName(Text(StrRes::AccessibleBrushSize));
    SetHint(m_brushSize, StrRes::BrushSizeHint);
    f.ToolBar1->addWidget(m_brushSize);
}

void TMainForm::SetUpTexts() {
    Ui::TMainForm& f = *m_form;
    f.PageControl1->setTabText(f.PageControl1->indexOf(f.TabImage), Text(StrRes::TabImage));
    f.PageControl1->setTabText(f.PageControl1->indexOf(f.TabPlot), Text(StrRes::TabPlot));
    f.PageControl1->setTabText(f.PageControl1->indexOf(f.TabMeasures), Text(StrRes::TabMeasures));
    f.CopyMeasuresBut->setText(Text(StrRes::ButtonCopy));
    SetHint(f.CopyMeasuresBut, StrRes::CopyMeasuresHint);
    f.MeasuresTable->setAccessibleName(Text(StrRes::AccessibleMeasures));
    f.MeasuresTable->verticalHeader()->hide();
    f.MeasuresTable->verticalHeader()->setDefaultSectionSize(f.MeasuresTable->fontMetrics().height() + 8);
    f.MeasuresTable->horizontalHeader()->setStretchLastSection(false);
    f.MeasuresNotesLbl->setText(Text(StrRes::MeasuresEmpty));
    f.MenuFile->setTitle(Text(StrRes::MenuFile));
    f.MenuRecentStudies->setTitle(Text(StrRes::MenuRecentStudies));
    f.MenuCalculate->setTitle(Text(StrRes::MenuCalculate));
    f.MenuOptions->setTitle(Text(StrRes::MenuOptions));
    f.MenuHelp->setTitle(Text(StrRes::MenuHelp));
    f.MenuEdit->setTitle(Text(StrRes::MenuEdit));

    // Labels name their controls, for the eye and for assistive technology.
    const std::pair<QLabel*, QWidget*> labelled[] = {{f.ColorSpaceLbl, f.ColorSpaceCB},
                                                     {f.CalibrationLbl, f.CalibrationCB},
                                                     {f.ErodeLbl, f.ErodeCB},
                                                     {f.ChewCyclesLbl, f.ChewCyclesEd}};
    const char* labels[] = {StrRes::LabelColourSpace, StrRes::LabelCalibrationGum, StrRes::LabelConstriction,
                            StrRes::LabelChewingCycles};
    for (std::size_t i = 0; i < std::size(labelled); ++i) {
        auto [label, control] = labelled[i];
        label->setText(Text(labels[i]));
        label->setBuddy(control);
        QString name = Text(labels[i]);
        if (name.endsWith(':')) name.chop(1);
        control->setAccessibleName(name);
    }
    f.GraphTypeRG->setTitle(Text(StrRes::GraphTypeCaption));
    f.GraphTypeFullRB->setText(Text(StrRes::GraphTypeFullCycleRange));
    f.GraphTypeGaussRB->setText(Text(StrRes::GraphTypeGaussCurve));
    f.GraphTypeGaussRB->setChecked(true);
    f.CopyAllBut->setText(Text(StrRes::ButtonCopy));
    SetHint(f.CopyAllBut, StrRes::CopyHint);
    f.SendExcelBut->setText(Text(StrRes::ButtonSendToExcel));
    SetHint(f.SendExcelBut, StrRes::SendToExcelHint);
    f.CalcAndSendBut->setText(Text(StrRes::ButtonCalcAndSend));
    f.CalcBut->setText(Text(StrRes::ActionCalculateCaption));
    f.PointSmoothCB->setText(Text(StrRes::SmoothPoints));
    SetHint(f.PointSizeTB, StrRes::PointSizeHint);
    for (const char* axes : {StrRes::AxesNone, StrRes::AxesBox, StrRes::AxesTripod, StrRes::AxesCross})
        f.AxesOptionCB->addItem(Text(axes));
    f.AxesOptionCB->setCurrentIndex(2);
    SetHint(f.MainImage, StrRes::ImageViewHint);

    f.MainImage->setAccessibleName(Text(StrRes::AccessibleImageView));
    f.Image1->setAccessibleName(Text(StrRes::AccessibleThumbnail));
    f.Image2->setAccessibleName(Text(StrRes::AccessibleResultsGraph));
    f.MemoResults->setAccessibleName(Text(StrRes::AccessibleResults));
    f.PointSizeTB->setAccessibleName(Text(StrRes::AccessiblePointSize));
    f.AxesOptionCB->setAccessibleName(Text(StrRes::AccessibleAxes));
    f.PlotPanel->setAccessibleName(Text(StrRes::AccessiblePlot));
    f.ScrollHorz->setAccessibleName(Text(StrRes::AccessibleHorizontalScroll));
    f.ScrollVert->setAccessibleName(Text(StrRes::AccessibleVerticalScroll));
    f.MemoResults->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The scroll bars are reached with Tab too, and then scroll with the keys.
    f.ScrollHorz->setFocusPolicy(Qt::StrongFocus);
    f.ScrollVert->setFocusPolicy(Qt::StrongFocus);
    f.StatusBar1->setSizeGripEnabled(true);
    // Whether the results shown belong to the picture on screen; hints on the
    // controls show over it for a moment.
    m_standingLabel = new QLabel(f.StatusBar1);
    m_standingLabel->setObjectName(QStringLiteral("ResultsStandingLbl"));
    f.StatusBar1->addWidget(m_standingLabel, 1);
    f.GraphNotesLbl->setAccessibleName(Text(StrRes::AccessibleGraphNotes));
    QPalette notes = f.GraphNotesLbl->palette();
    notes.setColor(QPalette::WindowText, QColor(160, 0, 0));
    f.GraphNotesLbl->setPalette(notes);
    // A press on the picture takes the keyboard focus, so that Undo's key
    // undoes a stroke rather than the last edit of a text box.
    f.MainImage->setFocusPolicy(Qt::StrongFocus);
    f.MainImage->SetEmptyText(Text(StrRes::EmptyViewText));
    // A wider window widens the picture; the results panel keeps its width
    // until the user drags the splitter.
    f.BodySplitter->setStretchFactor(0, 1);
    f.BodySplitter->setStretchFactor(1, 0);
    f.PanelRight->installEventFilter(this);
    f.PageControl1->setAccessibleName(Text(StrRes::AccessibleTabs));
    f.PageControl1->tabBar()->setAccessibleName(Text(StrRes::AccessibleTabs));
}

void TMainForm::ConnectHandlers() {
    Ui::TMainForm& f = *m_form;
    connect(f.ActionExit, &QAction::triggered, this, &TMainForm::ActionExitExecute);
    connect(f.ActionAbout, &QAction::triggered, this, &TMainForm::ActionAboutExecute);
    connect(f.ActionRescaleImageTog, &QAction::triggered, this, &TMainForm::ActionRescaleImageTogExecute);
    connect(f.ActionThresholdThumb, &QAction::triggered, this, &TMainForm::ActionThresholdThumbExecute);
    connect(f.ActionExportFullPath, &QAction::triggered, this, &TMainForm::ActionExportFullPathExecute);
    connect(f.ActionCalculate, &QAction::triggered, this, &TMainForm::ActionCalculateExecute);
    connect(m_brushSize, &QSpinBox::valueChanged, this, &TMainForm::BrushSizeSBChange);
    for (QAction* step : {f.ActionBrushSmaller, f.ActionBrushLarger})
        connect(step, &QAction::triggered, this, [this, step] { m_brushSize->stepBy(step->data().toInt()); });
    connect(f.ActionScaleBrush, &QAction::triggered, this,
            [this] { m_state.ScaleBrush = m_form->ActionScaleBrush->isChecked(); });
    connect(f.ActionProposeStrokes, &QAction::triggered, this, &TMainForm::ActionProposeStrokesExecute);
    connect(f.ActionProposeOnOpening, &QAction::triggered, this,
            [this] { m_state.ProposeStrokesOnOpening = m_form->ActionProposeOnOpening->isChecked(); });
    // Takes effect at the next picture opened: the one open keeps its strokes.
    connect(f.ActionTurnUpright, &QAction::triggered, this,
            [this] { m_state.TurnUpright = m_form->ActionTurnUpright->isChecked(); });
    connect(f.ActionCalibrationGums, &QAction::triggered, this, [this] {
        OpenCalibrationDialog(this, m_state,
                              [this](std::vector<TGumCalibrationData> gums) { ShowCalibrationGums(std::move(gums)); });
    });
    connect(f.BodySplitter, &QSplitter::splitterMoved, this, [this] {
        m_state.ResultsPanelWidth = m_form->PanelRight->width();
        FitResultsGraph();
    });
    connect(f.CalcBut, &QPushButton::clicked, this, &TMainForm::ActionCalculateExecute);
    connect(f.ColorSpaceCB, &QComboBox::currentIndexChanged, this, &TMainForm::ColorSpaceCBChange);
    connect(f.ErodeCB, &QComboBox::currentIndexChanged, this, &TMainForm::ErodeCBChange);
    connect(f.CalibrationCB, &QComboBox::currentIndexChanged, this, &TMainForm::CalibrationCBChange);
    connect(f.CalibrationCB, &QComboBox::currentTextChanged, f.CalibrationCB, &QWidget::setToolTip);
    connect(f.GraphTypeFullRB, &QRadioButton::clicked, this, &TMainForm::GraphTypeRGClick);
    connect(f.GraphTypeGaussRB, &QRadioButton::clicked, this, &TMainForm::GraphTypeRGClick);
    connect(f.ChewCyclesEd, &QLineEdit::textChanged, this, &TMainForm::ChewCyclesEdChange);
    connect(f.PointSizeTB, &QSlider::valueChanged, this, &TMainForm::PointSizeTBChange);
    connect(f.PointSmoothCB, &QCheckBox::clicked, this, &TMainForm::PointSmoothCBClick);
    connect(f.AxesOptionCB, &QComboBox::currentIndexChanged, this, &TMainForm::AxesOptionCBChange);
    connect(f.ActionAnaglyph, &QAction::triggered, this, &TMainForm::ActionAnaglyphExecute);
    connect(f.PlotPanel, &TovPanelOpenGL::OpenGLError, this,
            [this](const QString& message) { ShowMessageBox(this, TMessageKind::Error, TMessageButton::Close, message); });
    // The plot shows the current state whenever its tab comes on top.
    connect(f.PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_form->PageControl1->currentWidget() == m_form->TabPlot) ShowPlot();
    });
}

void TMainForm::ShowCalibrationGums(std::vector<TGumCalibrationData> gums) {
    Ui::TMainForm& f = *m_form;
    const std::int32_t index = CalibrationIndexAfterChange(m_state.CalibrationGums, m_state.CalibrationIndex, gums);
    m_state.CalibrationGums = std::move(gums);
    {
        const QSignalBlocker block(f.CalibrationCB);
        f.CalibrationCB->clear();
        f.CalibrationCB->addItem(Text(StrRes::None));
        for (const TGumCalibrationData& gum : m_state.CalibrationGums) {
            f.CalibrationCB->addItem(QString::fromStdString(gum.name));
            f.CalibrationCB->setItemData(f.CalibrationCB->count() - 1, QString::fromStdString(gum.name), Qt::ToolTipRole);
        }
        f.CalibrationCB->setCurrentIndex(index);
        f.CalibrationCB->setToolTip(f.CalibrationCB->currentText());
    }
    // The results follow the gums at once; the rules decide whether they
    // still belong to the options on screen. A study's rows read the gums
    // from the settings file, which the editor has just written; the gum
    // box changed by the program is no choice of the user's.
    if (m_study) m_study->SetSettings(StudySettings());
    m_showingChoices = true;
    CalibrationCBChange();
    m_showingChoices = false;
}

void TMainForm::FormCanResize(int& newWidth, int& newHeight, bool& resize) {
    resize = true;
    if (newHeight < MinWindowHeight) newHeight = MinWindowHeight;
    if (newWidth < MinWindowWidth) newWidth = MinWindowWidth;
}

void TMainForm::ApplyMinimumSize() {
    // The limits are for the outer size; the window manager's frame is
    // known only once the window is shown.
    const QSize frame = frameGeometry().size() - geometry().size();
    int width = 0, height = 0;
    bool resize = true;
    FormCanResize(width, height, resize);
    setMinimumSize(width - frame.width(), height - frame.height());
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

void TMainForm::FormShow() {
    Ui::TMainForm& f = *m_form;
    setWindowTitle(Text(StrRes::ProductName));
    m_state.ImageFileName1.clear();
    m_state.ImageFileName2.clear();
    // Nothing to describe before the first picture.
    f.ImageSizeLbl->clear();
    // The results panel as wide as the user left it, else at its smallest.
    {
        const int panel = std::max(m_state.ResultsPanelWidth, f.PanelRight->minimumWidth());
        const int total = f.BodySplitter->width();
        f.BodySplitter->setSizes({std::max(0, total - panel - f.BodySplitter->handleWidth()), panel});
    }
    m_state.ColourSpace = f.ColorSpaceCB->currentIndex();
    SetUpPlot();
    CalcResults();
    ApplyMinimumSize();
    m_form->MainImage->setFocus();

    // Files named on the command line open once the window is on the screen.
    if (!m_options.Images.empty())
        QTimer::singleShot(0, this, [this] {
            const bool strokes = !m_options.Scribbles.empty();
            if (OpenImageFiles(m_options.Images, strokes) && strokes) LoadScribbleFile(m_options.Scribbles);
        });
    if (!m_options.Study.empty()) QTimer::singleShot(0, this, [this] { OpenStudy(m_options.Study); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The open specimen's strokes are kept; work only in memory is asked about.
    if (!CloseStudy()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    m_state.ChewCyclesText = m_form->ChewCyclesEd->text().toStdString();
    // No name: the file could not be read at start, and the user was told
    // then that it would be kept as it is.
    if (m_state.IniFileName.empty()) return;
    std::optional<TMessage> failed;
    {
        const TBusyScope busy(m_ui);
        failed = WriteIniSettings({PathFromUtf8(m_state.IniReadFileName), PathFromUtf8(m_state.IniFileName)},
                                  GeneralSettingsOf(m_state));
    }
    if (failed) m_ui.ShowMessage(*failed);
}

void TMainForm::FormDestroy() {
    m_state.PixelColours.Clear();
    m_state.PixelRGB.Clear();
    m_state.ScribbleMap.Clear();
    m_state.ForegroundMask.Clear();
    m_state.SourceBitmap = TBitmap24();
    m_state.ViewBitmap.reset();
}

void TMainForm::ActionExitExecute() { close(); }

void TMainForm::ActionAboutExecute() {
    QMessageBox box(QMessageBox::NoIcon, Text(StrRes::ProductName),
                    QString::fromStdString(Format(StrRes::AboutNoticeFormat, {ProgramVersion()})), QMessageBox::NoButton,
                    this);
    box.addButton(Text(StrRes::ButtonClose), QMessageBox::AcceptRole);
    box.exec();
}

void TMainForm::ActionRescaleImageTogExecute() {
    m_state.RescaleImage = m_form->ActionRescaleImageTog->isChecked();
    if (m_study) m_study->TakeGeneralOptions(WindowChoices());
}

void TMainForm::ActionThresholdThumbExecute() { m_state.ThresholdThumbnail = m_form->ActionThresholdThumb->isChecked(); }

void TMainForm::ActionExportFullPathExecute() {
    m_state.ExportFullPath = m_form->ActionExportFullPath->isChecked();
    if (m_study) m_study->TakeGeneralOptions(WindowChoices());
}

void TMainForm::PlotPictureChanged() {
    // The plot's sample is taken when it is seen: at once while its tab is
    // on top, otherwise when the tab comes on top.
    m_plotStale = true;
    if (m_form->PageControl1->currentWidget() == m_form->TabPlot) ShowPlot();
}

void TMainForm::ShowPlot() {
    if (m_plotStale) m_form->PlotPanel->SetPicture(m_state.PixelColours, m_state.PixelRGB, m_state.ForegroundMask);
    m_plotStale = false;
    m_form->PlotPanel->DrawPlotDisplay();
}

void TMainForm::ShowError(const std::exception& error) {
    ShowMessageBox(this, TMessageKind::Error, TMessageButton::Close, QString::fromStdString(error.what()));
}

}  // namespace mixalys
