#pragma once
/// One LOD of a LOD container: its draw entries (face groups of all the container's geometries merged by
/// material, at most 32 sources each) and the vertex and index buffer that hold all of them.
///
/// Vertices are 64 bytes. Static layout (format 6): position, normal, texture coordinates, the source
/// number within the entry (float), the tangent-frame handedness (float), tangent, binormal. Skinned layout
/// (format 7, when every face group of the LOD comes from a skinned geometry LOD): the same with four bone
/// indices (bytes) and four weights (bytes, weight x 255) in place of the two floats. Indices are 16-bit up to
/// 65535 vertices, else 32-bit, each offset by its entry's first vertex. Render thread only.

#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "core/Array.h"
#include "core/Matrix4.h"

#include <cstdint>
#include <vector>

namespace corelib {

class LodsContainer;
class MeshGeomBlock;
class MeshMaterial_t;
class PersonalParams;
class SkinLOD;

/// One instance of a queued LOD entry, as the frame's instanced drawing reads it.
struct MeshInstanceRecord {
    const PersonalParams* personal = nullptr;
    int instanceIndex = 0;
    int instanceCount = 0;
    float scale = 1.0f;
    int next = -1;
};

/// What the frame's queued drawing supplies to the meshes: its shared instance-matrix array and the
/// per-material instance records. Installed by the frame code; without it nothing is queued.
struct MeshDrawHooks {
    /// Appends a matrix to the frame's shared instance array and answers its index.
    int (*appendInstanceMatrix)(const Matrix4_<float>& m) = nullptr;
    int (*instanceMatrixCount)() = nullptr;
    /// Chains an instance record for the entry under the material (the material is queued already).
    void (*queueInstance)(MeshMaterial_t* material, void* entry, const MeshInstanceRecord& record) = nullptr;
    /// The shadow object's distance value of its current cascade (0 without cascades).
    float (*shadowCascadeDistance)() = nullptr;
};
MeshDrawHooks& meshDrawHooks();

class LODMesh {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kVertexBytes = 64;

    struct Source {
        int32_t geometry;
        int32_t group;
    };

    struct Entry {
        LODMesh* owner = nullptr;
        std::vector<Source> sources;
        int material = 0;
        int vertexCount = 0;
        int faceCount = 0;
        int firstVertex = 0;
        int firstIndex = 0;
        /// Instance matrices of a box LOD's entry for this frame.
        ArrayDynamic<Matrix4_<float>> boxInstances;
    };

    /// Files a face group under the first entry of its material with room; a new entry adds the
    /// material's flags to the LOD's OR and AND. A group from a LOD without skinning clears the bone flag.
    void AddFaceGroup(int material, int geometry, int group, uint32_t materialFlags, bool sourceSkinned);
    /// Queues instances of an entry with a material (nothing before the buffers exist).
    void QueueEntry(int entry, MeshMaterial_t* material, const PersonalParams* personal, float mipLevel,
                    int instanceIndex, int instanceCount, float scale);
    I_IndexBuffer* GetIndexBuffer() { return buffers.getVertexBuffer() ? buffers.getIndexBuffer() : nullptr; }
    I_VertexBuffer* GetVertexBuffer() { return buffers.getVertexBuffer(); }
    /// The entries when there is at most one, else null.
    Entry* GetSingleEntry() { return entries.size() <= 1 && !entries.empty() ? entries.data() : nullptr; }
    int IndexBytes() const { return vertexTotal > 65535 ? 4 : 2; }

    /// Writes the group's vertices (in the layout of the bone flag) at vertexOut and its indices, counted
    /// from the entry's first vertex, at indexOut (IndexBytes each); adds its counts to the entry.
    void PackFaceGroup(const MeshGeomBlock& group, const SkinLOD& lod, int sourceNumber, uint8_t* vertexOut,
                       uint8_t* indexOut, Entry& entry) const;

    LodsContainer* owner = nullptr;
    std::vector<Entry> entries;
    uint32_t flagsOr = 0;
    uint32_t flagsAnd = 0xFFFFFFFFu;
    TVertexAndIndexBuffer buffers;
    int vertexTotal = 0;
    int faceTotal = 0;
    int32_t boneFlag = 1;
    int32_t boxFlag = 0;
};

}  // namespace corelib
