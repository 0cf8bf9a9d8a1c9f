// Results leave the window: the clipboard, a spreadsheet row, the RGB values
// file and the masked image.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "export/PixelExports.h"
#include "export/spreadsheet/SystemSpreadsheet.h"
#include "window/OpenPictureDialog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mixalys {

void TMainForm::SetUpExports() {
    Ui::TMainForm& f = *m_form;
    connect(f.CopyAllBut, &QPushButton::clicked, this, &TMainForm::CopyAllButClick);
    connect(f.SendExcelBut, &QPushButton::clicked, this, &TMainForm::SendExcelButClick);
    connect(f.CalcAndSendBut, &QPushButton::clicked, this, &TMainForm::CalcAndSendButClick);
    connect(f.ActionSaveRGB, &QAction::triggered, this, &TMainForm::ActionSaveRGBExecute);
    connect(f.ActionSavePNG, &QAction::triggered, this, &TMainForm::ActionSavePNGExecute);
}

QString ResultsText(const ProgramState& state) {
    QString text;
    for (const std::string& line : state.MemoResults) text += QString::fromStdString(line) + "\r\n";
    return text;
}

void TMainForm::CopyAllButClick() {
    m_form->MemoResults->selectAll();
    QGuiApplication::clipboard()->setText(ResultsText(m_state));
}

void TMainForm::SendExcelButClick() {
    if (!m_sender) m_sender = std::make_unique<TSpreadsheetSender>(SystemSpreadsheetProgram());
    std::optional<TMessage> failure;
    try {
        const TBusyScope busy(m_ui);
        failure = m_sender->Send(m_state.ResultNumbers);
    } catch (const std::exception& e) {
        ShowError(e);  // the transfer could not even start
        return;
    }
    if (failure) m_ui.ShowMessage(*failure);
}

void TMainForm::CalcAndSendButClick() {
    ActionCalculateExecute();
    SendExcelButClick();
}

void TMainForm::ActionSaveRGBExecute() {
    if (m_state.PixelRGB.Empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::NoImageLoaded);
        return;
    }
    if (m_state.PixelRGB.Width() != m_state.ImageWidth || m_state.PixelRGB.Height() != m_state.ImageHeight) return;
    const auto file = AskSaveFileName(this, m_form->ActionSaveRGB->text().remove("..."), StrRes::SaveTextFilter, "txt");
    if (file.empty()) return;
    SaveWithReport(file, [&] { SaveRGBValues(file, m_state.PixelRGB, m_state.ForegroundMask); });
}

void TMainForm::ActionSavePNGExecute() {
    if (static_cast<std::int64_t>(m_state.ImageWidth) * m_state.ImageHeight == 0) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::NoImageLoaded);
        return;
    }
    const auto file = AskSaveFileName(this, m_form->ActionSavePNG->text().remove("..."), StrRes::SavePngFilter, "png");
    if (file.empty()) return;
    SaveWithReport(file, [&] { SaveMaskedPng(file, m_state.PixelRGB, m_state.ForegroundMask); });
}

void TMainForm::SaveWithReport(const std::filesystem::path& file, const std::function<void()>& save) {
    try {
        const TBusyScope busy(m_ui);
        save();
    } catch (const EFileError& e) {
        // The file is written whole or not at all; the user learns which and why.
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::CouldNotWriteFileFormat, {file.string()}) + "\n" + e.Reason);
    } catch (const std::exception& e) {
        m_ui.ShowMessage(TMessageKind::Error, TMessageButton::Close,
                         Format(StrRes::CouldNotWriteFileFormat, {file.string()}) + "\n" + e.what());
    }
}

}  // namespace mixalys
