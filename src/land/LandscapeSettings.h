#pragma once
/// The landscape's render settings and the listener that keeps the landscape in step with the engine's.
///
/// Nine sliders belong to the landscape: "LinearObjectManager", "SpawnHumans" and "Roads" are registered
/// when the host initialises its settings, "UseFog", "UseLandCube", "ShadowMapSize",
/// "UseLandConnectedObject", "Grass" and "Sun" when the render window starts up. Once the device exists
/// the listener marks the states that may be chosen ("UseFog" 1 stays unavailable) and follows changes of
/// "MegaTexture" (the virtual texture is made again), "Forest" (a forest is made for the loaded map) and
/// "LandShading" (the land programs are rebuilt); "Sky" changes nothing. Readers look a setting up by name
/// each time; the answers are kept while the settings list keeps its generation, so a list cleared between
/// start-ups leaves nothing dangling. Render thread only.

namespace corelib {
class TSliderStates;
}

namespace land {

/// The setting of that name, or null when it is not registered.
corelib::TSliderStates* findSetting(const char* name);
/// The setting's current state, or fallback when it is not registered.
int settingState(const char* name, int fallback);

/// Subscribes the listener to the engine's events (idempotent); the attach step calls it.
void InstallLandscapeSettings();

/// The registration steps, as the events run them.
void RegisterSettingsOnInit();
void RegisterSettingsOnStartUp();
void MarkSettingsForDevice();

}  // namespace land
