#pragma once
/// The stock road textures (a colour and a bump texture for each stock road type) and the rail's profile
/// mesh, written to core/maps/roads/.

#include <filesystem>

namespace assetgen {

void makeRoadAssets(const std::filesystem::path& output);

}  // namespace assetgen
