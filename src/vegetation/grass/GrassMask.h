#pragma once
/// The ground contact of meshes for the grass mask: the triangles of a mesh that stand on the ground, cut
/// out as 16-bit triangle lists of `Vertex_P4T`, and the frame's queue of such lists.
///
/// A mesh near the camera whose sphere reaches the ground gives its triangles: a single mesh those of its
/// second LOD (its first when it has one), each vertex lowered by 0.2 m but kept 0.05 m above the ground
/// height g; a chunk of a hierarchical mesh those of its third LOD (or its last), unlowered. The vertices
/// of one mesh are joined into lists of at most 65,536 vertices, a new list starting before a part would
/// overflow the 16-bit indices. Positions are relative to the camera's virtual origin.
///
/// The queue keeps the lists of the current frame: the first list queued in a new frame drops those of the
/// frame before. Entries beyond the used count keep their arrays for reuse. Render thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace corelib {
class Skin;
}

namespace vegetation {

/// A triangle-list vertex: position (x, y, z, 1) and two texture coordinates.
struct Vertex_P4T {
    float x, y, z, w;
    float u, v;
};
static_assert(sizeof(Vertex_P4T) == 24);

/// Gathers the parts of one mesh into lists and hands each full list on.
class ContactListBuilder {
public:
    static constexpr int kMaxVertices = 65536;
    using Emit = std::function<void(const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount)>;

    explicit ContactListBuilder(Emit emit) : m_emit(std::move(emit)) {}
    ~ContactListBuilder() { Finish(); }
    ContactListBuilder(const ContactListBuilder&) = delete;
    ContactListBuilder& operator=(const ContactListBuilder&) = delete;

    /// Appends the part's vertices transformed by world (lowered towards ground when lower is set) and its
    /// triangles; a part of more than 65,536 vertices, or a triangle naming a vertex it lacks, is dropped.
    void AddPart(const float* positions, int stride, int vertexCount, const uint16_t* triangles, int triangleCount,
                 const corelib::Matrix4_<float>& world, bool lower, float ground);
    /// Hands on the list being gathered, when it holds anything.
    void Finish();

private:
    Emit m_emit;
    std::vector<Vertex_P4T> m_vertices;
    std::vector<uint16_t> m_indices;
};

/// Whether a mesh at p (relative to the virtual origin) with visibility radius r may touch the ground g,
/// seen from the camera at q: at most 245 m below it, within r + 64 m horizontally, its sphere reaching g.
bool MayTouchGround(const corelib::Vector3<float>& q, const corelib::Vector3<float>& p, float radius, float ground);

/// A single mesh: its LOD min(count, 2) - 1, when its box reaches the ground.
void AddSingleMeshContact(const corelib::Skin& skin, const corelib::Matrix4_<float>& world, float ground,
                          ContactListBuilder& out);
/// A chunk of a hierarchical mesh: its LOD min(count, 3) - 1, unless its whole box is above the ground.
void AddChunkContact(const corelib::Skin& skin, const corelib::Matrix4_<float>& chunkWorld, float ground,
                     ContactListBuilder& out);

/// The frame's triangle lists.
class TriListQueue {
public:
    struct Entry {
        std::vector<Vertex_P4T> vertices;
        std::vector<uint16_t> indices;
        int vertexCount = 0;
        int indexCount = 0;
    };

    /// Copies a list in; the first call of a new frame number drops the lists before.
    void Queue(int frame, const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices, int indexCount);
    int used() const { return m_used; }
    const Entry& entry(int i) const { return m_entries[size_t(i)]; }
    void Reset() { m_used = 0; }
    int capacity() const { return int(m_entries.size()); }

private:
    static constexpr int kFirstCapacity = 4;

    std::vector<Entry> m_entries;
    int m_used = 0;
    int m_frame = -1;
};

/// The process's queue.
TriListQueue& triListQueue();

}  // namespace vegetation
