// Hierarchical meshes for dornel.core.WHMesh. Object arguments are the native pointers the wrappers hold;
// names are 8-bit text; matrices cross as the sixteen stored floats (the wrapper transposes them). Chunk
// numbers are chunk indices (position - 1) unless a parameter says position. Collision queries run in the
// frame around this object's integer x and y.
#include "3d/decal/ObjDecals.h"
#include "3d/hier/Geome.h"
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "context/Context.h"
#include "core/Error.h"
#include "effects3d/cord/CordList.h"
#include "managed/exports/Bridge.h"
#include "managed/exports/MeshBridge.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/MeshMaterial.h"

#include <cstring>

using corelib::CollisionSubject;
using corelib::HierMeshObj;
using corelib::Matrix4_;
using corelib::Vector3;
using dornel::bridge::gobject;
using dornel::bridge::gobjectOrNull;
using dornel::bridge::guarded;
using dornel::bridge::mesh::collisionPartName;
using dornel::bridge::mesh::fetchMatrix;
using dornel::bridge::mesh::PlacedQuery;
using dornel::bridge::mesh::setPos;
using dornel::bridge::mesh::storeBox;
using dornel::bridge::mesh::storeMatrix;
using dornel::bridge::mesh::storePoint;

namespace {

constexpr int kMatrixValues = 16;

HierMeshObj* hier(void* obj) {
    return gobject<HierMeshObj>(obj, "WHMesh: not a hierarchical mesh");
}

corelib::MeshObj* single(void* obj) {
    return gobject<corelib::MeshObj>(obj, "WHMesh: not a single mesh");
}

/// A question about the placed hierarchical mesh obj.
PlacedQuery query(void* obj, const double* position, const float* ypr, bool shiftZ) {
    return PlacedQuery(hier(obj)->Subject(), position, ypr, shiftZ);
}

}  // namespace

/// A new hierarchical mesh with one reference for the caller.
DORNEL_EXPORT(void*) HMesh_Create() {
    return guarded([&] { return static_cast<void*>(new HierMeshObj); });
}

/// 1 when the mesh loaded; 0 when the load raised an error (logged).
DORNEL_EXPORT(int) HMesh_Load(void* obj, const char* name, const char* custMatName) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        try {
            h->LoadFromFile(name, custMatName && *custMatName ? custMatName : nullptr);
        } catch (...) {
            h->Reset();
            return 0;
        }
        return 1;
    });
}

/// Cuts the current chunk of source with its subtree into obj, placed by the location; 1 on success.
DORNEL_EXPORT(int) HMesh_LoadSubtree(void* obj, void* source, double x, double y, double z, float yaw, float pitch,
                                     float roll) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        auto* from = gobjectOrNull<HierMeshObj>(source);
        if (!from) {
            corelib::LOG("loadST:internal pointer to object HierMeshObj is corrupted");
            return 0;
        }
        Matrix4_<float> place;
        const float t[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const float ypr[3] = {yaw, pitch, roll};
        place.setTranslationAndRotationYPR(t, ypr);
        try {
            h->LoadFromHierMeshObjSubtree(*from, &place);
        } catch (...) {
            h->Reset();
            return 0;
        }
        return 1;
    });
}

DORNEL_EXPORT(void) HMesh_Detach(void* obj) {
    guarded([&] { hier(obj)->SetParent(nullptr); });
}

DORNEL_EXPORT(void) HMesh_SetPos(void* obj, double x, double y, double z, float yaw, float pitch, float roll) {
    guarded([&] { setPos(hier(obj), x, y, z, yaw, pitch, roll); });
}

/// 1.0 without a render context.
DORNEL_EXPORT(float) HMesh_GetScale(void* obj) {
    return guarded([&] { return corelib::useRender() ? hier(obj)->GetScale() : 1.0f; });
}

DORNEL_EXPORT(void) HMesh_SetScale(void* obj, float scale) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->SetScale(scale);
        }
    });
}

DORNEL_EXPORT(bool) HMesh_IsSimilar(void* obj, void* other) {
    return guarded([&] {
        auto* b = gobjectOrNull<HierMeshObj>(other);
        return hier(obj)->IsSimilar(b) != 0;
    });
}

// ---- drawing and level of detail ------------------------------------------------------------------------

DORNEL_EXPORT(void) HMesh_Render(void* obj) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->Render(&corelib::Cam, 0, 0, nullptr);
            corelib::jmesh_lightCount = 0;
        }
    });
}

DORNEL_EXPORT(bool) HMesh_IsPotentiallyVisible(void* obj) {
    return guarded([&] { return corelib::useRender() && hier(obj)->PreRender() != 0; });
}

DORNEL_EXPORT(double) HMesh_VisibilityR(void* obj) {
    return guarded([&] { return static_cast<double>(hier(obj)->GetVisibilityRadius()); });
}

DORNEL_EXPORT(double) HMesh_CollisionR(void* obj) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        return static_cast<double>(h->Collision().radius * h->GetScaler()->largest);
    });
}

DORNEL_EXPORT(double) HMesh_UniformMaxDist(void* obj) {
    return guarded([&] { return static_cast<double>(hier(obj)->GetMaxVisibleDistance()); });
}

DORNEL_EXPORT(int) HMesh_LastRenderLod(void* obj) {
    return guarded([&] { return hier(obj)->getLastRenderLod(); });
}

DORNEL_EXPORT(void) HMesh_SetDiffuseTexture(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->SetDiffuseTexture(name);
        }
    });
}

/// The prepared texture's colour target becomes the cached diffuse of the object and its children again.
DORNEL_EXPORT(void) HMesh_MaterialChildsUpdate(void* obj) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->MaterialChildsUpdate();
        }
    });
}

/// The first of the values is the parameter's value (the wrapper checked that there is one).
DORNEL_EXPORT(void) HMesh_SetShaderParameter(void* obj, int id, int type, const float* values) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->setPersonalShaderParameter(static_cast<corelib::TPersonalParameter>(id),
                                                  static_cast<halShaderParameterType2>(type), values);
        }
    });
}

// ---- chunks -----------------------------------------------------------------------------------------------

DORNEL_EXPORT(int) HMesh_Chunks(void* obj) {
    return guarded([&] {
        const int n = hier(obj)->ChunkCount();
        return n > 0 ? n - 1 : 0;
    });
}

DORNEL_EXPORT(void) HMesh_SetCurChunk(void* obj, int chunk) {
    guarded([&] { hier(obj)->SetCurChunk(chunk); });
}

/// The chunk index of the name; a name no chunk has is an error.
DORNEL_EXPORT(int) HMesh_ChunkFind(void* obj, const char* name) {
    return guarded([&] { return hier(obj)->GetChunkIdxByName(name); });
}

DORNEL_EXPORT(int) HMesh_ChunkFindCheck(void* obj, const char* name) {
    return guarded([&] { return hier(obj)->_GetChunkIdxByName(name); });
}

/// Makes the chunk of that name current; its index. A name no chunk has is an error.
DORNEL_EXPORT(int) HMesh_SetCurChunkByName(void* obj, const char* name) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        const int index = h->GetChunkIdxByName(name);
        h->SetCurChunk(index);
        return index;
    });
}

/// chunks has room for max chunk indices (the wrapper gives room for every chunk); the count written.
DORNEL_EXPORT(int) HMesh_HideSubTrees(void* obj, const char* name, int* chunks, int max) {
    return guarded([&] { return hier(obj)->HideChunksInSubtrees(name, chunks, max); });
}

DORNEL_EXPORT(int) HMesh_GetSubTrees(void* obj, const char* name, int* chunks, int max) {
    return guarded([&] { return hier(obj)->GetChunksInSubtrees(name, chunks, max); });
}

DORNEL_EXPORT(const char*) HMesh_ChunkName(void* obj) {
    return guarded([&] { return hier(obj)->GetChunkName(); });
}

DORNEL_EXPORT(double) HMesh_ChunkVisibilityR(void* obj) {
    return guarded([&] { return static_cast<double>(hier(obj)->GetChunkMaxVisSphRadius()); });
}

DORNEL_EXPORT(bool) HMesh_IsChunkVisible(void* obj) {
    return guarded([&] { return hier(obj)->GetVisibility() != 0; });
}

/// position is a chunk position, not an index.
DORNEL_EXPORT(void) HMesh_ChunkVisibleAt(void* obj, int position, bool on) {
    guarded([&] { hier(obj)->SetVisibility(position, on ? 1 : 0); });
}

DORNEL_EXPORT(void) HMesh_ChunkVisible(void* obj, bool on) {
    guarded([&] { hier(obj)->SetVisibility(on ? 1 : 0); });
}

DORNEL_EXPORT(float) HMesh_GetDarkening(void* obj) {
    return guarded([&] { return hier(obj)->GetDarkening(); });
}

DORNEL_EXPORT(void) HMesh_SetDarkening(void* obj, float d) {
    guarded([&] { hier(obj)->SetDarkening(d); });
}

/// position is a chunk position; -1 asks for the current chunk.
DORNEL_EXPORT(bool) HMesh_IsChunkPotentiallyVisible(void* obj, int position) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        return (position < 0 ? h->ChunkPreRender(&corelib::Cam) : h->ChunkPreRender(position, &corelib::Cam)) != 0;
    });
}

DORNEL_EXPORT(void) HMesh_ChunkSetAngles(void* obj, float yaw, float pitch, float roll) {
    guarded([&] {
        Matrix4_<float> jtm;
        const float ypr[3] = {yaw, pitch, roll};
        jtm.setYPR(ypr);
        hier(obj)->SetJTM(&jtm);
    });
}

DORNEL_EXPORT(void) HMesh_ChunkSetLocate(void* obj, float x, float y, float z, float yaw, float pitch, float roll) {
    guarded([&] {
        Matrix4_<float> jtm;
        const float t[3] = {x, y, z};
        const float ypr[3] = {yaw, pitch, roll};
        jtm.setTranslationAndRotationYPR(t, ypr);
        hier(obj)->SetJTM(&jtm);
    });
}

DORNEL_EXPORT(void) HMesh_ChunkSetVisScale(void* obj, int chunk, float x, float y, float z) {
    guarded([&] { hier(obj)->SetChunkVisScale(HierMeshObj::PositionOfChunk(chunk), x, y, z); });
}

/// position is a chunk position; -1 asks for the current chunk.
DORNEL_EXPORT(void) HMesh_ChunkLTM(void* obj, int position, float* matrix) {
    guarded([&] {
        HierMeshObj* h = hier(obj);
        storeMatrix(position < 0 ? h->GetChunkLTM() : h->GetChunkLTM(position), matrix);
    });
}

/// position is a chunk position; -1 asks for the current chunk. min x, y, z, then max x, y, z.
DORNEL_EXPORT(void) HMesh_ChunkVisBox(void* obj, int position, double* box) {
    guarded([&] {
        HierMeshObj* h = hier(obj);
        Vector3<float> lo, hi;
        if (position < 0) {
            h->GetChunkCurVisBoundBox(lo, hi);
        } else {
            h->GetChunkCurVisBoundBox(position, lo, hi);
        }
        storeBox(lo, hi, box);
    });
}

// ---- hooks and faces --------------------------------------------------------------------------------------

DORNEL_EXPORT(int) HMesh_Hooks(void* obj) {
    return guarded([&] { return hier(obj)->HookTotal(); });
}

DORNEL_EXPORT(int) HMesh_HookFind(void* obj, const char* name) {
    return guarded([&] { return hier(obj)->FindHook(name); });
}

DORNEL_EXPORT(const char*) HMesh_HookName(void* obj, int i) {
    return guarded([&] { return hier(obj)->GetHook(i); });
}

/// 1 when the hook exists; the matrix is the identity otherwise.
DORNEL_EXPORT(int) HMesh_HookMatrix(void* obj, int i, float* matrix) {
    return guarded([&] {
        Matrix4_<float> m;
        m.setIdentity();
        const int found = hier(obj)->GetHookMatrix(i, &m);
        storeMatrix(m, matrix);
        return found;
    });
}

/// The face code of the current chunk nearest to the location, or -1 (out untouched).
DORNEL_EXPORT(int) HMesh_HookChunkFaceFind(void* obj, const float* location, float* faceToLocation) {
    return guarded([&] {
        Matrix4_<float> faceToLoc;
        const int code = hier(obj)->ChunkFindNearestFace(&faceToLoc, fetchMatrix(location), nullptr);
        if (code != -1) {
            storeMatrix(faceToLoc, faceToLocation);
        }
        return code;
    });
}

/// The nearest face over the shown chunks (collision: over the chunks whose collision entry has parts);
/// with a face, chunk gets its chunk index and out the location relative to the face.
DORNEL_EXPORT(int) HMesh_HookFaceFind(void* obj, const float* location, int collision, DORNEL_REF int* chunk,
                                      float* faceToLocation) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        Matrix4_<float> faceToLoc;
        int found = *chunk;
        const int code = collision
                             ? h->FindNearestFace_ChunkCollision(&found, &faceToLoc, fetchMatrix(location), nullptr)
                             : h->FindNearestFace(&found, &faceToLoc, fetchMatrix(location), nullptr);
        if (code != -1) {
            *chunk = found;
            storeMatrix(faceToLoc, faceToLocation);
        }
        return code;
    });
}

DORNEL_EXPORT(void) HMesh_HookFaceMatrix(void* obj, int faceCode, int chunk, float* matrix) {
    guarded([&] {
        Matrix4_<float> m;
        m.setIdentity();
        hier(obj)->ComputeFaceMatrix(&m, faceCode, HierMeshObj::PositionOfChunk(chunk));
        storeMatrix(m, matrix);
    });
}

/// The ray in world space (origin and unit direction); world: the object's world matrix as sixteen doubles
/// in the native layout. Whether the ray meets an opaque face of a shown chunk.
DORNEL_EXPORT(bool) HMesh_IsVisualRayHit(void* obj, const double* origin, const double* direction, double tmin,
                                         double tmax, const double* world) {
    return guarded([&] {
        HierMeshObj* h = hier(obj);
        Matrix4_<double> M;
        std::memcpy(M.m, world, sizeof(double) * kMatrixValues);
        const Vector3<double> o(origin[0], origin[1], origin[2]);
        const Vector3<double> d(direction[0], direction[1], direction[2]);
        const Vector3<double> c(M.m[12], M.m[13], M.m[14]);
        if (!corelib::Geome::isIntersectsEdgeSphere(o, d, tmin, tmax, c, h->GetVisibilityRadius())) {
            return false;
        }
        Matrix4_<double> inverse;
        inverse.invertOrthonormalized(M);
        Vector3<double> lo, ld;
        inverse.transformPoint(o, lo);
        inverse.transform(d, ld);
        const Vector3<float> fo(static_cast<float>(lo.x), static_cast<float>(lo.y), static_cast<float>(lo.z));
        const Vector3<float> fd(static_cast<float>(ld.x), static_cast<float>(ld.y), static_cast<float>(ld.z));
        return h->isVisualRayHit(fo, fd, static_cast<float>(tmin), static_cast<float>(tmax),
                                 corelib::isMaterialOpaque) != 0;
    });
}

// ---- materials ---------------------------------------------------------------------------------------------

DORNEL_EXPORT(int) HMesh_Materials(void* obj) {
    return guarded([&] { return corelib::useRender() ? hier(obj)->MaterialTotal() : 0; });
}

DORNEL_EXPORT(int) HMesh_MaterialFind(void* obj, const char* name) {
    return guarded([&] { return corelib::useRender() ? hier(obj)->FindMaterial(name) : -1; });
}

/// The material of a packed index (no reference for the caller), or null; null without a render context.
DORNEL_EXPORT(void*) HMesh_Material(void* obj, int index) {
    return guarded([&] { return corelib::useRender() ? static_cast<void*>(hier(obj)->GetMaterial(index)) : nullptr; });
}

DORNEL_EXPORT(void) HMesh_MaterialReplaceByName(void* obj, const char* name, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->ReplaceMaterial(name, newName);
        }
    });
}

DORNEL_EXPORT(void) HMesh_MaterialReplaceByIndex(void* obj, int index, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->ReplaceMaterial(index, newName);
        }
    });
}

DORNEL_EXPORT(void) HMesh_MaterialReplaceToNull(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            hier(obj)->ReplaceMaterial(name, static_cast<corelib::MeshMaterial_t*>(nullptr));
        }
    });
}

// ---- collision --------------------------------------------------------------------------------------------

/// 1 when the meshes overlap, else 0.
DORNEL_EXPORT(int) HMesh_DetectCollision(void* obj, const double* position, const float* ypr, void* other,
                                         const double* otherPosition, const float* otherYpr) {
    return guarded([&] {
        return query(obj, position, ypr, false).touches(hier(other)->Subject(), otherPosition, otherYpr);
    });
}

/// The first cord of the list whose whole length hits this mesh, or -1; a null list has none.
DORNEL_EXPORT(int) HMesh_DetectCordsWhole(void* obj, const double* position, const float* ypr, void* cords) {
    return guarded([&] {
        if (!cords) {
            return -1;
        }
        const PlacedQuery q = query(obj, position, ypr, false);
        return static_cast<corelib::CordList*>(cords)->firstHitWhole(
            [&](const Vector3<double>& a, const Vector3<double>& b) { return q.line(a, b); });
    });
}

/// The first cord of the list that hits this mesh, tested in halves, or -1; t[0] gets the parameter along
/// the cord (-1 without a hit).
DORNEL_EXPORT(int) HMesh_DetectCordsHalves(void* obj, const double* position, const float* ypr, void* cords,
                                           float* t) {
    return guarded([&] {
        t[0] = -1.0f;
        if (!cords) {
            return -1;
        }
        const PlacedQuery q = query(obj, position, ypr, false);
        return static_cast<corelib::CordList*>(cords)->firstHitHalves(
            [&](const Vector3<double>& a, const Vector3<double>& b) { return q.line(a, b); }, t);
    });
}

/// The same against a single mesh.
DORNEL_EXPORT(int) HMesh_DetectCollisionMesh(void* obj, const double* position, const float* ypr, void* other,
                                             const double* otherPosition, const float* otherYpr) {
    return guarded([&] {
        const PlacedQuery q = query(obj, position, ypr, false);
        CollisionSubject b;
        b.set = &single(other)->Collision();
        return q.touches(b, otherPosition, otherYpr);
    });
}

DORNEL_EXPORT(int) HMesh_DetectCollisionSphere(void* obj, const double* position, const float* ypr,
                                               const double* centre, double radius) {
    return guarded([&] { return query(obj, position, ypr, false).sphere(centre, radius); });
}

DORNEL_EXPORT(double) HMesh_DetectCollisionLine(void* obj, const double* position, const float* ypr, const double* p0,
                                                const double* p1) {
    return guarded([&] { return query(obj, position, ypr, false).line(p0, p1); });
}

DORNEL_EXPORT(int) HMesh_DetectCollisionLineMulti(void* obj, const double* position, const float* ypr,
                                                  const double* p0, const double* p1, int detailed) {
    return guarded([&] { return query(obj, position, ypr, false).lineRecords(p0, p1, detailed); });
}

/// chunk is a chunk position (1-based), handed on unchanged.
DORNEL_EXPORT(int) HMesh_DetectCollisionLineMultiChunk(void* obj, int chunk, const double* position,
                                                       const float* ypr, const double* p0, const double* p1,
                                                       int detailed) {
    return guarded([&] {
        return query(obj, position, ypr, false).lineRecordsOfChunk(static_cast<unsigned>(chunk), p0, p1, detailed);
    });
}

DORNEL_EXPORT(int) HMesh_DetectCollisionPoint(void* obj, const double* position, const float* ypr, const double* p) {
    return guarded([&] { return query(obj, position, ypr, false).point(p); });
}

DORNEL_EXPORT(double) HMesh_DetectCollisionPlane(void* obj, const double* position, const float* ypr,
                                                 const double* normal, double D) {
    return guarded([&] { return query(obj, position, ypr, false).plane(normal, D); });
}

/// corners: four points of three doubles.
DORNEL_EXPORT(double) HMesh_DetectCollisionQuad(void* obj, const double* position, const float* ypr,
                                                const double* corners) {
    return guarded([&] { return query(obj, position, ypr, true).quad(corners); });
}

DORNEL_EXPORT(int) HMesh_DetectCollisionQuadMulti(void* obj, const double* position, const float* ypr,
                                                  const double* corners) {
    return guarded([&] { return query(obj, position, ypr, true).quadRecordsHier(corners); });
}

/// position: a chunk position (entry position - 1).
DORNEL_EXPORT(int) HMesh_CollisionPartCount(void* obj, int position) {
    return guarded([&] { return hier(obj)->Collision().getPartCount(position - 1); });
}

DORNEL_EXPORT(const char*) HMesh_CollisionPartName(void* obj, int position, int part) {
    return guarded([&] { return collisionPartName(hier(obj)->Collision(), position - 1, part); });
}

DORNEL_EXPORT(int) HMesh_CollisionPartType(void* obj, int position, int part) {
    return guarded([&] { return hier(obj)->Collision().getPartType(position - 1, part); });
}

/// chunk is a chunk index. 1 with the vertex in p, else 0.
DORNEL_EXPORT(int) HMesh_CollisionVertex(void* obj, int chunk, int part, int vertex, double* p) {
    return guarded([&] {
        Vector3<float> v;
        if (part < 0 || vertex < 0 ||
            !hier(obj)->GetCollisionVertex(static_cast<unsigned>(chunk), static_cast<unsigned>(part),
                                           static_cast<unsigned>(vertex), v)) {
            return 0;
        }
        storePoint(v, p);
        return 1;
    });
}

/// The box of the named collision part of the current chunk (null: its whole block); 0 when none.
DORNEL_EXPORT(int) HMesh_CollisionPartBoundBox(void* obj, const char* partName, double* box) {
    return guarded([&] {
        Vector3<float> lo, hi;
        const int found = hier(obj)->GetCollisionPartBoundBox(partName, lo, hi);
        if (found) {
            storeBox(lo, hi, box);
        }
        return found;
    });
}

// ---- decals ------------------------------------------------------------------------------------------------

/// place: sixteen native floats in model space; affected: count chunk indices (the wrapper checked the
/// length). The result of the native application.
DORNEL_EXPORT(int) HMesh_ApplyDecal(void* obj, int matCode, float halfWidth, float roll, int mirror, const float* place,
                                    const float* normal, int surfaceChunk, const int* affected, int count) {
    return guarded([&] {
        const Vector3<float> n(normal[0], normal[1], normal[2]);
        return hier(obj)->applyDecal(static_cast<uint8_t>(matCode), halfWidth, roll, mirror, fetchMatrix(place), n,
                                     surfaceChunk, affected, count, static_cast<int>(sizeof(int)), 1);
    });
}

DORNEL_EXPORT(int) HMesh_GrabDecalsFromChunk(void* obj, int chunk) {
    return guarded([&] { return hier(obj)->GrabDecalsFromChunk(HierMeshObj::PositionOfChunk(chunk)); });
}

DORNEL_EXPORT(int) HMesh_ApplyGrabbedDecalsToChunk(void* obj, int chunk) {
    return guarded([&] { return hier(obj)->applyGrabbedDecalsToChunk(HierMeshObj::PositionOfChunk(chunk)); });
}

/// The new decal material's code; -1 without a render context or beyond 255 materials.
DORNEL_EXPORT(int) HMesh_AddDecalMaterial(const char* parentFileName, const char* materialName) {
    return guarded([&] { return corelib::AddDecalMaterial(parentFileName, materialName); });
}
