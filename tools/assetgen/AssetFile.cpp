/*
 * Writes the bytes untranslated, replacing an existing file, and closes before the check so that a
 * failed final flush also throws.
 */
#include "AssetFile.h"

#include <fstream>
#include <stdexcept>

namespace assetgen {

void save(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace assetgen
