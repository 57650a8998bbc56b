/*
 * Holds road geometry in memory, makes device buffers from it when a draw asks for them, and drops
 * those buffers when the geometry changes. Dropped buffers are not deleted on the spot:
 * ReleaseDevice moves them to one process-wide list, which RetireRoadMeshBuffers empties. After a
 * change, the next deviceSet call builds new buffers from the stored vertices and index sets.
 */
#include "roads/road/RoadBlockMesh.h"

#include "HAL/d3d11/VertexArrayManager.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr const char* kMeshName = "roadBlock";
constexpr int kStreamLimit = 1;

struct Retired {
    std::mutex lock;
    std::vector<std::unique_ptr<corelib::TVertexAndIndexBufferSet>> sets;
};

Retired& retired() {
    static Retired r;
    return r;
}

}  // namespace

RoadLayerMesh::~RoadLayerMesh() {
    ReleaseDevice();
}

int RoadLayerMesh::AddIndices(const uint32_t* indices, uint32_t count, uint32_t baseVertex) {
    IndexSet set;
    set.indices.assign(indices, indices + count);
    set.baseVertex = baseVertex;
    // An empty set has no smallest element to dereference, so it keeps the range 0 .. 0; it still
    // takes a number, so later sets stay in step with the layer's types.
    if (count > 0) {
        const auto [lo, hi] = std::minmax_element(set.indices.begin(), set.indices.end());
        set.minIndex = *lo;
        set.maxIndex = *hi;
    }
    m_sets.push_back(std::move(set));
    ReleaseDevice();
    return int(m_sets.size()) - 1;
}

void RoadLayerMesh::SetVertices(const RoadVert* vertices, size_t count) {
    m_vertices.assign(vertices, vertices + count);
    ReleaseDevice();
}

corelib::TVertexAndIndexBufferSet* RoadLayerMesh::deviceSet() {
    if (m_device || !corelib::VAMan || m_vertices.empty()) {
        return m_device.get();
    }
    m_device = std::make_unique<corelib::TVertexAndIndexBufferSet>(kStreamLimit, 0, kMeshName, corelib::HALUSAGE_STATIC,
                                                                   corelib::HALUSAGE_STATIC, corelib::INDEX_32);
    for (const IndexSet& set : m_sets) {
        m_device->AddIndices(set.indices.data(), uint32_t(set.indices.size() * sizeof(uint32_t)), set.baseVertex);
    }
    m_device->vertexBuffer()->Create(m_vertices.data(), uint32_t(m_vertices.size() * sizeof(RoadVert)));
    return m_device.get();
}

void RoadLayerMesh::ReleaseDevice() {
    if (m_device) {
        std::lock_guard guard(retired().lock);
        retired().sets.push_back(std::move(m_device));
    }
}

void RoadLayer::PushType(int type) {
    if (int(types.size()) >= kMaxTypes) {
        types.back() = type;
    } else {
        types.push_back(type);
    }
}

void RoadLayer::Clear() {
    mesh.reset();
    types.clear();
}

RoadBlockMesh::RoadBlockMesh() {
    block.types.reserve(RoadLayer::kMaxTypes);
    editor.types.reserve(RoadLayer::kMaxTypes);
}

void RoadBlockGeometry::clear() {
    vertices.clear();
    for (auto& list : indices) {
        list.clear();
    }
}

void RetireRoadMeshBuffers() {
    std::vector<std::unique_ptr<corelib::TVertexAndIndexBufferSet>> dying;
    {
        std::lock_guard guard(retired().lock);
        // Just the swap runs under the lock. The buffers are deleted when dying leaves scope,
        // after the guard has gone, so a thread retiring a mesh does not wait for the deletion.
        dying.swap(retired().sets);
    }
}
