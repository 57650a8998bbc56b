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

void TSolidMemList::AllocateMemBlock(BillboardBlockHandle* handle, uint32_t size) {
    handle->offset = endOfLastBlock();
    handle->size = size;
    m_blocks.push_back(handle);
    m_dirty = true;
}

void TSolidMemList::DeallocateMemBlock(BillboardBlockHandle* handle) {
    {
        std::lock_guard lock(m_lock);
        auto at = std::find(m_blocks.begin(), m_blocks.end(), handle);
        if (at != m_blocks.end()) {
            m_blocks.erase(at);
            *handle = BillboardBlockHandle{};
            m_dirty = true;
            return;
        }
    }
    corelib::INTERNAL_ERROR("failed TSolidMemList::DeallocateMemBlock");
}

int TSolidMemList::bestFit(size_t from, uint32_t gap) const {
    int best = -1;
    uint32_t bestWaste = 0;
    for (size_t k = from; k < m_blocks.size(); ++k) {
        const uint32_t size = m_blocks[k]->size;
        if (size > gap) {
            continue;
        }
        const uint32_t waste = gap - size;
        if (best < 0 || waste <= bestWaste) {
            best = static_cast<int>(k);
            bestWaste = waste;
        }
    }
    return best;
}

void TSolidMemList::moveBlock(BillboardBlockHandle& block, uint32_t to) {
    if (block.size > 0 && block.offset + block.size <= m_bytes.size()) {
        std::memmove(m_bytes.data() + to, m_bytes.data() + block.offset, block.size);
    }
    block.offset = to;
}

void TSolidMemList::Compact() {
    if (!m_dirty) {
        return;
    }
    uint32_t end = 0;
    for (size_t at = 0; at < m_blocks.size(); ++at) {
        BillboardBlockHandle* current = m_blocks[at];
        if (current->offset > end) {
            const uint32_t gap = current->offset - end;
            const int fit = bestFit(at + 1, gap);
            if (fit >= 0) {
                BillboardBlockHandle* moved = m_blocks[static_cast<size_t>(fit)];
                m_blocks.erase(m_blocks.begin() + fit);
                m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(at), moved);
                moveBlock(*moved, end);
                current = moved;
            } else if (gap >= kSmallestMovedGap) {
                moveBlock(*current, end);
            } else if (end < m_bytes.size()) {
                std::memset(m_bytes.data() + end, 0, std::min<size_t>(gap, m_bytes.size() - end));
            }
        }
        end = current->offset + current->size;
    }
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
    m_dirty = m_dirty || !m_bytes.empty();
}
