/*
 * Hands out slots from a free list threaded through the unused slots themselves, so the list needs
 * no memory of its own. Allocate falls through to aligned operator new for larger requests or an
 * empty list, and Free tells the two sources apart by address alone. Once the pool is built, the
 * list and the count change only under its lock.
 */
#include "effects3d/ParticlePool.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace corelib {

namespace {

struct alignas(16) Slot {
    unsigned char bytes[ParticlePool::kSlotSize];
};

struct Pool {
    std::unique_ptr<Slot[]> block{new Slot[ParticlePool::kSlots]};
    void* freeList = nullptr;
    int inUse = 0;
    std::mutex lock;

    Pool() {
        std::memset(static_cast<void*>(block.get()), 0, sizeof(Slot) * ParticlePool::kSlots);
        // Pushing from the last slot down leaves slot 0 at the head, so a fresh pool hands out
        // ascending addresses.
        for (int i = ParticlePool::kSlots - 1; i >= 0; --i) {
            push(&block[i]);
        }
    }
    void push(void* slot) {
        std::memcpy(slot, &freeList, sizeof freeList);
        freeList = slot;
    }
    void* pop() {
        void* slot = freeList;
        if (slot) {
            std::memcpy(&freeList, slot, sizeof freeList);
            // Wipes the link and whatever the previous user left, since push clears nothing.
            std::memset(slot, 0, sizeof(Slot));
        }
        return slot;
    }
    // Needs no lock because the block stays put once the pool is built.
    bool owns(const void* memory) const {
        const auto* p = static_cast<const unsigned char*>(memory);
        const auto* first = reinterpret_cast<const unsigned char*>(block.get());
        return p >= first && p < first + sizeof(Slot) * ParticlePool::kSlots;
    }
};

/// Never destroyed: the library's exit step releases the effects that finalisers left, after the static
/// destructors of the objects made since its start have run.
Pool& pool() {
    static auto* instance = new Pool();
    return *instance;
}

}  // namespace

void ParticlePool::InitPool() { pool(); }

void* ParticlePool::Allocate(size_t size) {
    if (size <= kSlotSize) {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.lock);
        if (void* slot = p.pop()) {
            ++p.inUse;
            return slot;
        }
    }
    // Unlike a slot, this memory is not zeroed here or counted by InUse; its alignment must match
    // the one Free passes to delete.
    return ::operator new(size, std::align_val_t{alignof(Slot)});
}

void ParticlePool::Free(void* memory) {
    if (!memory) {
        return;
    }
    Pool& p = pool();
    if (p.owns(memory)) {
        std::lock_guard<std::mutex> guard(p.lock);
        p.push(memory);
        --p.inUse;
        return;
    }
    ::operator delete(memory, std::align_val_t{alignof(Slot)});
}

bool ParticlePool::Owns(const void* memory) { return pool().owns(memory); }

int ParticlePool::InUse() {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.inUse;
}

}  // namespace corelib
