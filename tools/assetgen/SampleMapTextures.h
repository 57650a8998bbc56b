#pragma once
/// The ground textures of the sample's map: the texture list, each texture's image, normal map, sub-type map
/// and (for the woods) placement pattern, the static-object table, every block's generated texture map and
/// the two whole-map clipmap images. Texture names are relative to the map's folder.

#include <filesystem>
#include <functional>

namespace assetgen {

/// The sample's ground textures by global type.
enum SampleTexture { kGrass, kField, kForest, kRock, kSand, kVillage, kAirfield, kSeaBed, kSampleTextures };

/// What the country gives at a world point: its pass-map ground type (1 fields, 2 woods, 3 village,
/// 4 airfield, 5 water) and its height.
struct SampleGround {
    std::function<int(double x, double y)> type;
    std::function<double(double x, double y)> height;
};

/// The texture of a world point.
SampleTexture sampleTextureAt(const SampleGround& ground, double x, double y);

void writeSampleMapTextures(const std::filesystem::path& map, int blocks, const SampleGround& ground);

}  // namespace assetgen
