// The frame's HDR and shadow entries over the one HDR object and the global shadow object.
#include "frame/FrameSeams.h"

#include "context/Context.h"
#include "frame/FrameHooks.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/ViewClip.h"
#include "frame/hdr/HDR.h"
#include "frame/shadow/I_Shadows.h"

namespace corelib {

namespace {

// Forwards the frame's HDR and shadow calls to the objects that own the work, through stateless
// adapters that look the target up again on each call instead of keeping a pointer. A call made
// while the target is missing does nothing or returns false, zero or null. InstallFrameSeams
// publishes the adapters through FrameHooks as lambdas, which hand one out just while its target
// can be found. The one thing stored here is the clipper that cascade queries fill.
class HdrSeam final : public I_FrameHDR {
public:
    bool TargetsCreated() const override {
        HDR* hdr = getHDR();
        return hdr && hdr->targetsCreated();
    }
    bool BeginRenderStage(int stage) override {
        HDR* hdr = getHDR();
        if (!hdr || !hdr->targetsCreated() || !context) {
            return false;
        }
        // The HDR call's outcome is read from the context's bundle stack: going from depth 2 to 3
        // returns true, while an unchanged depth returns false. The depth must therefore be taken
        // before the call.
        const unsigned depth = context->bundleStackDepth();
        hdr->BeginRenderStage(stage);
        return context->bundleStackDepth() > depth;
    }
    void SetRenderStage(int stage) override {
        if (HDR* hdr = getHDR()) {
            hdr->SetRenderStage(stage);
        }
    }
    void CompressDepth(float farPlane) override {
        if (HDR* hdr = getHDR()) {
            hdr->CompressDepth(farPlane);
        }
    }
    void UpsampleLowResolution(const char* bundleName, float farPlane) override {
        HDR* hdr = getHDR();
        // The context is needed as well, because the bundle is looked up by name through it while
        // the arguments are built.
        if (hdr && context) {
            hdr->UpsampleLowResolution(context->findRenderBundle(bundleName), farPlane);
        }
    }
    void FillTarget(const float colour[4], bool alphaOnly) override {
        HDR* hdr = getHDR();
        if (hdr && context) {
            hdr->FillTarget(context->getCurrentRenderBundle(), colour, alphaOnly);
        }
    }
    void BeginDeferredLights() override {
        if (HDR* hdr = getHDR()) {
            hdr->BeginDeferredLights();
        }
    }
    void DrawDeferredLight(const float position[3], float range, const float colour[3], float intensity,
                           const float* direction, float angle) override {
        if (HDR* hdr = getHDR()) {
            hdr->DrawDeferredLight(position, range, colour, intensity, direction, angle);
        }
    }
};

class ShadowSeam final : public I_FrameShadows {
public:
    void UpdateLightCameras(const float toSun[3], bool cabin) override {
        if (I_Shadows* s = shadows()) {
            s->UpdateLightCameras(Vector3<float>(toSun[0], toSun[1], toSun[2]), cabin);
        }
    }
    int BeginShadowPass() override {
        I_Shadows* s = shadows();
        return s ? s->BeginShadowPass() : 0;
    }
    bool SetCascade(int cascade) override {
        I_Shadows* s = shadows();
        return s && s->SetCascade(cascade);
    }
    // The returned pointer refers to m_clipper, which the next call refills. Use the result for
    // one cascade before asking for another, since both calls return the same address.
    const I_Clipper* GetCascadeClipper() override {
        I_Shadows* s = shadows();
        if (!s) {
            return nullptr;
        }
        s->GetCascadeClipper(m_clipper);
        return &m_clipper;
    }
    void EndShadowPass() override {
        if (I_Shadows* s = shadows()) {
            s->EndShadowPass();
        }
    }

private:
    // The context is tested first, so GetGlobalShadowsObject is not called without one; every
    // method here goes through this check.
    static I_Shadows* shadows() { return context ? GetGlobalShadowsObject() : nullptr; }
    ViewClip m_clipper;
};

HdrSeam& hdrSeam() {
    static HdrSeam seam;
    return seam;
}

ShadowSeam& shadowSeam() {
    static ShadowSeam seam;
    return seam;
}

}  // namespace

void InstallFrameSeams() {
    FrameHooks& hooks = frameHooks();
    // The lambda runs at each use of the hook, so callers get null before the HDR object exists
    // and the adapter afterwards, without installing again.
    hooks.hdr = []() -> I_FrameHDR* { return getHDR() ? &hdrSeam() : nullptr; };
    hooks.shadows = []() -> I_FrameShadows* {
        return context && GetGlobalShadowsObject() ? &shadowSeam() : nullptr;
    };
    // The call is made for its effect alone and the returned pointer is dropped.
    hooks.createShadows = [] {
        if (context) {
            GetGlobalShadowsObject();
        }
    };
    InstallQueuedMeshDrawing();
}

}  // namespace corelib
