#pragma once
/// The two render settings of the clouds: the level "Clouds" (-1 "DontCreated", 0 "Clouds off", 1 "Clouds On";
/// only level 1 is ever available, so it stays 1) and the flag word "CloudsFlags" (Near, Middle, Far,
/// SpriteRender, SpriteFog, Lighting, Rain, CamSpace, Detailed; all on but CamSpace). Both are created once,
/// when the render core registers its settings, and live in its list from then on; the status words are
/// renewed with the render core's when a device appears. Readers always ask the current values.
///
/// The effective flags are the word while "Clouds" exists with a level above 0, else 0, in both cases
/// without "Far": the frame, the sky cube and the clouds' own drawing use that form.
/// Render thread only.

#include <cstdint>

namespace corelib {
class TSliderStates;
class TFlagStates;
}  // namespace corelib

namespace WeatherBase {

/// The bits of "CloudsFlags".
enum CloudsFlag : uint32_t {
    kCloudsNear = 1u << 0,
    kCloudsMiddle = 1u << 1,
    kCloudsFar = 1u << 2,
    kCloudsSpriteRender = 1u << 3,
    kCloudsSpriteFog = 1u << 4,
    kCloudsLighting = 1u << 5,
    kCloudsRain = 1u << 6,
    kCloudsCamSpace = 1u << 7,
    kCloudsDetailed = 1u << 8,
};

/// Creates "Clouds" and "CloudsFlags" when they do not exist yet.
void RegisterCloudsSliders();
/// The clouds' part of the status refresh: only "Clouds On" available; the first four flags available,
/// "Detailed" available and permanent.
void UpdateCloudsSliderStates();
/// Forgets both (the settings list owns and frees them).
void ResetCloudsSliders();

corelib::TSliderStates* CloudsSlider();
corelib::TFlagStates* CloudsFlagsSlider();

/// The level of "Clouds", or `absent` when it is not registered.
int CloudsLevel(int absent = -1);
/// The raw word, 0 without the setting.
uint32_t CloudsFlagsWord();
/// The word while "Clouds" is above 0, without "Far"; else 0.
uint32_t EffectiveCloudsFlags();
/// "Detailed" of the effective flags.
bool CloudsDetailed();

}  // namespace WeatherBase
