#include "window/WindowUserInterface.h"

#include "common/StrRes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace mixalys {

void ShowMessageBox(QWidget* parent, TMessageKind kind, TMessageButton button, const QString& text) {
    const bool error = kind == TMessageKind::Error;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromUtf8(error ? StrRes::TitleError : StrRes::TitleInformation), text,
                    QMessageBox::NoButton, parent);
    box.addButton(QString::fromUtf8(button == TMessageButton::OK ? StrRes::ButtonOK : StrRes::ButtonClose),
                  QMessageBox::AcceptRole);
    box.exec();
}

void TWindowUserInterface::ShowMessage(TMessageKind kind, TMessageButton button, const std::string& text) {
    // The user reads a message with the normal cursor, even in a busy command.
    const bool busy = m_busy > 0;
    if (busy) QApplication::restoreOverrideCursor();
    ShowMessageBox(m_parent, kind, button, QString::fromStdString(text));
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TWindowUserInterface::SetBusy(bool busy) {
    if (busy) {
        if (m_busy++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace mixalys
