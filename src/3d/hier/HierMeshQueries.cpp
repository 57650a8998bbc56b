// Questions about the chunks of a hierarchical mesh: hooks, nearest faces, visual rays, materials and their
// replacement, copying one chunk into a single mesh and comparing two instances.
#include "3d/collision/CollBlock.h"
#include "3d/hier/Geome.h"
#include "3d/hier/HierMath.h"
#include "3d/hier/HierMeshObj.h"
#include "3d/hierarchy/Hierarchy.h"
#include "3d/marks/Markings.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/Skin.h"
#include "core/Error.h"
#include "frame/DrawPass.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/StrSafe.h"

#include <cfloat>
#include <functional>

namespace corelib {

using hier::Then;

// Answers queries on single chunks by first turning an index, name or position into a chunk and a
// place inside it. Chunk 0 is skipped by the searches, so a packed index, chunk number above
// kPackedShift and local number below, is told from a flat one by its nonzero upper part. Face and
// ray queries bring the chunks' ltm up to date before reading them and work in the mesh's own
// space, without m_loc. Material replacement touches two lists, the chunks' own and the
// m_materials used for drawing.
int isMaterialOpaque(MeshMaterial_t* material) {
    // A null material, or one without a current pass, counts as not opaque.
    MatPainterPass* pass = material ? material->GetCurrentPass() : nullptr;
    return pass && pass->GetDrawBucket() == kBucketOpaque ? 1 : 0;
}

// --- index resolution ---------------------------------------------------------------------------------------

bool HierMeshObj::ResolveHook(int index, int* position, int* local) const {
    // A nonzero upper part means a packed index. Only its position is tested here, so a caller has
    // to check the local number against the chunk's hooks, as GetHookMatrix and GetHook do.
    if (index >> kPackedShift) {
        *position = index >> kPackedShift;
        TestPosition(*position);
        *local = index & kLocalMask;
        return true;
    }
    if (m_chunks.N < 2) {
        return false;
    }
    // A flat index counts hooks through the chunks in order. With 3 hooks in chunk 1 and 4 in
    // chunk 2, flat 5 leaves 2 after chunk 1 and resolves to chunk 2, local 2. Chunks without a
    // mesh count as 0.
    int rest = index;
    for (int c = 1; c < m_chunks.N; ++c) {
        const int count = m_chunks[c].mesh ? m_chunks[c].mesh->hooks.N : 0;
        if (rest < count) {
            *position = c;
            *local = rest;
            return true;
        }
        rest -= count;
    }
    return false;
}

bool HierMeshObj::ResolveMaterial(int index, int* position, int* local) const {
    if (index >> kPackedShift) {
        *position = index >> kPackedShift;
        TestPosition(*position);
        *local = index & kLocalMask;
        return true;
    }
    // The total bounds flat indices only; a packed index has already returned above, with its
    // local number unchecked.
    if (index >= m_materialTotal) {
        return false;
    }
    int rest = index;
    for (int c = 1; c < m_chunks.N; ++c) {
        const int count = m_chunks[c].materials.N();
        if (rest < count) {
            *position = c;
            *local = rest;
            return true;
        }
        rest -= count;
    }
    return false;
}

int HierMeshObj::SplitMaterialIndex(int flat, int* position, int* local) const {
    // Negative values are refused first, because ResolveMaterial would shift them to a nonzero
    // position and take them for packed indices.
    if (flat < 0 || flat >= m_materialTotal) {
        return 0;
    }
    return ResolveMaterial(flat, position, local) ? 1 : 0;
}

// --- hooks --------------------------------------------------------------------------------------------------

int HierMeshObj::GetHookMatrix(int hook, Matrix4_<float>* out) {
    int position = 0, local = 0;
    if (!out || !ResolveHook(hook, &position, &local)) {
        return 0;
    }
    const Skin* mesh = m_chunks[position].mesh;
    if (!mesh || local >= mesh->hooks.N) {
        return 0;
    }
    Matrix4_<float> matrix;
    mesh->GetHookMatrix(local, &matrix);
    // The chunk's ltm has to be refreshed before it is combined with the hook matrix. The result
    // is in mesh space; m_loc is not applied.
    ForceComputingLTMsUpOnly(position);
    *out = Then(matrix, m_chunks[position].ltm);
    return 1;
}

const char* HierMeshObj::GetHook(int hook) {
    int position = 0, local = 0;
    if (!ResolveHook(hook, &position, &local)) {
        return nullptr;
    }
    const Skin* mesh = m_chunks[position].mesh;
    return mesh && local < mesh->hooks.N ? mesh->hooks[local].name : nullptr;
}

int HierMeshObj::FindHook(const char* name) const {
    if (!name) {
        return -1;
    }
    // Names compare without case, and the first match in chunk order wins when several chunks
    // carry the same hook name. The result is a packed index, which ResolveHook accepts directly.
    for (int c = 1; c < m_chunks.N; ++c) {
        const Skin* mesh = m_chunks[c].mesh;
        for (int j = 0; mesh && j < mesh->hooks.N; ++j) {
            if (Str_SameNoCase(mesh->hooks[j].name, name)) {
                return (c << kPackedShift) + j;
            }
        }
    }
    return -1;
}

int HierMeshObj::HookIndexToPacked(int flat) const {
    int position = 0, local = 0;
    // A value above kLocalMask would be read as already packed, so it is refused. With 3 hooks in
    // chunk 1 and at least 3 in chunk 2, flat 5 becomes (2 << kPackedShift) + 2.
    if (flat < 0 || flat > kLocalMask || !ResolveHook(flat, &position, &local)) {
        return -1;
    }
    return (position << kPackedShift) + local;
}

// --- faces --------------------------------------------------------------------------------------------------

int HierMeshObj::NearestFaceOf(int position, const Matrix4_<float>& loc, float* distSq) const {
    // Searches the most detailed LOD with the inverse of the chunk's ltm. The caller must have
    // refreshed that matrix. A chunk without a mesh or LOD 0, or with a matrix that cannot be
    // inverted, gives -1 like a chunk without a face.
    const HierMeshChunk& chunk = m_chunks[position];
    const SkinLOD* lod = chunk.mesh ? chunk.mesh->GetLod(0) : nullptr;
    if (!lod) {
        return -1;
    }
    Matrix4_<float> inverse = chunk.ltm;
    if (!inverse.invert()) {
        return -1;
    }
    return lod->FindNearestFace(distSq, loc, inverse);
}

void HierMeshObj::FaceOutputs(int position, int code, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc,
                              float* uv) {
    // The UV output depends on faceToLoc too: without the matrix, uv stays untouched.
    if (!faceToLoc) {
        return;
    }
    // The mesh is used unchecked because callers come here only with a code other than -1, which
    // NearestFaceOf returns only when the mesh and its LOD 0 exist.
    const SkinLOD* lod = m_chunks[position].mesh->GetLod(0);
    Matrix4_<float> face;
    lod->ComputeFaceMatrix(&face, code);
    // The face is carried into mesh space and its inverse applied after loc, so the output
    // expresses loc relative to the face. If loc equals the face's own rigid matrix, the output is
    // the identity.
    const Matrix4_<float> inModel = Then(face, m_chunks[position].ltm);
    *faceToLoc = Then(loc, hier::RigidInverse(inModel));
    if (uv) {
        lod->ComputeFaceUV(uv, code);
    }
}

int HierMeshObj::ChunkFindNearestFace(Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uv) {
    TestPosition(m_curChunk);
    // Only the current chunk is searched, so this refreshes its matrix instead of running
    // ComputeLTMs for the whole mesh.
    ForceComputingLTMsUpOnly(m_curChunk);
    if (m_chunks[m_curChunk].flags & (kNodeHidden | kNodeSlippery)) {
        return -1;
    }
    const int code = NearestFaceOf(m_curChunk, loc, nullptr);
    if (code != -1) {
        FaceOutputs(m_curChunk, code, faceToLoc, loc, uv);
    }
    return code;
}

namespace {

template <class Accept>
int nearestOver(HierMeshObj& self, int count, const Matrix4_<float>& loc, Accept accept, int* bestPosition,
                const std::function<int(int, float*)>& search) {
    float best = FLT_MAX;
    int bestCode = -1;
    for (int c = 1; c < count; ++c) {
        if (!accept(c)) {
            continue;
        }
        // The distance starts afresh for each chunk, so a result of an earlier chunk cannot pass
        // for this one's.
        float distSq = FLT_MAX;
        const int code = search(c, &distSq);
        // The strict comparison keeps the earlier chunk on a tie: squared distances 9, 4 and 4 for
        // chunks 1 to 3 select chunk 2. Without a hit, bestPosition is left as the caller set it.
        if (code != -1 && distSq < best) {
            best = distSq;
            bestCode = code;
            *bestPosition = c;
        }
    }
    return bestCode;
}

}  // namespace

template <class Eligible>
int HierMeshObj::NearestFaceAmong(Eligible eligible, int* chunkOut, Matrix4_<float>* faceToLoc,
                                  const Matrix4_<float>& loc, float* uv) {
    // The matrices of the chunks are needed before the search, because NearestFaceOf reads ltm as
    // it stands.
    ComputeLTMs();
    int position = 0;
    const int code = nearestOver(*this, m_chunks.N, loc, eligible, &position,
                                 [&](int c, float* d) { return NearestFaceOf(c, loc, d); });
    // A caller that passes no faceToLoc gets only the face code; chunkOut and uv are then not
    // written.
    if (code == -1 || !faceToLoc) {
        return code;
    }
    // The reported chunk is zero-based, like the collision entries: position 3 is reported as 2.
    if (chunkOut) {
        *chunkOut = position - 1;
    }
    FaceOutputs(position, code, faceToLoc, loc, uv);
    return code;
}

int HierMeshObj::FindNearestFace(int* chunkOut, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uv) {
    // Slippery chunks are left out here as well as hidden ones, while the chunk-collision variant
    // below tests only for hidden chunks.
    return NearestFaceAmong([&](int c) { return !(m_chunks[c].flags & (kNodeHidden | kNodeSlippery)); }, chunkOut,
                            faceToLoc, loc, uv);
}

int HierMeshObj::FindNearestFace_ChunkCollision(int* chunkOut, Matrix4_<float>* faceToLoc,
                                                const Matrix4_<float>& loc, float* uv) {
    if (m_collision.lists.size() == 0 || !m_collision.HasParts()) {
        return -1;
    }
    return NearestFaceAmong(
        [&](int c) {
            // Collision entries have no place for chunk 0, so chunk c uses entry c - 1. A mask
            // equal to kEnabled alone does not qualify the chunk; one of its two masks must be
            // greater.
            const CollBlockRef& entry = m_collision.entries[c - 1];
            return !m_chunks[c].hidden() &&
                   (entry.maskExternal > CollisionObje::kEnabled || entry.maskInternal > CollisionObje::kEnabled);
        },
        chunkOut, faceToLoc, loc, uv);
}

void HierMeshObj::ComputeFaceMatrix(Matrix4_<float>* out, int faceCode, int position) {
    TestPosition(position);
    const SkinLOD* lod = m_chunks[position].mesh ? m_chunks[position].mesh->GetLod(0) : nullptr;
    if (!lod || !out) {
        return;
    }
    Matrix4_<float> face;
    lod->ComputeFaceMatrix(&face, faceCode);
    // The ltm is refreshed only once a LOD and an output are known to exist; on the early return,
    // out keeps its old content.
    ForceComputingLTMsUpOnly(position);
    *out = hier::ThenGeneral(face, m_chunks[position].ltm);
}

// --- rays ---------------------------------------------------------------------------------------------------

namespace {

int filterByMaterial(MeshMaterial_t* material, int, const SkinLOD*, int, void* context) {
    // The filter travels through the void pointer as a function pointer and is cast back to the
    // same type here. A null filter accepts every material.
    auto filter = reinterpret_cast<HierMeshObj::MaterialFilter>(context);
    return filter ? filter(material) : 1;
}

}  // namespace

int HierMeshObj::isVisualRayHit(const Vector3<float>& origin, const Vector3<float>& direction, float tmin,
                                float tmax, MaterialFilter filter) {
    const Vector3<float> centre(0.0f, 0.0f, 0.0f);
    // The sphere is centred on zero, so origin and direction must be given in the mesh's space.
    // This test spares the matrix update for rays that miss the whole mesh.
    if (!Geome::isIntersectsEdgeSphere(origin, direction, tmin, tmax, centre, GetVisibilityRadius())) {
        return 0;
    }
    ComputeLTMs();
    for (int c = 1; c < m_chunks.N; ++c) {
        const HierMeshChunk& chunk = m_chunks[c];
        const SkinLOD* lod = chunk.mesh ? chunk.mesh->GetLod(0) : nullptr;
        if (chunk.hidden() || !lod || !(lod->radius > 0.0f)) {
            continue;
        }
        // The translation of ltm serves as the centre of the chunk's sphere, which rejects the
        // chunk before any face is tested.
        const Vector3<float> at(chunk.ltm.m[12], chunk.ltm.m[13], chunk.ltm.m[14]);
        if (!Geome::isIntersectsEdgeSphere(origin, direction, tmin, tmax, at, lod->radius)) {
            continue;
        }
        // The ray is moved into chunk space instead of the faces into mesh space. A rigid inverse
        // keeps lengths, so tmin and tmax need no rescaling; the direction takes the rotation
        // only.
        const Matrix4_<float> inverse = hier::RigidInverse(chunk.ltm);
        Vector3<float> o, d;
        inverse.transformPoint(origin, o);
        inverse.transform(direction, d);
        const float po[3] = {o.x, o.y, o.z};
        const float pd[3] = {d.x, d.y, d.z};
        // The first accepted hit ends the search, so the answer tells whether something is hit,
        // not which chunk is nearest.
        if (lod->IntersectSegment(po, pd, tmin, tmax, &chunk.materials, filterByMaterial,
                                  reinterpret_cast<void*>(filter))) {
            return 1;
        }
    }
    return 0;
}

// --- materials ----------------------------------------------------------------------------------------------

MeshMaterial_t* HierMeshObj::GetMaterial(int index) {
    int position = 0, local = 0;
    if (!ResolveMaterial(index, &position, &local)) {
        return nullptr;
    }
    return m_chunks[position].materials.Get(local);
}

int HierMeshObj::FindMaterial(const char* name) const {
    if (m_chunks.N < 2) {
        return -1;
    }
    for (int c = 1; c < m_chunks.N; ++c) {
        // The first chunk that knows the name decides, and the result is packed for use with
        // ResolveMaterial.
        const int j = m_chunks[c].FindMaterialName(name);
        if (j >= 0) {
            return (c << kPackedShift) + j;
        }
    }
    return -1;
}

namespace {

/// The first material name of the container whose user name equals name, or -1.
int drawnMaterialIndex(const LodsContainer* container, const char* name) {
    if (!container || !name) {
        return -1;
    }
    for (size_t i = 0; i < container->materialNames.size(); ++i) {
        const MaterialsNames::Entry& entry = container->materialNames[i];
        // The comparison starts userOffset characters into the stored name: with an offset of 3,
        // "ab_Gloss" matches "gloss".
        if (Str_SameNoCase(entry.name + entry.userOffset, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

const char* HierMeshObj::DrawnMaterialBase() const {
    // This is the base against which ReplaceMaterial loads a new name into m_materials: the file's
    // name, else the parent name of the first chunk with a mesh, else an empty string.
    if (m_file) {
        return m_file->Name();
    }
    for (int c = 1; c < m_chunks.N; ++c) {
        if (m_chunks[c].mesh) {
            return m_chunks[c].mesh->materialsNames.parentName;
        }
    }
    return "";
}

void HierMeshObj::ReplaceMaterial(const char* name, const char* newName) {
    // Both lists have to change: isVisualRayHit passes the chunks' materials to its filter, while
    // QueueLod draws from m_materials. In the drawn list only the first entry of that name is
    // replaced.
    for (int c = 1; c < m_chunks.N; ++c) {
        m_chunks[c].ReplaceMaterial(name, newName);
    }
    const int drawn = drawnMaterialIndex(GetLods(), name);
    if (drawn >= 0) {
        m_materials.Load(drawn, DrawnMaterialBase(), newName);
    }
    // QueueLod reads hasBlended when it decides whether to select lights, so the flag is refreshed
    // after each change of the drawn list.
    m_materials.UpdateBlendedFlag();
}

void HierMeshObj::ReplaceMaterial(const char* name, MeshMaterial_t* material) {
    for (int c = 1; c < m_chunks.N; ++c) {
        m_chunks[c].ReplaceMaterial(name, material);
    }
    const int drawn = drawnMaterialIndex(GetLods(), name);
    if (drawn >= 0) {
        m_materials.Set(drawn, material);
    }
    m_materials.UpdateBlendedFlag();
}

void HierMeshObj::ReplaceMaterial(int index, const char* newName) {
    int position = 0, local = 0;
    if (!ResolveMaterial(index, &position, &local)) {
        return;
    }
    HierMeshChunk& chunk = m_chunks[position];
    if (chunk.mesh) {
        chunk.materials.Load(local, chunk.mesh->materialsNames.parentName, newName);
    }
    WARNING("ReplaceMaterial(int idx, char *nameofnewmat) not implemented yet");
}

void HierMeshObj::ReplaceMaterial(int index, MeshMaterial_t* material) {
    int position = 0, local = 0;
    if (!ResolveMaterial(index, &position, &local)) {
        return;
    }
    HierMeshChunk& chunk = m_chunks[position];
    // The old material is read before it is overwritten below, because its hash is the only link
    // to the matching drawn entry. Only the first entry with an equal hash is replaced; with no
    // old material, the drawn list stays as it is.
    MeshMaterial_t* old = chunk.materials.Get(local);
    if (old) {
        for (int i = 0; i < m_materials.N(); ++i) {
            MeshMaterial_t* drawn = m_materials.Get(i);
            if (drawn && drawn->Hash() == old->Hash()) {
                m_materials.Set(i, material);
                break;
            }
        }
    }
    chunk.materials.Set(local, material);
    m_materials.UpdateBlendedFlag();
}

// --- others -------------------------------------------------------------------------------------------------

void HierMeshObj::SetMarks(Markings* marks) {
    // Setting the same marks again does nothing. With other marks, their checksum enters
    // PreparedKey, so the next PrepareDiffuse can notice the change.
    if (marks != m_marks.get()) {
        m_marks = Ref<Markings>::share(marks);
    }
}

void HierMeshObj::StoreChunkToSingleMeshObj(MeshObj& target) {
    TestPosition(m_curChunk);
    const HierMeshChunk& chunk = m_chunks[m_curChunk];
    // The target receives the chunk's current materials, including replaced ones, and the chunk's
    // collision entry, which sits one place lower than the chunk number.
    target.LoadFromChunk(chunk.mesh, &m_collision.entries[m_curChunk - 1], chunk.materials);
    target.SetParent(this);
}

int HierMeshObj::IsSimilar(const HierMeshObj* other) const {
    if (other == this) {
        return 1;
    }
    if (!other) {
        return 0;
    }
    // Likeness means the same file object and equal hook and chunk counts. Replaced materials,
    // hidden chunks and positions are not compared.
    return other->m_hookTotal == m_hookTotal && other->m_chunks.N == m_chunks.N &&
                   other->m_file.get() == m_file.get()
               ? 1
               : 0;
}

int HierMeshObj::GetCollisionPartBoundBox(const char* partName, Vector3<float>& min, Vector3<float>& max) const {
    TestPosition(m_curChunk);
    return m_collision.getPartBoundBox(m_curChunk - 1, partName, min, max);
}

bool HierMeshObj::GetCollisionVertex(unsigned chunk, unsigned part, unsigned vertex, Vector3<float>& out) const {
    // The chunk argument is zero-based as in the collision entries, so 1 is added for the position
    // test and the original value is passed on.
    TestPosition(static_cast<int>(chunk + 1));
    return m_collision.getPartVertex(chunk, part, vertex, out);
}

}  // namespace corelib
