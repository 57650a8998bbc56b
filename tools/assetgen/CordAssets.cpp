/*
 * Computes a square opaque picture pixel by pixel and stores it as a 32-bit TGA in the folder tree
 * under the output path, creating the folders first.
 */
#include "CordAssets.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <cmath>
#include <fstream>

namespace assetgen {
namespace {

constexpr int kSide = 64;
constexpr int kStrands = 4;
constexpr double kPi = 3.14159265358979323846;

/// Strands twisted along v: a bright crest on each, dark grooves between, a faint blue steel tint.
RgbaImage wire() {
    RgbaImage image{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double u = double(x) / kSide, v = double(y) / kSide;
            // The strand count is whole, so a step of 1 in u or v adds whole turns and the picture
            // tiles without a seam both ways.
            const double phase = (u + v) * kStrands * 2.0 * kPi;
            const double crest = 0.5 + 0.5 * std::cos(phase);
            // Shade runs from 0.35 in the grooves to 0.85 on the crests, so blue peaks at
            // lround(216.75) = 217 and fits a byte.
            const double shade = 0.35 + 0.5 * std::pow(crest, 0.6);
            uint8_t* p = image.at(x, y);
            p[0] = uint8_t(std::lround(255 * shade * 0.92));
            p[1] = uint8_t(std::lround(255 * shade * 0.95));
            p[2] = uint8_t(std::lround(255 * shade));
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void makeCordAssets(const std::filesystem::path& output) {
    std::filesystem::path folder = output / "core" / "3do" / "sfx" / "res";
    std::filesystem::create_directories(folder);
    TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    const std::string bytes = writeTga(wire(), tga);
    save(folder / "wire.tga", bytes);
}

}  // namespace assetgen
