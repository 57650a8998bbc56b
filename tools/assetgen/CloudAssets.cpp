#include "CloudAssets.h"

#include "writers/CloudDataWriter.h"

#include <fstream>

namespace assetgen {

void makeCloudAssets(const std::filesystem::path& output) {
    std::filesystem::path folder = output / "core" / "clouds";
    std::filesystem::create_directories(folder);
    std::string text = writers::writeCloudData(writers::stockCloudData());
    std::ofstream(folder / "DATA.cld", std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

}  // namespace assetgen
