#pragma once
/// The seven stock tree species, grown, with their bark, leaf, frond and billboard textures beside them
/// in "$core/Trees/FinForest/", and the three far-forest textures of "$core/Trees/Final/".

#include <filesystem>

namespace assetgen {

void makeTreeAssets(const std::filesystem::path& output);

}  // namespace assetgen
