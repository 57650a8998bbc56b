// The render manager's sliders, the effect flags, the shader and virtual-texture sliders and their hooks.
#include "render/RenderSettings.h"

#include "context/Context.h"
#include "core/Error.h"
#include "render/TSlidersList.h"

namespace corelib {

uint32_t g_cachedTexFlags = 0;
CloudRangePresets g_cloudRangePresets = {};
TEffFlagStates* g_EffFlags = nullptr;
TSliderStates* g_DefaultShaderSlider = nullptr;
TSliderStates* g_MegaTextureSlider = nullptr;

namespace {

constexpr int kPermanent = 1;
constexpr int kDeviceStatus = 0x13;      ///< permanent, available and the host's 0x10
constexpr int kAllQualityStatus = 7;     ///< permanent, available and the host's 0x4
constexpr uint32_t kTexFlagsMask = 0xFF;
// Flags that renewForDevice marks available without the permanent bit. Its loop stops at
// kTexFlagBits, so only bits 0, 1 and 7 of this mask (WireFrameRender, ShowMaterials, NoSkin) have
// an effect there.
constexpr uint32_t kTexFlagsNotPermanent = 0x3E83;
constexpr int kTexFlagBits = 8;
constexpr uint32_t kEffFlagsMask = 0xF;
// Only bit 3 is set, the flag numbered kEffRenderTransparent.
constexpr uint32_t kEffFlagsDefault = 8;

const char* const kQualityNames[] = {"Downscaled8x", "Downscaled4x", "Downscaled2x", "Original"};
const char* const kTerrainTextureNames[] = {"2k", "4k"};
const char* const kTexFlagNames[] = {"WireFrameRender", "ShowMaterials", "AsyncLoad",   "CreateHDR",
                                     "Reflection",      "SSAO",          "VSync",       "NoSkin",
                                     "ShowStats",       "ShowTexture",   "RenderLand",  "Flag3",
                                     "NoTransparency",  "FastTransparency"};
const char* const kShadowNames[] = {"None", "Projective", "ProjectiveTransparent"};
const char* const kEffectNames[] = {"Simple", "Simple+Shadows", "SelfShadows"};
const char* const kCordNames[] = {"Off", "UseVA", "UseMaterials"};
// The Sky slider starts at state -1, so the first name belongs to -1 and "VekSky" to state 1, the
// one createFirst passes as its starting state.
const char* const kSkyNames[] = {"Dont created", "None", "VekSky", "NewSky", "NewSkyHiQ"};
const char* const kWaterNames[] = {"DontCreated", "Low", "Medium", "High", "VeryHigh"};
const char* const kForestNames[] = {"Low", "Medium", "High", "High+TownTrees+Grass", "SpeedTree"};
const char* const kFogHazeNames[] = {"1km", "6km", "11km", "16km", "21km"};
const char* const kFogLowNames[] = {"0%", "50%", "100%"};
const char* const kLandShadingNames[] = {"Low", "Medium", "High", "Invalid"};
const char* const kLandDetailNames[] = {"12km", "24km", "48km"};
const char* const kLandGeomNames[] = {"Min", "Middle", "Max"};
const char* const kVisDistNames[] = {"VeryNear", "Near", "Far", "VeryFar"};
const char* const kEffFlagNames[] = {"NoUpdate", "UseLoResolution", "UseMixedResolution", "RenderTransparent"};
const char* const kMegaTextureNames[] = {"DontCreated", "ClipMap", "MegaTexture"};

// ResetRenderSettings leaves this table alone, so installed hooks stay in force when the sliders
// are created again.
RenderSettingsHooks g_hooks;
RenderManagerSettings g_settings;

/// The listener of the TexFlags changes.
class TexFlagsListener : public accessor {
public:
    static void changed(void*, TFlagStates* flags) { OnTexFlagsChanged(flags); }
};
TexFlagsListener* g_texFlagsListener = nullptr;

bool contextExists() {
    return g_hooks.contextExists ? g_hooks.contextExists() : context != nullptr;
}

bool contextCreated() {
    return g_hooks.contextCreated ? g_hooks.contextCreated() : context != nullptr && context->isCreated() != 0;
}

// Hands every state the whole status word, so the caller must pass each bit the state should have.
// Use addAll to put bits on top of those already there.
void setAll(TSliderStates* slider, int status) {
    for (int st = slider->firstState(); st < slider->firstState() + slider->countStates(); ++st) {
        slider->SetStatus(st, status);
    }
}

void addAll(TSliderStates* slider, int bits) {
    for (int st = slider->firstState(); st < slider->firstState() + slider->countStates(); ++st) {
        slider->AddStatus(st, bits);
    }
}

// Returns the slider under its own type, so createFirst can create it, mark it and store it in a
// typed field in one expression.
template <class Slider>
Slider* makeAvailable(Slider* slider) {
    addAll(slider, kStatusAvailable);
    return slider;
}

// Does nothing while TexFlags is null, which is why ResetRenderSettings has to zero the cached
// word itself.
void refreshTexFlagsCache() {
    if (g_settings.TexFlags) {
        g_cachedTexFlags = g_settings.TexFlags->flags();
    }
}

}  // namespace

// The fade band reaches 750 either side of the range and is stored as squares, so a squared
// distance can be compared without a root. For the normal range, 19250² = 370562500 and 20750² =
// 430562500, a difference of 60000000 that fadeScale inverts.
void WriteCloudRangePresets(bool extended) {
    const float range = extended ? 80000.0f : 20000.0f;
    constexpr float kFade = 750.0f;
    CloudRangePresets& p = g_cloudRangePresets;
    p.visibleRange = range;
    p.innerFadeSq = (range - kFade) * (range - kFade);
    p.outerFadeSq = (range + kFade) * (range + kFade);
    p.fadeScale = 1.0f / (p.outerFadeSq - p.innerFadeSq);
    // Not derived from range: extended is five times the normal extent while the range grows only
    // fourfold, so both values must be kept by hand.
    p.extent = extended ? 226273.6f : 45254.72f;
    p.count1 = extended ? 21 : 6;
    p.count2 = static_cast<int16_t>(extended ? 30 : 6);
    p.count3 = extended ? 40 : 8;
    p.count4 = extended ? 10 : 2;
    p.count5 = extended ? 20 : 5;
    p.count6 = static_cast<int16_t>(extended ? 20 : 5);
}

RenderSettingsHooks& renderSettingsHooks() {
    return g_hooks;
}

RenderManagerSettings& renderManagerSettings() {
    return g_settings;
}

void TSliderStatesUpd::OnChanged(int) {
    refreshTexFlagsCache();
}

// Replaces the inherited hook without calling it, so a change of this slider notifies the host but
// does not refresh g_cachedTexFlags. The VisDistActorStatics hook below works the same way.
void TSliderTerrainTextureSize::OnChanged(int) {
    if (g_hooks.terrainTextureSizeChanged) {
        g_hooks.terrainTextureSizeChanged();
    }
}

void TSliderVisDistActorStatics::OnChanged(int) {
    if (g_hooks.renderDistancesChanged) {
        g_hooks.renderDistancesChanged();
    }
}

// Reads the slider's current state and ignores the old one passed in: 0 writes the normal presets,
// 1 the extended ones.
void TSliderStatesExtendedClouds::OnChanged(int) {
    WriteCloudRangePresets(getState() != 0);
}

void TTexFlagStates::OnFlagsChanged(unsigned) {
    refreshTexFlagsCache();
}

void RegisterEffectSlider(int create) {
    if (g_EffFlags || !create) {
        return;
    }
    g_EffFlags = new TEffFlagStates(kEffFlagsMask, kEffFlagsDefault, 0, "EffFlags", kEffFlagNames);
}

// The first call creates everything and needs no context; later calls only renew statuses and
// return early without one. ResetRenderSettings replaces the whole object, which clears m_created,
// so the next call counts as a first one again.
void RenderManagerSettings::InitSliders(int, TGlobalAPITexturesFlags) {
    bool first = !m_created;
    if (!first && !contextExists()) {
        return;
    }
    RegisterEffectSlider(first);
    if (first) {
        createFirst();
        m_created = true;
    } else {
        renewForDevice();
    }
    // Runs after both branches because createFirst gives these two sliders no available bit, and
    // renewForDevice does not touch them.
    setAll(TexQual, kAllQualityStatus);
    setAll(Tessellation, kDeviceStatus);
    // The late sliders come last, so their hooks find this object's sliders already created or
    // renewed.
    if (first && g_hooks.registerLateSliders) {
        g_hooks.registerLateSliders();
    } else if (!first && g_hooks.updateLateSliders) {
        g_hooks.updateLateSliders();
    }
}

// Fills each pointer without looking at its old value, so it must run only once between resets;
// m_created sees to that. RenderTargetQual, TexFlags and Shadows do not get the available bit here
// but in renewForDevice, on a later InitSliders call.
void RenderManagerSettings::createFirst() {
    RenderTargetQual = new TSliderStatesUpd(0, 3, 2, kPermanent, "RenderTargetQual", kQualityNames);
    TerrainTextureSize = makeAvailable(
        new TSliderTerrainTextureSize(0, 1, 1, kPermanent, "TerrainTextureSize", kTerrainTextureNames));
    TexQual = new TSliderStatesUpd(0, 3, 3, kPermanent, "TexQual", kQualityNames);
    TexFlags = new TTexFlagStates(kTexFlagsMask, 0, kPermanent, "TexFlags", kTexFlagNames);
    ExtendedClouds = makeAvailable(new TSliderStatesExtendedClouds(0, 1, 0, kPermanent, "ExtendedClouds", nullptr));
    StaticsShadows = makeAvailable(new TSliderStatesStaticShadows(0, 1, 1, kPermanent, "StaticsShadows", nullptr));
    Shadows = new TSliderStatesUpd(0, 2, 2, kPermanent, "Shadows", kShadowNames);
    Effects = makeAvailable(new TSliderStatesUpd(0, 2, 1, kPermanent, "Effects", kEffectNames));
    CordEffect = makeAvailable(new TSliderStatesUpd(0, 2, 1, kPermanent, "CordEffect", kCordNames));
    Sky = makeAvailable(new TSliderStatesUpd(-1, 3, 1, kPermanent, "Sky", kSkyNames));
    Water = makeAvailable(new TSliderStatesUpd(-1, 3, 2, kPermanent, "Water", kWaterNames));
    Forest = makeAvailable(new TSliderStatesUpd(0, 4, 1, kPermanent, "Forest", kForestNames));
    FogHaze = new TSliderStatesUpd(0, 4, 4, kPermanent, "FogHaze", kFogHazeNames);
    // Passes the available bit alone, unlike makeAvailable, which adds it to the permanent bit
    // given at construction. FogLow is treated the same way.
    setAll(FogHaze, kStatusAvailable);
    FogLow = new TSliderStatesUpd(0, 2, 0, kPermanent, "FogLow", kFogLowNames);
    setAll(FogLow, kStatusAvailable);
    LandShading = new TSliderStatesUpd(0, 3, 0, kPermanent, "LandShading", kLandShadingNames);
    // Stops before state 3, "Invalid", which therefore never receives the available bit here.
    for (int st = 0; st < 3; ++st) {
        LandShading->AddStatus(st, kStatusAvailable);
    }
    LandDetails = new TSliderStatesUpd(0, 2, 0, kPermanent, "LandDetails", kLandDetailNames);
    setAll(LandDetails, kDeviceStatus);
    LandGeom = makeAvailable(new TSliderStatesUpd(0, 2, 0, kPermanent, "LandGeom", kLandGeomNames));
    Tessellation = new TSliderStates(0, 1, 0, kPermanent, "Tessellation", nullptr);
    VisDistActorStatics = makeAvailable(
        new TSliderVisDistActorStatics(0, 3, 2, kPermanent, "VisDistActorStatics", kVisDistNames));
}

void RenderManagerSettings::renewForDevice() {
    setAll(RenderTargetQual, kDeviceStatus);
    for (int bit = 0; bit < kTexFlagBits; ++bit) {
        // For example, bit 3 (CreateHDR) is not in 0x3E83 and becomes available and permanent,
        // while bit 7 (NoSkin) is in it and becomes available only.
        bool notPermanent = (kTexFlagsNotPermanent & (1u << bit)) != 0;
        TexFlags->SetStatus(bit, notPermanent ? kStatusAvailable : kStatusAvailable | kStatusPermanent);
    }
    if (!ExtendedClouds) {
        ExtendedClouds = makeAvailable(new TSliderStatesExtendedClouds(0, 1, 0, kPermanent, "ExtendedClouds", nullptr));
    }
    if (!StaticsShadows) {
        StaticsShadows = makeAvailable(new TSliderStatesStaticShadows(0, 1, 1, kPermanent, "StaticsShadows", nullptr));
    }
    // Adds bits instead of setting the word, so the permanent bit from construction stays.
    addAll(Shadows, kStatusAvailable);
    addAll(Shadows, kStatusHostMark10);
}

// Counts the steps below the best quality. With four states from 0, the starting state 2
// ("Downscaled2x") gives 4 - 0 - 2 - 1 = 1, and state 3 ("Original") gives 0.
int RenderManagerSettings::RenderTargetQualityShift() const {
    if (!RenderTargetQual) {
        return 0;
    }
    return RenderTargetQual->countStates() - RenderTargetQual->firstState() - RenderTargetQual->getState() - 1;
}

int RenderManagerSettings::TextureQualitySkip() const {
    if (!TexQual) {
        return 0;
    }
    // With states 0 to 3, "Original" skips 4 - 0 - 3 - 1 = 0 levels and "Downscaled8x" skips 3.
    return TexQual->countStates() - TexQual->firstState() - TexQual->getState() - 1;
}

// InitSliders has to run first: while TexFlags is null, the sliders are still made but the
// listener is not subscribed, and HDR and SSAO would not follow the flags.
void CreateStateSliders() {
    if (!g_DefaultShaderSlider) {
        g_DefaultShaderSlider = new TSliderStates(0, 2, 0, 0, "DefaultShader", nullptr);
    }
    if (!g_MegaTextureSlider) {
        g_MegaTextureSlider = new TSliderStates(-1, 0, -1, kPermanent, "MegaTexture", kMegaTextureNames);
    }
    if (!g_texFlagsListener) {
        g_texFlagsListener = new TexFlagsListener;
    }
    if (g_settings.TexFlags) {
        g_settings.TexFlags->flagsEvent.Subscribe(g_texFlagsListener, nullptr, TexFlagsListener::changed);
    }
}

void MakeStateSlidersAvailable() {
    if (g_DefaultShaderSlider) {
        addAll(g_DefaultShaderSlider, kStatusAvailable);
    }
    if (g_MegaTextureSlider) {
        addAll(g_MegaTextureSlider, kStatusAvailable);
    }
}

// Acts on the difference between the previous and the current word, so unchanged bits trigger
// nothing. The previous word comes from a static function, not from the flags object, so it should
// be read during the notification itself.
void OnTexFlagsChanged(TFlagStates* flags) {
    uint32_t now = flags->flags();
    uint32_t before = TFlagStates::GetPrevFlags();
    // Going from 0x08 to 0x28, only SSAO counts as turned on; CreateHDR was set before and is left
    // alone.
    auto turnedOn = [&](uint32_t bit) { return !(before & bit) && (now & bit); };
    auto turnedOff = [&](uint32_t bit) { return (before & bit) && !(now & bit); };
    bool hdrExists = g_hooks.hdrExists && g_hooks.hdrExists();
    if (turnedOn(kTexCreateHDR) && g_hooks.createHdr) {
        g_hooks.createHdr(contextCreated());
    }
    if (turnedOff(kTexCreateHDR)) {
        if (hdrExists && g_hooks.deleteHdr) {
            g_hooks.deleteHdr();
        }
        WARNING("'vidrestart' is needed to apply TexFlags on ParticleSystem (Soft particles).");
    }
    // Asked again because the steps above may have created or deleted the HDR object. Turning on
    // both bits at once thus creates HDR and then enables SSAO, while turning both off deletes HDR
    // and skips disableSsao.
    hdrExists = g_hooks.hdrExists && g_hooks.hdrExists();
    if (turnedOn(kTexSSAO) && hdrExists && g_hooks.enableSsao) {
        g_hooks.enableSsao();
    }
    if (turnedOff(kTexSSAO) && hdrExists && g_hooks.disableSsao) {
        g_hooks.disableSsao();
    }
}

// Deletes only the listener, which this code allocated and owns. The slider pointers are just
// dropped, so calling this without clearing SlidersList leaves the sliders alive in the list.
void ResetRenderSettings() {
    g_settings = RenderManagerSettings();
    g_EffFlags = nullptr;
    g_DefaultShaderSlider = nullptr;
    g_MegaTextureSlider = nullptr;
    delete g_texFlagsListener;
    g_texFlagsListener = nullptr;
    g_cachedTexFlags = 0;
    if (g_hooks.resetLateSliders) {
        g_hooks.resetLateSliders();
    }
}

void ReleaseRenderSettings() {
    // Goes first so that the listener is deleted only after the list has given back the TexFlags
    // slider whose event refers to it.
    SlidersList.ClearAll();
    ResetRenderSettings();
}

}  // namespace corelib
