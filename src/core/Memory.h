#pragma once
/// The engine's general allocator. Every container of the core library allocates through it.
///
/// mem_alloc returns null when memory is exhausted (it never throws); mem_free accepts null. Both are
/// thread-safe. Each call is counted (allocations, bytes asked for, releases) so that the render statistics
/// can show the allocation traffic of a frame; the counters only ever grow.

#include <cstddef>
#include <cstdint>

namespace corelib {

/// A block of at least size bytes, aligned for any ordinary type, or null when memory is exhausted.
void* mem_alloc(size_t size);

/// Gives a block of mem_alloc back; null does nothing.
void mem_free(void* block);

/// The counters of the allocator, read together.
struct MemCounters {
    uint64_t allocations = 0;     ///< successful mem_alloc calls
    uint64_t allocatedBytes = 0;  ///< bytes asked for by those calls
    uint64_t releases = 0;        ///< mem_free calls with a block
};

MemCounters mem_counters();

/// The heap report of the platform heap; the system heap has none, so this does nothing.
void mem_heap_info(int command);

}  // namespace corelib
