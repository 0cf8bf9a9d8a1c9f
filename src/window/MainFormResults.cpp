// The results panel: Calculate, the thumbnail, the results text and graph,
// and the controls that change what they show.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "analysis/Statistics.h"
#include "app/run/Audit.h"
#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "window/Pictures.h"
#include "window/QtText.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace mixalys {

// RunCalculate has already told the user of any refusal or failure, so only a calculation that ran
// but found no specimen is told here. ActionCalculateNextExecute tells it in the same way, and
// stops its walk there.
void TMainForm::ActionCalculateExecute() {
    if (RunCalculate() && ResultsStanding(m_state) == TResultsStanding::NoSpecimen) TellClause(NoSpecimenReason(m_state));
}

// Returns true when the calculation ran and was shown, even if no specimen was found, which
// callers check through ResultsStanding. False means it was refused or failed, and the user has
// been told.
bool TMainForm::RunCalculate() {
    Ui::TMainForm& f = *m_form;
    // An open study may refuse first. The general rule is asked only when the study has no
    // objection, so at most one refusal is told.
    std::optional<std::string> refusal = m_study ? m_study->CalculateRefusal(m_state) : std::nullopt;
    if (!refusal) refusal = CalculateRefusal(m_state);
    if (refusal) {
        TellClause(*refusal);
        return false;
    }
    // The block covers showing and keeping the results too. RunStudyCommand handles study errors
    // itself, and anything else thrown while the row is kept ends here.
    try {
        // The user learns of the calibration gum's colour space before the wait.
        if (const auto space = CalibrationColourSpaceSwitch(m_state)) m_ui.ShowMessage(CalibrationSpaceChangeMessage(*space));
        std::optional<TSpecimenCalculation> calculation;
        {
            const TBusyScope busy(m_ui);
            calculation = CalculateSpecimen(m_state);
        }
        // Set before StudyRowCalculated, which hands this time to the study together with the
        // results.
        m_calculatedAt = AnalysisTimeNow();
        if (calculation->Segmentation.ColourSpaceChanged) {
            // The box follows the calibration gum's colour space; the pixels
            // were converted by Calculate itself.
            const QSignalBlocker block(f.ColorSpaceCB);
            f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        }
        ShowThumbnail();
        PaintDisplay(m_state, m_view);
        ShowView();
        PlotPictureChanged();
        // The statistics and measures come from the calculation itself, so nothing is worked out a
        // second time for the display.
        ShowResults(calculation->Statistics, calculation->Measures);
        // A study's row keeps what was just shown: its results come from
        // this very Calculate.
        StudyRowCalculated(*calculation);
    } catch (const std::exception& e) {
        // The colour space may have been taken over before the failure.
        const QSignalBlocker block(f.ColorSpaceCB);
        f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        ShowError(e);
        // The results on screen stay, but the inputs may have changed before the failure, so their
        // standing is judged again.
        ShowResultsStanding();
        return false;
    }
    return true;
}

void TMainForm::TellClause(const std::string& clause) {
    m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, AsSentence(clause));
}

void TMainForm::ShowThumbnail() { m_form->Image1->SetPicture(ToQImage(m_state.Thumbnail)); }

// Works out the statistics and measures again from the current state, for choices that need no new
// Calculate. On failure the method returns before ShowResults, so the earlier results stay on
// screen.
void TMainForm::CalcResults() {
    TResultStatistics statistics;
    TSpecimenMeasures measures;
    try {
        // The namespace is needed: the bare name would find this method instead of the free
        // function.
        statistics = mixalys::CalcResults(m_state);
        measures = CalcMeasures(m_state, statistics);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    ShowResults(statistics, measures);
}

// Takes the text lines from m_state and the figures from its arguments, so both must come from the
// same calculation.
void TMainForm::ShowResults(const TResultStatistics& statistics, const TSpecimenMeasures& measures) {
    Ui::TMainForm& f = *m_form;
    QStringList lines;
    for (const std::string& line : m_state.MemoResults) lines << QString::fromStdString(line);
    // The figures stand in one column, just right of the longest name.
    const QFontMetrics metrics(f.MemoResults->font());
    // Stays 0 when no line holds a tab, and the tab stop is then left alone. With names 80 and 120
    // pixels wide and two spaces taking 8, the stop stands at 128.
    int widest = 0;
    for (const QString& line : lines)
        if (const qsizetype tab = line.indexOf('\t'); tab >= 0) widest = std::max(widest, metrics.horizontalAdvance(line.left(tab)));
    if (widest > 0) f.MemoResults->setTabStopDistance(widest + metrics.horizontalAdvance(QStringLiteral("  ")));
    f.MemoResults->setPlainText(lines.join('\n'));
    // Kept before the graph is drawn: FitResultsGraph paints from this copy, now and again at
    // every later resize of the panel.
    m_shownStatistics = statistics;
    FitResultsGraph();
    ShowMeasures(measures, statistics);
    // What the tool prints as notes: why the gum gives no (finite) z score.
    QStringList notes;
    for (const std::string& note : CalibrationNotes(m_state, statistics))
        notes << QString::fromStdString(AsSentence(note));
    f.GraphNotesLbl->setText(notes.join('\n'));
    f.GraphNotesLbl->setVisible(!notes.isEmpty());
    ShowResultsStanding();
}

// The column count comes from the header, so each row must hold at least as many cells as the
// header does.
void TMainForm::ShowMeasures(const TSpecimenMeasures& measures, const TResultStatistics& statistics) {
    Ui::TMainForm& f = *m_form;
    m_measuresTable = MeasuresTable(measures, statistics);
    QTableWidget* table = f.MeasuresTable;
    table->clear();
    table->setColumnCount(static_cast<int>(m_measuresTable.Header.size()));
    table->setRowCount(static_cast<int>(m_measuresTable.Rows.size()));
    QStringList header;
    for (const std::string& cell : m_measuresTable.Header) header << QString::fromStdString(cell);
    table->setHorizontalHeaderLabels(header);
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(m_measuresTable.Rows[r][c]));
            // Figures line up at the right, labels at the left.
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item, and its clear() deletes the items of the
            // previous filling.
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
    // Adds room to the fitted width: a column fitted at 60 pixels becomes 84 wide.
    for (int c = 0; c < table->columnCount(); ++c) table->setColumnWidth(c, table->columnWidth(c) + 24);
    QStringList notes;
    for (const std::string& note : measures.Notes) notes << QString::fromStdString(AsSentence(note));
    f.MeasuresNotesLbl->setText(m_measuresTable.Rows.empty() ? QString::fromUtf8(StrRes::MeasuresEmpty) : notes.join(QChar(10)));
}

// Draws the graph at the panel's width, but never narrower than ResultsGraphWidth, and keeps the
// proportions of the two constants. At exactly ResultsGraphWidth the height is ResultsGraphHeight,
// and at twice the width it is twice that.
void TMainForm::FitResultsGraph() {
    Ui::TMainForm& f = *m_form;
    // The panel's margins and frames take 12 pixels of its width.
    const int width = std::max(ResultsGraphWidth, f.PanelRight->width() - 12);
    const int height = static_cast<int>(std::lround(static_cast<double>(width) * ResultsGraphHeight / ResultsGraphWidth));
    // Only a real change of size touches the layout. A resize that leaves the graph's size as it
    // was just repaints, so resizing and laying out do not chase each other.
    if (f.Image2->size() != QSize(width, height)) {
        f.Image2->setFixedSize(width, height);
        // Asked for while the panel itself is being laid out: lay it out again.
        QTimer::singleShot(0, f.PanelRight, [panel = f.PanelRight] { panel->layout()->activate(); });
    }
    TBitmap24 graph(width, height, 255);
    PaintResultsGraph(m_state, m_shownStatistics, graph);
    f.Image2->setPixmap(QPixmap::fromImage(ToQImage(graph)));
}

// Redraws the graph when the right panel changes size. The event is then passed on as usual, so
// the panel still handles it.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form->PanelRight && event->type() == QEvent::Resize) FitResultsGraph();
    return QMainWindow::eventFilter(watched, event);
}

// The state keeps the radius in picture pixels, and the view gets it divided by the zoom factor: a
// radius of 10 at factor 2 is shown as 5. Without a picture or a positive factor the radius is 0,
// which also avoids dividing by zero.
void TMainForm::BrushSizeSBChange() {
    m_state.ScribbleRadius = m_brushSize->value();
    const bool picture = m_state.ImageWidth > 0 && m_state.ZoomFactor > 0;
    m_form->MainImage->SetBrushRadius(picture ? m_state.ScribbleRadius / m_state.ZoomFactor : 0.0);
}

// Compares the shown results with the current picture and inputs, so it must run after any change
// to either. No results and current results both leave the line empty.
void TMainForm::ShowResultsStanding() {
    Ui::TMainForm& f = *m_form;
    const TResultsStanding standing = ResultsStanding(m_state);
    QString line;
    switch (standing) {
        case TResultsStanding::OtherPicture:
            line = QString::fromUtf8(StrRes::StatusResultsOfPreviousPicture);
            break;
        case TResultsStanding::OtherInputs:
            line = QString::fromUtf8(StrRes::StatusResultsOfOtherInputs);
            break;
        case TResultsStanding::NoSpecimen:
            line = QString::fromStdString(AsSentence(NoSpecimenReason(m_state)));
            break;
        case TResultsStanding::None:
        case TResultsStanding::Current:
            break;
    }
    if (m_standingLabel->text() != line) m_standingLabel->setText(line);
    // Results of something else stay readable, greyed as a disabled text is.
    const bool stale = standing == TResultsStanding::OtherPicture || standing == TResultsStanding::OtherInputs;
    // The palettes are touched only when the staleness changes, since this method runs after
    // nearly every choice.
    if (m_shownStale == stale) return;
    m_shownStale = stale;
    for (QWidget* shown : {static_cast<QWidget*>(f.MemoResults), static_cast<QWidget*>(f.MeasuresTable)}) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::Text, QApplication::palette().color(stale ? QPalette::Disabled : QPalette::Active,
                                                                       QPalette::Text));
        shown->setPalette(palette);
    }
}

// The state changes first and the study is told last, by the name of the space the state now
// holds. On failure the box goes back to the state's space with its signals blocked, so this
// handler does not run again.
void TMainForm::ColorSpaceCBChange() {
    try {
        const TBusyScope busy(m_ui);
        ChangeColourSpace(m_state, m_form->ColorSpaceCB->currentIndex());
    } catch (const std::exception& e) {
        const QSignalBlocker block(m_form->ColorSpaceCB);
        m_form->ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        ShowError(e);
        return;
    }
    PlotPictureChanged();
    ShowResultsStanding();
    StudyChoiceChanged("colour_space", ColourSpaceName(m_state.ColourSpace));
}

void TMainForm::ErodeCBChange() {
    const int item = m_form->ErodeCB->currentIndex();
    // With no item chosen the index is -1, and the radius stays as it was.
    if (item >= 0 && item < static_cast<int>(ConstrictionRadii.size()))
        m_state.ErodeForeground = ConstrictionRadii[static_cast<std::size_t>(item)];
    ShowResultsStanding();
    StudyChoiceChanged("constriction", std::to_string(m_state.ErodeForeground));
}

void TMainForm::CalibrationCBChange() {
    m_state.CalibrationIndex = m_form->CalibrationCB->currentIndex();
    CalcResults();
    // Null when the index selects no gum; the study then gets the text for none.
    const TGumCalibrationData* gum = SelectedCalibrationGum(m_state.CalibrationGums, m_state.CalibrationIndex);
    StudyChoiceChanged("gum", gum ? gum->name : std::string(StrRes::None));
}

void TMainForm::GraphTypeRGClick() {
    m_state.GraphType = m_form->GraphTypeGaussRB->isChecked() ? gtGaussCurve : gtFullCycleRange;
    // The state is set first because WindowChoices reads it. The graph type goes to the study as a
    // general option, not as a cell of the row.
    if (m_study) m_study->TakeGeneralOptions(WindowChoices());
    CalcResults();
}

// The text is kept as typed, even when it is no valid count; the red background marks it.
// ShowChoices also relies on this handler to set the colour.
void TMainForm::ChewCyclesEdChange() {
    QLineEdit* box = m_form->ChewCyclesEd;
    m_state.ChewCyclesText = box->text().toStdString();
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, ValidChewingCycles(m_state.ChewCyclesText)
                                         ? QApplication::palette().color(QPalette::Base)
                                         : QColor(255, 0, 0));
    box->setPalette(palette);
    CalcResults();
    StudyChoiceChanged("cycles", m_state.ChewCyclesText);
}

void TMainForm::ShowChoices() {
    Ui::TMainForm& f = *m_form;
    // While this is set StudyChoiceChanged returns at once, so showing a row's choices does not
    // write them back as if the user had made them.
    m_showingChoices = true;
    {
        const QSignalBlocker colour(f.ColorSpaceCB), gum(f.CalibrationCB), erode(f.ErodeCB);
        f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        f.CalibrationCB->setCurrentIndex(m_state.CalibrationIndex);
        f.ErodeCB->setCurrentIndex(ConstrictionItemIndex(m_state.ErodeForeground));
    }
    // The box's own handler marks cycles that are missing or no count.
    if (f.ChewCyclesEd->text() != Text(m_state.ChewCyclesText)) f.ChewCyclesEd->setText(Text(m_state.ChewCyclesText));
    else ChewCyclesEdChange();
    m_showingChoices = false;
}

}  // namespace mixalys
