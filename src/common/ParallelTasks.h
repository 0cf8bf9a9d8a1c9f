#pragma once
// Sharing independent pieces of work between the calling thread and one
// worker thread.
//
// Every such piece gives the same bits on whichever thread it runs. The batch
// tool switches the worker off when it analyses several specimens at a time,
// since whole specimens in parallel use the processors better than parts of
// one.

#include <cstddef>
#include <functional>

namespace mixalys {

// Whether RunParallel may use its worker thread (true unless switched off).
bool InnerThreadsAllowed();
void SetInnerThreadsAllowed(bool allowed);

// Runs task(0) .. task(count - 1), each exactly once, and returns when all
// have finished. The calling thread takes tasks itself, and so does one
// long-lived worker thread when it is free; a task the worker has not begun
// is never waited for, so a busy machine costs no more than running the tasks
// in turn. Tasks must not depend on each other or on which thread runs them.
// The first exception a task throws is rethrown here once all tasks are done.
// Without the worker the tasks simply run in turn on the calling thread.
void RunParallel(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace mixalys
