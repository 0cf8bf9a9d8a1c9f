// The Image tab's view: opening pictures, zoom, scroll bars, the scribble
// brush, clearing, Undo and Redo, the border colour and scribble files.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "app/specimen/PhotographNotes.h"
#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageLoading.h"
#include "image/ScribbleFile.h"
#include "window/OpenPictureDialog.h"
#include "window/Pictures.h"
#include "window/QtText.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace mixalys {

namespace {

// How long a line about a command stays in the status bar.
constexpr int kStatusMessageMs = 15000;

// Fills the two flags by position, Shift first and Ctrl second. Press, move and release each call
// it anew, so a key pressed or let go in the middle of a stroke reaches the core with the next
// event.
TBrushKeys KeysOf(const QMouseEvent* event) {
    return {(event->modifiers() & Qt::ShiftModifier) != 0, (event->modifiers() & Qt::ControlModifier) != 0};
}

// A position in whole view pixels.
QPoint ViewPoint(const QMouseEvent* event) { return event->position().toPoint(); }

}  // namespace

// Needs the controls of m_form to exist already. It ends by setting Undo and Redo from the
// history, because their enabled state is otherwise refreshed only when ShowView runs.
void TMainForm::SetUpImageView() {
    Ui::TMainForm& f = *m_form;
    connect(f.ActionOpenImage, &QAction::triggered, this, &TMainForm::ActionOpenImageExecute);
    connect(f.ActionZoomIn, &QAction::triggered, this, [this] { ActionZoomExecute(true); });
    connect(f.ActionZoomOut, &QAction::triggered, this, [this] { ActionZoomExecute(false); });
    connect(f.ActionZoomFit, &QAction::triggered, this, &TMainForm::ActionZoomFitExecute);
    // The three clear commands share one handler. Each lambda holds its own action, and the number
    // in that action's data tells ActionClearScribble which strokes are meant.
    for (QAction* clear : {f.ActionClearFore, f.ActionClearBack, f.ActionClearAll})
        connect(clear, &QAction::triggered, this, [this, clear] { ActionClearScribble(clear); });
    connect(f.ActionBorderColor, &QAction::triggered, this, &TMainForm::ActionBorderColorExecute);
    connect(f.ActionUndo, &QAction::triggered, this, &TMainForm::ActionUndoExecute);
    connect(f.ActionRedo, &QAction::triggered, this, &TMainForm::ActionRedoExecute);
    connect(f.ActionLoadScribbles, &QAction::triggered, this, &TMainForm::ActionLoadScribblesExecute);
    connect(f.ActionSaveScribbles, &QAction::triggered, this, &TMainForm::ActionSaveScribblesExecute);
    connect(f.MainImage, &TImageView::MouseDown, this, &TMainForm::MainImageMouseDown);
    connect(f.MainImage, &TImageView::MouseMove, this, &TMainForm::MainImageMouseMove);
    connect(f.MainImage, &TImageView::MouseUp, this, &TMainForm::MainImageMouseUp);
    connect(f.MainImage, &TImageView::Resized, this, &TMainForm::FormResize);
    connect(f.MainImage, &TImageView::Wheel, this, &TMainForm::MainImageMouseWheel);
    for (QScrollBar* bar : {f.ScrollHorz, f.ScrollVert}) {
        // The arrows move one picture pixel, the trough the visible page.
        bar->setSingleStep(1);
        // valueChanged also fires when the program sets a bar, not only when the user moves it, so
        // code that sets the bars has to block their signals as ShowView does.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar] { ScrollHorzVertScroll(bar == m_form->ScrollHorz ? TScrollBarKind::Horizontal
                                                                              : TScrollBarKind::Vertical); });
    }
    // The standard Redo key differs between platforms, so Ctrl+Y is bound as well.
    f.ActionUndo->setShortcut(QKeySequence::Undo);
    f.ActionRedo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
    UpdateUndoActions();
}

// Copies one way, from m_state and m_view into the controls. Handlers therefore change the state
// through the core first and call this afterwards; a change made without it stays invisible, and
// Undo, Redo and the results line keep their old standing.
void TMainForm::ShowView() {
    Ui::TMainForm& f = *m_form;
    for (auto [bar, setup] : {std::pair{f.ScrollHorz, &m_view.ScrollHorz}, std::pair{f.ScrollVert, &m_view.ScrollVert}}) {
        // Without the blocker, setRange and setValue would emit valueChanged, which runs
        // ScrollHorzVertScroll and so calls ShowView again from inside itself. A shrinking range
        // could also write a clamped position back into the view.
        const QSignalBlocker block(bar);
        bar->setEnabled(setup->Enabled);
        // The view's Maximum spans the whole extent, while a Qt scroll bar's maximum is the last
        // position at which a page can start: 1000 with a page of 300 gives 0 to 700. A page
        // larger than the extent gives 0 to 0. The range is set before the value because Qt clamps
        // the value to the range in force.
        bar->setRange(0, std::max(0, setup->Maximum - setup->PageSize));
        bar->setPageStep(std::max(1, setup->PageSize));
        bar->setValue(setup->Position);
    }
    const bool picture = m_state.ImageWidth > 0 && m_state.ImageHeight > 0;
    f.MainImage->SetPicture(picture ? ToQImage(m_view.Screen) : QImage());
    // The radius is kept in picture pixels and the control takes view pixels: a radius of 10 at a
    // zoom factor of 2 becomes 5. The test on the factor prevents a division by zero, and without
    // a picture the radius is 0.
    f.MainImage->SetBrushRadius(picture && m_state.ZoomFactor > 0 ? m_state.ScribbleRadius / m_state.ZoomFactor : 0.0);
    UpdateUndoActions();
    // Everything that changes the picture or its strokes shows it here.
    ShowResultsStanding();
}

void TMainForm::UpdateUndoActions() {
    m_form->ActionUndo->setEnabled(m_view.History.CanUndo());
    m_form->ActionRedo->setEnabled(m_view.History.CanRedo());
}

// The member functions hide the core's functions of the same name, so the namespace must be
// written out here and in the handlers below; without it the call would look up the member itself.
void TMainForm::FormResize() {
    mixalys::FormResize(m_state, m_view, {m_form->MainImage->width(), m_form->MainImage->height()});
    ShowView();
}

void TMainForm::ActionOpenImageExecute() {
    TOpenPictureDialog dialog(this);
    // The folder is empty until pictures have been opened once; until then the dialog chooses its
    // own starting place.
    if (!m_lastOpenFolder.isEmpty()) dialog.setDirectory(m_lastOpenFolder);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::filesystem::path> files;
    for (const QString& name : dialog.selectedFiles()) files.emplace_back(name.toStdString());
    if (files.empty()) return;
    OpenImageFiles(files);
}

bool TMainForm::OpenImageFiles(const std::vector<std::filesystem::path>& files, bool strokesFollow) {
    // The next dialog starts in the folder of the last file processed.
    if (!files.empty()) {
        // At most two files count: one file gives index 0, two or more give index 1. The test for
        // an empty list above keeps the unsigned subtraction and the indexing within range.
        const std::size_t last = std::min<std::size_t>(files.size(), 2) - 1;
        m_lastOpenFolder = QString::fromStdString(files[last].parent_path().string());
    }
    // A study's row keeps its strokes before another picture takes its place.
    if (m_study) RunStudyCommand([this] { m_study->KeepStrokes(m_state); });
    TOpenReport report;
    try {
        const TBusyScope busy(m_ui);
        const TViewSize view{m_form->MainImage->width(), m_form->MainImage->height()};
        report = OpenPictures(m_state, m_view, files, view);
    } catch (const std::exception& e) {
        // Leaves before any control is refreshed and before strokes are proposed. Files that are
        // merely unusable do not come this way; they are marked in the report.
        ShowError(e);
        return false;
    }
    // One box names every file that was not used, and why.
    std::string lines;
    for (const TOpenedFile& file : report)
        if (!file.Used) lines += (lines.empty() ? "" : "\n") + file.Failure.Message;
    // One usable file is enough for success: with two files of which one failed, the picture is
    // shown, the box below names the other, and the result is true.
    const bool anyUsed = std::any_of(report.begin(), report.end(), [](const TOpenedFile& f) { return f.Used; });
    if (anyUsed) {
        m_form->MainImage->SetEmptyText(Text(StrRes::EmptyViewText));
        ShowPictureOpened();
        // Runs after the picture is shown. Its result is not used, since a refusal to propose
        // strokes goes to the status bar and does not make the opening fail.
        if (ProposesOnOpening(m_state, strokesFollow)) ActionProposeStrokesExecute();
        // Not a row of the study: the study's line and list say so.
        ShowStudyPanel();
        // Comes after the proposal, so a note about turned photographs replaces the proposal's
        // message in the status bar.
        ShowStoredTurnNote();
    }
    if (!lines.empty())
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, Format(StrRes::FilesNotUsedFormat, {lines}));
    return anyUsed;
}

void TMainForm::ShowStoredTurnNote() {
    // Said once per picture opened, so that a sideways photograph is not
    // taken for a fault of the program.
    std::string names;
    for (const std::string& name : StoredTurnedNames(m_state)) names += (names.empty() ? "" : ", ") + name;
    // Shown without a time limit, so it stays until another message replaces it. With no names the
    // current message is left alone.
    if (!names.empty()) m_form->StatusBar1->showMessage(QString::fromStdString(Format(StrRes::StoredTurnedFormat, {names})));
}

// Expects the new picture to be in m_state and m_view already; it only brings the controls and the
// plot into line with them.
void TMainForm::ShowPictureOpened() {
    m_form->ImageSizeLbl->setText(QString::fromStdString(m_state.ImageSizeCaption));
    {
        // The brush may have been fitted to the picture.
        const QSignalBlocker block(m_brushSize);
        m_brushSize->setValue(m_state.ScribbleRadius);
    }
    ShowView();
    PlotPictureChanged();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // A single address that is not a local file refuses the whole drag. The test for an empty list
    // is needed because all_of is true for no elements.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // The paths are copied out now because the event does not outlive this handler. The timer's
    // lambda owns its copy, and with the window as context it does not run once the window is
    // destroyed.
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : event->mimeData()->urls()) files.emplace_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    // Told after the drop has ended, so that the source is not kept waiting.
    QTimer::singleShot(0, this, [this, files] { OpenDroppedFiles(files); });
}

// The special cases apply to a single file only. Several files go to OpenImageFiles together, even
// if a study or scribble file is among them.
void TMainForm::OpenDroppedFiles(const std::vector<std::filesystem::path>& files) {
    // A study file opens the study.
    if (files.size() == 1 && SameTextIgnoringCase(files[0].extension().string(), ".csv")) {
        OpenStudy(files[0]);
        return;
    }
    // Without a picture there is no size to compare with, so a lone PNG is then opened as a
    // photograph.
    if (files.size() == 1 && m_state.ImageWidth > 0 && ImageKindOfFileName(files[0]) == TImageFileKind::Png) {
        bool strokes = false;
        try {
            // This reading is only a test and its result is thrown away; LoadScribbleFile reads
            // the strokes into the state. A file that holds no strokes counts as a photograph too.
            strokes = !ReadScribbleFileFor(files[0], m_state.ImageWidth, m_state.ImageHeight).Empty();
        } catch (const std::exception&) {
            // Not strokes for this picture: a photograph, then.
        }
        if (strokes) {
            LoadScribbleFile(files[0]);
            return;
        }
    }
    OpenImageFiles(files);
}

void TMainForm::ActionZoomExecute(bool zoomIn) {
    mixalys::ActionZoomExecute(m_state, m_view, zoomIn);
    ShowView();
}

void TMainForm::ActionZoomFitExecute() {
    mixalys::ActionZoomFitExecute(m_state, m_view);
    ShowView();
}

void TMainForm::ScrollHorzVertScroll(TScrollBarKind kind) {
    QScrollBar* bar = kind == TScrollBarKind::Horizontal ? m_form->ScrollHorz : m_form->ScrollVert;
    // The bar's value goes to the core first, then ShowView sets the bar to the position the view
    // holds, with signals blocked so that this does not start another round.
    mixalys::ScrollHorzVertScroll(m_state, m_view, kind, bar->value());
    ShowView();
}

void TMainForm::MainImageMouseDown(QMouseEvent* event) {
    const QPoint at = ViewPoint(event);
    mixalys::MainImageMouseDown(m_state, m_view, at.x(), at.y(), KeysOf(event));
    ShowView();
}

void TMainForm::MainImageMouseWheel(QWheelEvent* event) {
    if (m_state.ImageWidth <= 0) return;
    const QPoint angle = event->angleDelta();
    // Ctrl zooms about the mouse, a notch a step; Shift turns the wheel sideways.
    if (event->modifiers() & Qt::ControlModifier) {
        if (angle.y() == 0) return;
        const QPoint at = event->position().toPoint();
        // Only the direction of the turn is passed on, so a turn of 240 in one event zooms just as
        // one of 120 does.
        ZoomAbout(m_state, m_view, at.x(), at.y(), angle.y() > 0);
    } else {
        // With Shift held some platforms report the turn in x and others leave it in y, so x is
        // preferred and y is the fallback. A purely horizontal turn scrolls sideways without
        // Shift.
        const bool sideways = (event->modifiers() & Qt::ShiftModifier) || angle.y() == 0;
        // Qt reports 120 for a usual wheel notch: -240 gives -2. The division drops the fraction,
        // so 60 gives 0 and the event scrolls nothing.
        const int notches = (sideways ? (angle.x() != 0 ? angle.x() : angle.y()) : angle.y()) / 120;
        if (notches == 0) return;
        ScrollByWheel(m_state, m_view, sideways ? TScrollBarKind::Horizontal : TScrollBarKind::Vertical, notches);
    }
    ShowView();
}

void TMainForm::MainImageMouseMove(QMouseEvent* event) {
    const QPoint at = ViewPoint(event);
    // Moves arrive in quick succession, so the view is redrawn only when the core reports that
    // something changed.
    if (mixalys::MainImageMouseMove(m_state, m_view, at.x(), at.y(), KeysOf(event))) ShowView();
}

void TMainForm::MainImageMouseUp(QMouseEvent* event) {
    const QPoint at = ViewPoint(event);
    mixalys::MainImageMouseUp(m_state, m_view, at.x(), at.y(), KeysOf(event));
    ShowView();
}

void TMainForm::ActionClearScribble(QAction* action) {
    mixalys::ActionClearScribble(m_state, m_view, action->data().toInt());
    ShowView();
}

// ShowView afterwards also updates both commands, so Undo greys out after the last step back while
// Redo becomes available.
void TMainForm::ActionUndoExecute() {
    mixalys::ActionUndoExecute(m_state, m_view);
    ShowView();
}

void TMainForm::ActionRedoExecute() {
    mixalys::ActionRedoExecute(m_state, m_view);
    ShowView();
}

void TMainForm::ActionBorderColorExecute() {
    const std::array<std::uint8_t, 3>& bgr = m_state.BorderColour;
    // The state keeps the colour as blue, green, red, while QColor takes red first, so the order
    // is turned round here and again when storing. {255, 0, 0} in the state is pure blue.
    const QColor chosen = QColorDialog::getColor(QColor(bgr[2], bgr[1], bgr[0]), this);
    if (!chosen.isValid()) return;  // cancelled: nothing changes
    SetBorderColour(m_state, m_view,
                    {static_cast<std::uint8_t>(chosen.blue()), static_cast<std::uint8_t>(chosen.green()),
                     static_cast<std::uint8_t>(chosen.red())});
    ShowView();
}

void TMainForm::ActionLoadScribblesExecute() {
    const QString file = QFileDialog::getOpenFileName(this, m_form->ActionLoadScribbles->text().remove("..."),
                                                      m_lastOpenFolder,
                                                      DialogNameFilters(QString::fromUtf8(StrRes::SavePngFilter)).join(";;"));
    // Cancelling the dialog gives an empty name, and the strokes stay as they are.
    if (!file.isEmpty()) LoadScribbleFile(file.toStdString());
}

bool TMainForm::ActionProposeStrokesExecute() {
    // The core answers with the reason for a refusal; an empty string means strokes were proposed.
    // That decides both the status line and the result.
    std::string refusal;
    {
        // The inner block ends the busy state before the view is redrawn and the outcome is told.
        const TBusyScope busy(m_ui);
        refusal = ActionProposeStrokes(m_state, m_view);
    }
    ShowView();
    m_form->StatusBar1->showMessage(QString::fromStdString(refusal.empty() ? std::string(StrRes::StatusStrokesProposed)
                                                                           : AsSentence(refusal)),
                                    kStatusMessageMs);
    return refusal.empty();
}

bool TMainForm::LoadScribbleFile(const std::filesystem::path& file) {
    // A returned message means failure; the view is then not redrawn, because the strokes did not
    // change.
    if (const auto failure = LoadScribbles(m_state, m_view, file)) {
        m_ui.ShowMessage(*failure);
        return false;
    }
    ShowView();
    return true;
}

void TMainForm::ActionSaveScribblesExecute() {
    // Only a picture is required. Unlike the exports that go through MaySaveResults, strokes can
    // be saved before anything is calculated or when the results are out of date.
    if (m_state.ImageWidth <= 0 || m_state.ImageHeight <= 0) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::NoImageForScribbles);
        return;
    }
    const auto file = AskSaveFileName(this, m_form->ActionSaveScribbles->text().remove("..."), StrRes::SavePngFilter,
                                      "png", ProposedScribbleFileName(m_state.ImageFileName1));
    if (file.empty()) return;
    if (const auto failure = SaveScribbles(m_state, file)) m_ui.ShowMessage(*failure);
}

}  // namespace mixalys
