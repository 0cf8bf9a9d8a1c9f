#include "common/Memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mixalys {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From half a huge page up, one fault on a 2 MB page costs less than the
// 4 KB faults it saves, and at most half of the page goes unused.
constexpr std::size_t kHugeFrom = kHugePage / 2;
}  // namespace

void* TryAllocateBuffer(std::size_t bytes) noexcept {
    if (bytes < kHugeFrom) return std::malloc(bytes == 0 ? 1 : bytes);
    if (bytes > static_cast<std::size_t>(-1) - kHugePage) return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__)
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void* AllocateBuffer(std::size_t bytes) {
    void* p = TryAllocateBuffer(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeBuffer(void* p) noexcept { std::free(p); }

}  // namespace mixalys
