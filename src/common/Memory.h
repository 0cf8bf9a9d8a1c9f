#pragma once
// Memory for the large per-pixel buffers.
//
// Touching fresh memory costs a page fault per 4 KB page, which on some
// virtual machines takes several microseconds: a million-pixel grid would
// spend more time faulting than being computed. Buffers of 2 MB and more are
// therefore aligned to 2 MB and marked for transparent huge pages, which
// takes one fault per 2 MB.

#include <cstddef>
#include <new>

namespace mixalys {

void* AllocateBuffer(std::size_t bytes);
void FreeBuffer(void* p) noexcept;

template <class T>
struct TBufferAllocator {
    using value_type = T;
    TBufferAllocator() = default;
    template <class U>
    TBufferAllocator(const TBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateBuffer(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { FreeBuffer(p); }
    template <class U>
    friend bool operator==(const TBufferAllocator&, const TBufferAllocator<U>&) noexcept {
        return true;
    }
};

}  // namespace mixalys
