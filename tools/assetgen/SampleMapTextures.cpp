#include "SampleMapTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "writers/ImageWriters.h"
#include "writers/LandTexWriters.h"
#include "writers/LandWriters.h"

namespace assetgen {

namespace {

namespace tw = assetgen::landtex;
namespace lw = assetgen::land;

constexpr double kBlock = 8192.0;
/// The ground textures, 1024 texels a side. The colour is stored whole, one level (the texture manager
/// makes its chain): seen at a low angle, block compression's steps in smooth dark greens line up into
/// bands across the screen. The normal map is block-compressed with its whole chain.
constexpr int kColourSide = 1024;
constexpr int kNormalSide = 1024;
constexpr int kMapSide = 272;
constexpr int kBorder = 8;
constexpr double kCell = 32.0;
constexpr int kClipmapSide = 1024;
constexpr double kGrid = 48.0 * kBlock;
/// The stock tree species: fingerprints kTreeFinger + n have table id n, the species number.
constexpr uint32_t kTreeFinger = 3001;
constexpr uint32_t kTreeSpecies = 7;
constexpr int kSpecialKind = 9;

struct TextureLook {
    const char* name;
    uint8_t r, g, b;
    float roughness;  ///< depth of the noise in the colour and the normal map
    float stripes;  ///< how much of the relief is furrows along x, 0 .. 1
    float tileSize;
    int subType;  ///< uniform sub-type, or -1 for a tiled map of two
    float drying; ///< how far its dry patches turn towards straw, 0 .. 1
};

/// Tile sizes are in pattern tiles of 2048 m: grass repeats every 512 m, so a texel is 50 cm and the ground
/// keeps its grain at the coarser levels that far blocks stream; the forest keeps one pattern tile, which
/// places its trees.
constexpr TextureLook kLooks[kSampleTextures] = {
    {"grass", 74, 112, 42, 0.25f, 0.0f, 0.25f, 52, 1.0f},      {"field", 156, 142, 74, 0.18f, 1.0f, 0.5f, -1, 0.3f},
    {"forest", 46, 68, 30, 0.35f, 0.0f, 1.0f, -1, 0.6f},       {"rock", 118, 112, 104, 0.45f, 0.0f, 0.125f, 5, 0.2f},
    {"sand", 204, 188, 142, 0.12f, 0.0f, 0.25f, 214, 0.2f},    {"village", 112, 100, 86, 0.30f, 0.0f, 0.125f, 6, 0.3f},
    {"airfield", 92, 124, 62, 0.15f, 0.3f, 1.0f, 7, 0.7f},     {"seabed", 82, 92, 72, 0.20f, 0.0f, 0.25f, 222, 0.2f},
};

uint32_t mix(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double unitHash(uint32_t x, uint32_t y, uint32_t seed) {
    return double(mix(x, y, seed) & 0xFFFF) / 65535.0;
}

/// Tileable value noise, 0 .. 1, with `cells` periods across the colour image.
double tiledNoise(int x, int y, int cells, uint32_t seed) {
    const double fx = double(x) * cells / kColourSide, fy = double(y) * cells / kColourSide;
    const int x0 = int(fx), y0 = int(fy);
    const double tx = fx - x0, ty = fy - y0;
    auto at = [&](int a, int b) { return unitHash(uint32_t(a % cells), uint32_t(b % cells), seed); };
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

struct Octave {
    int cells;  ///< periods across the image
    double weight;
};
/// From patches a quarter of the image across down to a faint grain of two texels (a strong one reads as
/// streaks where the ground is seen at a low angle); the weights add up to 1.
constexpr Octave kOctaves[] = {{4, 0.3}, {16, 0.28}, {64, 0.22}, {192, 0.14}, {512, 0.06}};
/// The furrows of the striped textures: broad bands and the rows within them.
constexpr int kBands = 8;
constexpr int kRows = 128;
constexpr double kPi = 3.14159265358979;

/// The texture's relief, 0 .. 1 around 0.5, one value a colour texel, tiling.
std::vector<float> surfaceField(const TextureLook& look, int k) {
    std::vector<float> field(size_t(kColourSide) * kColourSide);
    for (int y = 0; y < kColourSide; ++y) {
        for (int x = 0; x < kColourSide; ++x) {
            double v = 0;
            uint32_t seed = uint32_t(k) * 31u;
            for (const Octave& octave : kOctaves) {
                v += octave.weight * tiledNoise(x, y, octave.cells, ++seed);
            }
            if (look.stripes > 0) {
                const double bands = 0.5 + 0.5 * std::sin(y * 2.0 * kPi * kBands / kColourSide);
                const double rows = 0.5 + 0.5 * std::sin(y * 2.0 * kPi * kRows / kColourSide);
                v = (1 - 0.35 * look.stripes) * v + look.stripes * (0.25 * bands + 0.1 * rows);
            }
            field[size_t(y) * kColourSide + x] = float(v);
        }
    }
    return field;
}

/// Where the ground dries out: 0 lush .. 1 dry, in patches of a few per image.
double dryness(int x, int y, int k) {
    const double p = 0.7 * tiledNoise(x, y, 6, uint32_t(k) + 41) + 0.3 * tiledNoise(x, y, 24, uint32_t(k) + 43);
    const double t = std::clamp((p - 0.42) / 0.3, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

/// How far a dry patch moves each channel of the colour: warmer and paler.
constexpr double kDryTint[3] = {1.35, 1.12, 0.72};
/// How much of the relief shows in the shade, and the per-texel grain on top, both times the roughness.
constexpr double kShadeContrast = 6.0;
constexpr double kGrain = 0.2;

RgbaImage colourImage(const TextureLook& look, int k, const std::vector<float>& field) {
    RgbaImage image{kColourSide, kColourSide, std::vector<uint8_t>(size_t(kColourSide) * kColourSide * 4)};
    const uint8_t base[3] = {look.r, look.g, look.b};
    for (int y = 0; y < kColourSide; ++y) {
        for (int x = 0; x < kColourSide; ++x) {
            const double relief = field[size_t(y) * kColourSide + x] - 0.5;
            const double grain = unitHash(uint32_t(x), uint32_t(y), uint32_t(k) + 97) - 0.5;
            const double shade = 1.0 + look.roughness * (kShadeContrast * relief + kGrain * grain);
            const double dry = look.drying * dryness(x, y, k);
            uint8_t* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double tint = 1.0 + (kDryTint[c] - 1.0) * dry;
                p[c] = uint8_t(std::clamp(base[c] * tint * shade, 0.0, 255.0));
            }
            p[3] = 255;
        }
    }
    return image;
}

/// Tangent-space normals of the same relief, averaged down to the normal map's side: (128, 128, 255) where
/// flat.
RgbaImage normalImage(const TextureLook& look, const std::vector<float>& field) {
    constexpr int kStep = kColourSide / kNormalSide;
    auto height = [&](int x, int y) {
        x = (x + kNormalSide) % kNormalSide, y = (y + kNormalSide) % kNormalSide;
        double sum = 0;
        for (int dy = 0; dy < kStep; ++dy) {
            for (int dx = 0; dx < kStep; ++dx) {
                sum += field[size_t(y * kStep + dy) * kColourSide + size_t(x * kStep + dx)];
            }
        }
        return sum / (kStep * kStep);
    };
    RgbaImage image{kNormalSide, kNormalSide, std::vector<uint8_t>(size_t(kNormalSide) * kNormalSide * 4)};
    const double depth = 6.0 * look.roughness;
    for (int y = 0; y < kNormalSide; ++y) {
        for (int x = 0; x < kNormalSide; ++x) {
            const double dx = height(x + 1, y) - height(x - 1, y);
            const double dy = height(x, y + 1) - height(x, y - 1);
            double n[3] = {-dx * depth, -dy * depth, 1.0};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            uint8_t* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) {
                p[c] = uint8_t(std::lround((n[c] / length * 0.5 + 0.5) * 255.0));
            }
            p[3] = 255;
        }
    }
    return image;
}

std::string dds(const RgbaImage& image) {
    DdsLayout layout;
    layout.format = DdsFormat::BGRA32;
    layout.width = image.width;
    layout.height = image.height;
    const std::string pixels = packDdsPixels(image, DdsFormat::BGRA32);
    return writeDds(layout, [&](int, int) { return pixels; });
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    lw::writeFile(path, lw::Bytes(bytes.begin(), bytes.end()));
}

/// Two sub-types in patches of 8 texels, for the tiled maps: grass types of the stock grass file.
tw::Bytes tiledSubTypes(int k) {
    constexpr int kSide = 64;
    std::vector<uint8_t> values(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            values[size_t(y * kSide + x)] = uint8_t(51 + 2 * k + (mix(uint32_t(x / 8), uint32_t(y / 8), 99) & 1));
        }
    }
    return tw::tiledSubTypes(kSide, kSide, values);
}

/// Trees of the woods' pattern, in the period [2048, 4096): in each 256-unit cell a jittered grid of 8 x 8
/// places with about a third left open as glades, each tree of one of the seven stock species (its
/// static-object table id), the cell's own species most often, so that the woods come in stands.
std::vector<tw::PatternItem> forestPattern() {
    std::vector<tw::PatternItem> items;
    constexpr int kGridSide = 8;
    constexpr float kSpacing = 256.0f / kGridSide;
    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            const uint32_t stand = mix(uint32_t(cx), uint32_t(cy), 5) % kTreeSpecies;
            for (int gy = 0; gy < kGridSide; ++gy) {
                for (int gx = 0; gx < kGridSide; ++gx) {
                    const uint32_t h = mix(uint32_t(cx * kGridSide + gx), uint32_t(cy * kGridSide + gy), 11);
                    if (h % 3 == 0) {
                        continue;
                    }
                    const uint32_t species = (h >> 4) % 4 == 0 ? (h >> 8) % kTreeSpecies : stand;
                    const float jx = float((h >> 12) & 0xFF) / 255.0f * 0.7f + 0.15f;
                    const float jy = float((h >> 20) & 0xFF) / 255.0f * 0.7f + 0.15f;
                    items.push_back({int32_t(kTreeFinger + species), 2048 + cx * 256 + (gx + jx) * kSpacing,
                                     2048 + cy * 256 + (gy + jy) * kSpacing, float(h % 360)});
                }
            }
        }
    }
    return items;
}

std::string textureBase(const TextureLook& look) {
    return std::string("textures/") + look.name;
}

/// A texture's colour and normal map take a second or more each: the textures are made side by side, one
/// thread a texture; the first failure is passed on once all are done.
void writeTextureImages(const std::filesystem::path& map) {
    std::filesystem::create_directories(map / "textures");
    std::vector<std::exception_ptr> failures(kSampleTextures);
    std::vector<std::thread> threads;
    for (int k = 0; k < kSampleTextures; ++k) {
        threads.emplace_back([&map, &failures, k] {
            try {
                const TextureLook& look = kLooks[k];
                const std::vector<float> field = surfaceField(look, k);
                writeBytes(map / (textureBase(look) + ".dds"), dds(colourImage(look, k, field)));
                writeBytes(map / (textureBase(look) + "_N.dds"), mipChainDds(normalImage(look, field), DdsFormat::DXT1));
            } catch (...) {
                failures[size_t(k)] = std::current_exception();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void writeTextureFiles(const std::filesystem::path& map) {
    writeTextureImages(map);
    std::vector<tw::TextureRecord> records;
    for (int k = 0; k < kSampleTextures; ++k) {
        const TextureLook& look = kLooks[k];
        const std::string base = textureBase(look);
        lw::writeFile(map / (base + ".sti"), look.subType >= 0 ? tw::uniformSubTypes(uint8_t(look.subType)) : tiledSubTypes(k));
        if (k == kForest) {
            lw::writeFile(map / (base + ".pattern"), tw::patternFile(forestPattern()));
        }
        records.push_back({k, k == kSeaBed ? kSpecialKind : 0, look.tileSize, 0.0f, 0.0f, base + ".dds"});
    }
    lw::writeFile(map / "textures.dat", tw::textureList(records));
    std::vector<tw::StaticObject> objects = {{1001, 1, -6, -5, 6, 5},
                                                   {1002, 2, -5, -4, 5, 4},
                                                   {1003, 3, -7, -6, 7, 6},
                                                   {1004, 4, -4, -4, 4, 4},
                                                   {2001, 5, -20, -15, 20, 15}};
    for (uint32_t n = 0; n < kTreeSpecies; ++n) {
        objects.push_back({kTreeFinger + n, n, -3, -3, 3, 3});
    }
    lw::writeFile(map / "staticobjects.dat", tw::staticObjects(objects));
}

void writeBlockTextureMaps(const std::filesystem::path& map, int blocks, const SampleGround& ground) {
    for (int j = 0; j < blocks; ++j) {
        for (int i = 0; i < blocks; ++i) {
            std::vector<uint16_t> cells(size_t(kMapSide) * kMapSide);
            for (int y = 0; y < kMapSide; ++y) {
                for (int x = 0; x < kMapSide; ++x) {
                    const double wx = i * kBlock + (x - kBorder) * kCell + kCell / 2;
                    const double wy = j * kBlock + (y - kBorder) * kCell + kCell / 2;
                    cells[size_t(y * kMapSide + x)] = uint16_t(sampleTextureAt(ground, wx, wy));
                }
            }
            lw::writeFile(lw::blockFile(map, "gen_tex", i, j), lw::encodeHeights(cells, lw::HeightEncoding::Words));
        }
    }
}

/// The whole-map images over the 48 x 48 block grid: mean colour of the ground (alpha 0 off the map) and
/// height in grey.
void writeClipmaps(const std::filesystem::path& map, int blocks, const SampleGround& ground) {
    RgbaImage colour{kClipmapSide, kClipmapSide, std::vector<uint8_t>(size_t(kClipmapSide) * kClipmapSide * 4, 0)};
    RgbaImage height{kClipmapSide, kClipmapSide, std::vector<uint8_t>(size_t(kClipmapSide) * kClipmapSide * 4, 0)};
    const double texel = kGrid / kClipmapSide;
    const int covered = int(std::ceil(blocks * kBlock / texel));
    for (int y = 0; y < covered; ++y) {
        for (int x = 0; x < covered; ++x) {
            const double wx = (x + 0.5) * texel, wy = (y + 0.5) * texel;
            const TextureLook& look = kLooks[sampleTextureAt(ground, wx, wy)];
            uint8_t* c = colour.at(x, y);
            c[0] = look.r, c[1] = look.g, c[2] = look.b, c[3] = 255;
            const uint8_t h = uint8_t(std::clamp(ground.height(wx, wy), 0.0, 510.0) / 2);
            uint8_t* g = height.at(x, y);
            g[0] = g[1] = g[2] = h;
            g[3] = 255;
        }
    }
    writeBytes(map / "clipmap.dds", dds(colour));
    writeBytes(map / "clipmap_h.dds", dds(height));
}

}  // namespace

SampleTexture sampleTextureAt(const SampleGround& ground, double x, double y) {
    const int type = ground.type(x, y);
    const double h = ground.height(x, y);
    if (type == 5) {
        return kSeaBed;
    }
    const double slope = std::max(std::fabs(ground.height(x + 16, y) - ground.height(x - 16, y)),
                                  std::fabs(ground.height(x, y + 16) - ground.height(x, y - 16))) / 32.0;
    if (slope > 0.6 || h > 300) {
        return kRock;
    }
    if (h < 4) {
        return kSand;
    }
    switch (type) {
        case 2: return kForest;
        case 3: return kVillage;
        case 4: return kAirfield;
        default: break;
    }
    return (mix(uint32_t(x / 1024), uint32_t(y / 1024), 3) % 3) == 0 ? kField : kGrass;
}

void writeSampleMapTextures(const std::filesystem::path& map, int blocks, const SampleGround& ground) {
    writeTextureFiles(map);
    writeBlockTextureMaps(map, blocks, ground);
    writeClipmaps(map, blocks, ground);
}

}  // namespace assetgen
