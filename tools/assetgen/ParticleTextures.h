#pragma once
/// The diffuse textures of the particle atlas, "$core/3do/sfx/res/": a soft puff as a DXT5 DDS with its
/// whole chain, and a spark as a run-length 32-bit TGA.

#include <filesystem>

namespace assetgen {

void makeParticleTextures(const std::filesystem::path& output);

}  // namespace assetgen
