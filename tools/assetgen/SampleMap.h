#pragma once
/// The sample's map: 4 x 4 blocks of country (hills, fields, woods, a lake, a river, a coast with cliffs, a
/// village and an airfield) under maps/sample/, from a fixed seed.

#include <filesystem>

namespace assetgen {

void makeSampleMap(const std::filesystem::path& output);

}  // namespace assetgen
