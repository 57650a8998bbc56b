#pragma once
/// The texture of the stock cord material, "$core/3do/sfx/res/wire.tga": braided grey steel, strands
/// running around and along the tube.

#include <filesystem>

namespace assetgen {

void makeCordAssets(const std::filesystem::path& output);

}  // namespace assetgen
