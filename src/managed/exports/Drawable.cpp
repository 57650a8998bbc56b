// What every drawable wrapper (meshes, hierarchical and skinned meshes, effects) calls on the drawable base:
// preparation and drawing, radius and distance, scale, place, physics id, diffuse override, parent, and the
// finaliser's release, which runs on the render thread.
#include "core/Error.h"
#include "core/GObj.h"
#include "core/Vector3.h"
#include "context/Context.h"
#include "managed/exports/Bridge.h"
#include "render/Camera.h"
#include "render/LightedMesh.h"

#include <cstdint>

using corelib::GObj;
using corelib::LightedMesh;
using dornel::bridge::guarded;

namespace {

LightedMesh* drawable(void* obj) {
    auto* mesh = obj ? dynamic_cast<LightedMesh*>(static_cast<GObj*>(obj)) : nullptr;
    if (!mesh) {
        corelib::CoreERROR("LightedMesh: %s", obj ? "the object is not a drawable" : "null object");
    }
    return mesh;
}

}  // namespace

/// Queues the wrapper's detach and release for the render thread; safe from the finaliser's thread.
DORNEL_EXPORT(void) LightedMesh_FinalRelease(void* obj) {
    guarded([&] { LightedMesh::QueueFinalRelease(obj ? drawable(obj) : nullptr); });
}

DORNEL_EXPORT(int) LightedMesh_ProcessFinalReleases() {
    return guarded([&] { return LightedMesh::ProcessFinalReleases(); });
}

/// parent: null detaches.
DORNEL_EXPORT(void) LightedMesh_SetParent(void* obj, void* parent) {
    guarded([&] { drawable(obj)->SetParent(parent ? drawable(parent) : nullptr); });
}

/// isPotentiallyVisible: false without a render context.
DORNEL_EXPORT(int) LightedMesh_PreRender(void* obj) {
    return guarded([&] {
        LightedMesh* mesh = drawable(obj);
        return corelib::useRender() && mesh->PreRender() != 0 ? 1 : 0;
    });
}

/// Draws every material with the global camera as clipper.
DORNEL_EXPORT(void) LightedMesh_Render(void* obj) {
    guarded([&] { drawable(obj)->Render(&corelib::Cam, 0, 0, nullptr); });
}

DORNEL_EXPORT(double) LightedMesh_VisibilityRadius(void* obj) {
    return guarded([&] { return static_cast<double>(drawable(obj)->GetVisibilityRadius()); });
}

DORNEL_EXPORT(double) LightedMesh_MaxVisibleDistance(void* obj) {
    return guarded([&] { return static_cast<double>(drawable(obj)->GetMaxVisibleDistance()); });
}

DORNEL_EXPORT(int) LightedMesh_LastRenderLod(void* obj) {
    return guarded([&] { return drawable(obj)->getLastRenderLod(); });
}

DORNEL_EXPORT(float) LightedMesh_GetScale(void* obj) {
    return guarded([&] { return drawable(obj)->GetScale(); });
}

DORNEL_EXPORT(void) LightedMesh_SetScale(void* obj, float x, float y, float z) {
    guarded([&] { drawable(obj)->SetScale(x, y, z); });
}

DORNEL_EXPORT(void) LightedMesh_SetPhysID(void* obj, uint32_t id) {
    guarded([&] { drawable(obj)->setPhysID(id); });
}

/// pos: 3 doubles; ypr: 3 floats in degrees.
DORNEL_EXPORT(void) LightedMesh_SetPos(void* obj, const double* pos, const float* ypr) {
    guarded([&] {
        corelib::ObjLoc& loc = drawable(obj)->location();
        loc.setPos(corelib::Vector3<double>(pos[0], pos[1], pos[2]));
        loc.setRotYPR(ypr);
    });
}

DORNEL_EXPORT(void) LightedMesh_SetDiffuseTexture(void* obj, const uint8_t* name) {
    guarded([&] { drawable(obj)->SetDiffuseTexture(reinterpret_cast<const char*>(name)); });
}
