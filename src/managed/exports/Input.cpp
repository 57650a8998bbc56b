// The input drivers for the host (dornel.rts.MainWin32Impl, KeyboardWinImpl, MouseWinImpl, KeyboardDXImpl,
// MouseDXImpl, JoyWinImpl, JoyDXImpl, JoyFFImpl, TrackIRWinImpl). Records travel as arrays of ints in the managed twins' field order, sized by the wrappers.

#include "context/Context.h"
#include "context/RenderWindow.h"
#include "core/Error.h"
#include "input/ForceFeedback.h"
#include "input/InputState.h"
#include "input/JoyDX.h"
#include "input/JoyWin.h"
#include "input/KeyboardDX.h"
#include "input/MainWin32.h"
#include "input/MouseDX.h"
#include "input/TrackIR.h"
#include "managed/exports/Bridge.h"

#include <cstdint>

namespace {

/// The render window that the handle names; throws when it names none.
corelib::RenderWindow* windowOf(void* handle) {
    if (!handle) {
        return nullptr;
    }
    auto* window = static_cast<corelib::RenderWindow*>(handle);
    if (!corelib::context || corelib::context->getWindowHandle() != window) {
        corelib::CoreERROR("MainWin32Impl.set: the handle is no window");
    }
    return window;
}

void warnOnFailure(const char* error) {
    if (error) {
        corelib::WARNING("%s", error);
    }
}

/// A buffered datum in the order (id, time, data).
int deliver(int (*read)(rts::TAction*), int32_t* msg) {
    rts::TAction action;
    if (!read(&action)) {
        return 0;
    }
    msg[0] = action.id;
    msg[1] = action.time;
    msg[2] = action.data;
    return 1;
}

}  // namespace

DORNEL_EXPORT(void) MainWin32_Set(void* hWnd, bool full) {
    dornel::bridge::guarded([&] { rts::MainWin32_Set(windowOf(hWnd), full ? 1 : 0); });
}

DORNEL_EXPORT(void) MainWin32_SetCheckWinEnabled(bool check) {
    dornel::bridge::guarded([&] { rts::bCheckWinEnable = check ? 1 : 0; });
}

DORNEL_EXPORT(void) KeyboardWin_Reset() {
    dornel::bridge::guarded([] { rts::ClearKeyActions(); });
}

/// The next key record as (id, time, data); 0 when none.
DORNEL_EXPORT(int) KeyboardWin_GetMsg(int32_t* msg) {
    return dornel::bridge::guarded([&] {
        const rts::TKeybAction* action = rts::GetKeyAction();
        if (!action) {
            return 0;
        }
        msg[0] = action->id;
        msg[1] = action->time;
        msg[2] = action->data;
        return 1;
    });
}

/// Empties the mouse ring and shows the normal cursor again.
DORNEL_EXPORT(void) MouseWin_Reset() {
    dornel::bridge::guarded([] {
        rts::ClearMouseActions();
        rts::MainWin32_ResetCursor();
    });
}

/// The next mouse record as (id, time, data1, data2, data3); 0 when none.
DORNEL_EXPORT(int) MouseWin_GetMsg(int32_t* msg) {
    return dornel::bridge::guarded([&] {
        const rts::TMouseAction* action = rts::GetMouseAction();
        if (!action) {
            return 0;
        }
        msg[0] = action->id;
        msg[1] = action->time;
        msg[2] = action->data1;
        msg[3] = action->data2;
        msg[4] = action->data3;
        return 1;
    });
}

DORNEL_EXPORT(void) MouseWin_SetCursor(int cursor) {
    dornel::bridge::guarded([&] { rts::MainWin32_SetCursor(cursor); });
}

/// Creates the buffered keyboard; a failure is logged as a warning.
DORNEL_EXPORT(void) KeyboardDX_Create(int level) {
    dornel::bridge::guarded([&] { warnOnFailure(rts::KeyboardDX_create(level)); });
}

DORNEL_EXPORT(void) KeyboardDX_Destroy() {
    dornel::bridge::guarded([] { rts::KeyboardDX_destroy(); });
}

DORNEL_EXPORT(void) KeyboardDX_SetCoopLevel(int level) {
    dornel::bridge::guarded([&] { rts::KeyboardDX_setCoopLevel(level); });
}

/// The next key as (id, time, data); 0 when none.
DORNEL_EXPORT(int) KeyboardDX_GetMsg(int32_t* msg) {
    return dornel::bridge::guarded([&] { return deliver(rts::KeyboardDX_getMsg, msg); });
}

/// Creates the buffered mouse; a failure is logged as a warning.
DORNEL_EXPORT(void) MouseDX_Create(int level) {
    dornel::bridge::guarded([&] {
        warnOnFailure(rts::MouseDX_create(level));
        rts::MainWin32_ApplyCursor();
    });
}

DORNEL_EXPORT(void) MouseDX_Destroy() {
    dornel::bridge::guarded([] {
        rts::MouseDX_destroy();
        rts::MainWin32_ApplyCursor();
    });
}

DORNEL_EXPORT(void) MouseDX_SetCoopLevel(int level) {
    dornel::bridge::guarded([&] {
        rts::MouseDX_setCoopLevel(level);
        rts::MainWin32_ApplyCursor();
    });
}

/// The next datum as (id, time, data); 0 when none.
DORNEL_EXPORT(int) MouseDX_GetMsg(int32_t* msg) {
    return dornel::bridge::guarded([&] { return deliver(rts::MouseDX_getMsg, msg); });
}

DORNEL_EXPORT(int) JoyWin_Create() {
    return dornel::bridge::guarded([] { return rts::JoyWin_Create(); });
}

/// The joystick's state as (flags, data1, data2); 0 when it answers nothing.
DORNEL_EXPORT(int) JoyWin_GetMsg(int index, int32_t* msg) {
    return dornel::bridge::guarded([&] {
        rts::TJoyAction action;
        if (!rts::JoyWin_GetMsg(index, &action)) {
            return 0;
        }
        msg[0] = action.flags;
        msg[1] = action.data1;
        msg[2] = action.data2;
        return 1;
    });
}

/// Creates the buffered joystick driver; null or the error text.
DORNEL_EXPORT(const char*) JoyDX_Create(int level) {
    return dornel::bridge::guarded([&] { return rts::JoyDX_create(level); });
}

DORNEL_EXPORT(int) JoyDX_Amount() {
    return dornel::bridge::guarded([] { return rts::JoyDX_amount(); });
}

DORNEL_EXPORT(void) JoyDX_SetCoopLevel(int level) {
    dornel::bridge::guarded([&] { rts::JoyDX_setCoopLevel(level); });
}

DORNEL_EXPORT(void) JoyDX_Destroy() {
    dornel::bridge::guarded([] { rts::JoyDX_destroy(); });
}

DORNEL_EXPORT(int) JoyDX_Caps(int index) {
    return dornel::bridge::guarded([&] { return rts::JoyDX_caps(index); });
}

/// The joystick's next event as (id, time, data); 0 when none.
DORNEL_EXPORT(int) JoyDX_GetMsg(int index, int32_t* msg) {
    return dornel::bridge::guarded([&] {
        rts::TAction action;
        if (!rts::JoyDX_getMsg(index, &action)) {
            return 0;
        }
        msg[0] = action.id;
        msg[1] = action.time;
        msg[2] = action.data;
        return 1;
    });
}

DORNEL_EXPORT(const char16_t*) JoyDX_GetName(int index) {
    return dornel::bridge::guarded([&] { return rts::JoyDX_GetName(index); });
}

DORNEL_EXPORT(int) JoyFF_IsAttached() {
    return dornel::bridge::guarded([] { return rts::isAttached(); });
}

/// Creates the force-feedback driver; null or the error text.
DORNEL_EXPORT(const char*) JoyFF_Create(int level) {
    return dornel::bridge::guarded([&] { return rts::JoyFF_create(level); });
}

DORNEL_EXPORT(int) JoyFF_Amount() {
    return dornel::bridge::guarded([] { return rts::JoyFF_amount(); });
}

DORNEL_EXPORT(void) JoyFF_SetCoopLevel(int level) {
    dornel::bridge::guarded([&] { rts::JoyFF_setCoopLevel(level); });
}

DORNEL_EXPORT(void) JoyFF_Destroy() {
    dornel::bridge::guarded([] { rts::JoyFF_destroy(); });
}

DORNEL_EXPORT(void) JoyFF_SetAutoCenter(bool on) {
    dornel::bridge::guarded([&] { rts::setAutoCenter(on ? 1 : 0); });
}

DORNEL_EXPORT(int64_t) JoyFF_NewEffect(const char16_t* fileName) {
    return dornel::bridge::guarded([&] { return rts::newEffect(fileName); });
}

DORNEL_EXPORT(void) JoyFF_DelEffect(int64_t handle) {
    dornel::bridge::guarded([&] { rts::delEffect(handle); });
}

/// Microseconds.
DORNEL_EXPORT(uint32_t) JoyFF_GetEffectDuration(int64_t handle) {
    return dornel::bridge::guarded([&] { return rts::getEffectDuration(handle); });
}

DORNEL_EXPORT(void) JoyFF_StartEffect(int64_t handle) {
    dornel::bridge::guarded([&] { rts::effectStart(handle); });
}

DORNEL_EXPORT(void) JoyFF_StopEffect(int64_t handle) {
    dornel::bridge::guarded([&] { rts::effectStop(handle); });
}

DORNEL_EXPORT(int) JoyFF_EffectIsPlaying(int64_t handle) {
    return dornel::bridge::guarded([&] { return rts::effectIsPlaying(handle); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectDuration(int64_t handle, uint32_t microseconds) {
    dornel::bridge::guarded([&] { rts::setEffectDuration(handle, microseconds); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectSamplePeriod(int64_t handle, uint32_t microseconds) {
    dornel::bridge::guarded([&] { rts::setEffectSamplePeriod(handle, microseconds); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectGain(int64_t handle, int gain) {
    dornel::bridge::guarded([&] { rts::setEffectGain(handle, gain); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectDirection(int64_t handle, int x, int y) {
    dornel::bridge::guarded([&] { rts::setEffectDirection(handle, x, y); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectOffset(int64_t handle, int x, int y) {
    dornel::bridge::guarded([&] { rts::setEffectOffset(handle, x, y); });
}

DORNEL_EXPORT(void) JoyFF_SetEffectCoefficient(int64_t handle, int x, int y) {
    dornel::bridge::guarded([&] { rts::setEffectCoefficient(handle, x, y); });
}

DORNEL_EXPORT(bool) TrackIR_Create(int programId) {
    return dornel::bridge::guarded([&] { return rts::TrackIR_create(programId); });
}

/// Yaw, pitch, roll, x, y, z; the wrapper passes the array's length.
DORNEL_EXPORT(bool) TrackIR_Get(float* values, int count) {
    return dornel::bridge::guarded([&] { return rts::TrackIR_get(values, count); });
}

DORNEL_EXPORT(void) TrackIR_Destroy() {
    dornel::bridge::guarded([] { rts::TrackIR_destroy(); });
}
