#pragma once
/// Where the tree layer takes its larger blocks (copied species files, scratch blocks): an allocator the
/// host registers, or the process heap when none is registered.
///
/// `CAllocatorInterface` registers an allocator for its lifetime (the registration may be made by a static
/// object; it only stores a pointer). Blocks are given back to the allocator that handed them out.

#include <cstddef>

namespace SpeedTree {

enum EAllocationType {
    ALLOC_TYPE_TEMPORARY,  ///< scratch memory for building device buffers
    ALLOC_TYPE_LONG_TERM,  ///< species data kept while the species lives
};

class CAllocator {
public:
    virtual ~CAllocator() = default;
    /// A block of at least `bytes`, or null.
    virtual void* Alloc(std::size_t bytes, EAllocationType type) = 0;
    /// Gives a block back; null is ignored.
    virtual void Free(void* block, EAllocationType type) = 0;
};

class CAllocatorInterface {
public:
    /// Registers the allocator (null: the process heap) until this object is destroyed.
    explicit CAllocatorInterface(CAllocator* allocator);
    ~CAllocatorInterface();
    CAllocatorInterface(const CAllocatorInterface&) = delete;
    CAllocatorInterface& operator=(const CAllocatorInterface&) = delete;

    /// The registered allocator, or null.
    static CAllocator* Get();
    /// Takes a block from the registered allocator (the process heap when none); null on failure.
    static void* Allocate(std::size_t bytes, EAllocationType type);
    /// Gives a block of `Allocate` back to where it came from.
    static void Release(void* block, EAllocationType type);

private:
    CAllocator* m_previous;
};

}  // namespace SpeedTree
