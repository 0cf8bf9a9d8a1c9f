#pragma once
// Whether a single analysis may use a second thread for its independent
// parts. Every such part gives the same bits either way. The batch tool turns
// it off when it runs several specimens at a time, since whole specimens in
// parallel use the processors better than parts of one.

#include <atomic>
#include <future>
#include <system_error>

namespace mixalys {

inline std::atomic<bool>& InnerThreadsFlag() {
    static std::atomic<bool> allowed{true};
    return allowed;
}
inline bool InnerThreadsAllowed() { return InnerThreadsFlag().load(std::memory_order_relaxed); }
inline void SetInnerThreadsAllowed(bool allowed) { InnerThreadsFlag().store(allowed, std::memory_order_relaxed); }

// Runs `first` on a second thread while `second` runs here, or both here one
// after the other when inner threads are not allowed or no thread can be
// started. The two must not depend on each other.
template <class F1, class F2>
void RunBoth(F1&& first, F2&& second) {
    if (InnerThreadsAllowed()) {
        std::future<void> other;
        try {
            other = std::async(std::launch::async, std::forward<F1>(first));
        } catch (const std::system_error&) {
            first();
            second();
            return;
        }
        second();
        other.get();
        return;
    }
    first();
    second();
}

}  // namespace mixalys
