/*
 * Writes the cloud data file and two 32-bit run-length TGA pictures, an atlas of puffs and a fog
 * sprite. For the atlas, each texel is traced to its cell and to a position within it, and its
 * alpha follows from those two alone. So the 16 cells get different shapes without sharing any
 * state, and the texels could be computed in any order.
 */
#include "CloudAssets.h"
#include "AssetFile.h"

#include "writers/CloudDataWriter.h"
#include "writers/ImageWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace assetgen {
namespace {

constexpr int kCell = 128;
constexpr int kCells = 4;
constexpr int kBlobs = 6;
/// Cauliflower edges: small bumps on each blob's rim, and how far they reach into it.
constexpr int kBillowCells = 24;
constexpr float kBillowDepth = 0.35f;
constexpr int kFogSide = 64;

/// A small fixed pseudo-random sequence, so the atlas is the same every build.
struct Seeded {
    uint32_t state;
    float next() {
        // Relies on 32-bit wraparound. The lowest bits of such a generator repeat after a few
        // steps, so the result is taken from bits 8 to 23.
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
    }
};

/// Tiling value noise in [0, 1] over a puff's cell, cells x cells squares.
float billow(int cell, float x, float y, int cells) {
    auto at = [&](int i, int j) {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + uint32_t(cell) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const float fx = x * cells, fy = y * cells;
    const int i = int(fx), j = int(fy);
    const float tx = fx - i, ty = fy - j;
    // Smoothed weights flatten the slope at the lattice points, so no creases show along the cell
    // lines.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * sx;
    const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

/// A puff: a few soft round blobs around the cell's centre, white, alpha their union with billowed rims,
/// zero at the border.
float puffAlpha(int cell, float x, float y) {
    Seeded random{static_cast<uint32_t>(cell * 7919 + 17)};
    // The offset of 101 keeps the finer noise off the hash of any of the atlas's own cells, 0 to
    // 15. The weights add up to 1, so the rim factor stays between 0.825 and 1.175.
    const float bumps = 0.6f * billow(cell, x, y, kBillowCells) + 0.4f * billow(cell + 101, x, y, 2 * kBillowCells);
    const float rim = 1.0f + kBillowDepth * (bumps - 0.5f);
    float clear = 1.0f;
    for (int b = 0; b < kBlobs; ++b) {
        // Each blob draws three numbers in a fixed order: x, y and radius. An added or reordered
        // draw changes the shapes.
        const float cx = 0.5f + (random.next() - 0.5f) * 0.4f;
        const float cy = 0.5f + (random.next() - 0.5f) * 0.4f;
        const float r = 0.16f + random.next() * 0.14f;
        const float d = std::hypot(x - cx, y - cy) / r * rim;
        // Multiplying what stays clear joins the blobs without passing full opacity: two blobs at
        // their centres leave 0.2 * 0.2 = 0.04, an alpha of 0.96.
        clear *= 1.0f - 0.8f * std::max(0.0f, 1.0f - d * d);
    }
    // Fades in over the outer tenth of the cell, about 13 texels, which keeps a puff from bleeding
    // into its neighbour when the atlas is filtered.
    const float edge = std::clamp((0.5f - std::max(std::fabs(x - 0.5f), std::fabs(y - 0.5f))) * 10.0f, 0.0f, 1.0f);
    return (1.0f - clear) * edge;
}

RgbaImage cloudAtlas() {
    const int side = kCell * kCells;
    RgbaImage image{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Cells are numbered row by row: x = 130, y = 300 gives 2 * 4 + 1 = 9.
            const int cell = (y / kCell) * kCells + x / kCell;
            const float u = (x % kCell + 0.5f) / kCell, v = (y % kCell + 0.5f) / kCell;
            const float a = puffAlpha(cell, u, v);
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = uint8_t(235 + 20 * a);
            p[3] = uint8_t(std::lround(255 * std::clamp(a, 0.0f, 1.0f)));
        }
    }
    return image;
}

RgbaImage fogPuff() {
    RgbaImage image{kFogSide, kFogSide, std::vector<uint8_t>(size_t(kFogSide) * kFogSide * 4)};
    const float centre = (kFogSide - 1) / 2.0f;
    for (int y = 0; y < kFogSide; ++y) {
        for (int x = 0; x < kFogSide; ++x) {
            // The radius reaches 1 at the outermost texels and more in the corners, where the
            // clamp gives 0, so the sprite has no visible square edge. Squaring softens the
            // falloff: halfway out the alpha is 64.
            const float r = std::hypot(x - centre, y - centre) / centre;
            const float a = std::max(0.0f, 1.0f - r);
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(255 * a * a));
        }
    }
    return image;
}

}  // namespace

void makeCloudAssets(const std::filesystem::path& output) {
    std::filesystem::path folder = output / "core" / "clouds";
    std::filesystem::create_directories(folder);
    save(folder / "DATA.cld", writers::writeCloudData(writers::stockCloudData()));
    TgaOptions tga;
    tga.depth = 32;
    tga.alphaBits = 8;
    tga.runLength = true;
    save(folder / "Cloud4x4.tga", writeTga(cloudAtlas(), tga));
    save(folder / "SpriteFog.tga", writeTga(fogPuff(), tga));
}

}  // namespace assetgen
