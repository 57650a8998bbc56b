#pragma once
/// The engine-wide quality and debug settings of the render manager, the effect flags and the two sliders
/// of the shader and the virtual texturing, with the small slider classes whose hooks keep caches and the
/// host in step.
///
/// `RenderManagerSettings::InitSliders` creates the nineteen sliders on its first call (after "EffFlags")
/// and, on later calls while a render context exists, renews the status words that depend on the device.
/// The render manager holds these pointers as its public fields; readers take `getState` or, for TexFlags,
/// bits of its word. `CreateStateSliders` makes "DefaultShader" and "MegaTexture" once and subscribes the
/// TexFlags listener; `MakeStateSlidersAvailable` runs when a device is created. What the settings ask of
/// other subsystems (the HDR chain, the host's notifiers, whether a context exists) goes through
/// `RenderSettingsHooks`. Every slider lives in `SlidersList`; `ResetRenderSettings` forgets the pointers
/// when the list is cleared at unload. Render thread only.

#include "core/Event.h"
#include "render/TFlagStates.h"

#include <cstdint>

namespace corelib {

/// The TexFlags bits.
enum TexFlagBit : uint32_t {
    kTexWireFrameRender = 1u << 0,
    kTexShowMaterials = 1u << 1,
    kTexAsyncLoad = 1u << 2,
    kTexCreateHDR = 1u << 3,
    kTexReflection = 1u << 4,
    kTexSSAO = 1u << 5,
    kTexVSync = 1u << 6,
    kTexNoSkin = 1u << 7,
    kTexShowStats = 1u << 8,
    kTexShowTexture = 1u << 9,
    kTexRenderLand = 1u << 10,
    kTexFlag3 = 1u << 11,
    kTexNoTransparency = 1u << 12,
    kTexFastTransparency = 1u << 13,
};

/// The EffFlags flags.
enum EffFlagNumber : int { kEffNoUpdate = 0, kEffUseLoResolution = 1, kEffUseMixedResolution = 2, kEffRenderTransparent = 3 };

/// States of "MegaTexture".
enum MegaTextureState : int { kMegaDontCreated = -1, kMegaClipMap = 0, kMegaMegaTexture = 1 };

/// The copy of the TexFlags word that the fill mode and the frame read.
extern uint32_t g_cachedTexFlags;

/// Ranges and counts of the clouds, written by the ExtendedClouds hook and read by the clouds engine.
struct CloudRangePresets {
    float visibleRange;
    float innerFadeSq;
    float outerFadeSq;
    float fadeScale;  ///< 1 / (outer - inner)
    float extent;
    int32_t count1;
    int16_t count2;
    int32_t count3;
    int32_t count4;
    int32_t count5;
    int16_t count6;
};
extern CloudRangePresets g_cloudRangePresets;
/// Writes the extended or the normal values, as the ExtendedClouds hook does (the clouds' load writes them too).
void WriteCloudRangePresets(bool extended);

/// What the settings ask of other subsystems; null hooks do nothing (or answer false).
struct RenderSettingsHooks {
    /// Whether a render context exists; whether it is in its created state (null: the current context).
    bool (*contextExists)() = nullptr;
    bool (*contextCreated)() = nullptr;
    /// Creates the HDR object (with its screen targets when asked) when there is none.
    void (*createHdr)(bool withScreen) = nullptr;
    /// Deletes the HDR object and clears its global.
    void (*deleteHdr)() = nullptr;
    bool (*hdrExists)() = nullptr;
    /// Switches SSAO on (no recreate); off, releasing the two G-buffer bundle pairs.
    void (*enableSsao)() = nullptr;
    void (*disableSsao)() = nullptr;
    /// The host's notifiers of TerrainTextureSize and VisDistActorStatics.
    void (*terrainTextureSizeChanged)() = nullptr;
    void (*renderDistancesChanged)() = nullptr;
    /// The settings of subsystems above the render core: made right after the render core's own, refreshed
    /// after its device step, forgotten when the settings are reset.
    void (*registerLateSliders)() = nullptr;
    void (*updateLateSliders)() = nullptr;
    void (*resetLateSliders)() = nullptr;
};
RenderSettingsHooks& renderSettingsHooks();

/// A slider whose change refreshes the cached TexFlags word.
class TSliderStatesUpd : public TSliderStates {
public:
    using TSliderStates::TSliderStates;
    void OnChanged(int oldState) override;
};

class TSliderTerrainTextureSize : public TSliderStatesUpd {
public:
    using TSliderStatesUpd::TSliderStatesUpd;
    void OnChanged(int oldState) override;
};

class TSliderVisDistActorStatics : public TSliderStatesUpd {
public:
    using TSliderStatesUpd::TSliderStatesUpd;
    void OnChanged(int oldState) override;
};

class TSliderStatesExtendedClouds : public TSliderStates {
public:
    using TSliderStates::TSliderStates;
    void OnChanged(int oldState) override;
};

class TSliderStatesStaticShadows : public TSliderStates {
public:
    using TSliderStates::TSliderStates;
};

class TTexFlagStates : public TFlagStates {
public:
    using TFlagStates::TFlagStates;
    void OnFlagsChanged(unsigned oldFlags) override;
};

class TEffFlagStates : public TFlagStates {
public:
    using TFlagStates::TFlagStates;
};

/// The texture flags the render manager's Init passes on (not used by the settings).
using TGlobalAPITexturesFlags = uint32_t;

/// The render manager's slider pointers and their creation.
struct RenderManagerSettings {
    TSliderStatesUpd* RenderTargetQual = nullptr;
    TSliderTerrainTextureSize* TerrainTextureSize = nullptr;
    TSliderStatesUpd* TexQual = nullptr;
    TTexFlagStates* TexFlags = nullptr;
    TSliderStatesExtendedClouds* ExtendedClouds = nullptr;
    TSliderStatesStaticShadows* StaticsShadows = nullptr;
    TSliderStatesUpd* Shadows = nullptr;
    TSliderStatesUpd* Effects = nullptr;
    TSliderStatesUpd* CordEffect = nullptr;
    TSliderStatesUpd* Sky = nullptr;
    TSliderStatesUpd* Water = nullptr;
    TSliderStatesUpd* Forest = nullptr;
    TSliderStatesUpd* FogHaze = nullptr;
    TSliderStatesUpd* FogLow = nullptr;
    TSliderStatesUpd* LandShading = nullptr;
    TSliderStatesUpd* LandDetails = nullptr;
    TSliderStatesUpd* LandGeom = nullptr;
    TSliderStates* Tessellation = nullptr;
    TSliderVisDistActorStatics* VisDistActorStatics = nullptr;

    /// Both arguments are ignored.
    void InitSliders(int unused = 0, TGlobalAPITexturesFlags unusedFlags = 0);
    /// countStates - firstState - state - 1 of RenderTargetQual (0 without it).
    int RenderTargetQualityShift() const;
    /// The same over TexQual: top mip levels skipped when textures load.
    int TextureQualitySkip() const;

private:
    void createFirst();
    void renewForDevice();
    bool m_created = false;
};

/// The render manager's settings (the render manager's own fields).
RenderManagerSettings& renderManagerSettings();

/// "EffFlags", or null before RegisterEffectSlider made it.
extern TEffFlagStates* g_EffFlags;
/// Creates "EffFlags" when it does not exist and create is non-zero.
void RegisterEffectSlider(int create);

/// "DefaultShader" and "MegaTexture", or null before CreateStateSliders.
extern TSliderStates* g_DefaultShaderSlider;
extern TSliderStates* g_MegaTextureSlider;
/// Creates the two once and subscribes the TexFlags listener.
void CreateStateSliders();
/// The device-created step: adds the available bit to every state of both.
void MakeStateSlidersAvailable();
/// The TexFlags listener (HDR and SSAO follow bits 3 and 5).
void OnTexFlagsChanged(TFlagStates* flags);

/// Forgets every pointer of this file (the sliders themselves belong to SlidersList).
void ResetRenderSettings();
/// The unload step: gives back every listed slider (SlidersList.ClearAll), then ResetRenderSettings.
void ReleaseRenderSettings();

}  // namespace corelib
