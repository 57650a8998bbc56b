#pragma once
/// Materials of the clouds, named relative to the cloud data file ("Cloud4x4.mma Near", "SpriteFog.mma").
///
/// The painter lights the clouds by the sun's height alone (white by day, red low down, dim at night); each
/// drawing writes the host's light (`corelib::ApplyHostLight`, sky/HostLight.h) into the material, which the
/// painter lays over that daylight.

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
