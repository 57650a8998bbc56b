#pragma once
/// The sample's single meshes: a few buildings (a hangar, a tower, a house) and a vehicle (a fuel truck),
/// each a `.sim` with its geometry (two LODs, the last a plain box), a collision block and its materials,
/// in core/3do/sample/.

#include <filesystem>

namespace assetgen {

void makeSampleMeshes(const std::filesystem::path& output);

}  // namespace assetgen
