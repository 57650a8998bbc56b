#include "core/Memory.h"

#include <atomic>
#include <cstdlib>

namespace corelib {
namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_allocatedBytes{0};
std::atomic<uint64_t> g_releases{0};

}  // namespace

void* mem_alloc(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    }
    return block;
}

void mem_free(void* block) {
    if (!block) {
        return;
    }
    g_releases.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}

MemCounters mem_counters() {
    MemCounters counters;
    counters.allocations = g_allocations.load(std::memory_order_relaxed);
    counters.allocatedBytes = g_allocatedBytes.load(std::memory_order_relaxed);
    counters.releases = g_releases.load(std::memory_order_relaxed);
    return counters;
}

void mem_heap_info(int) {}

}  // namespace corelib
