// Running out of memory is no fatal stop: the system layer's out-of-memory end writes one line
// giving the size, then ends the process without unwinding. A replaced global allocator is the
// one place that knows the size asked for.
//
// Aligned blocks are carved out of one ordinary block, with the ordinary block's address kept
// just before the aligned one, so one C library serves both forms on every platform.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "sysapi/out_of_memory.hpp"

namespace {

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        sysapi::end_out_of_memory(size);
    }
    return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (align <= alignof(std::max_align_t)) {
        return allocate(size);
    }
    // Room for the size, the padding up to the alignment and the kept address; a size that
    // leaves no such room cannot be allocated.
    constexpr std::size_t kept = sizeof(void*);
    if (size > std::numeric_limits<std::size_t>::max() - align - kept) {
        sysapi::end_out_of_memory(size);
    }
    void* raw = std::malloc(size + align - 1 + kept);
    if (raw == nullptr) {
        sysapi::end_out_of_memory(size);
    }
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + kept;
    const std::uintptr_t aligned = (first + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
    void** slot = reinterpret_cast<void**>(aligned) - 1;
    *slot = raw;
    return reinterpret_cast<void*>(aligned);
}

void release_aligned(void* block, std::align_val_t alignment) noexcept {
    if (block == nullptr) {
        return;
    }
    if (static_cast<std::size_t>(alignment) <= alignof(std::max_align_t)) {
        std::free(block);
        return;
    }
    std::free(*(static_cast<void**>(block) - 1));
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
    release_aligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    release_aligned(block, alignment);
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
    release_aligned(block, alignment);
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
    release_aligned(block, alignment);
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    release_aligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    release_aligned(block, alignment);
}
