#pragma once
/// The land's stock detail textures and the rock template of cliff walls, under jat/textures/Terrain/.

#include <filesystem>

namespace assetgen {

void makeTerrainDetailAssets(const std::filesystem::path& output);

}  // namespace assetgen
