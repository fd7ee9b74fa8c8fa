// An allocator of zero-filled memory for large pixel buffers: calloc hands
// out big blocks as fresh pages from the kernel, which read as zero and cost
// nothing until first written, where filling a vector with zeros would write
// every page at once. Elements made without a value are left as the memory
// has them, that is zero.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace gpu {

template <typename T>
class ZeroedAllocator {
public:
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    // Memory of this allocator is zero when handed out: an element made
    // without a value keeps that zero.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace gpu
