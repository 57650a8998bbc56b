#include "vegetation/trees/InstancingBuffer.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"

namespace SpeedTree {

InstancingBuffer::InstancingBuffer() {
    m_records.SetFixedCapacity(kCapacity);
    RestoreVertexBuffer();
}

InstancingBuffer::~InstancingBuffer() { ReleaseVertexBuffer(); }

void InstancingBuffer::Clear() {
    m_records.clear();
    m_changed = true;
}

bool InstancingBuffer::Upload() {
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

bool InstancingBuffer::RestoreVertexBuffer() {
    if (!m_vertexBuffer && corelib::VAMan) {
        m_vertexBuffer =
            corelib::VAMan->CreateVertexBuffer("SpeedTree::InstancingBuffer", corelib::HALUSAGE_STATIC, corelib::VBF_INSTANCED);
    }
    return m_vertexBuffer != nullptr;
}

}  // namespace SpeedTree
