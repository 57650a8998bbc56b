/*
 * Counts heap allocations by replacing the global operator new and delete families with versions
 * built on the C allocator. Each operator new form reaches one relaxed increment of a shared
 * counter before it asks for memory, and allocationCount adds that counter to the engine
 * allocator's own figure. In sanitizer builds the replacements are compiled out, so the counter
 * stays at zero and the engine's figure is all that remains. Callers compare two readings, since
 * the total only grows on the operator new side.
 */
#include "support/AllocationCount.h"

#include "core/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts requests, not live blocks: deletes leave it alone, and a request that fails has already
// been counted.
std::atomic<uint64_t> g_newCalls{0};

}  // namespace

// Under AddressSanitizer and ThreadSanitizer their own operators stay in place (libraries bind to them
// directly, and the runtime allocates through them on its own account), and only the engine's allocator is
// counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Shared by the two throwing forms. A zero size becomes 1 because malloc(0) may return null, which
// would be mistaken here for exhausted memory.
void* allocate(size_t size) {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
// Counts for itself instead of calling allocate, which reports failure by throwing; this form must
// return null.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

// The over-aligned forms (records aligned beyond the default, such as the particle pool's) count alike.
namespace {

// Returns null on failure, so the nothrow forms pass the result on and the throwing form turns it
// into bad_alloc.
void* allocateAligned(size_t size, std::align_val_t alignment) noexcept {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    const size_t align = static_cast<size_t>(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects. For 100 bytes
    // at alignment 64, rounded is 163, the remainder is 35 and 128 bytes are requested; size 0
    // gives 64.
    const size_t rounded = (size ? size : 1) + align - 1;
    return std::aligned_alloc(align, rounded - rounded % align);
}

}  // namespace

void* operator new(size_t size, std::align_val_t alignment) {
    if (void* block = allocateAligned(size, alignment)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) {
    // Forwards to the single-object form, which does the counting, so an increment here would
    // count the array twice.
    return operator new(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
#endif

namespace dornel::test {

uint64_t allocationCount() {
    return g_newCalls.load() + corelib::mem_counters().allocations;
}

}  // namespace dornel::test
