/*
 * Collects instance records in memory and copies them to a device buffer on `Upload`. `Clear`
 * starts a new set and raises the changed flag; `Append` does not raise it, so a set must begin
 * with `Clear` to be uploaded.
 */
#include "vegetation/trees/InstancingBuffer.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"

#include <algorithm>

namespace SpeedTree {

namespace {

constexpr std::size_t kFirstRecords = 64;

}  // namespace

InstancingBuffer::InstancingBuffer() { RestoreVertexBuffer(); }

InstancingBuffer::~InstancingBuffer() { ReleaseVertexBuffer(); }

void InstancingBuffer::Clear() {
    m_records.clear();
    m_changed = true;
}

bool InstancingBuffer::Grow() {
    const std::size_t held = m_records.capacity();
    if (held >= kCapacity) {
        return false;
    }
    // Asks for 64 records first, then 128, 256 and so on; the minimum stops the doubling at 65536.
    m_records.reserve(std::min<std::size_t>(kCapacity, std::max(kFirstRecords, 2 * held)));
    return true;
}

bool InstancingBuffer::Upload() {
    // False here means there was nothing to send, not that the device failed.
    if (!m_changed || m_records.empty()) {
        return false;
    }
    const std::uint32_t count = GetCount();
    const bool filled = RestoreVertexBuffer() && m_vertexBuffer->Create(m_records.data(), count * kStride) == 0;
    if (!filled) {
        corelib::WARNING("SpeedTree::Instancing - too many instances '%i'", int(count));
        return false;
    }
    m_changed = false;
    return true;
}

void InstancingBuffer::ReleaseVertexBuffer() {
    if (m_vertexBuffer && corelib::VAMan) {
        corelib::VAMan->DeleteVertexBuffer(m_vertexBuffer);
    }
    m_vertexBuffer = nullptr;
}

// Makes only the buffer object; its contents come from `Upload`. Calling it again keeps the
// existing buffer.
bool InstancingBuffer::RestoreVertexBuffer() {
    if (!m_vertexBuffer && corelib::VAMan) {
        m_vertexBuffer =
            corelib::VAMan->CreateVertexBuffer("SpeedTree::InstancingBuffer", corelib::HALUSAGE_STATIC, corelib::VBF_INSTANCED);
    }
    return m_vertexBuffer != nullptr;
}

}  // namespace SpeedTree
