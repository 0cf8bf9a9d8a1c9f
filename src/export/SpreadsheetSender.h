#pragma once
// The transfer with a deadline. Calls into a spreadsheet program are
// synchronous and have no time-out of their own, so a program that hangs
// would hold the window for ever: the transfer runs on a thread of its own,
// and the caller waits for it at most the deadline.

#include "export/SpreadsheetTransfer.h"

#include <chrono>
#include <memory>

namespace mixalys {

class TSpreadsheetSender {
public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{20000};

    explicit TSpreadsheetSender(std::shared_ptr<ISpreadsheetProgram> program,
                                std::chrono::milliseconds deadline = kDefaultDeadline);
    ~TSpreadsheetSender();
    TSpreadsheetSender(const TSpreadsheetSender&) = delete;
    TSpreadsheetSender& operator=(const TSpreadsheetSender&) = delete;

    // Sends the row (SendResultRow) and returns the message to show, if any.
    // Past the deadline it stops waiting and returns the no-answer message;
    // the transfer then ends at its next step, and a later Send waits for it
    // (within its own deadline) before it starts.
    std::optional<TMessage> Send(const TResultRow& values, const TFormatSettings& fs = UserFormatSettings());

private:
    struct TJob;
    std::shared_ptr<ISpreadsheetProgram> m_program;
    std::chrono::milliseconds m_deadline;
    std::shared_ptr<TJob> m_late;  // a transfer that missed its deadline and may still run
};

// True while a transfer that missed its deadline is still inside the
// spreadsheet program's libraries. The program must then not run its static
// destructors at exit (they would take those libraries apart under the
// transfer); it ends at once instead, its files written already.
bool SpreadsheetTransferStillRunning();

}  // namespace mixalys
