// Decals on a hierarchical mesh: one decal clipped onto several chunks, and the decals of one chunk grabbed
// in model space and put on a chunk of this or another object (a part that broke off keeps its marks).
#include "3d/decal/ObjDecals.h"
#include "3d/hier/HierMath.h"
#include "3d/hier/HierMeshObj.h"
#include "3d/hierarchy/Hierarchy.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"

#include <cstring>

namespace corelib {

using hier::RigidInverse;
using hier::Then;

namespace {

enum DecalResult : int {
    kDecalsOff = 0,
    kBadHalfWidth = -1,
    kBadSurfaceChunk = -2,
    kNoAffected = -3,
    kNullAffected = -4,
    kBadStride = -5,
    kNoFaceUnder = -6,
    kNoAxis = -7,
};
// Only results below this abort a decal while it is being clipped; the limit refusals -101 and
// -102 are such results.
constexpr int kClipLimit = -100;
constexpr int kDecalLods = 3;

// A setting of zero or less counts as full, which turns decals off.
bool decalsFull(const ObjDecals& decals) {
    return g_meshDecals <= 0 || decals.RecordsInUse() >= g_meshDecals;
}

bool scratchFilled(const DecalLists& lists) {
    return lists.records.size() > 0 && lists.vertices.size() > 0 && lists.triangles.size() > 0;
}

}  // namespace

// Works in model space: finds the surface normal under the placement, builds one decal frame from
// it, clips that frame onto each affected chunk and merges everything in one call. The offset is
// added to the surface chunk and to every affected entry; surfaceChunk 0 with offset 1 gives
// position 1, the lowest accepted, as 0 is the root.
int HierMeshObj::applyDecal(uint8_t matCode, float halfWidth, float roll, int mirror, const Matrix4_<float>& place,
                            const Vector3<float>& normal, int surfaceChunk, const void* affected, int affectedCount,
                            int stride, int offset) {
    // Tested before the arguments, so a full object answers 0 even when they are bad.
    if (decalsFull(m_decals)) {
        return kDecalsOff;
    }
    const int s = surfaceChunk + offset;
    if (!(halfWidth > 0.0f)) {
        return kBadHalfWidth;
    }
    if (s < 1) {
        return kBadSurfaceChunk;
    }
    if (affectedCount < 1) {
        return kNoAffected;
    }
    if (!affected) {
        return kNullAffected;
    }
    if (stride < 1) {
        return kBadStride;
    }
    TestPosition(s);
    CheckDecalMaterialCode(matCode);
    ForceComputingLTMsUpOnly(s);
    const Matrix4_<float> S = m_chunks[s].ltm;
    // The placement is carried into the chunk's own space, where its geometry lies.
    const Matrix4_<float> P = Then(place, RigidInverse(S));
    const SkinLOD* surface = m_chunks[s].mesh ? m_chunks[s].mesh->GetLod(0) : nullptr;
    float local[3];
    if (!surface || !surface->GetDecalNormal(&P.m[0], &P.m[12], halfWidth, local)) {
        return kNoFaceUnder;
    }
    // Turns the normal back into model space through the rows of S; the origin row is left out
    // because a direction does not move.
    const float d[3] = {local[0] * S.m[0] + local[1] * S.m[4] + local[2] * S.m[8],
                        local[0] * S.m[1] + local[1] * S.m[5] + local[2] * S.m[9],
                        local[0] * S.m[2] + local[1] * S.m[6] + local[2] * S.m[10]};
    const float n[3] = {normal.x, normal.y, normal.z};
    Matrix4_<float> F;
    if (!DecalFrame(place, d, n, halfWidth, roll, &F)) {
        return kNoAxis;
    }
    const Matrix4_<float> Finv = RigidInverse(F);
    // Affected chunks can sit anywhere in the tree, so the upward pass made for s is not enough
    // here.
    ComputeLTMs();
    DecalLists& lists = DecalScratch();
    // The scratch lists are shared by all decals; leftovers would be merged into this one.
    lists.Clear();
    DecalLodRecord record{};
    record.materialCode = matCode;
    // Marks chunks already clipped, so an entry listed twice does not lay the decal down twice.
    bool taken[Hierarchy::kMaxNodes] = {};
    const auto* bytes = static_cast<const uint8_t*>(affected);
    for (int i = 0; i < affectedCount; ++i) {
        uint16_t entry = 0;
        // Copied bytewise because a free stride may leave entries unaligned: stride 6 and i = 2
        // read two bytes at offset 12.
        std::memcpy(&entry, bytes + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof entry);
        const int c = entry + offset;
        TestPosition(c);
        if (m_chunks[c].hidden() || taken[c] || !m_chunks[c].mesh) {
            continue;
        }
        taken[c] = true;
        record.chunk = static_cast<uint16_t>(c);
        const Matrix4_<float>& ltm = m_chunks[c].ltm;
        // The first matrix is the decal frame seen from the chunk, the second takes chunk space
        // into decal space.
        const int result =
            m_chunks[c].mesh->BuildDecal(Then(F, RigidInverse(ltm)), Then(ltm, Finv), halfWidth, mirror != 0, record);
        // Nothing has been merged yet, so leaving here keeps the object's decals unchanged. Milder
        // negative results only pass over this chunk.
        if (result < kClipLimit) {
            return result;
        }
    }
    if (!scratchFilled(lists)) {
        return 0;
    }
    return m_decals.AddDecal(F, halfWidth, mirror != 0, m_ltms.data, 1, lists.records.data(),
                             static_cast<int>(lists.records.size()), lists.vertices.data(), lists.triangles.data());
}

int HierMeshObj::GrabDecalsFromChunk(int position) {
    TestPosition(position);
    // The records are carried into model space with this chunk's matrix, so it must be current
    // first.
    ForceComputingLTMsUpOnly(position);
    return decalBuffers().getDecalsFromChunk(m_decals, position, m_chunks[position].ltm);
}

// Clips one grabbed decal, its frame taken as model space, onto a single chunk and merges it; 1
// when merged, else 0. The caller must have checked the position and the mesh and brought the
// chunk's matrix up to date.
int HierMeshObj::ClipGrabbedDecal(int position, const DecalRecord& grabbedRecord) {
    const HierMeshChunk& chunk = m_chunks[position];
    const Matrix4_<float> R = grabbedRecord.Frame();
    const Matrix4_<float> Fp = Then(R, RigidInverse(chunk.ltm));
    const Matrix4_<float> Tp = Then(chunk.ltm, RigidInverse(R));
    DecalLists& lists = DecalScratch();
    lists.Clear();
    const int lods = chunk.mesh->GetLodCount() < kDecalLods ? chunk.mesh->GetLodCount() : kDecalLods;
    for (int k = 0; k < lods; ++k) {
        DecalLodRecord record{};
        record.lod = static_cast<uint16_t>(k);
        record.chunk = static_cast<uint16_t>(position);
        record.materialCode = grabbedRecord.materialCode;
        // The starts are noted before clipping and the counts are the growth after it: if LOD 0
        // leaves 40 vertices and LOD 1 brings the list to 65, the second record starts at 40 and
        // counts 25.
        record.firstVertex = static_cast<uint16_t>(lists.vertices.size());
        record.firstTriangle = static_cast<uint16_t>(lists.triangles.size());
        const int result = chunk.mesh->lodArray[k].ClipDecal(Fp, Tp, grabbedRecord.halfWidth,
                                                             grabbedRecord.mirror != 0, record.firstVertex);
        if (result < 0) {
            return 0;
        }
        if (result == 0) {
            // An empty LOD ends the loop but keeps the finer ones, so the records run from LOD 0
            // without gaps. A negative result drops the whole decal instead.
            break;
        }
        const int vertices = static_cast<int>(lists.vertices.size()) - record.firstVertex;
        const int triangles = static_cast<int>(lists.triangles.size()) - record.firstTriangle;
        // Tested before the counts are narrowed to 16 bits.
        if (vertices > DecalLists::kMaxRecordVertices || triangles > DecalLists::kMaxTriangles) {
            return 0;
        }
        record.vertexCount = static_cast<uint16_t>(vertices);
        record.triangleCount = static_cast<uint16_t>(triangles);
        lists.records.push_back(record);
    }
    if (!scratchFilled(lists)) {
        return 0;
    }
    // Only this chunk's matrix is known to be current, so it is passed alone with stride 0 rather
    // than the whole array with stride 1.
    const int merged = m_decals.AddDecal(R, grabbedRecord.halfWidth, grabbedRecord.mirror != 0, &chunk.ltm, 0,
                                         lists.records.data(), static_cast<int>(lists.records.size()),
                                         lists.vertices.data(), lists.triangles.data());
    return merged > 0 ? 1 : 0;
}

int HierMeshObj::applyGrabbedDecalsToChunk(int position) {
    TestPosition(position);
    if (m_chunks[position].hidden()) {
        INTERNAL_ERROR("applyGrabDecal: hidden chunk (%s)", m_hier->Name(position));
    }
    ArrayDynamic<DecalRecord>& grabbed = decalBuffers().grabbed;
    if (grabbed.size() == 0 || !m_chunks[position].mesh) {
        return 0;
    }
    ForceComputingLTMsUpOnly(position);
    int result = 0;
    // Room is tested before each decal: with a setting of 10 and 8 in use, the loop ends after two
    // of five grabbed decals have been added.
    for (unsigned i = 0; i < grabbed.size() && !decalsFull(m_decals); ++i) {
        // One merged decal is enough for a result of 1; a decal that fails does not stop the rest.
        result |= ClipGrabbedDecal(position, grabbed[i]);
    }
    return result;
}

}  // namespace corelib
