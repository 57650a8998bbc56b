/*
 * Groups face groups into draw entries by material, packs their geometry into vertex and index
 * memory supplied by the caller, and hands entries to the frame's instance hook. Filing comes
 * first, because it settles the bone flag that selects the vertex layout for the whole LOD.
 * Packing then adds to each entry's running vertex count, which is also the offset for the next
 * group's indices, so the groups of one entry depend on the order in which they are packed.
 */
#include "3d/mesh/LODMesh.h"

#include "3d/mesh/MeshGeomBlock.h"
#include "3d/mesh/SkinLOD.h"
#include "frame/DrawPass.h"
#include "render/MeshMaterial.h"

#include <cmath>
#include <cstring>

namespace corelib {

namespace {

constexpr float kWeightScale = 255.0f;

/// The 64-byte vertex of a LOD buffer; bytes 32 to 39 are two floats (static) or bone bytes (skinned).
struct PackedVertex {
    float position[3];
    float normal[3];
    float uv[2];
    // Both variants take 8 bytes, so tangent and binormal stay at offsets 40 and 52 in either
    // layout.
    union {
        struct {
            float source;
            float handedness;
        } rigid;
        struct {
            uint8_t bones[4];
            uint8_t weights[4];
        } skinned;
    };
    float tangent[3];
    float binormal[3];
};
static_assert(sizeof(PackedVertex) == LODMesh::kVertexBytes);

/// A tangent and binormal at right angles to the normal (for geometry without a tangent space).
void defaultFrame(const float n[3], float tangent[3], float binormal[3]) {
    // The x axis serves as helper unless the normal lies close to it, where the projection would
    // leave almost nothing to normalise; then y is used. For n = (0, 0, 1) the tangent is (1, 0,
    // 0) and the binormal (0, 1, 0). The projection assumes a normal of unit length.
    const float helper[3] = {std::fabs(n[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(n[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    // tangent = normalise(helper - (helper . n) n), binormal = n x tangent
    const float d = helper[0] * n[0] + helper[1] * n[1] + helper[2] * n[2];
    float t[3] = {helper[0] - d * n[0], helper[1] - d * n[1], helper[2] - d * n[2]};
    const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    for (float& c : t) {
        // A zero length gives a zero tangent instead of a division by zero.
        c = length > 0.0f ? c / length : 0.0f;
    }
    std::memcpy(tangent, t, sizeof t);
    binormal[0] = n[1] * t[2] - n[2] * t[1];
    binormal[1] = n[2] * t[0] - n[0] * t[2];
    binormal[2] = n[0] * t[1] - n[1] * t[0];
}

uint8_t weightByte(float w) {
    const float scaled = std::round(w * kWeightScale);
    // Clamping comes before the cast because converting an out-of-range float to a byte is
    // undefined. A weight of 0.5 scales to 127.5 and is stored as 128.
    return static_cast<uint8_t>(scaled < 0.0f ? 0.0f : (scaled > kWeightScale ? kWeightScale : scaled));
}

void packBones(const MeshGeomBlock& group, const SkinLOD& lod, int i, PackedVertex& out) {
    // Clearing first means that a vertex without a usable blend entry leaves with all indices and
    // weights zero.
    std::memset(&out.skinned, 0, sizeof out.skinned);
    if (group.boneCount == 1) {
        out.skinned.bones[0] = static_cast<uint8_t>(group.bones[0]);
        out.skinned.weights[0] = 255;
        return;
    }
    // Blend entries run parallel to the group's vertices, starting at firstBlend: with firstBlend
    // 100, vertex 5 reads entry 105.
    const int e = group.firstBlend + i;
    if (group.boneCount < 1 || e < 0 || e >= lod.blending.N) {
        return;
    }
    const BlendEntry& blend = lod.blending[e];
    for (int k = 0; k < 4; ++k) {
        // The blend entry names a slot in the group's own bone list, which is translated here to
        // the bone number stored in the vertex. A slot past the list falls back to slot 0 and
        // keeps its weight.
        const int slot = blend.s[k] < group.boneCount ? blend.s[k] : 0;
        out.skinned.bones[k] = static_cast<uint8_t>(group.bones[slot]);
        out.skinned.weights[k] = weightByte(blend.w[k]);
    }
}

}  // namespace

MeshDrawHooks& meshDrawHooks() {
    static MeshDrawHooks hooks;
    return hooks;
}

void LODMesh::AddFaceGroup(int material, int geometry, int group, uint32_t materialFlags, bool sourceSkinned) {
    Entry* target = nullptr;
    for (Entry& entry : entries) {
        // A full entry is passed over, so the 33rd face group of a material opens a second entry
        // for it.
        if (entry.material == material && static_cast<int>(entry.sources.size()) < kMaxSources) {
            target = &entry;
            break;
        }
    }
    if (!target) {
        entries.emplace_back();
        target = &entries.back();
        target->owner = this;
        target->material = material;
        flagsOr |= materialFlags;
        flagsAnd &= materialFlags;
    }
    target->sources.push_back({geometry, group});
    // Nothing here sets the flag again, so one unskinned group decides for the LOD. File all
    // groups before packing any, or vertices already written could have the other layout.
    if (!sourceSkinned) {
        boneFlag = 0;
    }
}

void LODMesh::QueueEntry(int entry, MeshMaterial_t* material, const PersonalParams* personal, float mipLevel,
                         int instanceIndex, int instanceCount, float scale) {
    if (!material || !GetVertexBuffer() || entry < 0 || entry >= static_cast<int>(entries.size())) {
        return;
    }
    // The mip request is made even when the material then cannot be queued.
    material->params.RequestMipLevels(mipLevel);
    if (!material->EnsureQueued()) {
        return;
    }
    MeshDrawHooks& hooks = meshDrawHooks();
    if (hooks.queueInstance) {
        // The hook gets the entry's address inside the vector, which a later AddFaceGroup may
        // invalidate by growing it.
        hooks.queueInstance(material, &entries[static_cast<size_t>(entry)],
                            {personal, instanceIndex, instanceCount, scale, -1});
    }
}

void LODMesh::PackFaceGroup(const MeshGeomBlock& group, const SkinLOD& lod, int sourceNumber, uint8_t* vertexOut,
                            uint8_t* indexOut, Entry& entry) const {
    const VertexData& data = group.vertexData;
    const int count = data.Count();
    const bool space = data.HasSpace();
    auto* out = reinterpret_cast<PackedVertex*>(vertexOut);
    for (int i = 0; i < count; ++i) {
        const MeshVertex& v = data.vertices[static_cast<unsigned>(i)];
        const MeshUV& uv = data.uv[static_cast<unsigned>(i)];
        PackedVertex p{};
        p.position[0] = v.x;
        p.position[1] = v.y;
        p.position[2] = v.z;
        p.normal[0] = v.nx;
        p.normal[1] = v.ny;
        p.normal[2] = v.nz;
        p.uv[0] = uv.u;
        p.uv[1] = uv.v;
        float handedness = 1.0f;
        if (space) {
            const MeshSpace& s = data.space[static_cast<unsigned>(i)];
            std::memcpy(p.tangent, s.tangent, sizeof p.tangent);
            std::memcpy(p.binormal, s.binormal, sizeof p.binormal);
            // The sign of the normal against the third axis of the stored space gives the
            // handedness; zero counts as positive. Only the rigid layout has room for it.
            const float side = v.nx * s.third[0] + v.ny * s.third[1] + v.nz * s.third[2];
            handedness = side < 0.0f ? -1.0f : 1.0f;
        } else {
            defaultFrame(p.normal, p.tangent, p.binormal);
        }
        if (boneFlag) {
            packBones(group, lod, i, p);
        } else {
            p.rigid.source = static_cast<float>(sourceNumber);
            p.rigid.handedness = handedness;
        }
        std::memcpy(&out[i], &p, sizeof p);
    }
    // Read before this group's count is added below: if earlier groups brought 100 vertices, this
    // group's index 5 is written as 105.
    const int base = entry.vertexCount;
    // The width follows vertexTotal, not the entry's count, so the total must be set before
    // packing and must match the buffer's index format.
    const int indexBytes = IndexBytes();
    for (int f = 0; f < group.FaceCount(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t index = static_cast<uint32_t>(group.faces[f].v[k]) + static_cast<uint32_t>(base);
            uint8_t* at = indexOut + (static_cast<size_t>(f) * 3 + static_cast<size_t>(k)) * static_cast<size_t>(indexBytes);
            if (indexBytes == 2) {
                const uint16_t small = static_cast<uint16_t>(index);
                std::memcpy(at, &small, sizeof small);
            } else {
                std::memcpy(at, &index, sizeof index);
            }
        }
    }
    entry.vertexCount += count;
    entry.faceCount += group.FaceCount();
}

}  // namespace corelib
