#pragma once
/// A compacting byte store of one species' billboard records, mirrored into one vertex buffer.
///
/// Every visible forest cell owns one block of the store (its trees' 16-byte records) through a handle it
/// keeps in its billboard slot. Blocks are allocated at the end of the last block; freeing one leaves a
/// hole that `Compact` fills with the best-fitting later block, or closes by moving the next block down
/// when the hole is 64 bytes or more, or fills with zero bytes (records of scale 0, which draw nothing)
/// when it is smaller. After `Compact` and `Grow` the used size is the end of the last block, so nothing
/// freed or moved lies behind it and the vertex buffer mirrors exactly the live records.
///
/// `Compact` finds each best fit among the later blocks grouped by size, so that a compaction costs
/// n log n in the blocks rather than a search of every later block for each hole.
///
/// `DeallocateMemBlock` may be called from many threads at once (forest cells emptied by the parallel
/// level-of-detail pass) and takes the store's lock; everything else runs on the render thread while no
/// deallocation runs. `Compact`, `Grow` and `Upload` do nothing unless the store changed.

#include <cstdint>
#include <mutex>
#include <vector>

namespace corelib {
class I_VertexBuffer;
}

/// Where one block lies in its store: byte offset and size; {0, 0} when it holds none.
struct BillboardBlockHandle {
    uint32_t offset = 0;
    uint32_t size = 0;
};

class TSolidMemList {
public:
    /// Holes smaller than this are zero-filled instead of closed by moving a block down.
    static constexpr uint32_t kSmallestMovedGap = 64;

    TSolidMemList() = default;
    ~TSolidMemList();
    TSolidMemList(const TSolidMemList&) = delete;
    TSolidMemList& operator=(const TSolidMemList&) = delete;

    /// A new block of `size` bytes after the last block; the handle is listed and receives it.
    void AllocateMemBlock(BillboardBlockHandle* handle, uint32_t size);
    /// Unlists the handle and empties it; fatal "failed TSolidMemList::DeallocateMemBlock" when it is not
    /// listed. Safe from many threads.
    void DeallocateMemBlock(BillboardBlockHandle* handle);
    void Compact();
    void Grow();
    /// Mirrors the bytes into the vertex buffer (made on first need, released when the store is empty).
    void Upload();

    uint8_t* GetBlockData(const BillboardBlockHandle* handle) { return m_bytes.data() + handle->offset; }
    /// Bytes in use (the end of the last block once grown).
    uint32_t GetUsedBytes() const { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* GetBytes() const { return m_bytes.data(); }
    int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
    const BillboardBlockHandle* GetBlock(int i) const { return m_blocks[static_cast<size_t>(i)]; }
    corelib::I_VertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    /// Gives the vertex buffer back (device release); the bytes stay and go up again at the next upload.
    void ReleaseVertexBuffer();

private:
    /// The blocks of one size that the compaction walk has not reached yet: positions m_bySize[lo, hi),
    /// in list order; `below` leads to the next smaller size that may still hold some.
    struct SizeRun {
        uint32_t size;
        uint32_t lo;
        uint32_t hi;
        int32_t below;
    };

    uint32_t endOfLastBlock() const;
    /// The handle's place in the list, or the end.
    std::vector<BillboardBlockHandle*>::iterator findBlock(const BillboardBlockHandle* handle);
    void moveBlock(BillboardBlockHandle& block, uint32_t to);
    /// Groups the blocks from list position `first` on by size, for `bestFit`.
    void groupBySize(size_t first);
    /// The later block (after the block at `current`, the first the walk has not reached) whose size is at
    /// most the gap and closest to it (the later on a tie), as a list position; -1 when there is none.
    int bestFit(size_t current, uint32_t gap);
    /// The largest run at or below `run` that still holds blocks, or -1.
    int liveRun(int run);

    std::mutex m_lock;
    std::vector<BillboardBlockHandle*> m_blocks;
    bool m_dirty = false;
    std::vector<uint8_t> m_bytes;
    corelib::I_VertexBuffer* m_vertexBuffer = nullptr;
    // The compaction's scratch, kept so that it allocates only when the store has grown.
    size_t m_first = 0;                                 ///< list position of the first grouped block
    std::vector<uint32_t> m_bySize;                     ///< list positions by size, then position
    std::vector<SizeRun> m_runs;                        ///< by size
    std::vector<uint32_t> m_runOf;                      ///< run of each grouped position
    std::vector<uint8_t> m_placed;                      ///< whether each grouped position is placed
    std::vector<BillboardBlockHandle*> m_placedBlocks;  ///< the new block list
};
