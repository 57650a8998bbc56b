#pragma once
/// The host's light on what the sun lights from its direction alone (clouds, smoke, vapour trails), for the
/// painters that light such sprites by the sun's height (`Daylight.hlsl`) and let the host dim or tint that
/// daylight through the light state.
///
/// `HostLight` is the host's ambient plus diffuse light (colour x factor, per channel) over the same sum for
/// the light state the engine starts with (the clear day's, `Sun::kClear...`), so exactly (1, 1, 1) until the
/// host sets its own; under a storm's deck it falls to about a half. The drawing code writes it into the
/// material's "HostLight" parameter at each drawing; the painters apply it by day only. Render thread only.

namespace corelib {

class MeshMaterial_t;

/// The host's light over the engine's starting light, per channel; never negative or not finite.
void HostLight(float out[3]);
/// Writes `HostLight` into the material's "HostLight" parameter (nothing without one or without a material).
void ApplyHostLight(MeshMaterial_t* material);

}  // namespace corelib
