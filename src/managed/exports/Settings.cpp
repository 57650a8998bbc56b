// Render settings for dornel.core.WCfgIntCore, WCfgFlagsCore and WRenderDistances (the list itself is reached
// through the WCfgCore exports of the render context). Slider arguments
// are the native pointers the wrappers hold; texts are the engine's 8-bit names.
#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "render/RenderSettings.h"
#include "render/TFlagStates.h"
#include "render/TSlidersList.h"

using corelib::GenericSlider;
using corelib::TFlagStates;
using dornel::bridge::guarded;

namespace {

// Resolves a host handle in two steps, the null test and then a checked cast down from GObj, so a
// wrong class gets its own message. The cast from void* itself is unchecked, so the handle must be
// the address of a GObj. Callers dereference the result at once and rely on CoreERROR not
// returning.
GenericSlider* slider(void* obj) {
    if (!obj) {
        corelib::CoreERROR("WCfgIntCore: null slider");
    }
    auto* s = dynamic_cast<GenericSlider*>(static_cast<corelib::GObj*>(obj));
    if (!s) {
        corelib::CoreERROR("WCfgIntCore: the object is no slider");
    }
    return s;
}

// Goes through slider() first, so a null handle or a non-slider is reported with the WCfgIntCore
// texts. Only a real slider that is no TFlagStates reaches the message here, which can therefore
// name it.
TFlagStates* flagSet(void* obj) {
    auto* flags = dynamic_cast<TFlagStates*>(slider(obj));
    if (!flags) {
        corelib::CoreERROR("WCfgFlagsCore: '%s' is no flag set", slider(obj)->name());
    }
    return flags;
}

using Notifier = void (*)();
Notifier g_renderDistancesNotifier = nullptr;

// Reads the pointer at call time, so a replaced notifier takes effect even through a hook that is
// already set, and a cleared one makes the call do nothing.
void notifyRenderDistances() {
    if (g_renderDistancesNotifier) {
        g_renderDistancesNotifier();
    }
}

}  // namespace

// The pointer from name() goes out as it is; no copy of the text is made here.
DORNEL_EXPORT(const char*) WCfgIntCore_name(void* obj) {
    return guarded([&] { return slider(obj)->name(); });
}

DORNEL_EXPORT(bool) WCfgIntCore_isPermanent(void* obj) {
    return guarded([&] { return slider(obj)->isPermanent(); });
}

DORNEL_EXPORT(int) WCfgIntCore_firstState(void* obj) {
    return guarded([&] { return slider(obj)->firstState(); });
}

DORNEL_EXPORT(int) WCfgIntCore_countStates(void* obj) {
    return guarded([&] { return slider(obj)->countStates(); });
}

DORNEL_EXPORT(int) WCfgIntCore_defaultState(void* obj) {
    return guarded([&] { return slider(obj)->defaultState(); });
}

DORNEL_EXPORT(int) WCfgIntCore_getState(void* obj) {
    return guarded([&] { return slider(obj)->getState(); });
}

DORNEL_EXPORT(int) WCfgIntCore_setState(void* obj, int state) {
    return guarded([&] { return slider(obj)->setState(state); });
}

DORNEL_EXPORT(const char*) WCfgIntCore_nameState(void* obj, int state) {
    return guarded([&] { return slider(obj)->nameState(state); });
}

DORNEL_EXPORT(int) WCfgIntCore_getStateStatus(void* obj, int state) {
    return guarded([&] { return slider(obj)->getStateStatus(state); });
}

DORNEL_EXPORT(bool) WCfgFlagsCore_get(void* obj, int flag) {
    return guarded([&] { return flagSet(obj)->GetFlag(flag); });
}

DORNEL_EXPORT(bool) WCfgFlagsCore_defaultFlag(void* obj, int flag) {
    return guarded([&] { return flagSet(obj)->GetDefaultFlag(flag); });
}

// SetFlag takes the new value as a number, so true becomes 1 and false 0; its int result goes back
// to the host unchanged.
DORNEL_EXPORT(int) WCfgFlagsCore_set(void* obj, int flag, bool on) {
    return guarded([&] { return flagSet(obj)->SetFlag(flag, on ? 1 : 0); });
}

/// Installs the managed notifier of the render distances (a rooted delegate), or removes it with null.
DORNEL_EXPORT(void) WRenderDistances_SetNotifier(void* notifier) {
    guarded([&] {
        // The pointer is stored before the hook is set, so the hook has its target from the start.
        // The function must take no arguments and return nothing, as the cast cannot check it.
        g_renderDistancesNotifier = reinterpret_cast<Notifier>(notifier);
        corelib::renderSettingsHooks().renderDistancesChanged = notifier ? notifyRenderDistances : nullptr;
    });
}
