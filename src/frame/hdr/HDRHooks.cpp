// How the render context, the render settings, the shader parameters and the capture module reach the HDR
// object, the shadows and the anti-aliasing object without knowing them.
#include "frame/hdr/HDR.h"

#include "HAL/d3d11/RenderBundle.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "frame/aa/AntiAlias.h"
#include "frame/hdr/PostPass.h"
#include "frame/hdr/SkyScattering.h"
#include "frame/shadow/Shadows.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamSources.h"

namespace corelib {
namespace {

/// The capture module's surface: one bundle, forgotten when the device goes.
class CaptureSurfaceHolder : public accessorContext {
public:
    // The callback is a captureless lambda, so the object travels through target and comes back as
    // the untyped self argument; both fields must be set for the release to reach this holder.
    CaptureSurfaceHolder() : accessorContext(HDR::kPriority) {
        Register();
        node().target = this;
        node().release = [](void* self) { static_cast<CaptureSurfaceHolder*>(self)->release(); };
    }
    ~CaptureSurfaceHolder() override { Unregister(); }

    void* surface(int width, int height) {
        // A size change releases first, which nulls m_bundle and lets the next test build the
        // replacement. Going from 1280x720 to 1920x1080 does both steps in one call; asking for
        // 0x0 only releases and returns null.
        if (m_bundle && (int(m_bundle->width) != width || int(m_bundle->height) != height)) {
            release();
        }
        if (!m_bundle && width > 0 && height > 0) {
            m_bundle = CreateBundlePair(kCaptureSurfaceName, width, height, HALFMT_A16B16G16R16F, PointSampling(),
                                        true, HALFMT_D32C);
        }
        return m_bundle;
    }
    void release() {
        // The comparison has to come before ReleaseBundlePair, which clears m_bundle. Without it
        // the HDR object's capture record would keep pointing at a deleted bundle.
        if (HDR* hdr = getHDR(); hdr && hdr->capture().target == m_bundle) {
            hdr->capture().target = nullptr;
            hdr->capture().capture = 0;
        }
        ReleaseBundlePair(m_bundle);
    }

private:
    I_RenderBundle* m_bundle = nullptr;
};

// The holder is built on the first call, so it registers itself only once a capture surface is
// asked for.
CaptureSurfaceHolder& captureSurfaceHolder() {
    static CaptureSurfaceHolder holder;
    return holder;
}

// One static view is refilled on every call, so a pointer from an earlier call shows the newest
// values. Textures whose bundle does not exist are reported as null.
const HdrParamView* hdrView() {
    static HdrParamView view;
    HDR* hdr = getHDR();
    if (!hdr) {
        return nullptr;
    }
    view.targetsCreated = hdr->targetsCreated();
    // SSAO counts as on only while there is also a G-buffer for it to read.
    view.ssao = hdr->isSSAOEnabled() && hdr->gBuffer() != nullptr;
    view.gamma = hdr->settings().gamma;
    view.gBuffer0 = hdr->gBuffer() ? hdr->gBuffer()->GetColorTexture(0) : nullptr;
    view.mainDepth3 = hdr->linearDepth();
    I_RenderBundle* compressed = hdr->bundle(HDR::kHalfResDepthMax);
    view.compressedDepth0 = compressed ? compressed->GetColorTexture(0) : nullptr;
    I_RenderBundle* mask = hdr->bundle(HDR::kGroundMask);
    view.groundMask0 = mask ? mask->GetColorTexture(0) : nullptr;
    return &view;
}

/// The context's transforms and target size, which the transform products of the global buffer read.
const ContextParamView* contextView() {
    static ContextParamView view;
    if (!context) {
        return nullptr;
    }
    context->GetTransform(HALTS_VIEW, view.view);
    context->GetTransform(HALTS_PROJECTION, view.projection);
    // The size is that of the bundle bound right now, so it changes as passes push and pop
    // targets; with none bound it is 0 by 0.
    I_RenderBundle* top = context->getCurrentRenderBundle();
    view.targetW = top ? int(top->width) : 0;
    view.targetH = top ? int(top->height) : 0;
    return &view;
}

// Simple rendering switches SSAO off, and leaving it asks for SSAO again. Entering it also opens
// and closes a shadow pass with no drawing in between.
void setSimpleRender(bool simple) {
    if (HDR* hdr = getHDR()) {
        hdr->enableSSAO(!simple, true);
    }
    if (simple) {
        if (I_Shadows* shadows = GetGlobalShadowsObject()) {
            shadows->BeginShadowPass();
            shadows->EndShadowPass();
        }
    }
}


}  // namespace

SkyScatteringHooks& skyScatteringHooks() {
    static SkyScatteringHooks hooks;
    return hooks;
}

// The lambdas call getHDR each time they run instead of keeping a pointer, so the hooks can be
// installed before the HDR object exists and still work after it is destroyed and created again.
void InstallHdrHooks() {
    g_contextHooks.hdrExists = [] { return getHDR() != nullptr; };
    // The fallback is the same format that CreateTargets assigns, so the answer does not change
    // when the object appears.
    g_contextHooks.hdrColourFormat = [] { return getHDR() ? getHDR()->colourFormat() : int(HALFMT_A16B16G16R16F); };
    g_contextHooks.deleteHDR = DestroyHDR;
    g_contextHooks.createHDR = [] { HDR::Create(true); };
    g_contextHooks.clearVREnabled = [] { HDR::IsVREnabled = false; };
    g_contextHooks.setSimpleRender = setSimpleRender;
    g_contextHooks.hdrCapture = []() -> HdrCapture* { return getHDR() ? &getHDR()->capture() : nullptr; };
    g_contextHooks.captureSurface = [](int w, int h) { return captureSurfaceHolder().surface(w, h); };

    RenderSettingsHooks& settings = renderSettingsHooks();
    settings.createHdr = HDR::Create;
    settings.deleteHdr = DestroyHDR;
    settings.hdrExists = [] { return getHDR() != nullptr; };
    settings.enableSsao = [] {
        if (HDR* hdr = getHDR()) {
            hdr->enableSSAO(true, false);
        }
    };
    settings.disableSsao = [] {
        if (HDR* hdr = getHDR()) {
            hdr->enableSSAO(false, false);
        }
    };

    shaderParamSources().hdr = hdrView;
    // A context source that is already installed is kept, whereas the HDR source above is replaced
    // unconditionally.
    if (!shaderParamSources().context) {
        shaderParamSources().context = contextView;
    }
    InstallShadowHooks();
    InstallAntiAliasHooks();
}

}  // namespace corelib
