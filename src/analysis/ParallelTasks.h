#pragma once
// Sharing independent pieces of work between the calling thread and one
// worker thread.

#include <cstddef>
#include <functional>

namespace mixalys {

// Runs task(0) .. task(count - 1), each exactly once, and returns when all
// have finished. The calling thread takes tasks itself, and so does one
// long-lived worker thread when it is free; a task the worker has not begun
// is never waited for, so a busy machine costs no more than running the tasks
// in turn. Tasks must not depend on each other or on which thread runs them.
// The first exception a task throws is rethrown here once all tasks are done.
void RunParallel(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace mixalys
