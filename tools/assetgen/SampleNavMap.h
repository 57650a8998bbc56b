#pragma once
/// The sample map's 2D navigation map: level-0 tiles of 8192 world units, the grid starting at world
/// (8192, 8192), one 256 x 256 image a tile, each image's first row its south edge. The tiles show water,
/// fields, woods, the village and the airfield, shaded by the slope of the ground.

#include <filesystem>

#include "SampleMapTextures.h"

namespace assetgen {

/// Writes "navmap/m0_RR-CC.tga" under the map's folder for the tiles of a map of blocks x blocks.
void writeSampleNavMap(const std::filesystem::path& map, int blocks, const SampleGround& ground);

}  // namespace assetgen
