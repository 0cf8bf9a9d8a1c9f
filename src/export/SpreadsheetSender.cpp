/*
 * Runs a spreadsheet transfer on a detached thread and waits for its result until a deadline. Send
 * and SendTable bind copies of their arguments into a callable for Run, which shares a job (stop
 * source, promise, future) with the thread. A job that misses the deadline is asked to stop and
 * kept in m_late, and the next Run waits for it before starting its own.
 */
#include "export/SpreadsheetSender.h"

#include "common/StrRes.h"

#include <atomic>
#include <future>
#include <thread>

namespace mixalys {

struct TSpreadsheetSender::TJob {
    std::stop_source Stop;
    std::promise<std::optional<TMessage>> Result;
    // Initialised from Result, so it must stay declared after it.
    std::future<std::optional<TMessage>> Done = Result.get_future();
};

namespace {

std::atomic<int> g_running{0};  // transfer threads that have not ended

TMessage NoAnswerMessage(const char* format, std::chrono::milliseconds deadline) {
    // Rounds up to whole seconds: 1500 ms gives 2499, hence 2, and 20000 ms stays 20.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline + std::chrono::milliseconds(999));
    return {TMessageKind::Error, TMessageButton::Close, Format(format, {static_cast<int>(seconds.count())})};
}

}  // namespace

TSpreadsheetSender::TSpreadsheetSender(std::shared_ptr<ISpreadsheetProgram> program,
                                       std::chrono::milliseconds deadline)
    : m_program(std::move(program)), m_deadline(deadline) {}

TSpreadsheetSender::~TSpreadsheetSender() {
    // A transfer that is still stuck keeps what it uses alive by itself; it
    // only needs to be told to stop.
    if (m_late) m_late->Stop.request_stop();
}

std::optional<TMessage> TSpreadsheetSender::Send(const TResultRow& values, const TFormatSettings& fs) {
    return Run([values, fs](ISpreadsheetProgram& program,
                            std::stop_token stop) { return SendResultRow(program, values, fs, std::move(stop)); },
               StrRes::SpreadsheetFailedFormat, StrRes::SpreadsheetNoAnswerFormat);
}

std::optional<TMessage> TSpreadsheetSender::SendTable(const TSheetTable& table, const std::string& sheetName) {
    return Run([table, sheetName](ISpreadsheetProgram& program,
                                  std::stop_token stop) { return mixalys::SendTable(program, table, sheetName, std::move(stop)); },
               StrRes::SpreadsheetTableFailedFormat, StrRes::SpreadsheetTableNoAnswerFormat);
}

std::optional<TMessage> TSpreadsheetSender::Run(TTransfer transfer, const char* failedFormat, const char* noAnswerFormat) {
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    // Never two transfers at once: they would fight over the selection.
    if (m_late) {
        // The old job and the new one share this deadline: of 20 s, a wait of 15 leaves 5. On a
        // time-out m_late stays set for the next call.
        if (m_late->Done.wait_until(deadline) != std::future_status::ready)
            return NoAnswerMessage(noAnswerFormat, m_deadline);
        m_late.reset();
    }

    auto job = std::make_shared<TJob>();
    // The thread owns copies of everything it reads, so that it may outlive
    // this call, and this object.
    ++g_running;
    std::thread thread;
    try {
        thread = std::thread([job, program = m_program, transfer = std::move(transfer), failedFormat] {
            std::optional<TMessage> result;
            try {
                result = transfer(*program, job->Stop.get_token());
            } catch (const std::exception& e) {
                result = TMessage{TMessageKind::Error, TMessageButton::Close, Format(failedFormat, {e.what()})};
            }
            // Wakes the waiting caller before the count drops, so g_running may still be above
            // zero just after Run returns.
            job->Result.set_value(std::move(result));
            --g_running;
        });
    } catch (...) {
        // No thread started, so its own decrement will never run.
        --g_running;
        throw;
    }
    // Destroying a joinable std::thread terminates the process, and join would wait without limit.
    thread.detach();

    if (job->Done.wait_until(deadline) == std::future_status::ready) return job->Done.get();
    job->Stop.request_stop();
    m_late = std::move(job);
    return NoAnswerMessage(noAnswerFormat, m_deadline);
}

// Counts the threads of all senders, including transfers still within their deadline.
bool SpreadsheetTransferStillRunning() { return g_running.load() > 0; }

}  // namespace mixalys
