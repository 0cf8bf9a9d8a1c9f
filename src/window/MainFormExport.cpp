// Results leave the window: the clipboard, a spreadsheet row, the RGB values
// file and the masked image.
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include "app/run/Audit.h"
#include "app/specimen/CommandRules.h"
#include "app/specimen/MeasureCommands.h"
#include "app/report/ReportBuilder.h"
#include "app/study/Study.h"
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
    connect(f.CopyMeasuresBut, &QPushButton::clicked, this, &TMainForm::CopyMeasuresButClick);
    connect(f.SendExcelBut, &QPushButton::clicked, this, &TMainForm::SendExcelButClick);
    connect(f.CalcAndSendBut, &QPushButton::clicked, this, &TMainForm::CalcAndSendButClick);
    connect(f.ActionSaveRGB, &QAction::triggered, this, &TMainForm::ActionSaveRGBExecute);
    connect(f.ActionSavePNG, &QAction::triggered, this, &TMainForm::ActionSavePNGExecute);
    connect(f.ActionSaveReport, &QAction::triggered, this, &TMainForm::ActionSaveReportExecute);
}

QString ResultsText(const ProgramState& state) {
    QString text;
    for (const std::string& line : state.MemoResults) text += QString::fromStdString(line) + "\r\n";
    return text;
}

void TMainForm::CopyAllButClick() {
    // With nothing shown the clipboard keeps what the user put there.
    if (m_state.MemoResults.empty()) return;
    m_form->MemoResults->selectAll();
    QGuiApplication::clipboard()->setText(ResultsText(m_state));
}

void TMainForm::CopyMeasuresButClick() {
    const std::string text = MeasuresTableText(m_measuresTable);
    if (text.empty()) return;  // nothing measured: the clipboard keeps what it has
    m_form->MeasuresTable->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TMainForm::SendExcelButClick() {
    // Only results of the picture, strokes and options on screen leave the
    // window; a row under the wrong specimen would spoil a study silently.
    if (const auto refusal = ResultsRefusal(m_state)) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, Format(StrRes::NothingSentFormat, {*refusal}));
        return;
    }
    // A second click, or Calculate and Send twice on one specimen, would
    // put it twice into the study's table.
    if (ResultsSentAlready(m_state) &&
        !AskToGoOn(this, QString::fromUtf8(StrRes::ResultsSentAlready), QString::fromUtf8(StrRes::ButtonSendAgain)))
        return;
    if (!m_sender)
        m_sender = std::make_unique<TSpreadsheetSender>(m_options.Spreadsheet ? m_options.Spreadsheet
                                                                              : SystemSpreadsheetProgram());
    std::optional<TMessage> failure;
    try {
        const TBusyScope busy(m_ui);
        failure = m_sender->Send(m_state.ResultNumbers);
    } catch (const std::exception& e) {
        ShowError(e);  // the transfer could not even start
        return;
    }
    // The row is in, whole or as far as the sheet reaches; after an error it
    // may be sent again without a question.
    if (!failure || failure->Kind == TMessageKind::Information) RecordSending(m_state);
    if (failure) m_ui.ShowMessage(*failure);
}

void TMainForm::CalcAndSendButClick() {
    if (RunCalculate()) SendExcelButClick();
}

bool TMainForm::MaySaveResults() {
    if (m_state.ImageWidth <= 0 || m_state.ImageHeight <= 0 || m_state.PixelRGB.Empty()) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, StrRes::NoImageLoaded);
        return false;
    }
    if (const auto refusal = ResultsRefusal(m_state)) {
        m_ui.ShowMessage(TMessageKind::Information, TMessageButton::Close, Format(StrRes::NothingSavedFormat, {*refusal}));
        return false;
    }
    return true;
}

void TMainForm::ActionSaveRGBExecute() {
    if (!MaySaveResults()) return;
    const auto file = AskSaveFileName(this, m_form->ActionSaveRGB->text().remove("..."), StrRes::SaveTextFilter, "txt");
    if (file.empty()) return;
    SaveWithReport(file, [&] { SaveRGBValues(file, m_state.PixelRGB, m_state.ForegroundMask); });
}

void TMainForm::ActionSaveReportExecute() {
    // Stale results are refused as Send refuses them.
    if (!MaySaveResults()) return;
    const auto file = AskSaveFileName(this, m_form->ActionSaveReport->text().remove("..."), StrRes::SavePdfFilter,
                                      "pdf", ProposedReportFileName(m_state.ImageFileName1));
    if (file.empty()) return;
    std::optional<TMessage> failure;
    try {
        const TBusyScope busy(m_ui);
        std::vector<std::filesystem::path> images{PathFromUtf8(m_state.ImageFileName1)};
        if (!m_state.ImageFileName2.empty()) images.push_back(PathFromUtf8(m_state.ImageFileName2));
        // The strokes are named by the scribble file they make; a study's
        // row has them in its file.
        const std::optional<std::size_t> row = m_study ? m_study->BoundRow(m_state) : std::nullopt;
        const TManifestRow* cells = row ? &m_study->Study().Rows[*row].Manifest : nullptr;
        std::filesystem::path strokesFile;
        if (row) strokesFile = m_study->ScribblesFile(*row);
        const bool gum = m_state.CalibrationIndex > 0 &&
                         m_state.CalibrationIndex <= static_cast<std::int32_t>(m_state.CalibrationGums.size());
        TAudit audit = AuditOf(images, strokesFile, strokesFile.empty() ? &m_state.ScribbleMap : nullptr,
                               gum ? &m_state.CalibrationGums[static_cast<std::size_t>(m_state.CalibrationIndex - 1)]
                                   : nullptr,
                               m_calculatedAt);
        audit.StrokesProposed = false;  // painted (or corrected) in the window
        AddPhotographAudit(audit, m_state);
        TSpecimenReport report = BuildSpecimenReport(m_state, m_shownStatistics, CalcMeasures(m_state, m_shownStatistics),
                                                     {}, ReportAuditOf(audit, strokesFile));
        if (cells) {
            report.StudyName = Utf8FromPath(m_study->Study().File.filename());
            report.SpecimenId = cells->Id;
            report.Side = cells->Side;
        }
        failure = SaveSpecimenReport(report, file);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    if (failure) m_ui.ShowMessage(*failure);
}

void TMainForm::ActionSavePNGExecute() {
    if (!MaySaveResults()) return;
    const auto file = AskSaveFileName(this, m_form->ActionSavePNG->text().remove("..."), StrRes::SavePngFilter, "png",
                                      {}, MaskedPngFileName);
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
