#pragma once
/// The render settings the forest reads: "Forest" (0 "Low" .. 4 "SpeedTree", 1 when it does not exist)
/// and "MegaTexture" (-1 "DontCreated", 0 "ClipMap", 1 "MegaTexture"; -1 when it does not exist).

#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

namespace forest {

/// The "Forest" state that draws the far forest and keeps every tree of the nearest cells.
inline constexpr int kForestFull = 4;

inline int forestSetting() {
    corelib::TSliderStates* slider = corelib::renderManagerSettings().Forest;
    return slider ? slider->getState() : 1;
}

inline int megaTextureSetting() {
    return corelib::g_MegaTextureSlider ? corelib::g_MegaTextureSlider->getState() : corelib::kMegaDontCreated;
}

}  // namespace forest
