/*
 * Picks the mesh triangles that reach the ground and collects them for the current frame.
 * MayTouchGround() is the cheap test on a sphere; the two Add...Contact() functions then choose a
 * LOD, test its box and feed every group to a ContactListBuilder. The builder moves vertices by
 * the world matrix, merges parts and passes finished lists to its callback. TriListQueue stores
 * copies of lists under a frame number, so its callers may reuse their arrays at once.
 */
#include "vegetation/grass/GrassMask.h"

#include <algorithm>

#include "3d/mesh/Skin.h"
#include "3d/mesh/SkinLOD.h"

namespace vegetation {
namespace {

constexpr float kLowering = 0.2f;
constexpr float kAboveGround = 0.05f;
constexpr float kBoxSlack = 0.051f;
constexpr float kDeepest = 245.0f;
constexpr float kReach = 64.0f;
constexpr int kSingleLods = 2;
constexpr int kChunkLods = 3;
constexpr float kMaskU = 0.0f, kMaskV = 0.5f;

using corelib::Matrix4_;

// Row-vector product with the translation in elements 12 to 14. The fourth column is ignored, so
// the matrix has to be affine.
corelib::Vector3<float> transform(const Matrix4_<float>& m, float x, float y, float z) {
    return {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12], m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
            m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
}

/// The z of the box's two corners, transformed.
void boxHeights(const corelib::SkinLOD& lod, const Matrix4_<float>& world, float* z0, float* z1) {
    *z0 = transform(world, lod.boxMin[0], lod.boxMin[1], lod.boxMin[2]).z;
    *z1 = transform(world, lod.boxMax[0], lod.boxMax[1], lod.boxMax[2]).z;
}

void addLod(const corelib::SkinLOD& lod, const Matrix4_<float>& world, bool lower, float ground,
            ContactListBuilder& out) {
    // Groups without vertices or faces go on as null pointers, which AddPart() drops; this avoids
    // touching element 0 of an empty array.
    for (int g = 0; g < lod.groups.N; ++g) {
        const corelib::MeshGeomBlock& part = lod.groups[g];
        const auto& vertices = part.vertexData.vertices;
        out.AddPart(vertices.empty() ? nullptr : &vertices.data()->x, int(sizeof(corelib::MeshVertex)),
                    int(vertices.size()), part.faces.N ? part.faces.data[0].v : nullptr, part.faces.N, world, lower,
                    ground);
    }
}

}  // namespace

// ---- lists of one mesh

void ContactListBuilder::AddPart(const float* positions, int stride, int vertexCount, const uint16_t* triangles,
                                 int triangleCount, const Matrix4_<float>& world, bool lower, float ground) {
    if (!positions || vertexCount <= 0 || vertexCount > kMaxVertices || !triangles || triangleCount <= 0) {
        return;
    }
    // All indices are checked before anything is appended, so a rejected part leaves the gathered
    // list unchanged.
    for (int t = 0; t < 3 * triangleCount; ++t) {
        if (triangles[t] >= vertexCount) {
            return;
        }
    }
    // Must come before base is taken: with 60,000 vertices gathered, a part of 6,000 would end
    // past 65,536, so the list is handed on and the part starts a new one at base 0. This also
    // keeps the cast to 16 bits lossless.
    if (int(m_vertices.size()) + vertexCount > kMaxVertices) {
        Finish();
    }
    const uint16_t base = uint16_t(m_vertices.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(positions);
    for (int i = 0; i < vertexCount; ++i) {
        const float* p = reinterpret_cast<const float*>(bytes + size_t(i) * size_t(stride));
        const corelib::Vector3<float> w = transform(world, p[0], p[1], p[2]);
        float z = w.z;
        if (lower) {
            z -= kLowering;
            // Only a vertex that ends up below the ground is lifted. With ground 10, a z of 10.1
            // drops to 9.9 and becomes 10.05, while 10.3 becomes 10.1 and stays.
            if (z < ground) {
                z = ground + kAboveGround;
            }
        }
        m_vertices.push_back({w.x, w.y, z, 1.0f, kMaskU, kMaskV});
    }
    for (int t = 0; t < 3 * triangleCount; ++t) {
        m_indices.push_back(uint16_t(triangles[t] + base));
    }
}

// The callback gets pointers into the builder's own arrays, which are cleared right after, so it
// must use or copy them during the call. A second call in a row emits nothing, which lets the
// destructor call this too.
void ContactListBuilder::Finish() {
    if (!m_vertices.empty() && !m_indices.empty() && m_emit) {
        m_emit(m_vertices.data(), int(m_vertices.size()), m_indices.data(), int(m_indices.size()));
    }
    m_vertices.clear();
    m_indices.clear();
}

// ---- which meshes and which parts

bool MayTouchGround(const corelib::Vector3<float>& q, const corelib::Vector3<float>& p, float radius, float ground) {
    // One-sided: only a camera far above the mesh rejects it here, not one below it.
    if (q.z - p.z > kDeepest) {
        return false;
    }
    const float dx = q.x - p.x, dy = q.y - p.y, reach = radius + kReach;
    if (dx * dx + dy * dy > reach * reach) {
        return false;
    }
    // A sphere that just touches counts: centre 12, radius 2 and ground 10 pass.
    return !(p.z - radius > ground);
}

void AddSingleMeshContact(const corelib::Skin& skin, const Matrix4_<float>& world, float ground,
                          ContactListBuilder& out) {
    const corelib::SkinLOD* lod = skin.GetLod(std::min(skin.GetLodCount(), kSingleLods) - 1);
    if (!lod) {
        return;
    }
    float z0, z1;
    boxHeights(*lod, world, &z0, &z1);
    // With ground 10, a minimum corner at 10.05 still counts, since 10.05 - 0.051 is below 10.
    if (!(z0 - kBoxSlack <= ground || z1 + kBoxSlack <= ground)) {
        return;
    }
    addLod(*lod, world, true, ground, out);
}

void AddChunkContact(const corelib::Skin& skin, const Matrix4_<float>& chunkWorld, float ground,
                     ContactListBuilder& out) {
    const corelib::SkinLOD* lod = skin.GetLod(std::min(skin.GetLodCount(), kChunkLods) - 1);
    if (!lod) {
        return;
    }
    float z0, z1;
    boxHeights(*lod, chunkWorld, &z0, &z1);
    // No slack here: one of the two corners at or below the ground is enough.
    if (z0 > ground && z1 > ground) {
        return;
    }
    addLod(*lod, chunkWorld, false, ground, out);
}

// ---- the frame's queue

void TriListQueue::Queue(int frame, const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices,
                         int indexCount) {
    // Runs before the arguments are checked, so even an empty list in a new frame drops the old
    // ones.
    if (frame != m_frame) {
        m_used = 0;
        m_frame = frame;
    }
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0) {
        return;
    }
    // Grows only when every kept entry is in use, with capacities 4, 8, 16 and so on. The
    // reference below is taken afterwards because reserve() can move the entries.
    if (m_used == int(m_entries.size())) {
        size_t capacity = std::max<size_t>(kFirstCapacity, m_entries.capacity());
        while (capacity <= m_entries.size()) {
            capacity *= 2;
        }
        m_entries.reserve(capacity);
        m_entries.emplace_back();
    }
    Entry& e = m_entries[size_t(m_used++)];
    e.vertices.assign(vertices, vertices + vertexCount);
    e.indices.assign(indices, indices + indexCount);
    e.vertexCount = vertexCount;
    e.indexCount = indexCount;
}

TriListQueue& triListQueue() {
    static TriListQueue queue;
    return queue;
}

}  // namespace vegetation
