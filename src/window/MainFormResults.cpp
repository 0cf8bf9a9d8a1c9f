// The results panel: Calculate, the thumbnail, the results text and graph,
// and the controls that change what they show.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "analysis/Statistics.h"
#include "app/ImageCommands.h"
#include "window/Pictures.h"

#include <QSignalBlocker>

namespace mixalys {

void TMainForm::ActionCalculateExecute() {
    Ui::TMainForm& f = *m_form;
    try {
        const TBusyScope busy(m_ui);
        const TSegmentationResult result = Calculate(m_state, m_ui);
        if (result.ColourSpaceChanged) {
            // The box follows the calibration gum's colour space; the pixels
            // were converted by Calculate itself.
            const QSignalBlocker block(f.ColorSpaceCB);
            f.ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        }
        ShowThumbnail();
        PaintDisplay(m_state, m_view);
        ShowView();
        PlotPictureChanged();
        CalcResults();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TMainForm::ShowThumbnail() { m_form->Image1->SetPicture(ToQImage(m_state.Thumbnail)); }

void TMainForm::CalcResults() {
    Ui::TMainForm& f = *m_form;
    TResultStatistics statistics;
    try {
        statistics = mixalys::CalcResults(m_state);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    QStringList lines;
    for (const std::string& line : m_state.MemoResults) lines << QString::fromStdString(line);
    // The figures stand in one column, just right of the longest name.
    const QFontMetrics metrics(f.MemoResults->font());
    int widest = 0;
    for (const QString& line : lines)
        if (const qsizetype tab = line.indexOf('\t'); tab >= 0) widest = std::max(widest, metrics.horizontalAdvance(line.left(tab)));
    if (widest > 0) f.MemoResults->setTabStopDistance(widest + metrics.horizontalAdvance(QStringLiteral("  ")));
    f.MemoResults->setPlainText(lines.join('\n'));
    TBitmap24 graph(ResultsGraphWidth, ResultsGraphHeight, 255);
    PaintResultsGraph(m_state, statistics, graph);
    f.Image2->setPixmap(QPixmap::fromImage(ToQImage(graph)));
}

void TMainForm::ColorSpaceCBChange() {
    try {
        const TBusyScope busy(m_ui);
        ChangeColourSpace(m_state, m_form->ColorSpaceCB->currentIndex());
    } catch (const std::exception& e) {
        const QSignalBlocker block(m_form->ColorSpaceCB);
        m_form->ColorSpaceCB->setCurrentIndex(m_state.ColourSpace);
        ShowError(e);
    }
    PlotPictureChanged();
}

void TMainForm::ErodeCBChange() {
    const int item = m_form->ErodeCB->currentIndex();
    if (item >= 0 && item < static_cast<int>(ConstrictionRadii.size()))
        m_state.ErodeForeground = ConstrictionRadii[static_cast<std::size_t>(item)];
}

void TMainForm::CalibrationCBChange() {
    m_state.CalibrationIndex = m_form->CalibrationCB->currentIndex();
    CalcResults();
}

void TMainForm::GraphTypeRGClick() {
    m_state.GraphType = m_form->GraphTypeGaussRB->isChecked() ? gtGaussCurve : gtFullCycleRange;
    CalcResults();
}

void TMainForm::ChewCyclesEdChange() {
    QLineEdit* box = m_form->ChewCyclesEd;
    m_state.ChewCyclesText = box->text().toStdString();
    const auto cycles = ReadChewingCycles(m_state.ChewCyclesText);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, cycles && *cycles >= 0 ? QApplication::palette().color(QPalette::Base)
                                                             : QColor(255, 0, 0));
    box->setPalette(palette);
    CalcResults();
}

}  // namespace mixalys
