// Render targets for dornel.core.WRenderTarget: the wrapper owns the native target and deletes it once. A
// target the finaliser gives up is deleted by the next call of this kind on the render thread.

#include "managed/exports/Bridge.h"
#include "managed/exports/FinalReleases.h"
#include "render/RenderTarget.h"

namespace {

corelib::RenderTarget* target(void* t) { return dornel::bridge::object<corelib::RenderTarget>(t, "WRenderTarget"); }

dornel::bridge::FinalReleases<corelib::RenderTarget>& finalReleases() {
    static dornel::bridge::FinalReleases<corelib::RenderTarget> queued;
    return queued;
}

}  // namespace

DORNEL_EXPORT(bool) RenderTarget_Exist(const char* name) {
    return dornel::bridge::guarded([&] {
        finalReleases().drain();  // a name given up by a finaliser is free again
        return corelib::RenderTarget::exist(name);
    });
}

DORNEL_EXPORT(void*) RenderTarget_Create(const char* name, int w, int h, bool hdr, bool srgb) {
    return dornel::bridge::guarded([&] {
        finalReleases().drain();
        return static_cast<void*>(new corelib::RenderTarget(name, w, h, hdr, srgb));
    });
}

DORNEL_EXPORT(void) RenderTarget_Delete(void* t, bool fromFinaliser) {
    dornel::bridge::guarded([&] { finalReleases().release(static_cast<corelib::RenderTarget*>(t), fromFinaliser); });
}

DORNEL_EXPORT(bool) RenderTarget_Push(void* t) {
    return dornel::bridge::guarded([&] { return target(t)->push(); });
}

DORNEL_EXPORT(void) RenderTarget_Pop(void* t) {
    dornel::bridge::guarded([&] { target(t)->pop(); });
}

/// memory: w x h x 4 bytes that the host owns.
DORNEL_EXPORT(bool) RenderTarget_Read(void* t, void* memory) {
    return dornel::bridge::guarded([&] { return target(t)->read(memory); });
}

/// hDC: wnd_w x wnd_h x 4 bytes that the host owns.
DORNEL_EXPORT(bool) RenderTarget_FillDC(void* t, void* hDC, int wnd_w, int wnd_h) {
    return dornel::bridge::guarded([&] { return target(t)->fillDC(hDC, wnd_w, wnd_h); });
}

DORNEL_EXPORT(int) RenderTarget_W(void* t) {
    return dornel::bridge::guarded([&] { return target(t)->w(); });
}

DORNEL_EXPORT(int) RenderTarget_H(void* t) {
    return dornel::bridge::guarded([&] { return target(t)->h(); });
}
