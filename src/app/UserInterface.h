#pragma once
// What the commands need of their user interface. The window implements it
// with message boxes and the wait cursor, the command-line tool with stderr,
// and tests with a recorder, so the texts and their order are testable
// without a window.

#include "common/Message.h"

#include <string>

namespace mixalys {

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // Shows a message and returns when the user has closed it.
    virtual void ShowMessage(TMessageKind kind, TMessageButton button, const std::string& text) = 0;
    void ShowMessage(const TMessage& message) { ShowMessage(message.Kind, message.Button, message.Text); }
    // Busy (wait) cursor on or off.
    virtual void SetBusy(bool busy) { (void)busy; }
};

// Keeps the busy cursor on for one scope.
class TBusyScope {
public:
    explicit TBusyScope(IUserInterface& ui) : m_ui(ui) { m_ui.SetBusy(true); }
    ~TBusyScope() { m_ui.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    IUserInterface& m_ui;
};

}  // namespace mixalys
