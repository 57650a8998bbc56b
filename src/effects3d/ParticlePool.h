#pragma once
/// The memory of particle effects: one block of 1024 zero-filled slots, made on first use, with a free
/// list under a lock of its own. When every slot is taken the general allocator serves instead; the pool
/// never refuses. Any thread.

#include <cstddef>

namespace corelib {

class ParticlePool {
public:
    static constexpr int kSlots = 1024;
    static constexpr size_t kSlotSize = 1024;

    /// Makes the block now rather than at the first allocation.
    static void InitPool();
    /// A zero-filled slot when size fits one and a slot is free, else memory of the general allocator.
    static void* Allocate(size_t size);
    /// Gives memory from Allocate back to where it came from. Null is ignored.
    static void Free(void* memory);
    /// Whether the memory is a slot of the block.
    static bool Owns(const void* memory);
    static int InUse();
};

}  // namespace corelib
