#include "common/ParallelTasks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace mixalys {

namespace {

struct TBatch {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};

    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;  // guarded by mutex
    std::exception_ptr error;

    // Takes and runs tasks until none is left. `task` is only touched for a
    // task taken here, and the caller waits for every task taken, so it is
    // still alive.
    void Work() {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            std::exception_ptr caught;
            try {
                (*task)(i);
            } catch (...) {
                caught = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (caught && !error) error = caught;
            if (++done == count) finished.notify_all();
        }
    }
};

// The worker: takes batches in order and helps with whatever is left of them.
class TWorker {
public:
    TWorker() : m_thread([this] { Run(); }) {}
    ~TWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Offer(std::shared_ptr<TBatch> batch) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(batch));
        }
        m_wake.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::shared_ptr<TBatch> batch;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            batch->Work();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<TBatch>> m_queue;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest exists
};

std::atomic<bool> g_innerThreadsAllowed{true};

}  // namespace

bool InnerThreadsAllowed() { return g_innerThreadsAllowed.load(std::memory_order_relaxed); }
void SetInnerThreadsAllowed(bool allowed) { g_innerThreadsAllowed.store(allowed, std::memory_order_relaxed); }

void RunParallel(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    if (count == 1 || !InnerThreadsAllowed()) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    static TWorker worker;
    auto batch = std::make_shared<TBatch>();
    batch->task = &task;
    batch->count = count;
    worker.Offer(batch);
    batch->Work();
    std::unique_lock lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == count; });
    if (batch->error) std::rethrow_exception(batch->error);
}

}  // namespace mixalys
