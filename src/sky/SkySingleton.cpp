#include "sky/SkySingleton.h"

#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Event.h"
#include "render/ShaderParamSources.h"
#include "render/TRenderManager.h"
#include "sky/Cube.h"
#include "sky/NewSky.h"
#include "sky/Sky.h"
#include "sky/SkyLevel.h"

#include <new>

namespace corelib {
namespace {

I_Sky* g_sky = nullptr;
accessor g_skyListener;

void copy3(float out[3], const Tuple3_<float>& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

const SkyParamView* skyView() {
    static SkyParamView view;
    I_Sky* sky = g_sky;
    I_Cube* cube = GetCube();
    if (!sky && !cube) {
        return nullptr;
    }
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
    I_Cube* envCube = context ? GetOrCreateCube() : cube;
    view.envMap = envCube ? envCube->getTexture() : nullptr;
    return &view;
}

}  // namespace

I_Sky* GetSky() { return g_sky; }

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
    if (sky == g_sky) {
        g_sky = nullptr;
    }
    delete sky;
}

void InstallSkyHooks() {
    g_contextHooks.getSky = GetSky;
    g_contextHooks.deleteSkyCube = DeleteCube;
    shaderParamSources().sky = skyView;
    g_OnDeviceRestored.Subscribe(&g_skyListener, nullptr, [](void*, I_Sky** out) {
        I_Sky* sky = GetOrCreateSky();
        if (out) {
            *out = sky;
        }
    });
    g_OnDeviceReleased.Subscribe(&g_skyListener, nullptr, [](void*, I_Sky* sky) { ReleaseSky(sky); });
}

}  // namespace corelib
