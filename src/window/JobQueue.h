#pragma once
// One thread that runs jobs one after another, in the order given, away from
// the window's thread: the analysis of a study's row and the rewriting of its
// results file, which must not freeze the window nor overtake each other.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mixalys {

class TJobQueue {
public:
    TJobQueue();
    // Runs the jobs still waiting, then ends the thread: nothing queued is lost.
    ~TJobQueue();
    TJobQueue(const TJobQueue&) = delete;
    TJobQueue& operator=(const TJobQueue&) = delete;

    void Post(std::function<void()> job);
    // Waits until every job posted so far has run.
    void Drain();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is ready
};

}  // namespace mixalys
