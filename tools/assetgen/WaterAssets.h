#pragma once
/// The water's stock textures under core/land/textures/Water/: the wave frames, their volume and the foam.

#include <filesystem>

namespace assetgen {

void makeWaterAssets(const std::filesystem::path& output);

}  // namespace assetgen
