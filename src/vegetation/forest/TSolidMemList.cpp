/*
 * Packs blocks of billboard records into one byte array and copies it to a vertex buffer. Blocks
 * are appended at the end, and freeing one leaves a hole that only Compact closes. After changes
 * the order is Compact, Grow, Upload: the first two act only while the dirty flag is set, and
 * Upload clears it. The list holds pointers to the callers' handles, kept in store order, and
 * Compact rewrites their offsets, so a handle must stay at its address while listed and its offset
 * must be read afresh after Compact.
 */
#include "vegetation/forest/TSolidMemList.h"

#include <algorithm>
#include <cstring>

#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"

namespace {

constexpr const char* kBufferName = "SpeedTree:BBUnstanceVB";

}  // namespace

TSolidMemList::~TSolidMemList() {
    ReleaseVertexBuffer();
}

uint32_t TSolidMemList::endOfLastBlock() const {
    if (m_blocks.empty()) {
        return 0;
    }
    const BillboardBlockHandle* last = m_blocks.back();
    return last->offset + last->size;
}

// Only reserves the range; the byte array reaches it at the next Grow.
void TSolidMemList::AllocateMemBlock(BillboardBlockHandle* handle, uint32_t size) {
    handle->offset = endOfLastBlock();
    handle->size = size;
    m_blocks.push_back(handle);
    m_dirty = true;
}

std::vector<BillboardBlockHandle*>::iterator TSolidMemList::findBlock(const BillboardBlockHandle* handle) {
    // The list is in store order, so the handle's offset finds it at once; a search of the whole list
    // stays behind that for a handle that is not where its offset says.
    auto at =
        std::lower_bound(m_blocks.begin(), m_blocks.end(), handle->offset,
                         [](const BillboardBlockHandle* block, uint32_t offset) { return block->offset < offset; });
    // Several blocks can share an offset when some have size 0, so the pointer decides.
    for (; at != m_blocks.end() && (*at)->offset == handle->offset; ++at) {
        if (*at == handle) {
            return at;
        }
    }
    return std::find(m_blocks.begin(), m_blocks.end(), handle);
}

// Erasing keeps the others in store order. The handle is reset, so freeing it twice ends in the
// error below, which is raised after the lock is released.
void TSolidMemList::DeallocateMemBlock(BillboardBlockHandle* handle) {
    {
        std::lock_guard lock(m_lock);
        auto at = findBlock(handle);
        if (at != m_blocks.end()) {
            m_blocks.erase(at);
            *handle = BillboardBlockHandle{};
            m_dirty = true;
            return;
        }
    }
    corelib::INTERNAL_ERROR("failed TSolidMemList::DeallocateMemBlock");
}

// A block allocated since the last Grow may lie beyond the byte array; it has nothing to copy and
// only its offset changes. Source and target may overlap, hence memmove.
void TSolidMemList::moveBlock(BillboardBlockHandle& block, uint32_t to) {
    if (block.size > 0 && block.offset + block.size <= m_bytes.size()) {
        std::memmove(m_bytes.data() + to, m_bytes.data() + block.offset, block.size);
    }
    block.offset = to;
}

// Sorts the blocks from first on by size, then by store order, and cuts the result into runs of
// equal size. With first = 1 and sizes 200, 100, 200 for blocks 1 to 3, m_bySize is 2, 1, 3; the
// run of 100 covers [0, 1) and the run of 200 covers [1, 3) with below = 0.
void TSolidMemList::groupBySize(size_t first) {
    m_first = first;
    const size_t n = m_blocks.size() - first;
    m_bySize.resize(n);
    for (size_t k = 0; k < n; ++k) {
        m_bySize[k] = static_cast<uint32_t>(first + k);
    }
    std::sort(m_bySize.begin(), m_bySize.end(), [this](uint32_t a, uint32_t b) {
        const uint32_t sa = m_blocks[a]->size, sb = m_blocks[b]->size;
        return sa < sb || (sa == sb && a < b);
    });
    m_runs.clear();
    m_runOf.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t size = m_blocks[m_bySize[k]]->size;
        if (m_runs.empty() || m_runs.back().size != size) {
            m_runs.push_back({size, k, k, static_cast<int32_t>(m_runs.size()) - 1});
        }
        ++m_runs.back().hi;
        m_runOf[m_bySize[k] - first] = static_cast<uint32_t>(m_runs.size() - 1);
    }
    m_placed.assign(n, 0);
}

// Gives the nearest run at or below this one that still has unplaced blocks, or -1.
int TSolidMemList::liveRun(int run) {
    int live = run;
    while (live >= 0 && m_runs[static_cast<size_t>(live)].lo == m_runs[static_cast<size_t>(live)].hi) {
        live = m_runs[static_cast<size_t>(live)].below;
    }
    while (run != live) {  // an emptied run stays empty: later searches step over it at once
        SizeRun& empty = m_runs[static_cast<size_t>(run)];
        run = empty.below;
        empty.below = live;
    }
    return live;
}

// Gives the largest unplaced block that fits the gap, or -1. For a gap of 150 and sizes 100, 100
// and 200, the search starts at the run of 100.
int TSolidMemList::bestFit(size_t current, uint32_t gap) {
    // The last run whose size is at most the gap.
    const auto above = std::upper_bound(m_runs.begin(), m_runs.end(), gap,
                                        [](uint32_t g, const SizeRun& run) { return g < run.size; });
    const uint32_t currentRun = m_runOf[current - m_first];
    for (int run = liveRun(static_cast<int>(above - m_runs.begin()) - 1); run >= 0; run = liveRun(run - 1)) {
        const SizeRun& r = m_runs[static_cast<size_t>(run)];
        // The current block is the first unplaced one of its run and no candidate.
        if (r.hi - r.lo > (static_cast<uint32_t>(run) == currentRun ? 1u : 0u)) {
            // The run's last block is the one farthest back in the store, so moving it helps to
            // shorten the tail.
            return static_cast<int>(m_bySize[r.hi - 1]);
        }
    }
    return -1;
}

// Closes holes in one pass, moving as few blocks as it can. Take A at 0 (size 100), B at 300
// (100), C at 400 (250) and D at 650 (200): the hole of 200 after A takes D, B and C stay, and the
// store ends at 650 instead of 850.
void TSolidMemList::Compact() {
    if (!m_dirty) {
        return;
    }
    // Blocks up to the first gap stay where they are.
    uint32_t end = 0;
    size_t current = 0;
    while (current < m_blocks.size() && m_blocks[current]->offset <= end) {
        end = m_blocks[current]->offset + m_blocks[current]->size;
        ++current;
    }
    if (current == m_blocks.size()) {
        return;
    }
    groupBySize(current);
    m_placedBlocks.assign(m_blocks.begin(), m_blocks.begin() + static_cast<std::ptrdiff_t>(current));
    while (current < m_blocks.size()) {
        BillboardBlockHandle* block = m_blocks[current];
        if (block->offset > end) {
            const uint32_t gap = block->offset - end;
            const int fit = bestFit(current, gap);
            if (fit >= 0) {  // the fit takes the hole; the current block waits for the next one
                BillboardBlockHandle* moved = m_blocks[static_cast<size_t>(fit)];
                // Fits leave a run at its high end and current blocks at its low end, so the
                // unplaced ones stay contiguous between lo and hi.
                --m_runs[m_runOf[static_cast<size_t>(fit) - m_first]].hi;
                m_placed[static_cast<size_t>(fit) - m_first] = 1;
                m_placedBlocks.push_back(moved);
                moveBlock(*moved, end);
                end = moved->offset + moved->size;
                continue;
            }
            // With no fit, a large enough gap is closed by sliding the current block down. A
            // smaller one stays inside the used range, so its old records are zeroed, as far as
            // the byte array reaches.
            if (gap >= kSmallestMovedGap) {
                moveBlock(*block, end);
            } else if (end < m_bytes.size()) {
                std::memset(m_bytes.data() + end, 0, std::min<size_t>(gap, m_bytes.size() - end));
            }
        }
        ++m_runs[m_runOf[current - m_first]].lo;
        m_placed[current - m_first] = 1;
        m_placedBlocks.push_back(block);
        end = block->offset + block->size;
        // Steps over blocks already moved forward into earlier holes.
        while (current < m_blocks.size() && m_placed[current - m_first]) {
            ++current;
        }
    }
    // The placed list is in the new store order, which findBlock and endOfLastBlock rely on.
    m_blocks.swap(m_placedBlocks);
}

void TSolidMemList::Grow() {
    if (!m_dirty) {
        return;
    }
    // The used size is the end of the last block: records freed or moved behind it are drawn no more.
    m_bytes.resize(endOfLastBlock(), 0);
}

void TSolidMemList::Upload() {
    if (!m_dirty) {
        return;
    }
    m_dirty = false;
    // An empty store keeps no buffer.
    if (m_bytes.empty()) {
        ReleaseVertexBuffer();
        return;
    }
    if (!corelib::VAMan) {
        return;
    }
    if (!m_vertexBuffer) {
        m_vertexBuffer =
            corelib::VAMan->CreateVertexBuffer(kBufferName, corelib::HALUSAGE_STATIC, corelib::VBF_INSTANCED);
    }
    if (m_vertexBuffer) {
        m_vertexBuffer->Create(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    }
}

void TSolidMemList::ReleaseVertexBuffer() {
    if (m_vertexBuffer && corelib::VAMan) {
        corelib::VAMan->DeleteVertexBuffer(m_vertexBuffer);
    }
    m_vertexBuffer = nullptr;
    // The bytes outlive the buffer, so the store is marked for the next Upload.
    m_dirty = m_dirty || !m_bytes.empty();
}
