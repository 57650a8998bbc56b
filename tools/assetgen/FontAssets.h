#pragma once
/// The fonts' binary assets: the system's DejaVu faces copied beside the descriptors, and the blank page
/// image that the font material starts with.

#include <filesystem>

namespace assetgen {

void makeFontAssets(const std::filesystem::path& output);

}  // namespace assetgen
