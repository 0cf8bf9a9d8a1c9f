// The Plot tab: the 3D colour plot and its controls.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "common/Rounding.h"

#include <QWheelEvent>

#include <algorithm>

namespace mixalys {

namespace {
constexpr int kPointSizeSliderMax = 50;
}  // namespace

void TMainForm::SetUpPlot() {
    Ui::TMainForm& f = *m_form;
    TovPanelOpenGL* plot = f.PlotPanel;
    plot->SetAxesStyle(f.AxesOptionCB->currentIndex());
    if (const auto failure = plot->SetupOpenGL()) m_ui.ShowMessage(*failure);
    // The slider runs the point-size handling as it takes its position. It
    // reaches the drawing's limit, and never beyond its designed 50.
    f.PointSizeTB->setMaximum(std::clamp(plot->PointSizeMax(), 1, kPointSizeSliderMax));
    f.PointSizeTB->setValue(RoundToInt<int>(plot->State().PointSize));
    plot->SetPointSize(f.PointSizeTB->value());
}

void TMainForm::PointSizeTBChange() { m_form->PlotPanel->SetPointSize(m_form->PointSizeTB->value()); }

void TMainForm::PointSmoothCBClick() { m_form->PlotPanel->SetPointSmooth(m_form->PointSmoothCB->isChecked()); }

void TMainForm::AxesOptionCBChange() { m_form->PlotPanel->SetAxesStyle(m_form->AxesOptionCB->currentIndex()); }

void TMainForm::ActionAnaglyphExecute() { m_form->PlotPanel->SetAnaglyphOn(m_form->ActionAnaglyph->isChecked()); }

void TMainForm::wheelEvent(QWheelEvent* event) {
    if (m_form->PageControl1->currentWidget() == m_form->TabPlot) {
        m_form->PlotPanel->FormMouseWheel(event->angleDelta().y());
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}

}  // namespace mixalys
