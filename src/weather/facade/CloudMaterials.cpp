/*
 * Fetches a mesh material by a name relative to a base file and hands its reference back, nulling
 * the caller's pointer.
 */
#include "weather/facade/CloudMaterials.h"

#include "core/FObj.h"
#include "render/MeshMaterial.h"

namespace WeatherBase {

corelib::MeshMaterial_t* LoadCloudMaterial(const char* base, const char* sub) {
    corelib::FObj* object = corelib::FObj::GetSub(base, sub);
    auto* material = dynamic_cast<corelib::MeshMaterial_t*>(object);
    // Something loaded but is no mesh material: its reference is given back here, as the caller
    // only sees null.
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

}  // namespace WeatherBase
