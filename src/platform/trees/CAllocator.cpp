#include "platform/trees/CAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace SpeedTree {
namespace {

std::atomic<CAllocator*> g_allocator{nullptr};

/// Each block starts with the allocator that made it (null: the process heap), padded to keep the
/// caller's bytes aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    CAllocator* owner;
};

}  // namespace

CAllocatorInterface::CAllocatorInterface(CAllocator* allocator) : m_previous(g_allocator.exchange(allocator)) {}

CAllocatorInterface::~CAllocatorInterface() { g_allocator.store(m_previous); }

CAllocator* CAllocatorInterface::Get() { return g_allocator.load(); }

void* CAllocatorInterface::Allocate(std::size_t bytes, EAllocationType type) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    CAllocator* owner = g_allocator.load();
    const std::size_t total = bytes + sizeof(BlockHeader);
    void* raw = owner ? owner->Alloc(total, type) : std::malloc(total);
    if (!raw) {
        return nullptr;
    }
    auto* header = new (raw) BlockHeader{owner};
    return header + 1;
}

void CAllocatorInterface::Release(void* block, EAllocationType type) {
    if (!block) {
        return;
    }
    auto* header = static_cast<BlockHeader*>(block) - 1;
    CAllocator* owner = header->owner;
    if (owner) {
        owner->Free(header, type);
    } else {
        std::free(header);
    }
}

}  // namespace SpeedTree
