// The render world for dornel.core.WRenderWorld: dynamic lists, static entities and the frame. Objects are
// the native pointers of the wrappers; entities, child meshes and sprite sets are handles that must still
// be alive. Positions are three doubles, angles three floats.
#include "core/CrashDump.h"
#include "core/Error.h"
#include "core/GObj.h"
#include "frame/FrameHooks.h"
#include "frame/RenderWorld.h"
#include "managed/exports/Bridge.h"
#include "render/LightSource_Point.h"
#include "render/LightedMesh.h"
#include "render/MeshMaterial.h"
#include "render/PersonalParams.h"

#include <cstdint>

using corelib::GObj;
using corelib::LightedMesh;
using corelib::LightSource_Point;
using corelib::MeshMaterial_t;
using corelib::RenderStaticMeshObj;
using corelib::RenderWorld;
using dornel::bridge::guarded;

namespace {

/// The drawable behind obj, or null for null; another kind of object is an error.
LightedMesh* drawable(void* obj, const char* what) {
    if (!obj) {
        return nullptr;
    }
    // A void pointer carries no type, so it is first taken as a GObj and only then tested by
    // dynamic_cast. The host must therefore pass the address of the GObj itself, and of an object
    // that still exists, because the test reads the object.
    auto* mesh = dynamic_cast<LightedMesh*>(static_cast<GObj*>(obj));
    if (!mesh) {
        corelib::CoreERROR("RenderWorld.%s: the object is not a drawable", what);
    }
    return mesh;
}

// The strict form of drawable: null is an error here, where drawable would hand it on as null. The
// exports that add an object to a dynamic list use this one; those that pass null on to
// RenderWorld call drawable directly.
LightedMesh* mustDrawable(void* obj, const char* what) {
    if (!obj) {
        corelib::CoreERROR("RenderWorld.%s: null object", what);
    }
    return drawable(obj, what);
}

// Null stays null and reaches the render world as "no material"; an object of another kind is an
// error that names the calling export through what.
MeshMaterial_t* material(void* obj, const char* what) {
    if (!obj) {
        return nullptr;
    }
    auto* m = dynamic_cast<MeshMaterial_t*>(static_cast<GObj*>(obj));
    if (!m) {
        corelib::CoreERROR("RenderWorld.%s: the object is not a material", what);
    }
    return m;
}

// Turns a handle back into its entity after asking RenderWorld whether it is live. The cast alone
// does not read the object, so a stale handle can be tested without touching its memory; a
// dynamic_cast, as in drawable, could not do that.
RenderStaticMeshObj* entity(void* handle, const char* what) {
    auto* e = static_cast<RenderStaticMeshObj*>(handle);
    if (!RenderWorld::IsLiveEntity(e)) {
        corelib::CoreERROR("RenderWorld.%s: dead or null entity handle %p", what, handle);
    }
    return e;
}

// Only the pointer type changes: nothing is copied, null stays null, and the result is valid just
// as long as the caller's buffer.
const char* text(const uint8_t* s) {
    return reinterpret_cast<const char*>(s);
}

}  // namespace

DORNEL_EXPORT(int) RenderWorld_GetShowCabin() {
    return guarded([&] { return RenderWorld::_showCabin ? 1 : 0; });
}

DORNEL_EXPORT(void) RenderWorld_SetShowCabin(int on) {
    // Any nonzero value switches it on, so after a set with 2 the getter answers 1.
    guarded([&] { RenderWorld::_showCabin = on != 0; });
}

DORNEL_EXPORT(int) RenderWorld_GetNearFarZ(int mode, DORNEL_OUT float* zNear, DORNEL_OUT float* zFar) {
    return guarded([&] { return RenderWorld::GetNearFarZ(mode, zNear, zFar); });
}

DORNEL_EXPORT(void) RenderWorld_GetNearFarDepth(int mode, DORNEL_OUT float* dNear, DORNEL_OUT float* dFar) {
    guarded([&] { RenderWorld::GetNearFarDepth(mode, dNear, dFar); });
}

/// pos: 3 doubles; ypr, scale: 3 floats each.
DORNEL_EXPORT(void*) RenderWorld_NewStaticMeshObj(void* obj, const double* pos, const float* ypr, const float* scale) {
    return guarded([&] {
        // A null obj is passed on as null. The result leaves as an untyped handle, which the host
        // gives back to the other entity exports, where entity checks it.
        return static_cast<void*>(RenderWorld::NewStaticMeshObj(drawable(obj, "NewStaticMeshObj"), pos, ypr, scale));
    });
}

DORNEL_EXPORT(void) RenderWorld_DelStaticMeshObj(void* handle) {
    guarded([&] { RenderWorld::DelStaticMeshObj(entity(handle, "DelStaticMeshObj")); });
}

DORNEL_EXPORT(void) RenderWorld_MoveStaticMeshObj(void* handle, const double* pos, const float* ypr) {
    guarded([&] { RenderWorld::MoveStaticMeshObj(entity(handle, "MoveStaticMeshObj"), pos, ypr); });
}

DORNEL_EXPORT(void) RenderWorld_ChangedStaticMeshObj(void* handle, void* obj) {
    guarded([&] {
        // The handle is resolved in its own statement so that it is checked before obj. As two
        // arguments of one call the checks would run in an unspecified order, and with both wrong
        // the reported error could be either.
        RenderStaticMeshObj* e = entity(handle, "ChangedStaticMeshObj");
        RenderWorld::ChangedStaticMeshObj(e, drawable(obj, "ChangedStaticMeshObj"));
    });
}

/// param: null or at least three floats, the first two the child's "uv_offset".
DORNEL_EXPORT(void*) RenderWorld_AddChildMeshObj(void* handle, const uint8_t* name, const double* pos,
                                                 const float* ypr, const float* param) {
    return guarded([&] {
        RenderStaticMeshObj* e = entity(handle, "AddChildMeshObj");
        LightedMesh* mesh = RenderWorld::AddChildMeshObj(e, text(name), pos, ypr);
        // No child means no parameter to set, and the host gets null back. A null param leaves the
        // new child's parameter as it was made.
        if (mesh && param) {
            mesh->setPersonalShaderParameter(corelib::EPT_UVOffset, SPT_FLOAT2, param);
        }
        return static_cast<void*>(mesh);
    });
}

DORNEL_EXPORT(void) RenderWorld_ReplaceMeshMaterial(void* mesh, const uint8_t* name, void* mat) {
    guarded([&] {
        auto* m = static_cast<LightedMesh*>(mesh);
        // The handle is the pointer that AddChildMeshObj returned. It is looked up among the live
        // child meshes before any use, since a dynamic_cast would already read an object that may
        // be gone.
        if (!RenderWorld::IsLiveChildMesh(m)) {
            corelib::CoreERROR("RenderWorld.ReplaceMeshMaterial: dead or null child mesh handle %p", mesh);
        }
        // The material is checked before the hook is looked at, so a wrong object is an error even
        // when no hook is set. Null goes to the hook as null.
        MeshMaterial_t* replacement = material(mat, "ReplaceMeshMaterial");
        // The replacement itself is done by the hook; without one the call ends here with nothing
        // changed.
        if (corelib::frameHooks().replaceMeshMaterial) {
            corelib::frameHooks().replaceMeshMaterial(m, text(name), replacement);
        }
    });
}

DORNEL_EXPORT(void) RenderWorld_ClearChildsMeshObj(void* handle) {
    guarded([&] { RenderWorld::ClearChildsMeshObj(entity(handle, "ClearChildsMeshObj")); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicLight(void* obj) {
    guarded([&] {
        // Null and an object of another kind both end up as a null light, so one message covers
        // the two cases.
        auto* light = obj ? dynamic_cast<LightSource_Point*>(static_cast<GObj*>(obj)) : nullptr;
        if (!light) {
            corelib::CoreERROR("RenderWorld.AddDynamicLight: the object is not a point light");
        }
        RenderWorld::AddDynamicLight(light);
    });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicSharedMeshObj(void* obj, const double* pos, const float* ypr) {
    guarded([&] { RenderWorld::AddDynamicSharedMeshObj(mustDrawable(obj, "AddDynamicSharedMeshObj"), pos, ypr); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicSharedEffObj(void* obj, const double* p1, const double* p2) {
    guarded([&] { RenderWorld::AddDynamicSharedEffObj(mustDrawable(obj, "AddDynamicSharedEffObj"), p1, p2); });
}

DORNEL_EXPORT(void) RenderWorld_SetCockpitObj(void* obj) {
    // Null is let through to SetCockpitObj, unlike in the dynamic list exports around it.
    guarded([&] { RenderWorld::SetCockpitObj(drawable(obj, "SetCockpitObj")); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicHierMeshObj(void* obj) {
    guarded([&] { RenderWorld::AddDynamicHierMeshObj(mustDrawable(obj, "AddDynamicHierMeshObj")); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicHierMeshObj2(void* obj) {
    guarded([&] { RenderWorld::AddDynamicHierMeshObj2(mustDrawable(obj, "AddDynamicHierMeshObj2")); });
}

/// chunks: count chunk positions, or null for none.
DORNEL_EXPORT(void) RenderWorld_AddDynamicHierMeshObjExtraHide(void* obj, const int* chunks, int count) {
    guarded([&] {
        // Without an array the count is forced to 0, so null with a count of 5 is passed as an
        // empty list. The argument before chunks is fixed to null; the host cannot supply it.
        RenderWorld::AddDynamicHierMeshObjExtraHide(mustDrawable(obj, "AddDynamicHierMeshObjExtraHide"), nullptr,
                                                    chunks, chunks ? count : 0);
    });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicMeshObj(void* obj) {
    guarded([&] { RenderWorld::AddDynamicMeshObj(mustDrawable(obj, "AddDynamicMeshObj")); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicSkinedObj(void* obj) {
    guarded([&] { RenderWorld::AddDynamicSkinedObj(mustDrawable(obj, "AddDynamicSkinedObj")); });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicEffObj(void* obj) {
    guarded([&] { RenderWorld::AddDynamicEffObj(mustDrawable(obj, "AddDynamicEffObj")); });
}

/// xyz: count x three floats.
DORNEL_EXPORT(void) RenderWorld_AddDynamicLines(void* mat, int drawMode, const float* xyz, int count, float width,
                                                int colour, int lineMode) {
    guarded([&] {
        // The colour arrives as a signed int and keeps its 32 bits in the cast: -1 becomes
        // 0xFFFFFFFF. For a count of 4, xyz must hold twelve floats.
        RenderWorld::AddDynamicLines(material(mat, "AddDynamicLines"), drawMode, xyz, count, width,
                                     static_cast<uint32_t>(colour), lineMode);
    });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicTile(float x, float y, float dx, float dy, float z, void* mat,
                                               uint32_t colour, float u, float v, float du, float dv) {
    guarded([&] { RenderWorld::AddDynamicTile(x, y, dx, dy, z, material(mat, "AddDynamicTile"), colour, u, v, du, dv, 1); });
}

DORNEL_EXPORT(void) RenderWorld_AddText(void* font, uint32_t colour, float x, float y, float z, const char16_t* text) {
    // The parameter text hides the helper function of the same name here; its UTF-16 units go on
    // unconverted. The second argument is fixed to 1.
    guarded([&] { RenderWorld::AddText(static_cast<GObj*>(font), 1, colour, x, y, z, text); });
}

DORNEL_EXPORT(void*) RenderWorld_NewDynamicSprites(int drawMode, void* mat) {
    return guarded([&] {
        // The pointer is the handle for AddDynamicSprite, which tests it again for each sprite.
        return static_cast<void*>(RenderWorld::NewDynamicSprites(drawMode, material(mat, "NewDynamicSprites")));
    });
}

DORNEL_EXPORT(void) RenderWorld_AddDynamicSprite(void* set, float x, float y, float z, float r, uint32_t rgba,
                                                 float angle) {
    guarded([&] {
        auto* sprites = static_cast<corelib::DynamicSpriteSet*>(set);
        // The host may keep a handle longer than the set lives, so every sprite added repeats the
        // test before the set is used.
        if (!RenderWorld::IsLiveSpriteSet(sprites)) {
            corelib::CoreERROR("RenderWorld.AddDynamicSprite: dead or null sprite set handle %p", set);
        }
        RenderWorld::AddDynamicSprite(sprites, x, y, z, r, rgba, angle);
    });
}

DORNEL_EXPORT(void) RenderWorld_ClearStatic() {
    guarded([&] { RenderWorld::ClearStatic(); });
}

DORNEL_EXPORT(void) RenderWorld_ClearStaticInBlock(int x, int y) {
    guarded([&] { RenderWorld::ClearStaticInBlock(x, y); });
}

DORNEL_EXPORT(void) RenderWorld_ClearDynamic() {
    guarded([&] { RenderWorld::ClearDynamic(); });
}

DORNEL_EXPORT(void) RenderWorld_SetViewerMode(int mode) {
    // Written straight to the global, with no call into RenderWorld; any int is stored as given.
    guarded([&] { corelib::g_ViewerMode = mode; });
}

DORNEL_EXPORT(void) RenderWorld_SetVisibilityDistance(double distance) {
    guarded([&] { RenderWorld::SetVisibilityDistance(distance); });
}

DORNEL_EXPORT(void) RenderWorld_Render(bool mirror, bool enableDrawLand, bool enableDrawStatic) {
    guarded([&] {
        // It must be a named local declared before Render: it then lasts until the lambda ends and
        // covers the whole frame, while an unnamed temporary would be gone before Render starts.
        corelib::TStackTraceMethodBody scope;
        // The first argument is fixed to false; the host chooses only the three that follow.
        RenderWorld::Render(false, mirror, enableDrawLand, enableDrawStatic);
    });
}

DORNEL_EXPORT(void) RenderWorld_Init() {
    guarded([&] { RenderWorld::Init(); });
}

/// What the managed tests read back: list sizes (as RenderWorld::listObjects numbers them), the cockpit and
/// the live-handle answers.
DORNEL_EXPORT(int) RenderWorld_ListCount(int list) {
    // With no buffer and room for 0 objects, the call serves only to get the size.
    return guarded([&] { return RenderWorld::listObjects(list, nullptr, 0); });
}

DORNEL_EXPORT(int) RenderWorld_LiveEntity(void* handle) {
    // The same test that entity makes, but a dead handle gives 0 instead of an error.
    return guarded([&] { return RenderWorld::IsLiveEntity(static_cast<RenderStaticMeshObj*>(handle)) ? 1 : 0; });
}
