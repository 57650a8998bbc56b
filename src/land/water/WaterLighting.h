#pragma once
/// The water's colours and density: one process-wide record, reset from built-in defaults, overridden by a
/// map's effect options and by the host, and read by the sky when it shades water. A plain record; render
/// thread only.

#include "core/Vector3.h"

namespace corelib {

struct WaterLighting {
    Vector3<float> seaColor{0.0f, 0.02295f, 0.0405f};
    Vector3<float> seaColorDeep{0.0186f, 0.0176f, 0.005f};
    Vector3<float> deepColor{0.0072f, 0.0169f, 0.0075f};
    Vector3<float> coastColor{0.0f, 0.0462f, 0.0405f};
    float density = 0.1198438f;

    /// All five members back to their defaults.
    void Reset();
    void ResetSeaColor();
    void ResetSeaColorDeep();
    void ResetDeepColor();
    void ResetCoastColor();
    void ResetDensity();
};

extern WaterLighting g_waterLighting;

}  // namespace corelib
