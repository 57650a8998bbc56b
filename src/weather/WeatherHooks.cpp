/*
 * Fills three hook tables (render settings, frame renderer, sky) with functions that forward to
 * the weather interface, and empties them again. The hooks hold no state: they fetch the interface
 * when called. Installing and removing go through the same three helpers, switched by a flag, so
 * an entry added to one branch of a helper needs its null in the other. The landscape's frame step
 * stands apart from the tables and is called directly.
 */
#include "weather/WeatherHooks.h"

#include "core/Error.h"
#include "frame/FrameHooks.h"
#include "render/RenderSettings.h"
#include "sky/SkyHooks.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/QVWeather.h"

namespace WeatherBase {

namespace {

/// The sky's answer for a missing "Clouds" setting.
constexpr int kSkyNoSetting = -2;

// Looked up on each call, so no hook keeps a pointer to the interface. The result is dereferenced
// unchecked, so the interface must exist whenever a hook runs.
corelib::I_Weather& weather() {
    return *GetIWeather();
}

bool missionStarting() {
    return weather().weatherGetIsMissionStartingFlg();
}

void installSettingsHooks(bool on) {
    corelib::RenderSettingsHooks& h = corelib::renderSettingsHooks();
    h.registerLateSliders = on ? RegisterCloudsSliders : nullptr;
    h.updateLateSliders = on ? UpdateCloudsSliderStates : nullptr;
    h.resetLateSliders = on ? ResetCloudsSliders : nullptr;
}

void installFrameHooks(bool on) {
    corelib::FrameHooks& h = corelib::frameHooks();
    if (!on) {
        h.cloudsLevel = nullptr;
        h.cloudsFlags = nullptr;
        h.cloudsShowed = nullptr;
        h.cloudEngineReady = nullptr;
        h.cloudsPrepareRender = nullptr;
        h.cloudsMiddleHook = nullptr;
        h.cloudsDraw = nullptr;
        h.spriteFogRender = nullptr;
        return;
    }
    // The argument is the answer for a missing setting: -1 for the frame renderer, while the sky's
    // table passes kSkyNoSetting (-2).
    h.cloudsLevel = [] { return CloudsLevel(-1); };
    h.cloudsFlags = [] { return CloudsFlagsWord(); };
    h.cloudsShowed = [] { return weather().CloudsIsCloudsShowed(); };
    h.cloudEngineReady = missionStarting;
    h.cloudsPrepareRender = [] { weather().cloudsPrepareRender(); };
    h.cloudsMiddleHook = [] { weather().engineHook25(); };
    h.cloudsDraw = [] { weather().cloudsDraw(); };
    h.spriteFogRender = [] { weather().spritefogRender(); };
}

void installSkyHooks(bool on) {
    corelib::SkyHooks& h = corelib::g_skyHooks;
    if (!on) {
        h.cloudsVisibility = nullptr;
        h.cloudsLevel = nullptr;
        h.cloudsFlags = nullptr;
        h.cloudsShown = nullptr;
        h.missionStarting = nullptr;
        h.cloudsPrepareRender = nullptr;
        h.engineHook25 = nullptr;
        h.cloudsDraw = nullptr;
        h.spritefogRender = nullptr;
        return;
    }
    // The sky passes two points as arrays; the interface takes them as six separate coordinates, a
    // first and then b.
    h.cloudsVisibility = [](const float a[3], const float b[3]) {
        return weather().cloudsGetVisibility(a[0], a[1], a[2], b[0], b[1], b[2]);
    };
    h.cloudsLevel = [] { return CloudsLevel(kSkyNoSetting); };
    h.cloudsFlags = [] { return static_cast<unsigned>(CloudsFlagsWord()); };
    h.cloudsShown = [] { return weather().CloudsIsCloudsShowed(); };
    h.missionStarting = missionStarting;
    h.cloudsPrepareRender = [] { weather().cloudsPrepareRender(); };
    h.engineHook25 = [] { weather().engineHook25(); };
    h.cloudsDraw = [] { weather().cloudsDraw(); };
    h.spritefogRender = [] { weather().spritefogRender(); };
}

}  // namespace

void InstallWeatherHooks() {
    installSettingsHooks(true);
    installFrameHooks(true);
    installSkyHooks(true);
}

// The tables are emptied before the facade is unloaded, so that no entry still leads to the
// weather while it goes away.
void RemoveWeatherHooks() {
    installSettingsHooks(false);
    installFrameHooks(false);
    installSkyHooks(false);
    // Called directly, because the table's resetLateSliders entry is already null here.
    ResetCloudsSliders();
    Facade().Unload();
}

void LandscapeCloudsPreRender() {
    try {
        corelib::I_Weather& w = weather();
        // A missing setting reads as -1 and so counts as off; the mission flag is asked only when
        // the level is above 0.
        if (CloudsLevel(-1) > 0 && w.weatherGetIsMissionStartingFlg()) {
            w.cloudsPreRender();
            // Skipped for this frame when the clouds' pre-render throws, since both calls share
            // one try block.
            w.spritefogPreRender();
        }
    } catch (...) {
        corelib::WARNING("Exception!QV_CLOUDS_PreRender()");
    }
}

}  // namespace WeatherBase
