#include "export/SpreadsheetSender.h"

#include "common/StrRes.h"

#include <atomic>
#include <future>
#include <thread>

namespace mixalys {

struct TSpreadsheetSender::TJob {
    std::stop_source Stop;
    std::promise<std::optional<TMessage>> Result;
    std::future<std::optional<TMessage>> Done = Result.get_future();
};

namespace {

std::atomic<int> g_running{0};  // transfer threads that have not ended

TMessage NoAnswerMessage(std::chrono::milliseconds deadline) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline + std::chrono::milliseconds(999));
    return {TMessageKind::Error, TMessageButton::Close,
            Format(StrRes::SpreadsheetNoAnswerFormat, {static_cast<int>(seconds.count())})};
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
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    // Never two transfers at once: they would fight over the selection.
    if (m_late) {
        if (m_late->Done.wait_until(deadline) != std::future_status::ready) return NoAnswerMessage(m_deadline);
        m_late.reset();
    }

    auto job = std::make_shared<TJob>();
    // The thread owns copies of everything it reads, so that it may outlive
    // this call, and this object.
    ++g_running;
    std::thread transfer;
    try {
        transfer = std::thread([job, program = m_program, values, fs] {
            std::optional<TMessage> result;
            try {
                result = SendResultRow(*program, values, fs, job->Stop.get_token());
            } catch (const std::exception& e) {
                result = TMessage{TMessageKind::Error, TMessageButton::Close,
                                  Format(StrRes::SpreadsheetFailedFormat, {e.what()})};
            }
            job->Result.set_value(std::move(result));
            --g_running;
        });
    } catch (...) {
        --g_running;
        throw;
    }
    transfer.detach();

    if (job->Done.wait_until(deadline) == std::future_status::ready) return job->Done.get();
    job->Stop.request_stop();
    m_late = std::move(job);
    return NoAnswerMessage(m_deadline);
}

bool SpreadsheetTransferStillRunning() { return g_running.load() > 0; }

}  // namespace mixalys
