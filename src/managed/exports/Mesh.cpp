// Single meshes for dornel.core.WMesh. Object arguments are the native pointers the wrappers hold; names are
// 8-bit text; matrices cross as the sixteen stored floats (the wrapper transposes them). Placements come as a
// position in doubles with yaw, pitch and roll; collision queries run in the frame around the first object.
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "managed/exports/Bridge.h"
#include "managed/exports/MeshBridge.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamRegistry.h"

using corelib::CollisionSubject;
using corelib::Matrix4_;
using corelib::MeshObj;
using corelib::Vector3;
using dornel::bridge::gobject;
using dornel::bridge::guarded;
using dornel::bridge::mesh::collisionPartName;
using dornel::bridge::mesh::fetchMatrix;
using dornel::bridge::mesh::PlacedQuery;
using dornel::bridge::mesh::setPos;
using dornel::bridge::mesh::storeBox;
using dornel::bridge::mesh::storeMatrix;
using dornel::bridge::mesh::storePoint;

namespace {

// Runs the pointer through gobject with this file's own message, so each export that takes a
// single mesh reports a wrong object in the same words.
MeshObj* single(void* obj) {
    return gobject<MeshObj>(obj, "WMesh: not a single mesh");
}

// The counterpart of single for material arguments. The replace exports call it only once a render
// context is known to exist, so without one the material pointer is not looked at.
corelib::MeshMaterial_t* materialOf(void* material) {
    return gobject<corelib::MeshMaterial_t>(material, "WMesh: not a mesh material");
}

// Wraps the mesh's own collision set for CollisionMan. The subject stores the address of that set,
// not a copy, so the mesh must stay alive while the subject is in use; the other members keep
// their defaults.
CollisionSubject subjectOf(MeshObj* mesh) {
    CollisionSubject subject;
    subject.set = &mesh->Collision();
    return subject;
}

/// A question about the placed single mesh obj.
PlacedQuery query(void* obj, const double* position, const float* ypr, bool shiftZ) {
    // shiftZ goes straight to the frame's construction. The quad queries below pass true, the
    // object, line, point and plane queries false.
    return PlacedQuery(subjectOf(single(obj)), position, ypr, shiftZ);
}

}  // namespace

/// A new single mesh with one reference for the caller.
DORNEL_EXPORT(void*) Mesh_Create() {
    return guarded([&] { return static_cast<void*>(new MeshObj); });
}

/// 1 when the mesh loaded; 0 when the load raised an error (logged).
DORNEL_EXPORT(int) Mesh_Load(void* obj, const char* name, const char* custMatName) {
    // An empty material name counts as no name: both null and "" reach Load as null, so the
    // wrapper may send either. The null test has to come first, as the second test reads the first
    // character.
    return guarded([&] { return single(obj)->Load(name, custMatName && *custMatName ? custMatName : nullptr); });
}

/// 1 when the mesh became the current chunk of the hierarchical mesh; 0 when that raised an error.
DORNEL_EXPORT(int) Mesh_LoadFromHierChunk(void* obj, void* hier) {
    // Both objects are converted before the inner try, so an argument of the wrong kind is left to
    // guarded and is not reported as a failed copy. Only an exception from the copy itself becomes
    // the 0 result.
    return guarded([&] {
        MeshObj* mesh = single(obj);
        auto* source = gobject<corelib::HierMeshObj>(hier, "WMesh: not a hierarchical mesh");
        try {
            // The hierarchical mesh is the source and the single mesh is filled in place, so the
            // caller keeps the same mesh pointer.
            source->StoreChunkToSingleMeshObj(*mesh);
        } catch (...) {
            return 0;
        }
        return 1;
    });
}

// Clears the parent by setting it to null; the mesh itself is not released here.
DORNEL_EXPORT(void) Mesh_Detach(void* obj) {
    guarded([&] { single(obj)->SetParent(nullptr); });
}

// The position stays in doubles down to the mesh's location, and only the angles are floats, so
// large world coordinates keep their precision on the way in.
DORNEL_EXPORT(void) Mesh_SetPos(void* obj, double x, double y, double z, float yaw, float pitch, float roll) {
    guarded([&] { setPos(single(obj), x, y, z, yaw, pitch, roll); });
}

// Reads the single-number scale and, unlike Mesh_GetScaleXYZ, does so without asking for a render
// context.
DORNEL_EXPORT(float) Mesh_GetScale(void* obj) {
    return guarded([&] { return single(obj)->GetScale(); });
}

DORNEL_EXPORT(void) Mesh_SetScale(void* obj, float scale) {
    guarded([&] { single(obj)->SetScale(scale); });
}

DORNEL_EXPORT(void) Mesh_SetScaleXYZ(void* obj, float x, float y, float z) {
    guarded([&] { single(obj)->SetScale(x, y, z); });
}

/// x, y, z of the scale; 1, 1, 1 without a render context.
DORNEL_EXPORT(void) Mesh_GetScaleXYZ(void* obj, double* xyz) {
    guarded([&] {
        // The scaler is fetched first but read only with a render context; otherwise the three
        // outputs get 1.0 and the pointer is not dereferenced.
        const corelib::Scaler* s = single(obj)->GetScaler();
        const bool render = corelib::useRender();
        xyz[0] = render ? s->x : 1.0;
        xyz[1] = render ? s->y : 1.0;
        xyz[2] = render ? s->z : 1.0;
    });
}

// Sets the physics id to -1 as an unsigned number, 0xFFFFFFFF, whatever id the mesh had before.
DORNEL_EXPORT(void) Mesh_ChangeType(void* obj) {
    guarded([&] { single(obj)->setPhysID(static_cast<uint32_t>(-1)); });
}

// The unsigned id is returned as a signed int, so 0xFFFFFFFF reads as -1 on the managed side.
DORNEL_EXPORT(int) Mesh_PhysID(void* obj) {
    return guarded([&] { return static_cast<int>(single(obj)->physID()); });
}

/// Whether both meshes take their geometry from the same file object.
DORNEL_EXPORT(bool) Mesh_IsSimilar(void* obj, void* other) {
    return guarded([&] {
        corelib::Skin* a = single(obj)->Geometry();
        // Compares the geometry pointers, not their contents. The null test keeps two meshes
        // without geometry from counting as similar; in that case the second object is not
        // examined at all.
        return a != nullptr && a == single(other)->Geometry();
    });
}

// ---- drawing, LOD and materials -------------------------------------------------------------------------

DORNEL_EXPORT(void) Mesh_Render(void* obj) {
    // Without a render context nothing is drawn, and the light count is left as it was.
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->Render(&corelib::Cam, 0, 0, nullptr);
            // The light count is a global shared between draws. It is zeroed after the draw, so
            // the count used for this mesh does not carry over to the next one.
            corelib::jmesh_lightCount = 0;
        }
    });
}

// False without a render context, and PreRender is then not called, because the && stops at its
// first operand. With a context, any nonzero PreRender result counts as visible.
DORNEL_EXPORT(bool) Mesh_IsPotentiallyVisible(void* obj) {
    return guarded([&] { return corelib::useRender() && single(obj)->PreRender() != 0; });
}

DORNEL_EXPORT(double) Mesh_VisibilityR(void* obj) {
    return guarded([&] { return static_cast<double>(single(obj)->GetVisibilityRadius()); });
}

DORNEL_EXPORT(double) Mesh_CollisionR(void* obj) {
    return guarded([&] { return static_cast<double>(single(obj)->CollisionRadius()); });
}

// Returns the mesh's maximum visible distance, widened from the native value to double.
DORNEL_EXPORT(double) Mesh_UniformMaxDist(void* obj) {
    return guarded([&] { return static_cast<double>(single(obj)->GetMaxVisibleDistance()); });
}

DORNEL_EXPORT(int) Mesh_LastRenderLod(void* obj) {
    return guarded([&] { return single(obj)->getLastRenderLod(); });
}

DORNEL_EXPORT(void) Mesh_SetFastShadowVisibility(void* obj, int mode) {
    guarded([&] { single(obj)->SetShadowMode(mode); });
}

DORNEL_EXPORT(int) Mesh_ShadowMode(void* obj) {
    return guarded([&] { return single(obj)->ShadowMode(); });
}

// Does nothing without a render context, so the call is harmless there but the name is not
// remembered for later.
DORNEL_EXPORT(void) Mesh_SetDiffuseTexture(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->SetDiffuseTexture(name);
        }
    });
}

/// The first of the values is the parameter's value (the wrapper checked that there is one).
DORNEL_EXPORT(void) Mesh_SetShaderParameter(void* obj, int id, int type, const float* values) {
    guarded([&] {
        // The id and type arrive as plain ints and are cast to the native enums without a range
        // check, so the managed numbering must match those enums.
        single(obj)->setPersonalShaderParameter(static_cast<corelib::TPersonalParameter>(id),
                                                static_cast<halShaderParameterType2>(type), values);
    });
}

// Counts the file materials, the same list that Mesh_Material reads by index.
DORNEL_EXPORT(int) Mesh_Materials(void* obj) {
    return guarded([&] { return single(obj)->FileMaterials().N(); });
}

// A mesh without geometry answers -1, the same value that is handed to the name lookup as its last
// argument.
DORNEL_EXPORT(int) Mesh_MaterialFind(void* obj, const char* name) {
    return guarded([&] {
        corelib::Skin* geometry = single(obj)->Geometry();
        return geometry ? geometry->materialsNames.GetMaterialIdxIfExists(name, 0, -1) : -1;
    });
}

// Selects the slot by material name and the replacement by name too. Without a render context the
// call returns before the mesh is converted, so nothing changes.
DORNEL_EXPORT(void) Mesh_MaterialReplaceByName(void* obj, const char* name, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->ReplaceMaterial(name, newName);
        }
    });
}

// The same replacement, but the int argument selects the overload that picks the slot by index.
DORNEL_EXPORT(void) Mesh_MaterialReplaceByIndex(void* obj, int index, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->ReplaceMaterial(index, newName);
        }
    });
}

/// The file material of index i (no reference for the caller), or null.
DORNEL_EXPORT(void*) Mesh_Material(void* obj, int i) {
    return guarded([&] { return static_cast<void*>(single(obj)->FileMaterials().Get(i)); });
}

// Takes a material object that already exists instead of a name. The pointer is checked by
// materialOf before the mesh sees it.
DORNEL_EXPORT(void) Mesh_MaterialReplaceByNameWith(void* obj, const char* name, void* material) {
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->ReplaceMaterial(name, materialOf(material));
        }
    });
}

// Slot by index, replacement by object; materialOf checks the object here as well.
DORNEL_EXPORT(void) Mesh_MaterialReplaceByIndexWith(void* obj, int index, void* material) {
    guarded([&] {
        if (corelib::useRender()) {
            single(obj)->ReplaceMaterial(index, materialOf(material));
        }
    });
}

DORNEL_EXPORT(void) Mesh_MaterialReplaceToNull(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            // The cast chooses the overload that takes a material. A bare nullptr would fit the
            // overload with a new name equally well and would not compile.
            single(obj)->ReplaceMaterial(name, static_cast<corelib::MeshMaterial_t*>(nullptr));
        }
    });
}

/// min x, y, z, then max x, y, z.
DORNEL_EXPORT(void) Mesh_GetBoundBox(void* obj, double* box) {
    guarded([&] {
        // The mesh fills float corners; storeBox then widens them into the caller's six doubles.
        float lo[3], hi[3];
        single(obj)->GetBoundBox(lo, hi);
        storeBox(lo, hi, box);
    });
}

// ---- hooks and faces --------------------------------------------------------------------------------------

DORNEL_EXPORT(int) Mesh_Hooks(void* obj) {
    // A mesh without geometry has 0 hooks, so a loop over the count simply does not run.
    return guarded([&] {
        corelib::Skin* geometry = single(obj)->Geometry();
        return geometry ? geometry->hooks.N : 0;
    });
}

// Answers -1 for a mesh without geometry; otherwise the result is whatever the geometry's own
// search returns.
DORNEL_EXPORT(int) Mesh_HookFind(void* obj, const char* name) {
    return guarded([&] {
        corelib::Skin* geometry = single(obj)->Geometry();
        return geometry ? geometry->FindHook(name) : -1;
    });
}

// Returns the mesh's own pointer to the name; no copy is made here, so the caller must not free
// it.
DORNEL_EXPORT(const char*) Mesh_HookName(void* obj, int i) {
    return guarded([&] { return single(obj)->GetHook(i); });
}

// The matrix is built in a local and then copied, so the caller's buffer must have room for
// sixteen floats.
DORNEL_EXPORT(void) Mesh_HookMatrix(void* obj, int i, float* matrix) {
    guarded([&] {
        Matrix4_<float> m;
        single(obj)->GetHookMatrix(i, &m);
        storeMatrix(m, matrix);
    });
}

/// The nearest face's code, or -1 (out untouched); out gets the location relative to the face.
DORNEL_EXPORT(int) Mesh_HookFaceFind(void* obj, const float* location, float* faceToLocation) {
    return guarded([&] {
        Matrix4_<float> faceToLoc;
        const int code = single(obj)->FindNearestFace(&faceToLoc, fetchMatrix(location), nullptr);
        // Face code 0 is valid, so the test is for negative codes and not for zero.
        if (code >= 0) {
            storeMatrix(faceToLoc, faceToLocation);
        }
        return code;
    });
}

// Turns a face code, such as one from Mesh_HookFaceFind, into that face's matrix. The code is
// passed on as it is, so a -1 from a failed search should be filtered out by the caller.
DORNEL_EXPORT(void) Mesh_HookFaceMatrix(void* obj, int faceCode, float* matrix) {
    guarded([&] {
        Matrix4_<float> m;
        single(obj)->ComputeFaceMatrix(&m, faceCode);
        storeMatrix(m, matrix);
    });
}

// ---- collision --------------------------------------------------------------------------------------------

/// 1 when the meshes overlap, else 0.
DORNEL_EXPORT(int) Mesh_DetectCollision(void* obj, const double* position, const float* ypr, void* other,
                                        const double* otherPosition, const float* otherYpr) {
    return guarded([&] {
        // The first mesh defines the frame, and the second is placed in that same frame with its
        // own position and angles. A negative native result comes back as 0.
        return query(obj, position, ypr, false).touches(subjectOf(single(other)), otherPosition, otherYpr);
    });
}

// Hands back the native edge test's float, widened to double, with no special handling of a miss.
DORNEL_EXPORT(double) Mesh_DetectCollisionLine(void* obj, const double* position, const float* ypr, const double* p0,
                                               const double* p1) {
    return guarded([&] { return query(obj, position, ypr, false).line(p0, p1); });
}

// Returns the int from the native multi-hit test unchanged; detailed is passed through to it.
DORNEL_EXPORT(int) Mesh_DetectCollisionLineMulti(void* obj, const double* position, const float* ypr,
                                                 const double* p0, const double* p1, int detailed) {
    return guarded([&] { return query(obj, position, ypr, false).lineRecords(p0, p1, detailed); });
}

/// 1 when the point is inside, else 0.
DORNEL_EXPORT(int) Mesh_DetectCollisionPoint(void* obj, const double* position, const float* ypr, const double* p) {
    return guarded([&] { return query(obj, position, ypr, false).point(p); });
}

DORNEL_EXPORT(double) Mesh_DetectCollisionPlane(void* obj, const double* position, const float* ypr,
                                                const double* normal, double D) {
    // The normal and D are given in the same coordinates as position; the query converts them to
    // the object's frame itself.
    return guarded([&] { return query(obj, position, ypr, false).plane(normal, D); });
}

/// corners: four points of three doubles.
DORNEL_EXPORT(double) Mesh_DetectCollisionQuad(void* obj, const double* position, const float* ypr,
                                               const double* corners) {
    return guarded([&] { return query(obj, position, ypr, true).quad(corners); });
}

// Uses the single-mesh form of the quad record query, with the same twelve doubles and the same
// shifted frame as the plain quad test.
DORNEL_EXPORT(int) Mesh_DetectCollisionQuadMulti(void* obj, const double* position, const float* ypr,
                                                 const double* corners) {
    return guarded([&] { return query(obj, position, ypr, true).quadRecordsSingle(corners); });
}

DORNEL_EXPORT(int) Mesh_CollisionPartCount(void* obj, int chunk) {
    return guarded([&] { return single(obj)->Collision().getPartCount(chunk); });
}

// The text sits in one static buffer that the next name request overwrites, so it must be copied
// before asking for another. Null means that there is no such name.
DORNEL_EXPORT(const char*) Mesh_CollisionPartName(void* obj, int chunk, int part) {
    return guarded([&] { return collisionPartName(single(obj)->Collision(), chunk, part); });
}

DORNEL_EXPORT(int) Mesh_CollisionPartType(void* obj, int chunk, int part) {
    return guarded([&] { return single(obj)->Collision().getPartType(chunk, part); });
}

/// min x, y, z, then max x, y, z of the named part of entry 0 (null: the whole object); 0 when none.
DORNEL_EXPORT(int) Mesh_CollisionPartBoundBox(void* obj, const char* partName, double* box) {
    return guarded([&] {
        Vector3<float> lo, hi;
        const int found = single(obj)->Collision().getPartBoundBox(0, partName, lo, hi);
        // The box is written only when a part was found; on 0 the caller's six doubles keep their
        // old values.
        if (found) {
            storeBox(lo, hi, box);
        }
        return found;
    });
}

DORNEL_EXPORT(int) Mesh_CollisionVertex(void* obj, int chunk, int part, int vertex, double* p) {
    return guarded([&] {
        Vector3<float> v;
        // Negative numbers are refused before the casts, since -1 would otherwise become
        // 4294967295 as an unsigned index. On any failure the result is 0 and p is left untouched.
        if (chunk < 0 || part < 0 || vertex < 0 ||
            !single(obj)->Collision().getPartVertex(static_cast<unsigned>(chunk), static_cast<unsigned>(part),
                                                    static_cast<unsigned>(vertex), v)) {
            return 0;
        }
        storePoint(v, p);
        return 1;
    });
}

// ---- height-map queries -----------------------------------------------------------------------------------

DORNEL_EXPORT(float) Mesh_HeightMapGetHeight(void* obj, double x, double y) {
    // The coordinates go to the mesh as they come; unlike the collision queries, no placement or
    // frame is applied here.
    return guarded([&] { return single(obj)->hmm_getHeight(x, y); });
}

// The normal is returned as floats, whereas Mesh_HeightMapGetPlane writes its plane as doubles, so
// the two buffers are not interchangeable.
DORNEL_EXPORT(int) Mesh_HeightMapGetNormal(void* obj, double x, double y, float* normal) {
    return guarded([&] { return single(obj)->hmm_getNormal(x, y, normal); });
}

DORNEL_EXPORT(int) Mesh_HeightMapGetPlane(void* obj, double x, double y, double* plane) {
    return guarded([&] { return single(obj)->hmm_getPlane(x, y, plane); });
}

// Both end points are passed as given, without the conversion to an object frame that
// Mesh_DetectCollisionLine makes.
DORNEL_EXPORT(float) Mesh_HeightMapGetRayHit(void* obj, const double* p0, const double* p1) {
    return guarded([&] { return single(obj)->hmm_getRayHit(p0, p1); });
}

// ---- decals ------------------------------------------------------------------------------------------------

/// place: sixteen native floats in model space; normal: three floats. The result of the native call.
DORNEL_EXPORT(int) Mesh_ApplyDecal(void* obj, int matCode, float halfWidth, float roll, int mirror,
                                   const float* place, const float* normal) {
    return guarded([&] {
        // Only the low eight bits of matCode survive the cast: 255 stays 255, but 256 arrives as
        // 0. Callers must keep the code within 0..255.
        return single(obj)->applyDecal(static_cast<uint8_t>(matCode), halfWidth, roll, mirror, fetchMatrix(place),
                                       Vector3<float>(normal[0], normal[1], normal[2]));
    });
}
