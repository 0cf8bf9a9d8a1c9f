#pragma once
// The transfer with a deadline. Calls into a spreadsheet program are
// synchronous and have no time-out of their own, so a program that hangs
// would hold the window for ever: the transfer runs on a thread of its own,
// and the caller waits for it at most the deadline.

#include "export/SpreadsheetTransfer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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

    // Sends the table into a new sheet named after `sheetName` (SendTable)
    // and returns the message to show, if any; the deadline as for Send, its
    // no-answer message saying that the new sheet may be incomplete. A study
    // of 500 rows of 60 columns takes about 0.2 s once LibreOffice runs.
    std::optional<TMessage> SendTable(const TSheetTable& table, const std::string& sheetName);

private:
    struct TJob;
    using TTransfer = std::function<std::optional<TMessage>(ISpreadsheetProgram&, std::stop_token)>;
    // Runs `transfer` on a thread of its own within the deadline; `failedFormat`
    // and `noAnswerFormat` word what the user is told when it throws or is late.
    std::optional<TMessage> Run(TTransfer transfer, const char* failedFormat, const char* noAnswerFormat);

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
