#pragma once
// How the window's handlers tell the user something: a message box, the
// wait cursor while a command works. The core's commands call no user
// interface; they return what is to be told (a TMessage, a report, a
// refusal) and the handler shows it here.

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
