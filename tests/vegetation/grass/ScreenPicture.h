#pragma once
/// A screen read back from the device (blue, green, red, alpha bytes, top row first) written to
/// "out/<name>" as a BMP picture, for a look at what a test drew.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "writers/ImageWriters.h"

namespace vegetationtest {

inline void saveScreen(const std::vector<uint8_t>& bgra, int width, int height, const std::string& name) {
    assetgen::RgbaImage image{width, height, std::vector<uint8_t>(bgra.size())};
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        image.rgba[i] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i];
        image.rgba[i + 3] = 255;
    }
    std::filesystem::create_directories("out");
    const std::string bytes = assetgen::writeBmp(image);
    std::ofstream("out/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace vegetationtest
