#pragma once
/// The device buffers of one built block area: a vertex buffer of terrain vertices ("hfb:VB", stride 16),
/// one 32-bit index buffer per texture group ("hfb:IB"; none for an empty group) and up to four cliff-wall
/// slots (stride 32), one per cliff type. Made, filled, drawn and deleted through the vertex-array manager,
/// on the render thread; without a manager nothing is made and nothing drawn. A buffer is kept when its
/// count does not change and refilled in place.
///
/// Draws bind stream 0 and leave the vertex declaration and primitive type to the caller.

#include <cstdint>
#include <vector>

#include "land/blocks/TCellGeometry.h"
#include "land/cliffs/CliffWalls.h"

namespace corelib {
class I_VertexBuffer;
class I_IndexBuffer;
}  // namespace corelib

namespace land {

class CellBuffers : public CellGeometryBuffers {
public:
    static constexpr int kCliffSlots = 4;
    static constexpr uint32_t kTerrainStride = 16;
    static constexpr uint32_t kCliffStride = 32;

    CellBuffers() = default;
    ~CellBuffers() override;
    CellBuffers(const CellBuffers&) = delete;
    CellBuffers& operator=(const CellBuffers&) = delete;

    /// Deletes every buffer.
    void Release();
    void SetVertices(const void* data, uint32_t count, uint32_t stride);
    /// Makes the group array G long (entries null) when its length differs.
    void SetGroupCount(int groups);
    /// Fills the index buffer of a group (count 0 deletes it).
    void SetIndices(int group, uint32_t count, const uint32_t* data);
    /// Fills cliff slot t with wall vertices (stride 32) and their indices.
    void SetCliffSlot(int type, const void* vertices, uint32_t vertexCount, const uint32_t* indices,
                      uint32_t indexCount);

    /// Fills cliff slot t from the walls of kind t, for every kind with wall vertices.
    void SetCliffSlots(const CliffWallBuilder& walls);

    /// Binds the vertex buffer with stride 16 and draws the group's triangles; nothing for a missing group.
    void DrawGroup(int group) const;
    void DrawCliffSlot(int type) const;

    bool HasGeometry() const { return m_vertices && !m_groups.empty(); }
    /// False for a type of 4 or more; for a negative type, whether any slot can be drawn.
    bool HasCliffSlot(int type) const;

    int groupCount() const { return int(m_groups.size()); }
    uint32_t vertexCount() const { return m_vertexCount; }
    const corelib::I_VertexBuffer* vertexBuffer() const { return m_vertices; }
    uint32_t indexCount(int group) const;

private:
    struct CliffSlot {
        corelib::I_VertexBuffer* walls = nullptr;
        corelib::I_IndexBuffer* indices = nullptr;
        uint32_t vertexCount = 0;
    };
    struct Group {
        corelib::I_IndexBuffer* buffer = nullptr;
        uint32_t count = 0;
    };

    static void fillVertices(corelib::I_VertexBuffer*& buffer, uint32_t& held, const void* data, uint32_t count,
                             uint32_t stride);
    static void fillIndices(corelib::I_IndexBuffer*& buffer, uint32_t& held, const uint32_t* data, uint32_t count);
    static void deleteVertices(corelib::I_VertexBuffer*& buffer);
    static void deleteIndices(corelib::I_IndexBuffer*& buffer);

    corelib::I_VertexBuffer* m_vertices = nullptr;
    uint32_t m_vertexCount = 0;
    std::vector<Group> m_groups;
    CliffSlot m_cliffs[kCliffSlots];
    uint32_t m_cliffIndexCounts[kCliffSlots] = {};
};

}  // namespace land
