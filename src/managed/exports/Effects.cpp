// The effects' side of the bridge: the creation record and creation, and what the host asks of one effect.
#include "core/Error.h"
#include "core/FObj.h"
#include "core/GObj.h"
#include "core/Vector3.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystem.h"
#include "effects3d/TParticleSystemParams.h"
#include "managed/exports/Bridge.h"
#include "render/Camera.h"

#include <cstdint>

using corelib::GObj;
using corelib::TEffect3D;
using corelib::TEffect3DInit;
using corelib::Vector3;
using dornel::bridge::guarded;

namespace {

TEffect3D* effect(void* obj) {
    // dynamic_cast cannot start from a void pointer, so the handle is first read as a GObj and
    // then tested. The handle must therefore really point to a GObj; the test only tells one kind
    // of GObj from another.
    auto* e = obj ? dynamic_cast<TEffect3D*>(static_cast<GObj*>(obj)) : nullptr;
    if (!e) {
        // Null and a wrong type share this branch but get different messages. The exports use the
        // result without testing it, so they rely on CoreERROR not returning.
        corelib::CoreERROR("TEffect3D: %s", obj ? "the object is not an effect" : "null object");
    }
    return e;
}

// Only the pointer type changes: nothing is copied, and null stays null, which Eff3D_ChangeParam
// uses for its section.
const char* text(const uint8_t* s) { return reinterpret_cast<const char*>(s); }

/// An effect made with one reference for the caller, or null.
void* made(TEffect3D* e) { return e; }

}  // namespace

DORNEL_EXPORT(void*) Eff3D_NewByName(const uint8_t* name) {
    // Only the name is passed here. Place, speed, size and the other settings live in the static
    // TEffect3DInit record, so the Eff3D_InitSet calls have to come before the creation they are
    // meant for.
    return guarded([&]() -> void* { return made(TEffect3DInit::Load(text(name))); });
}

DORNEL_EXPORT(void*) Eff3D_NewByParams(void* fileObject) {
    return guarded([&]() -> void* {
        auto* fobj = fileObject ? dynamic_cast<corelib::FObj*>(static_cast<GObj*>(fileObject)) : nullptr;
        // A null file object is let through and reaches Load as null; only a non-null object of
        // another type is an error. The typed variable also makes the compiler choose the file
        // object overload of Load.
        if (fileObject && !fobj) {
            corelib::CoreERROR("TEffect3D: the parameter object is not a file object");
        }
        return made(TEffect3DInit::Load(fobj));
    });
}

DORNEL_EXPORT(void) Eff3D_InitSetBoundBox(double x0, double y0, double z0, double x1, double y1, double z1) {
    guarded([&] { TEffect3DInit::SetBoundBox(x0, y0, z0, x1, y1, z1); });
}

DORNEL_EXPORT(void) Eff3D_InitSetLocator(double x, double y, double z, float yaw, float pitch, float roll) {
    // Place and angles are two separate settings of the record, and the host sets them together
    // through this one call.
    guarded([&] {
        TEffect3DInit::SetPos(x, y, z);
        TEffect3DInit::SetAnglesYPR(yaw, pitch, roll);
    });
}

DORNEL_EXPORT(void) Eff3D_InitSetLocator2(double x, double y, double z, float yaw, float pitch, float roll) {
    // This writes a second place and set of angles through setters of its own; the pair set by
    // Eff3D_InitSetLocator is not passed again.
    guarded([&] {
        TEffect3DInit::SetPos2(x, y, z);
        TEffect3DInit::SetAnglesYPR2(yaw, pitch, roll);
    });
}

DORNEL_EXPORT(void) Eff3D_InitSetSpeed(double x, double y, double z) {
    guarded([&] { TEffect3DInit::SetSpeed(x, y, z); });
}

DORNEL_EXPORT(void) Eff3D_InitSetSize(float size) {
    guarded([&] { TEffect3DInit::SetSize(size); });
}

DORNEL_EXPORT(void) Eff3D_InitSetProcessTime(float seconds) {
    guarded([&] { TEffect3DInit::SetProcessTime(seconds); });
}

DORNEL_EXPORT(void) Eff3D_InitSetSubType(int subType) {
    guarded([&] { TEffect3DInit::SetSubType(subType); });
}

DORNEL_EXPORT(void) Eff3D_InitSetTypeTimer(int realTime) {
    // Any non-zero flag becomes 1, so the record sees only 0 or 1.
    guarded([&] { TEffect3DInit::SetTypeTimer(realTime ? 1 : 0); });
}

DORNEL_EXPORT(void) Eff3D_InitSetMaterialName(const uint8_t* name) {
    guarded([&] { TEffect3DInit::SetMaterialName(text(name)); });
}

DORNEL_EXPORT(void) Eff3D_InitSetParamFileName(const uint8_t* name) {
    guarded([&] { TEffect3DInit::SetParamFileName(text(name)); });
}

/// data: count floats, checked by the wrapper.
DORNEL_EXPORT(void) Eff3D_InitSetExtData(const float* data, int count) {
    guarded([&] { TEffect3DInit::SetExtData(data, count); });
}

/// A null owner leaves the record as it is.
DORNEL_EXPORT(void) Eff3D_InitSetOwner(void* owner) {
    guarded([&] {
        if (owner) {
            TEffect3DInit::SetOwner(static_cast<GObj*>(owner));
        }
    });
}

DORNEL_EXPORT(int) Eff3D_Reload(void* obj) {
    return guarded([&] { return effect(obj)->Reload(); });
}

DORNEL_EXPORT(void) Eff3D_ResetPos(void* obj) {
    guarded([&] { effect(obj)->resetPos(); });
}

DORNEL_EXPORT(void) Eff3D_SetIndexPos(void* obj, int i) {
    guarded([&] { effect(obj)->setIndexPos(i); });
}

DORNEL_EXPORT(void) Eff3D_SetPos(void* obj, double x, double y, double z, float yaw, float pitch, float roll) {
    guarded([&] {
        TEffect3D* e = effect(obj);
        e->setPos(Vector3<double>{x, y, z});
        // The vector holds yaw, pitch, roll in that order, the same order that Eff3D_Restart uses.
        e->setOrient(Vector3<float>{yaw, pitch, roll});
    });
}

DORNEL_EXPORT(void) Eff3D_SetSpeed(void* obj, double x, double y, double z) {
    guarded([&] { effect(obj)->setSpeed(Vector3<double>{x, y, z}); });
}

DORNEL_EXPORT(void) Eff3D_SetData(void* obj, double d1, double d2, double d3) {
    guarded([&] { effect(obj)->setData(d1, d2, d3); });
}

DORNEL_EXPORT(int) Eff3D_PreRender(void* obj) {
    // The result is passed on unchanged and the render context is not consulted, unlike in
    // LightedMesh_PreRender, which answers 0 without one.
    return guarded([&] { return effect(obj)->PreRender(); });
}

DORNEL_EXPORT(void) Eff3D_Render(void* obj) {
    // The clipper is the global Cam, not hostCamera(), so selecting a custom camera with
    // WCamera_SetIndex does not change what is passed here.
    guarded([&] { effect(obj)->Render(&corelib::Cam, 0, 0, nullptr); });
}

DORNEL_EXPORT(void) Eff3D_Pause(void* obj, int on) {
    guarded([&] { effect(obj)->pause(on != 0); });
}

DORNEL_EXPORT(int) Eff3D_IsPaused(void* obj) {
    return guarded([&] { return effect(obj)->isPaused() ? 1 : 0; });
}

DORNEL_EXPORT(void) Eff3D_SetIntensity(void* obj, float v) {
    guarded([&] { effect(obj)->setIntensity(v); });
}

DORNEL_EXPORT(float) Eff3D_GetIntensity(void* obj) {
    return guarded([&] { return effect(obj)->intensity(); });
}

/// section: null for every system; values: at least three floats, checked by the wrapper.
DORNEL_EXPORT(void) Eff3D_ChangeParam(void* obj, const uint8_t* section, int name, const float* values) {
    // The number is cast straight to the enumeration, so the host's constants must match the
    // values of EffectParameterName.
    guarded([&] { effect(obj)->changeParam(text(section), static_cast<corelib::EffectParameterName>(name), values); });
}

DORNEL_EXPORT(void) Eff3D_Restart(void* obj, double x, double y, double z, float yaw, float pitch, float roll,
                                  double vx, double vy, double vz) {
    guarded([&] {
        TEffect3D* e = effect(obj);
        // Init takes addresses, so the three values need named locals that live until the call is
        // over.
        const Vector3<double> pos{x, y, z};
        const Vector3<float> ypr{yaw, pitch, roll};
        const Vector3<double> velocity{vx, vy, vz};
        // Init goes first, so that restart() runs with the new place, angles and velocity already
        // handed over.
        e->Init(&pos, &ypr, &velocity);
        e->restart();
    });
}

DORNEL_EXPORT(void) Eff3D_Finish(void* obj) {
    guarded([&] { effect(obj)->finish(); });
}

DORNEL_EXPORT(float) Eff3D_TimeLife(void* obj) {
    return guarded([&] { return effect(obj)->lifeTime(); });
}

DORNEL_EXPORT(float) Eff3D_TimeFinish(void* obj) {
    return guarded([&] { return effect(obj)->timeFinish(); });
}

DORNEL_EXPORT(int) Eff3D_IsTimeReal(void* obj) {
    return guarded([&] { return effect(obj)->isTimeReal() ? 1 : 0; });
}

DORNEL_EXPORT(float) Eff3D_MaxRadius(void* obj) {
    return guarded([&] { return effect(obj)->MaxRadius(); });
}

DORNEL_EXPORT(void) Eff3D_WaitAllMoves() {
    // This takes no effect handle: it is a static call on the particle system class and not a wait
    // for one chosen effect.
    guarded([&] { corelib::TParticleSystem::waitAllMoves(); });
}

DORNEL_EXPORT(void) Eff3D_SetGlobalWind(double x, double y, double z) {
    guarded([&] {
        // The wind is static and so shared by all effects. The host's doubles are narrowed to
        // float and stored one component at a time.
        TEffect3D::_globalWind[0] = static_cast<float>(x);
        TEffect3D::_globalWind[1] = static_cast<float>(y);
        TEffect3D::_globalWind[2] = static_cast<float>(z);
    });
}

DORNEL_EXPORT(int) Eff3D_IsSpline() {
    // This too is a static flag, not a property of one effect; any non-zero value is answered as
    // 1.
    return guarded([&] { return TEffect3D::_isSpline != 0 ? 1 : 0; });
}

DORNEL_EXPORT(int) Eff3DParams_CheckVisByDistSq(void* obj, double dSq) {
    return guarded([&] {
        // The handle here is a particle file, not an effect, so effect() would refuse it and the
        // same two-step cast is repeated with its own messages.
        auto* file = obj ? dynamic_cast<corelib::TParticleSystemParams*>(static_cast<GObj*>(obj)) : nullptr;
        if (!file) {
            corelib::CoreERROR("TParticleSystemParams: %s", obj ? "the object is not a particle file" : "null object");
        }
        // The distance is expected squared: 50 units are passed as 2500.
        return file->CheckVisByDistSq(dSq) ? 1 : 0;
    });
}
