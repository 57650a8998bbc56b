#pragma once
/// Materials of the clouds, named relative to the cloud data file ("Cloud4x4.mma Near", "SpriteFog.mma"),
/// and the host's light that their painter lays over the light of the hour.
///
/// The painter lights the clouds by the sun's height alone (white by day, red low down, dim at night). The
/// host dims or tints that daylight through the light state: `HostLight` is the host's ambient plus
/// diffuse light (colour x factor, per channel) over the same sum for the light state the engine starts
/// with, so (1, 1, 1) until the host sets its own; under a storm's deck it falls to about a half. Each
/// drawing writes it into the material's "HostLight" parameter; the painter applies it by day only.

namespace corelib {
class MeshMaterial_t;
}

namespace WeatherBase {

/// The material `sub` relative to the file `base`, with one reference; null when the name cannot be made,
/// nothing loads, or what loads is no material.
corelib::MeshMaterial_t* LoadCloudMaterial(const char* base, const char* sub);
/// Gives the reference back and nulls the pointer.
void ReleaseCloudMaterial(corelib::MeshMaterial_t*& material);

/// The host's light over the engine's starting light, per channel; never negative or not finite.
void HostLight(float out[3]);
/// Writes `HostLight` into the material's "HostLight" parameter (nothing without one or without a material).
void ApplyHostLight(corelib::MeshMaterial_t* material);

}  // namespace WeatherBase
