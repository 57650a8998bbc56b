// The cameras for dornel.core.WCamera (the selected camera: Cam or a custom one), dornel.core.Projector,
// ZEVAN.II_Camera (CreateCameraUser) and dornel.core.WLightPoint. Wrappers pass arrays of three.

#include "managed/exports/Bridge.h"
#include "render/Camera.h"
#include "render/CameraUser.h"
#include "render/LightSource_Point.h"
#include "render/Projector3D.h"
#include "core/Error.h"

#include <cstring>
#include <new>

namespace {

// This helper and the two after it are where the exports turn an untyped handle into its native
// type. The string is the wrapper class's name, handed to the bridge along with the pointer.
corelib::_Projector3D* projector(void* p) { return dornel::bridge::object<corelib::_Projector3D>(p, "Projector"); }
corelib::LightSource_Point* light(void* l) { return dornel::bridge::object<corelib::LightSource_Point>(l, "WLightPoint"); }
// The handle is read as I_CameraUser, not CameraUser, so it must have been made from an
// I_CameraUser pointer, as CreateCameraUser does.
corelib::I_CameraUser* user(void* c) { return dornel::bridge::object<corelib::I_CameraUser>(c, "II_Camera"); }

}  // namespace

// ---- WCamera ---------------------------------------------------------------------------------------------------

DORNEL_EXPORT(void) WCamera_SetIndex(int index) {
    // The selection is shared state. Each other WCamera export fetches hostCamera() anew on every
    // call and keeps no reference between calls, so a new index takes effect from the next call
    // on.
    dornel::bridge::guarded([&] { corelib::SetCameraIndex(index); });
}

DORNEL_EXPORT(bool) WCamera_SetViewportCrop(double aspect, int windowW, int windowH, int renderX, int renderY,
                                            int renderW, int renderH, int cropX, int cropY, int cropW, int cropH,
                                            float minZ, float maxZ) {
    return dornel::bridge::guarded([&] {
        // Only the aspect needs narrowing here. The native result is a number, and any non-zero
        // value becomes true.
        return corelib::hostCamera().SetViewport(float(aspect), windowW, windowH, renderX, renderY, renderW, renderH,
                                                 cropX, cropY, cropW, cropH, minZ, maxZ) != 0;
    });
}

DORNEL_EXPORT(void) WCamera_SetFOV(double fov, double zNear, double zFar) {
    dornel::bridge::guarded(
        [&] { corelib::hostCamera().SetProjection_Perspective(float(fov), float(zNear), float(zFar)); });
}

DORNEL_EXPORT(void) WCamera_SetOrtho2D(double left, double right, double bottom, double top, double zNear,
                                       double zFar) {
    // The host gives four edges, but the native call takes the left and bottom corner plus a width
    // and a height. With left -400, right 400, bottom -300 and top 300 it receives -400, -300,
    // 800, 600. The subtraction is done in double and the difference is narrowed once, so edges
    // far from zero lose less than if each were narrowed first.
    dornel::bridge::guarded([&] {
        corelib::hostCamera().SetProjection_Ortho2D(float(left), float(bottom), float(right - left),
                                                    float(top - bottom), float(zNear), float(zFar),
                                                    corelib::PROJECTION_2D);
    });
}

/// position: 3 doubles; nose, up: 3 floats each.
DORNEL_EXPORT(void) WCamera_SetCameraPos(const double* position, const float* nose, const float* up) {
    // The position stays in double while the directions are floats. The closing null says that the
    // host supplies no right vector; WCamera_SetCameraPosRight is the variant that passes one.
    dornel::bridge::guarded([&] { corelib::hostCamera().SetPos(position, nose, up, 0, nullptr); });
}

DORNEL_EXPORT(void) WCamera_SetCameraPosRight(const double* position, const float* nose, const float* up,
                                              const float* right) {
    dornel::bridge::guarded([&] { corelib::hostCamera().SetPos(position, nose, up, 0, right); });
}

/// answer: 3 doubles.
DORNEL_EXPORT(void) WCamera_GetVirtOrigin(double* answer) {
    dornel::bridge::guarded([&] {
        // One reference serves all three reads, so the components come from the same camera.
        const corelib::Camera& c = corelib::hostCamera();
        answer[0] = c.VirtOffsetX();
        answer[1] = c.VirtOffsetY();
        answer[2] = c.VirtOffsetZ();
    });
}

DORNEL_EXPORT(bool) WCamera_IsSphereVisible(double x, double y, double z, double r) {
    return dornel::bridge::guarded([&] {
        // The centre stays in double and only the radius is narrowed. Near 1,000,000 a float moves
        // in steps of 0.0625, so narrowing the centre would shift spheres that lie far from the
        // origin.
        const double center[3] = {x, y, z};
        return corelib::hostCamera().IsSphereVisible(center, float(r)) != 0;
    });
}

DORNEL_EXPORT(void) WCamera_SetTargetSpeed(double vx, double vy, double vz) {
    dornel::bridge::guarded([&] { corelib::hostCamera().SetTargetSpeed(float(vx), float(vy), float(vz)); });
}

DORNEL_EXPORT(void) WCamera_SetMirrorsCount(int count) {
    dornel::bridge::guarded([&] { corelib::hostCamera().SetMirrorsCount(count); });
}

DORNEL_EXPORT(void) WCamera_SetCurrentAsMirror(int slot, bool active) {
    dornel::bridge::guarded([&] { corelib::hostCamera().SetCurrentAsMirror(slot, active); });
}

DORNEL_EXPORT(double) WCamera_ComputeUniformDistanceSq(double distSq) {
    // Both the argument and the result pass through float, so the returned double carries only
    // about seven significant digits. The value is a squared distance: 50 units go in as 2500.
    return dornel::bridge::guarded([&] { return double(corelib::hostCamera().ComputeUniformDistanceSq(float(distSq))); });
}

// ---- Projector -------------------------------------------------------------------------------------------------

DORNEL_EXPORT(void*) Projector_Create() {
    // The void pointer is made from a _Projector3D pointer, the same type that projector() turns
    // it back into.
    return dornel::bridge::guarded([&] { return static_cast<void*>(corelib::_Projector3D::Create()); });
}

DORNEL_EXPORT(void) Projector_SetFromCurrentCamera(void* p) {
    dornel::bridge::guarded([&] { projector(p)->SetFromCurrentCamera(); });
}

/// point, answer: 3 doubles each.
DORNEL_EXPORT(bool) Projector_Project2d(void* p, const double* point, double* answer) {
    // The three coordinates are unpacked from the array, while answer goes to the native method as
    // it is, so the host's own array receives the result.
    return dornel::bridge::guarded(
        [&] { return projector(p)->Project2d(point[0], point[1], point[2], answer); });
}

DORNEL_EXPORT(bool) Projector_UnProject2d(void* p, const double* point, double* answer) {
    return dornel::bridge::guarded(
        [&] { return projector(p)->UnProject2d(point[0], point[1], point[2], answer); });
}

// ---- the editor camera -----------------------------------------------------------------------------------------

/// A new editor camera, or null when memory is short; the caller owns it (CameraUser_Delete).
DORNEL_EXPORT(void*) CreateCameraUser() {
    // The cast to I_CameraUser must come before the cast to void*, because user() and
    // CameraUser_Delete read the handle as that interface. If the interface did not start at the
    // object's first byte, a direct cast from CameraUser would give them a wrong address. The
    // nothrow form turns only a failed allocation into null; an exception from the constructor
    // still reaches guarded.
    return dornel::bridge::guarded(
        [&] { return static_cast<void*>(static_cast<corelib::I_CameraUser*>(new (std::nothrow) corelib::CameraUser())); });
}

DORNEL_EXPORT(void) CameraUser_Delete(void* camera) {
    // This casts directly instead of calling user(), so a null handle reaches delete, which does
    // nothing with it.
    dornel::bridge::guarded([&] { delete static_cast<corelib::I_CameraUser*>(camera); });
}

/// what: 0 MoveDir, 1 MoveSide, 2 MoveUp, 3 RotateAroundDir, 4 RotateAroundSide, 5 RotateAroundUp.
DORNEL_EXPORT(void) CameraUser_Step(void* camera, int what, float step, int gMode) {
    dornel::bridge::guarded([&] {
        // The handle is resolved before the step kind is looked at, so both checks come ahead of
        // the indexed call.
        corelib::I_CameraUser* c = user(camera);
        using Step = void (corelib::I_CameraUser::*)(float, int);
        // The order of this table is the numbering the host uses: what = 4 picks RotateAroundSide.
        // Swapping two entries would compile and silently change what the host's calls do, so new
        // kinds belong at the end.
        static constexpr Step kSteps[] = {&corelib::I_CameraUser::MoveDir,          &corelib::I_CameraUser::MoveSide,
                                          &corelib::I_CameraUser::MoveUp,           &corelib::I_CameraUser::RotateAroundDir,
                                          &corelib::I_CameraUser::RotateAroundSide, &corelib::I_CameraUser::RotateAroundUp};
        // The limit follows the table's length, so -1 and 6 are both refused. The text of the
        // message and the comment above the function hold the range as plain words and must be
        // changed by hand when the table grows. The indexed call relies on CoreERROR not
        // returning.
        if (what < 0 || what >= int(sizeof kSteps / sizeof kSteps[0])) {
            corelib::CoreERROR("II_Camera: step kind %d outside 0 to 5", what);
        }
        (c->*kSteps[what])(step, gMode);
    });
}

/// what: 0 position, 1 rotation, 2 Dir, 3 Side, 4 Up; answer: 3 floats.
DORNEL_EXPORT(void) CameraUser_Get(void* camera, int what, float* answer) {
    dornel::bridge::guarded([&] {
        corelib::I_CameraUser* c = user(camera);
        // Every kind fills this one vector, so the copy to the host is written once, after the
        // switch.
        corelib::VmVect v;
        switch (what) {
        case 0: v = c->GetCameraPos(); break;
        // The braces are needed: r is initialised here, and C++ does not let the later case labels
        // jump over an initialisation in the same scope.
        case 1: {
            const corelib::VmRot r = c->GetCameraRot();
            // The angles go out in the order Th, Ps, Fi, which is the order
            // CameraUser_SetCameraRot takes them in, so a rotation read here can be passed
            // straight back.
            v = {r.Th, r.Ps, r.Fi};
            break;
        }
        case 2: v = c->GetDir(); break;
        case 3: v = c->GetSide(); break;
        case 4: v = c->GetUp(); break;
        default: corelib::CoreERROR("II_Camera: value kind %d outside 0 to 4", what);
        }
        // The host's array is written only after the kind has been accepted.
        answer[0] = v.x;
        answer[1] = v.y;
        answer[2] = v.z;
    });
}

/// which: 0 projection, 1 model-view; answer: 16 floats.
DORNEL_EXPORT(void) CameraUser_GetMatrix(void* camera, int which, float* answer) {
    dornel::bridge::guarded([&] {
        corelib::I_CameraUser* c = user(camera);
        // The matrix is copied (16 floats, 64 bytes), so the host never holds a pointer into the
        // camera. Any which other than 0 selects the model-view matrix; there is no range check
        // here.
        std::memcpy(answer, which == 0 ? c->GetProjectionMatrix() : c->GetModelviewMatrix(), 16 * sizeof(float));
    });
}

DORNEL_EXPORT(void) CameraUser_SetCameraPos(void* camera, float x, float y, float z) {
    dornel::bridge::guarded([&] { user(camera)->SetCameraPos({x, y, z}); });
}

DORNEL_EXPORT(void) CameraUser_SetCameraRot(void* camera, float th, float ps, float fi) {
    dornel::bridge::guarded([&] { user(camera)->SetCameraRot({th, ps, fi}); });
}

/// what: 0 StoreCamera, 1 RestoreCamera, 2 SetInternalCamera.
DORNEL_EXPORT(void) CameraUser_Do(void* camera, int what) {
    dornel::bridge::guarded([&] {
        corelib::I_CameraUser* c = user(camera);
        // These numbers are fixed by the host's calls, as in CameraUser_Step; another number goes
        // to CoreERROR and runs none of the three operations.
        switch (what) {
        case 0: c->StoreCamera(); break;
        case 1: c->RestoreCamera(); break;
        case 2: c->SetInternalCamera(); break;
        default: corelib::CoreERROR("II_Camera: operation %d outside 0 to 2", what);
        }
    });
}

DORNEL_EXPORT(int) CameraUser_SetViewportCrop(void* camera, float aspect, int windowW, int windowH, int renderX,
                                              int renderY, int renderW, int renderH, int cropX, int cropY, int cropW,
                                              int cropH) {
    // The native integer is returned unchanged, while WCamera_SetViewportCrop reduces its result
    // to a bool. This form also takes no depth range.
    return dornel::bridge::guarded([&] {
        return user(camera)->SetViewportCrop(aspect, windowW, windowH, renderX, renderY,
                                                                            renderW, renderH, cropX, cropY, cropW, cropH);
    });
}

/// kind: 0 SetOrtho (a = width), 1 SetFOV (a = fov); b, c: near and far.
DORNEL_EXPORT(void) CameraUser_SetProjection(void* camera, int kind, float a, float zNear, float zFar) {
    dornel::bridge::guarded([&] {
        corelib::I_CameraUser* c = user(camera);
        // The meaning of a depends on kind: a width for 0, a field of view for the rest. Every
        // kind except 0 takes the SetFOV path, so a new projection kind needs its own branch
        // before the else.
        if (kind == 0) {
            c->SetOrtho(a, zNear, zFar);
        } else {
            c->SetFOV(a, zNear, zFar);
        }
    });
}

// The edges are passed on as edges, unlike in WCamera_SetOrtho2D, which turns them into a corner
// and a size.
DORNEL_EXPORT(void) CameraUser_SetOrtho2D(void* camera, float left, float right, float bottom, float top, float zNear,
                                          float zFar) {
    dornel::bridge::guarded(
        [&] { user(camera)->SetOrtho2D(left, right, bottom, top, zNear, zFar); });
}

// ---- point lights ----------------------------------------------------------------------------------------------

/// A new light with the creator's reference; the wrapper attaches and then gives that reference back.
DORNEL_EXPORT(void*) LightPoint_Create() {
    // This is the throwing form of new, so a shortage of memory leaves by exception through
    // guarded and not as a plain null from new, as in CreateCameraUser.
    return dornel::bridge::guarded([&] { return static_cast<void*>(new corelib::LightSource_Point()); });
}

/// v: 3 doubles.
DORNEL_EXPORT(void) LightPoint_SetPos(void* l, const double* v) {
    dornel::bridge::guarded([&] { light(l)->setPos(v[0], v[1], v[2]); });
}

DORNEL_EXPORT(void) LightPoint_GetPos(void* l, double* v) {
    // The position is read straight from the light's fields, in double, and v must have room for
    // three values.
    dornel::bridge::guarded([&] {
        v[0] = light(l)->position.x;
        v[1] = light(l)->position.y;
        v[2] = light(l)->position.z;
    });
}

/// v: 3 floats.
DORNEL_EXPORT(void) LightPoint_SetColor(void* l, const float* v) {
    dornel::bridge::guarded([&] { light(l)->setColor(v[0], v[1], v[2]); });
}

DORNEL_EXPORT(void) LightPoint_GetColor(void* l, float* v) {
    // Colour components are floats, so the host's array here has a different element type from the
    // one LightPoint_GetPos fills.
    dornel::bridge::guarded([&] {
        v[0] = light(l)->color.x;
        v[1] = light(l)->color.y;
        v[2] = light(l)->color.z;
    });
}

DORNEL_EXPORT(void) LightPoint_SetEmit(void* l, float intensity, float range) {
    dornel::bridge::guarded([&] { light(l)->setEmit(intensity, range); });
}

DORNEL_EXPORT(float) LightPoint_GetAngle(void* l) {
    return dornel::bridge::guarded([&] { return light(l)->spotAngle; });
}

/// direction: 3 floats.
DORNEL_EXPORT(void) LightPoint_SetSpotParams(void* l, const float* direction, float angle) {
    dornel::bridge::guarded([&] { light(l)->setSpotParams({direction[0], direction[1], direction[2]}, angle); });
}

DORNEL_EXPORT(void) LightPoint_SetNext(void* l, void* next) {
    // Only l goes through light(). The next light is cast directly, so null can be passed on to
    // setNext; a non-null value must be a pointer that came from LightPoint_Create.
    dornel::bridge::guarded([&] { light(l)->setNext(static_cast<corelib::LightSource_Point*>(next)); });
}

DORNEL_EXPORT(void) LightPoint_AddToRender(void* l) {
    dornel::bridge::guarded([&] { corelib::addLightToRender(light(l)); });
}
