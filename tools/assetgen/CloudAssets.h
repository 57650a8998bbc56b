#pragma once
/// The clouds' stock files: the cloud data file "$core/clouds/DATA.cld".

#include <filesystem>

namespace assetgen {

void makeCloudAssets(const std::filesystem::path& output);

}  // namespace assetgen
