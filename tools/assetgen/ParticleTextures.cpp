#include "ParticleTextures.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace assetgen {
namespace {

constexpr int kPuffSide = 64;
constexpr int kSparkSide = 32;

/// A round shape: colour everywhere, alpha falling from the centre (soft) or in a narrow cross (spark).
RgbaImage particle(int side, bool spark) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    float centre = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float dx = (x - centre) / centre, dy = (y - centre) / centre;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = spark ? std::max(0.0f, 1.0f - r) * std::max(std::exp(-40 * dx * dx), std::exp(-40 * dy * dy))
                            : std::max(0.0f, 1.0f - r * r);
            uint8_t* p = image.at(x, y);
            p[0] = spark ? 255 : uint8_t(200 + 40 * (1 - r > 0 ? 1 - r : 0));
            p[1] = spark ? uint8_t(180 + 60 * a) : 200;
            p[2] = spark ? uint8_t(80 * a) : 205;
            p[3] = uint8_t(std::lround(255 * std::clamp(a, 0.0f, 1.0f)));
        }
    }
    return image;
}

RgbaImage halve(const RgbaImage& image) {
    int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
    RgbaImage out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) {
                    int sx = std::min(image.width - 1, 2 * x + k % 2), sy = std::min(image.height - 1, 2 * y + k / 2);
                    sum += image.at(sx, sy)[c];
                }
                out.at(x, y)[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

void makeParticleTextures(const std::filesystem::path& output) {
    std::filesystem::path folder = output / "core" / "3do" / "sfx" / "res";
    std::vector<RgbaImage> chain{particle(kPuffSide, false)};
    while (chain.back().width > 1) {
        chain.push_back(halve(chain.back()));
    }
    DdsLayout layout{DdsFormat::DXT5, kPuffSide, kPuffSide, 1, false, false, int(chain.size())};
    save(folder / "puff.dds", writeDds(layout, [&](int mip, int) { return encodeDxt(chain[size_t(mip)], DdsFormat::DXT5); }));
    TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    tga.runLength = true;
    save(folder / "spark.tga", writeTga(particle(kSparkSide, true), tga));
}

}  // namespace assetgen
