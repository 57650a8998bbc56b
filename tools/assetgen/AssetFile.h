#pragma once
/// Writing one generated asset: its folders are made first, and a file that cannot be written whole stops the
/// generator with the path in the error.

#include <filesystem>
#include <string>

namespace assetgen {

void save(const std::filesystem::path& path, const std::string& bytes);

}  // namespace assetgen
