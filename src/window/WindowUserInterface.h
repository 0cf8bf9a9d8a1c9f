#pragma once
// The core's messages and busy cursor in the window: message boxes with the
// program's kinds and buttons, the wait cursor while a command works.

#include "window/UserInterface.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace mixalys {

class TWindowUserInterface : public IUserInterface {
public:
    explicit TWindowUserInterface(QWidget* parent) : m_parent(parent) {}
    using IUserInterface::ShowMessage;

    void ShowMessage(TMessageKind kind, TMessageButton button, const std::string& text) override;
    void SetBusy(bool busy) override;

private:
    QWidget* m_parent;
    int m_busy = 0;
};

// Shows a message box: information or error with its title, one button.
void ShowMessageBox(QWidget* parent, TMessageKind kind, TMessageButton button, const QString& text);

// Asks a question with two buttons, `goOn` and Cancel (the default, so that
// a key pressed in haste does nothing). True when the user chose `goOn`.
bool AskToGoOn(QWidget* parent, const QString& text, const QString& goOn);

// Asks a question with the buttons `choices`, left to right; the last is the
// default and what Escape chooses. The index of the button chosen.
int AskChoice(QWidget* parent, const QString& text, const QStringList& choices);

}  // namespace mixalys
