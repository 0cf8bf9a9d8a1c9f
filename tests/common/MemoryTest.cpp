#include "common/Memory.h"
#include "common/ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace mixalys {
namespace {

// Large blocks are faulted in on the worker too; that must also work when
// the worker is busy with the very tasks that ask for them, and when inner
// threads are switched off (a batch of specimens).
TEST(AllocateBuffer, LargeBlocksInsideParallelTasksAndWithoutThreads) {
    for (const bool threads : {true, false}) {
        SetInnerThreadsAllowed(threads);
        std::atomic<int> good{0};
        RunParallel(4, [&](std::size_t i) {
            const std::size_t bytes = (std::size_t{5} << 20) + i * 4099;
            auto* p = static_cast<std::uint8_t*>(AllocateBuffer(bytes));
            std::memset(p, static_cast<int>(i + 1), bytes);
            if (p[0] == i + 1 && p[bytes - 1] == i + 1) ++good;
            FreeBuffer(p);
        });
        EXPECT_EQ(good, 4) << (threads ? "with" : "without") << " inner threads";
    }
    SetInnerThreadsAllowed(true);
}

TEST(AllocateBuffer, SmallAndEmptyBlocksAndTheLimit) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, std::size_t{3} << 20}) {
        void* p = AllocateBuffer(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        std::memset(p, 0xab, bytes);
        FreeBuffer(p);
    }
    EXPECT_EQ(TryAllocateBuffer(static_cast<std::size_t>(-1) - 100), nullptr);
    EXPECT_THROW(AllocateBuffer(static_cast<std::size_t>(-1) - 100), std::bad_alloc);
}

}  // namespace
}  // namespace mixalys
