#include "common/Memory.h"

#include "common/ParallelTasks.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mixalys {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From a quarter of a huge page up, one fault on a 2 MB page costs less than
// the 4 KB faults it saves (128 and more), and at most three quarters of the
// page go unused. So a grid of a million bytes, the mask of a working
// picture, takes one fault instead of 245.
constexpr std::size_t kHugeFrom = kHugePage / 4;

// Faults in the pages of a fresh block of several huge pages, a page at a
// time on this thread and the worker (see ParallelTasks). Where the host
// of a virtual machine backs the guest's memory only when it is first
// used, a fresh 2 MB page can take milliseconds, mostly spent by the host;
// the caller would otherwise meet them one after the other. Without the
// kernel's populate request (Linux 5.14) the pages fault in on first use
// as usual.
void FaultIn(void* block, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    char* const pages = static_cast<char*>(block);
    try {
        RunParallel(bytes / kHugePage,
                    [&](std::size_t i) { ::madvise(pages + i * kHugePage, kHugePage, MADV_POPULATE_WRITE); });
    } catch (...) {
        // Not done in advance, the faults happen on first use.
    }
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace

void* TryAllocateBuffer(std::size_t bytes) noexcept {
    if (bytes < kHugeFrom) return std::malloc(bytes == 0 ? 1 : bytes);
    if (bytes > static_cast<std::size_t>(-1) - kHugePage) return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) return nullptr;
#if defined(__linux__)
    ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    if (rounded >= 2 * kHugePage) FaultIn(p, rounded);
    return p;
}

void* AllocateBuffer(std::size_t bytes) {
    void* p = TryAllocateBuffer(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeBuffer(void* p) noexcept { std::free(p); }

}  // namespace mixalys
