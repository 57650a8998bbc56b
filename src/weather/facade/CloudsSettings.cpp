/*
 * Creates the two cloud settings, refreshes their status words and reduces them to one effective
 * flag word. Two file-level pointers are the shared state: registration fills them, the reset
 * nulls them, and the functions that use them test them first, so calls before registration or
 * after a reset are valid. CloudsDetailed reads the effective word, which in turn rests on the
 * level and the raw flags.
 */
#include "weather/facade/CloudsSettings.h"

#include "render/GenericSlider.h"
#include "render/TFlagStates.h"

#include <new>

namespace WeatherBase {

namespace {

constexpr int kFirstLevel = -1;
constexpr int kLastLevel = 1;
constexpr int kOnLevel = 1;
constexpr int kPermanent = 1;
constexpr unsigned kFlagsMask = 511;
// The mask 511 covers nine flags; 383 is 511 - 128, which leaves only bit 7, CamSpace, off.
constexpr unsigned kFlagsDefault = 383;
constexpr int kDetailedFlag = 8;
constexpr int kFirstDrawingFlags = 4;

const char* const kLevelNames[] = {"DontCreated", "Clouds off", "Clouds On"};
const char* const kFlagNames[] = {"Near",     "Middle", "Far",  "SpriteRender", "SpriteFog",
                                  "Lighting", "Rain",   "CamSpace", "Detailed"};

corelib::TSliderStates* g_clouds = nullptr;
corelib::TFlagStates* g_cloudsFlags = nullptr;

}  // namespace

void RegisterCloudsSliders() {
    // A failed allocation leaves the pointer null, so a later call tries again; an existing
    // setting is never made twice.
    if (!g_clouds) {
        g_clouds = new (std::nothrow)
            corelib::TSliderStates(kFirstLevel, kLastLevel, kOnLevel, kPermanent, "Clouds", kLevelNames);
    }
    if (!g_cloudsFlags) {
        g_cloudsFlags = new (std::nothrow) corelib::TFlagStates(kFlagsMask, kFlagsDefault, 0, "CloudsFlags", kFlagNames);
    }
}

void UpdateCloudsSliderStates() {
    if (g_clouds) {
        for (int level = kFirstLevel; level <= kLastLevel; ++level) {
            const int status = g_clouds->getStateStatus(level);
            // Levels marked invalid keep their status; the others lose only the available bit.
            if (!(status & corelib::kStatusInvalid)) {
                g_clouds->SetStatus(level, status & ~corelib::kStatusAvailable);
            }
        }
        g_clouds->AddStatus(kOnLevel, corelib::kStatusAvailable);
    }
    if (g_cloudsFlags) {
        for (int flag = 0; flag < kFirstDrawingFlags; ++flag) {
            g_cloudsFlags->SetStatus(flag, corelib::kStatusAvailable);
        }
        g_cloudsFlags->SetStatus(kDetailedFlag, corelib::kStatusAvailable | corelib::kStatusPermanent);
    }
}

void ResetCloudsSliders() {
    g_clouds = nullptr;
    g_cloudsFlags = nullptr;
}

corelib::TSliderStates* CloudsSlider() {
    return g_clouds;
}

corelib::TFlagStates* CloudsFlagsSlider() {
    return g_cloudsFlags;
}

int CloudsLevel(int absent) {
    return g_clouds ? g_clouds->getState() : absent;
}

uint32_t CloudsFlagsWord() {
    return g_cloudsFlags ? g_cloudsFlags->flags() : 0;
}

uint32_t EffectiveCloudsFlags() {
    // A missing setting reads as -1 and so ends here too, along with level 0.
    if (CloudsLevel() <= 0) {
        return 0;
    }
    return CloudsFlagsWord() & ~kCloudsFar;
}

bool CloudsDetailed() {
    return (EffectiveCloudsFlags() & kCloudsDetailed) != 0;
}

}  // namespace WeatherBase
