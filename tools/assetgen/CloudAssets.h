#pragma once
/// The clouds' stock files: the cloud data file "$core/clouds/DATA.cld", the 4 x 4 atlas of cloud puffs
/// "Cloud4x4.tga" and the sprite fog's puff "SpriteFog.tga" beside it.

#include <filesystem>

namespace assetgen {

void makeCloudAssets(const std::filesystem::path& output);

}  // namespace assetgen
