#pragma once
// What the widget-free core needs of its user interface. The window
// implements it with message boxes and the wait cursor, the command-line tool
// with stderr, and tests with a recorder, so the texts and their order are
// testable without a window.

#include <string>

namespace mixalys {

enum class TMessageKind { Information, Error };
enum class TMessageButton { Close, OK };

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // Shows a message and returns when the user has closed it.
    virtual void ShowMessage(TMessageKind kind, TMessageButton button, const std::string& text) = 0;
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
