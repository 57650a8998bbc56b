#pragma once
/// The stock grass: the blade atlas "$core/land/textures/Grass/Merged.dds" and the grass types file
/// "$core/3do/grass.types" that describes its rectangles.

#include <filesystem>

namespace assetgen {

void makeGrassAssets(const std::filesystem::path& output);

}  // namespace assetgen
