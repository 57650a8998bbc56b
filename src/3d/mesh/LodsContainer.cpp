/*
 * Turns the face groups of several geometries into buffers in two passes. `Build` first loads the
 * materials and records each face group with its vertex and face totals, then `CreateBuffers`
 * sizes and fills one scratch block per LOD from those records. Draw entries name a material by
 * its index in `materials`, which runs parallel to `materialNames`. `storage` owns the LODs while
 * `lods` is what `GetLod` reads, so a slot of `lods` can point at a borrowed box LOD.
 */
#include "3d/mesh/LodsContainer.h"

#include "3d/mesh/SIM.h"
#include "3d/mesh/Skin.h"
#include "3d/mesh/StaticsStorage.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "image/ImageBuffers.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/StrSafe.h"

#include <cmath>
#include <cstring>

namespace corelib {

namespace {

constexpr const char* kHorizonPattern = "*horizon*";
constexpr const char* kScratchTag = "him:crBuf";
// Widest range of u or v a group may cover before its mean is given up for the default
// coordinates.
constexpr float kBoxSpreadLimit = 0.125f;
constexpr float kDefaultBoxU = 0.81875f;
constexpr float kDefaultBoxV = 0.06875f;
// Moves a top coordinate into the whole-number part of a box value, which keeps three decimals of
// it.
constexpr float kTopPacking = 1000.0f;

/// The mean texture coordinates of a group of vertices and the spread of each coordinate.
struct UvGroup {
    double sumU = 0, sumV = 0;
    int count = 0;
    float minU = 0, maxU = 0, minV = 0, maxV = 0;

    // Forgets the vertices gathered so far and starts again from this one, so count is at least 1
    // afterwards and the means can be divided without a check.
    void restart(const MeshUV& uv) {
        sumU = uv.u;
        sumV = uv.v;
        count = 1;
        minU = maxU = uv.u;
        minV = maxV = uv.v;
    }
    void add(const MeshUV& uv) {
        sumU += uv.u;
        sumV += uv.v;
        ++count;
        minU = uv.u < minU ? uv.u : minU;
        maxU = uv.u > maxU ? uv.u : maxU;
        minV = uv.v < minV ? uv.v : minV;
        maxV = uv.v > maxV ? uv.v : maxV;
    }
    bool spread() const { return maxU - minU > kBoxSpreadLimit || maxV - minV > kBoxSpreadLimit; }
};

}  // namespace

// The release callback gets `target` back as a void pointer and casts it to this class, so it must
// be this object.
LodsContainer::LodsContainer() : accessorContext(kPriority) {
    node().target = this;
    node().release = OnRelease;
    node().restore = nullptr;
}

LodsContainer::~LodsContainer() {
    ClearMaterials();
    if (useRender()) {
        ReleaseBuffers();
    }
}

void LodsContainer::OnRelease(void* self) {
    static_cast<LodsContainer*>(self)->ReleaseBuffers();
}

MeshMaterial_t* LodsContainer::Material(int i) const {
    return i >= 0 && i < MaterialCount() ? materials[static_cast<size_t>(i)] : nullptr;
}

// The two lists are cleared together because they share one index. Draw entries keep their old
// indices, for which `Material` then returns null.
void LodsContainer::ClearMaterials() {
    for (MeshMaterial_t* m : materials) {
        GObj::UnlinkB(m);
    }
    materials.clear();
    materialNames.clear();
    GObj::UnlinkB(preparedDiffuse);
    preparedDiffuse = nullptr;
}

// Walks `storage` rather than `lods`, since a slot of `lods` may hold the box LOD that belongs to
// the statics storage.
void LodsContainer::ReleaseBuffers() {
    for (auto& lod : storage) {
        if (!lod->boxFlag) {
            lod->buffers.Release();
        }
    }
}

int LodsContainer::FindMaterial(const char* name) const {
    for (size_t i = 0; i < materialNames.size(); ++i) {
        if (name && Str_SameNoCase(materialNames[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Identity is the name alone: a second entry with the same name but another `userOffset` gets the
// material loaded first.
int LodsContainer::AddMaterial(const char* baseName, const MaterialsNames::Entry& name) {
    const int known = FindMaterial(name.name);
    if (known >= 0) {
        return known;
    }
    char file[FObj::kNameBuffer];
    MatPainter_t::MakeMaterialFileName(file, name.name, name.userOffset, nullptr);
    char full[FObj::kNameBuffer];
    if (!baseName) {
        CoreERROR("FObj: bad input parameters in method FObj::MakeFullName");
    }
    // A name that can't be made, a file that doesn't load and an object of another type all end as
    // a null material, and so in the same error.
    FObj* object = FObj::MakeFullName(baseName, file, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* material = dynamic_cast<MeshMaterial_t*>(object);
    if (!material) {
        // An object of the wrong type still carries the reference from `Get`, so it is let go
        // before the error is raised.
        GObj::UnlinkB(object);
        CoreERROR("Material: Can't load '%s':'%s'", baseName, file);
    }
    // The reference from `Get` stays with the list until `ClearMaterials` drops it.
    materials.push_back(material);
    materialNames.push_back(name);
    return static_cast<int>(materials.size()) - 1;
}

// One material without an instancing pass rules out the whole container; an empty material list
// counts as capable.
bool LodsContainer::StaticsCapable() const {
    for (MeshMaterial_t* m : materials) {
        MatPainterPass* pass = m ? m->GetTechnicA() : nullptr;
        if (!pass || !pass->instancing) {
            return false;
        }
    }
    return true;
}

void LodsContainer::Build(const char* baseName, int count, Skin* const* geometries) {
    // The container gets as many LODs as the richest geometry. With geometries of 3 and 2 LODs it
    // has 3, and the last holds groups of the first geometry only.
    int lodCount = 0;
    for (int k = 1; k < count; ++k) {
        if (geometries[k] && geometries[k]->GetLodCount() > lodCount) {
            lodCount = geometries[k]->GetLodCount();
        }
    }
    storage.clear();
    lods.clear();
    for (int i = 0; i < lodCount; ++i) {
        storage.push_back(std::make_unique<LODMesh>());
        storage.back()->owner = this;
        lods.push_back(storage.back().get());
    }
    for (int k = 1; k < count; ++k) {
        Skin* geometry = geometries[k];
        if (!geometry) {
            continue;
        }
        const char* base = baseName ? baseName : geometry->Name();
        for (int j = 0; j < geometry->GetLodCount(); ++j) {
            const SkinLOD& lod = geometry->lodArray[j];
            for (int g = 0; g < lod.GroupCount(); ++g) {
                const MeshGeomBlock& group = lod.groups[g];
                // Three index spaces meet here: the group's material is a slot of the LOD's
                // `materialMap`, which gives an entry of the geometry's name list, and
                // `AddMaterial` turns that entry into the container's own index.
                const int fileIndex = lod.materialMap[group.material];
                if (fileIndex < 0 || fileIndex >= geometry->materialsNames.Count()) {
                    CoreERROR("MaterialsNames: Wrong material idx (%i)", fileIndex);
                }
                const int index = AddMaterial(base, geometry->materialsNames.entries[static_cast<size_t>(fileIndex)]);
                LODMesh& target = *lods[static_cast<size_t>(j)];
                // The totals must be complete before `CreateBuffers` runs, because it reserves its
                // memory from them.
                target.vertexTotal += group.VertexCount();
                target.faceTotal += group.FaceCount();
                // The pair (k, g) is what `CreateBuffers` later uses to find this group again in
                // the geometries.
                target.AddFaceGroup(index, k, g, materials[static_cast<size_t>(index)]->flags, lod.IsSkinned());
            }
        }
    }
    hasGroundMask = false;
    for (MeshMaterial_t* m : materials) {
        hasGroundMask = hasGroundMask || (m->flags & kMatGroundMask) != 0;
    }
    const bool capable = StaticsCapable();
    if (capable && count > 1 && geometries[1]) {
        geometries[1]->staticsFlag = 1;
    }
    for (int i = 0; i < lodCount; ++i) {
        LODMesh& lod = *lods[static_cast<size_t>(i)];
        if (capable) {
            StaticsStorageData& statics = GetStaticsStorage();
            // Only the last LOD qualifies, never LOD 0, and it must have a single draw entry,
            // since the box replaces everything the LOD draws.
            const bool horizon = statics.boxLod && statics.boxMesh && i == lodCount - 1 && i > 0 &&
                                 lod.entries.size() == 1 &&
                                 Str_WildMatchNoCase(materials[static_cast<size_t>(lod.entries[0].material)]->Name(),
                                                     kHorizonPattern);
            if (horizon && count > 1 && geometries[1] && i < geometries[1]->GetLodCount()) {
                SetHorizonBox(geometries[1]->lodArray[i]);
                // The LOD made for this slot stays in `storage` without buffers; `boxMesh` keeps
                // the owner of the borrowed one alive.
                lods[static_cast<size_t>(i)] = statics.boxLod;
                boxMesh = Ref<GObj>::share(statics.boxMesh);
                continue;
            }
        }
        CreateBuffers(lod, geometries, count, i);
    }
}

// Leaves the LOD without buffers when it has no vertices or faces, or when there is no
// vertex-array manager.
void LodsContainer::CreateBuffers(LODMesh& lod, Skin* const* geometries, int count, int lodIndex) {
    if (lod.vertexTotal == 0 || lod.faceTotal == 0 || !VAMan) {
        return;
    }
    const int indexBytes = lod.IndexBytes();
    const size_t vertexBytes = static_cast<size_t>(lod.vertexTotal) * LODMesh::kVertexBytes;
    const size_t indexTotal = static_cast<size_t>(lod.faceTotal) * 3 * static_cast<size_t>(indexBytes);
    const VertexBufferFormat format = lod.boneFlag ? VBF_MESH_PACKED : VBF_POS3_NORMAL_UV4_T3_T3;
    if (!lod.buffers.Create("LOD", HALUSAGE_STATIC, format, indexBytes == 4 ? INDEX_32 : INDEX_16)) {
        return;
    }
    // The lock lasts to the end of the function, because both `Create` calls below still read the
    // scratch block.
    TImageBuffers::Lock scratch(kScratchTag);
    // One block holds all vertices followed by all indices, so the index part starts at
    // `vertexBytes`.
    auto* bytes = static_cast<uint8_t*>(scratch.Reserve(vertexBytes + indexTotal));
    int vertexRun = 0;
    int indexRun = 0;
    for (LODMesh::Entry& entry : lod.entries) {
        // The sources of an entry are packed back to back, so one vertex range and one index range
        // cover the entry.
        entry.firstVertex = vertexRun;
        entry.firstIndex = indexRun;
        entry.vertexCount = 0;
        entry.faceCount = 0;
        int sourceNumber = 0;
        for (const LODMesh::Source& source : entry.sources) {
            const Skin* geometry = source.geometry < count ? geometries[source.geometry] : nullptr;
            const SkinLOD* geometryLod = geometry ? geometry->GetLod(lodIndex) : nullptr;
            if (!geometryLod || source.group >= geometryLod->GroupCount()) {
                continue;
            }
            const MeshGeomBlock& group = geometryLod->groups[source.group];
            // A skipped source takes no number and no room. The runs count vertices and indices,
            // not bytes: after a group of 100 vertices and 50 faces the next one starts at vertex
            // 100 and index 150.
            lod.PackFaceGroup(group, *geometryLod, sourceNumber++,
                              bytes + static_cast<size_t>(vertexRun) * LODMesh::kVertexBytes,
                              bytes + vertexBytes + static_cast<size_t>(indexRun) * static_cast<size_t>(indexBytes), entry);
            vertexRun += group.VertexCount();
            indexRun += 3 * group.FaceCount();
        }
    }
    lod.buffers.getVertexBuffer()->Create(bytes, static_cast<uint32_t>(vertexBytes));
    lod.buffers.getIndexBuffer()->Create(bytes + vertexBytes, static_cast<uint32_t>(indexTotal),
                                         static_cast<uint32_t>(indexBytes));
}

// Finds both height extremes in one pass. A group without vertices leaves `boxValues` as they
// were.
void LodsContainer::SetHorizonBox(const SkinLOD& lod) {
    if (lod.GroupCount() == 0 || lod.groups[0].VertexCount() == 0) {
        return;
    }
    const VertexData& data = lod.groups[0].vertexData;
    UvGroup bottom, top;
    float lowest = data.vertices[0].z;
    float highest = lowest;
    bottom.restart(data.uv[0]);
    top.restart(data.uv[0]);
    for (int i = 1; i < data.Count(); ++i) {
        const float z = data.vertices[static_cast<unsigned>(i)].z;
        const MeshUV& uv = data.uv[static_cast<unsigned>(i)];
        // A new extreme discards the vertices gathered at the former one. Exact comparison is
        // enough because the extremes are copied from the same data. In a flat group every later
        // vertex joins the bottom, and the top keeps vertex 0 alone.
        if (z < lowest) {
            lowest = z;
            bottom.restart(uv);
        } else if (z > highest) {
            highest = z;
            top.restart(uv);
        } else if (z == lowest) {
            bottom.add(uv);
        } else if (z == highest) {
            top.add(uv);
        }
    }
    boxValues[0] = static_cast<float>(bottom.sumU / bottom.count);
    boxValues[1] = static_cast<float>(bottom.sumV / bottom.count);
    boxValues[2] = static_cast<float>(top.sumU / top.count);
    boxValues[3] = static_cast<float>(top.sumV / top.count);
    // Vertices spread widely over the texture have no useful common point, so one such group
    // replaces both means with the default.
    if (bottom.spread() || top.spread()) {
        boxValues[0] = boxValues[2] = kDefaultBoxU;
        boxValues[1] = boxValues[3] = kDefaultBoxV;
    }
    const float topU = boxValues[2];
    const float topV = boxValues[3];
    // The whole part carries the top and the fraction the bottom, which can be split again while
    // the bottom lies in [0, 1). A bottom u of 0.25 with a top u of 0.75 gives 750.25. Elements 2
    // and 3 keep the unpacked top.
    boxValues[0] = boxValues[0] + std::floor(topU * kTopPacking);
    boxValues[1] = boxValues[1] + std::floor(topV * kTopPacking);
}

}  // namespace corelib
