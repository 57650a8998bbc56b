/*
 * Owns the GPU buffers of one piece of land: a vertex buffer shared by several index groups, and a
 * pair of wall buffers for each cliff slot. Buffers are created, deleted and drawn through VAMan,
 * and the setters refill an existing buffer when the element count is unchanged. SetGroupCount has
 * to come before SetIndices, which ignores groups that do not exist. Release empties everything,
 * and the destructor calls it.
 */
#include "land/draw/CellBuffers.h"

#include "HAL/d3d11/VertexArrayManager.h"

namespace land {

namespace {

constexpr const char* kVertexName = "hfb:VB";
constexpr const char* kIndexName = "hfb:IB";
constexpr uint32_t kIndexBytes = 4;

}  // namespace

CellBuffers::~CellBuffers() {
    Release();
}

void CellBuffers::Release() {
    // The buffers must be deleted before the list is cleared, since the groups hold the only
    // pointers to them here. Afterwards all pointers are null and all counts 0, so a second call
    // deletes nothing, and SetGroupCount is needed again before new indices.
    for (Group& g : m_groups) {
        deleteIndices(g.buffer);
    }
    m_groups.clear();
    deleteVertices(m_vertices);
    m_vertexCount = 0;
    for (int t = 0; t < kCliffSlots; ++t) {
        deleteVertices(m_cliffs[t].walls);
        deleteIndices(m_cliffs[t].indices);
        m_cliffs[t].vertexCount = 0;
        m_cliffIndexCounts[t] = 0;
    }
}

// The pointer is taken by reference so that the owner's copy becomes null. If VAMan is gone, the
// pointer is dropped without a delete call.
void CellBuffers::deleteVertices(corelib::I_VertexBuffer*& buffer) {
    if (buffer && corelib::VAMan) {
        corelib::VAMan->DeleteVertexBuffer(buffer);
    }
    buffer = nullptr;
}

void CellBuffers::deleteIndices(corelib::I_IndexBuffer*& buffer) {
    if (buffer && corelib::VAMan) {
        corelib::VAMan->DeleteIndexBuffer(buffer);
    }
    buffer = nullptr;
}

void CellBuffers::fillVertices(corelib::I_VertexBuffer*& buffer, uint32_t& held, const void* data, uint32_t count,
                               uint32_t stride) {
    // With 100 vertices held, another 100 refill the same buffer, 80 replace it with a new one,
    // and 0 delete it and stop at the next test. Empty input thus clears the buffer.
    if (buffer && held != count) {
        deleteVertices(buffer);
        held = 0;
    }
    if (count == 0 || !corelib::VAMan) {
        return;
    }
    if (!buffer) {
        buffer = corelib::VAMan->CreateVertexBuffer(kVertexName, corelib::HALUSAGE_STATIC, corelib::VBF_INSTANCED);
    }
    buffer->Create(data, count * stride);
    held = count;
}

void CellBuffers::fillIndices(corelib::I_IndexBuffer*& buffer, uint32_t& held, const uint32_t* data, uint32_t count) {
    // Follows the same rule as fillVertices, with a fixed size of 4 bytes: 300 indices fill 1200
    // bytes.
    if (buffer && held != count) {
        deleteIndices(buffer);
        held = 0;
    }
    if (count == 0 || !corelib::VAMan) {
        return;
    }
    if (!buffer) {
        buffer = corelib::VAMan->CreateIndexBuffer(kIndexName, corelib::HALUSAGE_STATIC, corelib::INDEX_32);
    }
    buffer->Create(data, count * kIndexBytes, kIndexBytes);
    held = count;
}

void CellBuffers::SetVertices(const void* data, uint32_t count, uint32_t stride) {
    fillVertices(m_vertices, m_vertexCount, data, count, stride);
}

void CellBuffers::SetGroupCount(int groups) {
    // An unchanged count keeps the buffers so that SetIndices can refill them. A count of 0 or
    // less is ignored and does not clear the groups; Release does that.
    if (groups <= 0 || int(m_groups.size()) == groups) {
        return;
    }
    for (Group& g : m_groups) {
        deleteIndices(g.buffer);
    }
    m_groups.assign(size_t(groups), Group{});
}

void CellBuffers::SetIndices(int group, uint32_t count, const uint32_t* data) {
    if (group < 0 || group >= int(m_groups.size())) {
        return;
    }
    Group& g = m_groups[size_t(group)];
    fillIndices(g.buffer, g.count, data, count);
}

void CellBuffers::SetCliffSlot(int type, const void* vertices, uint32_t vertexCount, const uint32_t* indices,
                               uint32_t indexCount) {
    if (type < 0 || type >= kCliffSlots) {
        return;
    }
    CliffSlot& slot = m_cliffs[type];
    fillVertices(slot.walls, slot.vertexCount, vertices, vertexCount, kCliffStride);
    fillIndices(slot.indices, m_cliffIndexCounts[type], indices, indexCount);
}

void CellBuffers::SetCliffSlots(const CliffWallBuilder& walls) {
    for (int t = 0; t < kCliffSlots; ++t) {
        const std::vector<CliffWallVertex>& vertices = walls.walls(t);
        // Types without walls are skipped and their slots stay as they were. To empty a slot, call
        // SetCliffSlot with counts of 0, or Release.
        if (!vertices.empty()) {
            const std::vector<uint32_t>& indices = walls.wallIndices(t);
            SetCliffSlot(t, vertices.data(), uint32_t(vertices.size()), indices.data(), uint32_t(indices.size()));
        }
    }
}

uint32_t CellBuffers::indexCount(int group) const {
    // Returns 0 for a group out of range or without a buffer, so DrawGroup can index the list
    // after this one test.
    return group >= 0 && group < int(m_groups.size()) && m_groups[size_t(group)].buffer ? m_groups[size_t(group)].count
                                                                                         : 0;
}

void CellBuffers::DrawGroup(int group) const {
    if (!corelib::VAMan || !m_vertices || indexCount(group) == 0) {
        return;
    }
    corelib::VAMan->SetStreamSource(0, m_vertices, 0, kTerrainStride, corelib::VBF_NONE);
    corelib::VAMan->DrawIndexed(m_groups[size_t(group)].buffer, m_groups[size_t(group)].count, 0, 0, m_vertexCount, 0);
}

void CellBuffers::DrawCliffSlot(int type) const {
    // The separate test for a negative type is needed because HasCliffSlot can accept one, and it
    // would then index before the array.
    if (!corelib::VAMan || !HasCliffSlot(type) || type < 0) {
        return;
    }
    const CliffSlot& slot = m_cliffs[type];
    corelib::VAMan->SetStreamSource(0, slot.walls, 0, kCliffStride, corelib::VBF_NONE);
    corelib::VAMan->DrawIndexed(slot.indices, m_cliffIndexCounts[type], 0, 0, slot.vertexCount, 0);
}

bool CellBuffers::HasCliffSlot(int type) const {
    if (type >= kCliffSlots) {
        return false;
    }
    // A negative type asks whether there is any slot to draw. A slot counts only when it has both
    // vertices and indices.
    if (type < 0) {
        for (const CliffSlot& slot : m_cliffs) {
            if (slot.walls && slot.indices) {
                return true;
            }
        }
        return false;
    }
    return m_cliffs[type].walls && m_cliffs[type].indices;
}

}  // namespace land
