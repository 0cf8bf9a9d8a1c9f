/*
 * Shows modal message boxes and keeps the application's wait cursor. The free functions build a
 * box, run it until it is closed and, for a question, read the answer from the button clicked. The
 * class shows its messages through one of them and counts nested busy requests in m_busy, so that
 * a single override cursor stands for them all and ShowMessage can lift it while a box is open.
 */
#include "window/WindowUserInterface.h"

#include "common/StrRes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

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

bool AskToGoOn(QWidget* parent, const QString& text, const QString& goOn) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(StrRes::TitleQuestion), text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(goOn, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8(StrRes::ButtonCancel), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape counts as the cancel button and so gives false.
    return box.clickedButton() == yes;
}

int AskChoice(QWidget* parent, const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(StrRes::TitleQuestion), text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> buttons;
    for (const QString& choice : choices) buttons.push_back(box.addButton(choice, QMessageBox::ActionRole));
    // The list must hold at least one choice, since back() needs an element.
    box.setDefaultButton(buttons.back());
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    // If the clicked button is not among the choices, the last index is returned: 2 for three
    // choices.
    return chosen == buttons.end() ? static_cast<int>(buttons.size()) - 1 : static_cast<int>(chosen - buttons.begin());
}

void TWindowUserInterface::ShowMessage(TMessageKind kind, TMessageButton button, const std::string& text) {
    // The user reads a message with the normal cursor, even in a busy command.
    const bool busy = m_busy > 0;
    // Only the cursor is lifted, not m_busy, so the count still matches the calls to SetBusy
    // afterwards.
    if (busy) QApplication::restoreOverrideCursor();
    ShowMessageBox(m_parent, kind, button, QString::fromStdString(text));
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TWindowUserInterface::SetBusy(bool busy) {
    if (busy) {
        // Two nested scopes take the count through 1, 2, 1, 0: the cursor is set at the first step
        // and restored at the last. An "off" without an "on" changes nothing.
        if (m_busy++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace mixalys
