#include "common/ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace mixalys {
namespace {

TEST(RunParallel, RunsEveryTaskOnce) {
    for (std::size_t count : {0u, 1u, 2u, 7u, 100u}) {
        std::vector<std::atomic<int>> runs(count);
        RunParallel(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << "task " << i << " of " << count;
    }
}

TEST(RunParallel, NestedCallsFinish) {
    // A task that shares out work of its own must not wait for a worker
    // that is busy with the outer tasks.
    std::atomic<int> inner{0};
    RunParallel(4, [&](std::size_t) { RunParallel(5, [&](std::size_t) { ++inner; }); });
    EXPECT_EQ(inner, 20);
}

TEST(RunParallel, RethrowsAfterTheOtherTasksFinish) {
    std::atomic<int> finished{0};
    EXPECT_THROW(RunParallel(6,
                             [&](std::size_t i) {
                                 if (i == 2) throw std::runtime_error("task failed");
                                 ++finished;
                             }),
                 std::runtime_error);
    EXPECT_EQ(finished, 5);
}

}  // namespace
}  // namespace mixalys
