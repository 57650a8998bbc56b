/*
 * Divides the current ambient plus diffuse light by the same sum for the clear-day constants,
 * channel by channel, and stores the three ratios in a material's parameter.
 */
#include "sky/HostLight.h"

#include "render/MeshMaterial.h"
#include "render/ShaderParamTypes.h"
#include "sky/Sun.h"

#include <cmath>

namespace corelib {

namespace {

constexpr const char* kHostLightParam = "HostLight";

float channelRatio(float ambient, float diffuse, int c) {
    const float start =
        Sun::kClearAmbientColor[c] * Sun::kClearAmbientK + Sun::kClearDiffuseColor[c] * Sun::kClearDiffuseK;
    const float host = ambient * Sun::ambientK + diffuse * Sun::diffuseK;
    const float ratio = host / start;
    // A start sum of zero gives infinity or NaN; both become 0, as does a negative ratio.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 0.0f;
}

}  // namespace

void HostLight(float out[3]) {
    out[0] = channelRatio(Sun::ambientColor.x, Sun::diffuseColor.x, 0);
    out[1] = channelRatio(Sun::ambientColor.y, Sun::diffuseColor.y, 1);
    out[2] = channelRatio(Sun::ambientColor.z, Sun::diffuseColor.z, 2);
}

void ApplyHostLight(MeshMaterial_t* material) {
    if (!material) {
        return;
    }
    if (auto* value = static_cast<float*>(material->params.FindValue(kHostLightParam, SPT_FLOAT3))) {
        // The three floats are written straight through the found pointer.
        HostLight(value);
    }
}

}  // namespace corelib
