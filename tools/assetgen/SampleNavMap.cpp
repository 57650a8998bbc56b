/*
 * Paints the navigation map tile by tile: writeSampleNavMap() walks the grid, and tileImage()
 * samples the ground at each pixel's centre, picks a colour by type and height and scales it by
 * the slope. The same SampleGround serves the whole grid, so neighbouring tiles meet without a
 * seam.
 */
#include "SampleNavMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "writers/ImageWriters.h"
#include "writers/LandWriters.h"

namespace assetgen {
namespace {

constexpr double kTileWorld = 8192.0;
constexpr double kGridStart = 8192.0;
constexpr int kTilePixels = 256;
constexpr double kPixelWorld = kTileWorld / kTilePixels;

using Colour = std::array<double, 3>;

Colour typeColour(int type, double height) {
    switch (type) {
    case 5:
        return {0.16, 0.36, 0.62};
    case 2:
        return {0.22, 0.42, 0.20};
    case 3:
        return {0.62, 0.52, 0.44};
    case 4:
        return {0.70, 0.70, 0.66};
    default:
        return height > 200 ? Colour{0.58, 0.60, 0.42} : Colour{0.52, 0.66, 0.34};
    }
}

/// Light from the north-west: the ground's slope across one pixel darkens or brightens it.
double shade(const SampleGround& ground, double x, double y) {
    // Samples one pixel (32 units) to each side, so the slope spans 64 units. Pixel centres lie as
    // near as 16 units to the map's far edges, so height() must also answer up to 16 units beyond
    // them.
    const double dx = ground.height(x + kPixelWorld, y) - ground.height(x - kPixelWorld, y);
    const double dy = ground.height(x, y + kPixelWorld) - ground.height(x, y - kPixelWorld);
    return std::clamp(1.0 + (dy - dx) / (2 * kPixelWorld) * 2.5, 0.6, 1.3);
}

RgbaImage tileImage(const SampleGround& ground, double mapSize, int row, int column) {
    RgbaImage image{kTilePixels, kTilePixels, {}};
    image.rgba.resize(size_t(kTilePixels) * kTilePixels * 4);
    for (int py = 0; py < kTilePixels; ++py) {  // the image's first row is the tile's south edge
        for (int px = 0; px < kTilePixels; ++px) {
            const double x = kGridStart + column * kTileWorld + (px + 0.5) * kPixelWorld;
            const double y = kGridStart + row * kTileWorld + (py + 0.5) * kPixelWorld;
            Colour c = {0.10, 0.24, 0.44};  // open sea beyond the map
            // The grid starts one tile in, so its last row and column fall outside: with 4 blocks
            // mapSize is 32768, and column 3 starts at exactly 32768.
            if (x < mapSize && y < mapSize) {
                const int type = ground.type(x, y);
                c = typeColour(type, ground.height(x, y));
                // Water keeps its flat colour; slopes shade land alone.
                if (type != 5) {
                    const double s = shade(ground, x, y);
                    c = {c[0] * s, c[1] * s, c[2] * s};
                }
            }
            uint8_t* p = image.at(px, py);
            for (int k = 0; k < 3; ++k) {
                p[k] = uint8_t(std::lround(std::clamp(c[size_t(k)], 0.0, 1.0) * 255));
            }
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void writeSampleNavMap(const std::filesystem::path& map, int blocks, const SampleGround& ground) {
    const double mapSize = blocks * kTileWorld;
    TgaOptions options;
    options.topFirst = true;
    for (int row = 0; row < blocks; ++row) {
        for (int column = 0; column < blocks; ++column) {
            char name[32];
            // The row comes first: row 3, column 12 gives m0_03-12.tga.
            std::snprintf(name, sizeof name, "m0_%02d-%02d.tga", row, column);
            land::writeText(map / "navmap" / name, writeTga(tileImage(ground, mapSize, row, column), options));
        }
    }
}

}  // namespace assetgen
