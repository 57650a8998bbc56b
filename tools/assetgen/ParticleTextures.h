#pragma once
/// The diffuse textures of the particles, "$core/3do/sfx/res/": a soft puff as a DXT5 DDS with its whole
/// chain; a spark, flame frames (a grid of 4 x 2), a glow, a tracer's hot glow and a trail's ribbon as
/// run-length 32-bit TGAs.

#include <filesystem>

namespace assetgen {

void makeParticleTextures(const std::filesystem::path& output);

}  // namespace assetgen
