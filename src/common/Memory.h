#pragma once
// Memory for the large per-pixel buffers.
//
// Touching fresh memory costs a page fault per 4 KB page, which on some
// virtual machines takes several microseconds (tens of them on some): a
// million-pixel grid would spend more time faulting than being computed.
// Buffers of 512 KB and more are therefore aligned to 2 MB, rounded up to
// whole 2 MB and marked for transparent huge pages, which takes one fault
// per 2 MB; those of several huge pages are faulted in before they are
// handed out, on two threads. A program may send all its large blocks here
// (the command-line tool does, through its operator new).

#include <cstddef>
#include <new>

namespace mixalys {

// Throws std::bad_alloc when there is no memory.
void* AllocateBuffer(std::size_t bytes);
// The same, but nullptr when there is no memory.
void* TryAllocateBuffer(std::size_t bytes) noexcept;
// Frees a block of either; the blocks are the C library's, so std::free
// frees them too.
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
