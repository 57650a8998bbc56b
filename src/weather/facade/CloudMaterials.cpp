#include "weather/facade/CloudMaterials.h"

#include "core/FObj.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamTypes.h"
#include "sky/Sun.h"

#include <cmath>

namespace WeatherBase {

namespace {

constexpr const char* kHostLightParam = "HostLight";
// The light state the engine starts with: ambient 0.5 of (0.9, 0.9, 1.0), diffuse 0.5 of white.
constexpr float kStartAmbientK = 0.5f;
constexpr float kStartDiffuseK = 0.5f;
constexpr float kStartAmbient[3] = {0.9f, 0.9f, 1.0f};
constexpr float kStartDiffuse[3] = {1.0f, 1.0f, 1.0f};

float channelRatio(float ambient, float diffuse, int c) {
    const float start = kStartAmbient[c] * kStartAmbientK + kStartDiffuse[c] * kStartDiffuseK;
    const float host = ambient * corelib::Sun::ambientK + diffuse * corelib::Sun::diffuseK;
    const float ratio = host / start;
    return std::isfinite(ratio) && ratio > 0 ? ratio : 0.0f;
}

}  // namespace

corelib::MeshMaterial_t* LoadCloudMaterial(const char* base, const char* sub) {
    corelib::FObj* object = corelib::FObj::GetSub(base, sub);
    auto* material = dynamic_cast<corelib::MeshMaterial_t*>(object);
    if (object && !material) {
        object->Unlink();
    }
    return material;
}

void ReleaseCloudMaterial(corelib::MeshMaterial_t*& material) {
    if (material) {
        material->Unlink();
        material = nullptr;
    }
}

void HostLight(float out[3]) {
    out[0] = channelRatio(corelib::Sun::ambientColor.x, corelib::Sun::diffuseColor.x, 0);
    out[1] = channelRatio(corelib::Sun::ambientColor.y, corelib::Sun::diffuseColor.y, 1);
    out[2] = channelRatio(corelib::Sun::ambientColor.z, corelib::Sun::diffuseColor.z, 2);
}

void ApplyHostLight(corelib::MeshMaterial_t* material) {
    if (!material) {
        return;
    }
    if (auto* value = static_cast<float*>(material->params.FindValue(kHostLightParam, SPT_FLOAT3))) {
        HostLight(value);
    }
}

}  // namespace WeatherBase
