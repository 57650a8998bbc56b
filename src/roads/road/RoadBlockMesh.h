#pragma once
/// The road record of one landscape block: a block layer (meshes of the map's block files or the host's
/// `PassRoads` / `PassRiverBank`) and an editor layer (meshes the editor built, or read from the road
/// geometry file). Each layer has a mesh and the road type of each of the mesh's index sets, in order.
///
/// A mesh keeps its vertices and index sets in memory, so that it can be built on the block reader thread;
/// its device buffers ("roadBlock::VB" and "roadBlock::IB") are made on the render thread when it is first
/// drawn, and dropped with the device. A mesh that dies hands its device buffers to the render thread,
/// which deletes them at its next road draw or device release (`RetireRoadMeshBuffers`).
///
/// `RoadBlockGeometry` is one block's geometry as the editor's builder produces it, before it is packed.

#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "roads/road/PackedBlockMesh.h"
#include "roads/road/RoadVert.h"

#include <cstdint>
#include <memory>
#include <vector>

class RoadLayerMesh {
public:
    struct IndexSet {
        std::vector<uint32_t> indices;
        uint32_t baseVertex = 0;
        uint32_t minIndex = 0;
        uint32_t maxIndex = 0;
    };

    RoadLayerMesh() = default;
    ~RoadLayerMesh();
    RoadLayerMesh(const RoadLayerMesh&) = delete;
    RoadLayerMesh& operator=(const RoadLayerMesh&) = delete;

    /// A new index set; its number (0, 1, 2, ... in order of addition).
    int AddIndices(const uint32_t* indices, uint32_t count, uint32_t baseVertex);
    void SetVertices(const RoadVert* vertices, size_t count);

    const std::vector<RoadVert>& vertices() const { return m_vertices; }
    int setCount() const { return int(m_sets.size()); }
    const IndexSet& set(int k) const { return m_sets[size_t(k)]; }

    /// Render thread: the device buffers, made when missing; null without a vertex-array manager or with
    /// nothing to draw.
    corelib::TVertexAndIndexBufferSet* deviceSet();
    /// Hands the device buffers to the render thread's retire list (they are remade at the next draw).
    void ReleaseDevice();

private:
    std::vector<RoadVert> m_vertices;
    std::vector<IndexSet> m_sets;
    std::unique_ptr<corelib::TVertexAndIndexBufferSet> m_device;
};

struct RoadLayer {
    static constexpr int kMaxTypes = 32;

    std::unique_ptr<RoadLayerMesh> mesh;
    std::vector<int> types;

    /// Appends a type; onto a full list it overwrites the last entry.
    void PushType(int type);
    /// Deletes the mesh and empties the types.
    void Clear();
    int typeCount() const { return int(types.size()); }
};

struct RoadBlockMesh {
    RoadBlockMesh();
    ~RoadBlockMesh() = default;
    RoadBlockMesh(const RoadBlockMesh&) = delete;
    RoadBlockMesh& operator=(const RoadBlockMesh&) = delete;

    int32_t blockX = -1;
    int32_t blockY = -1;
    RoadLayer block;
    RoadLayer editor;
    RoadBlockMesh* next = nullptr;
};

struct RoadBlockGeometry {
    std::vector<RoadVert> vertices;
    std::vector<uint32_t> indices[roadpack::kTypes];

    bool empty() const { return vertices.empty(); }
    void clear();
};

/// Render thread: deletes the device buffers of meshes that died since the last call.
void RetireRoadMeshBuffers();
