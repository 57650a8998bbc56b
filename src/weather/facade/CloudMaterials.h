#pragma once
/// Materials of the clouds, named relative to the cloud data file ("Cloud4x4.mma Near", "SpriteFog.mma").

namespace corelib {
class MeshMaterial_t;
}

namespace WeatherBase {

/// The material `sub` relative to the file `base`, with one reference; null when the name cannot be made,
/// nothing loads, or what loads is no material.
corelib::MeshMaterial_t* LoadCloudMaterial(const char* base, const char* sub);
/// Gives the reference back and nulls the pointer.
void ReleaseCloudMaterial(corelib::MeshMaterial_t*& material);

}  // namespace WeatherBase
