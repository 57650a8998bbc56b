/*
 * Owns the single sky pointer and connects it to the renderer by filling tables of function
 * pointers with small lambdas. InstallSkyHooks fills the tables and subscribes to the device
 * events; after that the sky is looked up through the global pointer at every call, so a hook
 * never holds a sky that has been deleted. Device restore creates the sky and device release
 * deletes it, while some look-ups also create it on demand. The parameter sources copy the current
 * sky, cube and sun values into static views that are refreshed on each request.
 */
#include "sky/SkySingleton.h"

#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Event.h"
#include "HAL/d3d11/RenderBundle.h"
#include "frame/FrameHooks.h"
#include "frame/hdr/HDR.h"
#include "frame/hdr/SkyScattering.h"
#include "render/ShaderParamSources.h"
#include "render/TRenderManager.h"
#include "sky/Cube.h"
#include "sky/NewSky.h"
#include "sky/Sky.h"
#include "sky/SkyHooks.h"
#include "sky/SkyLevel.h"
#include "sky/Sun.h"

#include <new>

namespace corelib {
namespace {

I_Sky* g_sky = nullptr;
// Its address identifies this subscriber for both the restore and the release event.
accessor g_skyListener;

void copy3(float out[3], const Tuple3_<float>& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Returns null only when neither a sky nor a cube exists. The result points to one static view
// that the next call overwrites, so a caller must not keep it across calls.
const SkyParamView* skyView() {
    static SkyParamView view;
    I_Sky* sky = g_sky;
    I_Cube* cube = GetCube();
    if (!sky && !cube) {
        return nullptr;
    }
    // Resetting first keeps texture pointers of a deleted sky out of the view when only the cube
    // is left.
    view = SkyParamView{};
    if (sky) {
        view.hr = sky->getHR();
        view.hm = sky->getHM();
        view.mieG = sky->getMieG();
        copy3(view.betaR, sky->getBetaR());
        copy3(view.betaMEx, sky->getBetaMEx());
        copy3(view.betaMSca, sky->getBetaMSca());
        view.irradiance = sky->getIrradianceTexture();
        view.inscatter = sky->getInscatterTexture();
        view.transmittance = sky->getTransmittanceTexture();
        view.penumbra = sky->getPenumbraTexture();
    }
    // With a context the cube is made on demand; without one only a cube that already exists is
    // used, and envMap may stay null.
    I_Cube* envCube = context ? GetOrCreateCube() : cube;
    view.envMap = envCube ? envCube->getTexture() : nullptr;
    return &view;
}

/// The light state as the render core's sun parameters read it ("_DirToSun", "_DirToMoon", ...).
const SunParamView* sunView() {
    // The pointers to the Sun's vectors pair up by index with the view's arrays, so the two lists
    // must keep the same order.
    static SunParamView view;
    const Vector3<float>* from[4] = {&Sun::toMain, &Sun::lightDir, &Sun::toSun, &Sun::toMoon};
    float* to[4] = {view.toMain, view.lightDir, view.toSun, view.toMoon};
    for (int i = 0; i < 4; ++i) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
    view.moonPhase = Sun::moonPhase;
    return &view;
}

// Creates a sky only while a context exists; otherwise it reports what is already there.
I_Sky* frameSky() { return context ? GetOrCreateSky() : GetSky(); }

/// The frame pass reaches the sky, the sun and the sky cube through these.
void installFrameHooks() {
    FrameHooks& frame = frameHooks();
    frame.sunDirection = [](float out[3]) {
        out[0] = Sun::toSun.x;
        out[1] = Sun::toSun.y;
        out[2] = Sun::toSun.z;
    };
    // This hook may create the sky, unlike the activate, render and glare hooks below, which do
    // nothing when there is none.
    frame.skyPresent = [] { return frameSky() != nullptr; };
    frame.skyActivateContext = [] {
        if (I_Sky* sky = GetSky()) {
            sky->activateContext();
        }
    };
    frame.skyRender = [](int part) {
        if (I_Sky* sky = GetSky()) {
            sky->render(I_Sky::eRenderPass(part));
        }
    };
    frame.skyRenderSunGlare = [](bool drawGlare, double glare, bool drawSun, double sun) {
        if (I_Sky* sky = GetSky()) {
            sky->renderSunGlare(drawGlare, glare, drawSun, sun);
        }
    };
    frame.ensureSkyCube = [] { return GetOrCreateCube() != nullptr; };
    frame.renderSkyCube = [] {
        if (I_Cube* cube = GetCube()) {
            cube->render();
        }
    };
}

/// The HDR object's G-buffer (the deferred bundle) and gamma.
void installHdrHooks() {
    g_skyHooks.hdrExists = [] { return getHDR() != nullptr; };
    // Without an HDR object the gamma is 1, which leaves a value raised to it unchanged.
    g_skyHooks.hdrGamma = [] { return getHDR() ? getHDR()->settings().gamma : 1.0f; };
    g_skyHooks.gBufferTexture = [](int index) -> I_Texture* {
        HDR* hdr = getHDR();
        I_RenderBundle* gBuffer = hdr ? hdr->bundle(HDR::kDeffered) : nullptr;
        return gBuffer ? gBuffer->GetColorTexture(uint32_t(index)) : nullptr;
    };
}

void toArray(const Tuple3_<float>& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

/// The host's scattering operations (WHDR), each on the singleton.
void installScatteringHooks() {
    SkyScatteringHooks& h = skyScatteringHooks();
    // The remaining scattering hooks use the singleton without a null test, so a caller must get
    // true from this one first.
    h.exists = [] { return GetSky() != nullptr; };
    h.isNewSky = [] { return GetSky()->isNewSky(); };
    h.setHR = [](float v) { GetSky()->setHR(v); };
    h.getHR = [] { return GetSky()->getHR(); };
    h.setHM = [](float v) { GetSky()->setHM(v); };
    h.getHM = [] { return GetSky()->getHM(); };
    h.setMieG = [](float v) { GetSky()->setMieG(v); };
    h.getMieG = [] { return GetSky()->getMieG(); };
    h.setBetaR = [](const float v[3]) { GetSky()->setBetaR(Tuple3_<float>(v[0], v[1], v[2])); };
    h.getBetaR = [](float v[3]) { toArray(GetSky()->getBetaR(), v); };
    h.setBetaMSca = [](const float v[3]) { GetSky()->setBetaMSca(Tuple3_<float>(v[0], v[1], v[2])); };
    h.getBetaMSca = [](float v[3]) { toArray(GetSky()->getBetaMSca(), v); };
    h.recompute = [] { GetSky()->recompute(); };
}

}  // namespace

I_Sky* GetSky() { return g_sky; }

// The level is read only when no sky exists, so a changed level takes effect after the current sky
// is released. If the allocation fails the pointer stays null and the next call tries again.
I_Sky* GetOrCreateSky() {
    if (!g_sky) {
        if (SkyLevel() > 1) {
            g_sky = new (std::nothrow) NewSky();
        } else {
            g_sky = new (std::nothrow) Sky();
        }
    }
    return g_sky;
}

void ReleaseSky(I_Sky* sky) {
    if (!sky) {
        return;
    }
    // The global is cleared before the delete, so GetSky answers null while the destructor runs. A
    // sky that is not the singleton is deleted too, and the global is then left alone.
    if (sky == g_sky) {
        g_sky = nullptr;
    }
    delete sky;
}

void InstallSkyHooks() {
    g_contextHooks.getSky = GetSky;
    g_contextHooks.deleteSkyCube = DeleteCube;
    shaderParamSources().sky = skyView;
    shaderParamSources().sun = sunView;
    installFrameHooks();
    installHdrHooks();
    installScatteringHooks();
    g_OnDeviceRestored.Subscribe(&g_skyListener, nullptr, [](void*, I_Sky** out) {
        I_Sky* sky = GetOrCreateSky();
        // The sky is created even when the sender passes no place for the result.
        if (out) {
            *out = sky;
        }
    });
    g_OnDeviceReleased.Subscribe(&g_skyListener, nullptr, [](void*, I_Sky* sky) { ReleaseSky(sky); });
}

}  // namespace corelib
