// The one virtual texture of the process, made by the "MegaTexture" slider's state.

#include <memory>
#include <new>

#include "core/Event.h"
#include "land/virtual/Clipmaps.h"
#include "land/virtual/I_VirtualTexture.h"
#include "land/virtual/LandTextureCache.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

namespace land {

namespace {

I_VirtualTexture* g_virtualTexture = nullptr;
corelib::accessor g_answer;

// Before the slider exists the answer is the "not created" state, so nothing is made.
int sliderState() {
    return corelib::g_MegaTextureSlider ? corelib::g_MegaTextureSlider->getState() : corelib::kMegaDontCreated;
}

void answerRenderCore() {
    corelib::g_GetVirtualTexture.Subscribe(&g_answer, nullptr, [](void*, corelib::I_VirtualTexture** out) {
        // The output is left untouched when there is no virtual texture, so the asker must set it
        // to null beforehand.
        if (out && g_virtualTexture) {
            *out = g_virtualTexture;
        }
    });
}

}  // namespace

I_VirtualTexture* CreateVirtualTexture() {
    if (sliderState() != corelib::kMegaClipMap || g_virtualTexture) {
        return g_virtualTexture;
    }
    // A failed allocation yields null, and then no hooks are installed.
    auto* clipmaps = new (std::nothrow) Clipmaps();
    g_virtualTexture = clipmaps;
    if (clipmaps) {
        // The hooks go in before the device resources are made and before the render core can find
        // the object.
        InstallLandTextureCache();
        clipmaps->RestoreDevice();
        answerRenderCore();
    }
    return g_virtualTexture;
}

void DestroyVirtualTexture() {
    if (g_virtualTexture) {
        // The hooks are taken out while the object still exists, so none of them is left pointing
        // at a cache being deleted.
        RemoveLandTextureCache();
    }
    delete g_virtualTexture;
    g_virtualTexture = nullptr;
}

I_VirtualTexture* GetVirtualTexture() {
    return g_virtualTexture;
}

I_VirtualTexture* GetActiveVirtualTexture() {
    return sliderState() >= 0 ? g_virtualTexture : nullptr;
}

}  // namespace land
