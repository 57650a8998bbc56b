#pragma once
/// The look-up textures of the post-processing chain: "$core/Effects/overload.dds", the black-out mask of
/// the final composition (1 in the middle, falling to 0 at the corners), and the area and search tables of
/// the morphological anti-aliasing under "$core/textures/smaa/".

#include <filesystem>

namespace assetgen {

void makePostTextures(const std::filesystem::path& output);

}  // namespace assetgen
