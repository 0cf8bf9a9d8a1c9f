/*
 * Passes jobs from posting threads to one worker through a deque; m_mutex guards the deque and
 * both flags, and is released while a job runs.
 */
#include "window/JobQueue.h"

#include <utility>

namespace mixalys {

TJobQueue::TJobQueue() : m_thread([this] { Run(); }) {}

TJobQueue::~TJobQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TJobQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

// Must not be called from a job, which would wait for its own m_busy to clear.
void TJobQueue::Drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void TJobQueue::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before unlocking: once the last job is taken the deque is empty, and only this keeps
        // Drain waiting.
        m_busy = true;
        lock.unlock();
        job();  // jobs catch what they throw: a job reports its own failure
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}

}  // namespace mixalys
