#pragma once
/// The stock single meshes that stand in when a host's mesh is missing and that draw distant statics:
/// core/3do/DefaultMesh/box.sim (a unit box, x and y centred, z from 0 to 1) and mono.sim (a marker column),
/// each with its geometry, a collision block of its shape, in text form.

#include <filesystem>

namespace assetgen {

void makeDefaultMeshes(const std::filesystem::path& output);

}  // namespace assetgen
