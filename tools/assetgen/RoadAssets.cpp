#include "RoadAssets.h"
#include "AssetFile.h"

#include "writers/ImageWriters.h"
#include "writers/MeshWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace assetgen {
namespace {

constexpr int kSide = 256;
/// The dashes and sleepers were laid out on 64 texels; they keep their places on the road at any size.
constexpr int kPattern = kSide / 64;

/// A small repeatable noise in [0, 1).
float noise(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65536.0f;
}

uint8_t byte(float v) { return uint8_t(std::lround(255.0f * std::clamp(v, 0.0f, 1.0f))); }

/// A flat road's ribbon runs u along the road and v across it (0 .. 1); a profile type's mesh is the other
/// way round, its profile's u across and the distance along the road in v. alpha fades the two edges into
/// the ground.
struct Look {
    std::array<float, 3> base;
    float grain;
    bool centreLine;
    bool sleepers;
    bool profile;
};

/// The rails of a profile texture: the part of u that the rail profile's sides and tops take (see
/// railProfile), in the colour of worn steel, so that the rails read against the ballast without a glint.
constexpr std::array<float, 3> kSteel = {0.52f, 0.50f, 0.48f};
bool onRail(float across) { return (across > 0.29f && across < 0.37f) || (across > 0.63f && across < 0.71f); }

RgbaImage colour(const Look& look, uint32_t seed) {
    RgbaImage image{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int acrossTexel = look.profile ? x : y;
            const int along = look.profile ? y : x;
            const float across = (float(acrossTexel) + 0.5f) / kSide;
            float shade = 1.0f + look.grain * (noise(x, y, seed) - 0.5f);
            if (look.centreLine && std::fabs(across - 0.5f) < 0.025f && (along / (8 * kPattern)) % 2 == 0) {
                shade = 2.4f;
            }
            if (look.sleepers && (along % (16 * kPattern)) < 5 * kPattern) {
                shade *= 0.55f;
            }
            const bool steel = look.profile && onRail(across);
            const float edge = std::min(across, 1.0f - across);
            uint8_t* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) {
                p[c] = byte(steel ? kSteel[size_t(c)] : look.base[size_t(c)] * shade);
            }
            p[3] = byte(edge * 12.0f);
        }
    }
    return image;
}

/// A bump texture: a normal map (0.5, 0.5, 1 flat) from the grain's slope.
RgbaImage bump(float grain, uint32_t seed) {
    RgbaImage image{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = grain * (noise(x + 1, y, seed) - noise(x, y, seed));
            const float dy = grain * (noise(x, y + 1, seed) - noise(x, y, seed));
            uint8_t* p = image.at(x, y);
            p[0] = byte(0.5f - 0.5f * dx);
            p[1] = byte(0.5f - 0.5f * dy);
            p[2] = 255;
            p[3] = 255;
        }
    }
    return image;
}

/// The rail's cross-section: two rails 1.5 m apart on a ballast bank 0.6 m high (which also keeps the track
/// clear of the coarser levels of the ground far off), as one face group whose first half of vertices is the
/// section at x = -0.5 and whose second half is the same section at x = +0.5.
MeshDescription railProfile() {
    // Section points (lateral y, height z, normal y, normal z, texture u).
    struct Point {
        float y, z, ny, nz, u;
    };
    const Point section[] = {
        {-2.4f, 0.0f, -0.55f, 0.83f, 0.0f}, {-1.5f, 0.6f, 0.0f, 1.0f, 0.15f}, {1.5f, 0.6f, 0.0f, 1.0f, 0.85f},
        {2.4f, 0.0f, 0.55f, 0.83f, 1.0f},   {-0.8f, 0.6f, -1.0f, 0.0f, 0.3f}, {-0.8f, 0.75f, 0.0f, 1.0f, 0.32f},
        {-0.7f, 0.75f, 0.0f, 1.0f, 0.34f},  {-0.7f, 0.6f, 1.0f, 0.0f, 0.36f}, {0.7f, 0.6f, -1.0f, 0.0f, 0.64f},
        {0.7f, 0.75f, 0.0f, 1.0f, 0.66f},   {0.8f, 0.75f, 0.0f, 1.0f, 0.68f}, {0.8f, 0.6f, 1.0f, 0.0f, 0.7f},
    };
    const int n = int(std::size(section));
    MeshGroup g;
    for (float x : {-0.5f, 0.5f}) {
        for (const Point& p : section) {
            g.vertices.push_back({x, p.y, p.z, 0.0f, p.ny, p.nz});
            g.uv.push_back({p.u, x + 0.5f});
        }
    }
    // Strips between consecutive section points: the bed (0-1-2-3) and each rail's sides and top.
    const int strips[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {8, 9}, {9, 10}, {10, 11}};
    for (const auto& s : strips) {
        const int a = s[0], b = s[1];
        // Counter-clockwise seen from outside, as the flat roads' ribbons.
        g.faces.push_back({a, n + b, b});
        g.faces.push_back({a, n + a, n + b});
    }
    MeshDescription mesh;
    mesh.lods.resize(1);
    mesh.lods[0].materials = {{"rail"}};
    mesh.lods[0].groups.push_back(g);
    return mesh;
}

}  // namespace

void makeRoadAssets(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "maps" / "roads";
    const struct {
        const char* name;
        Look look;
        float grain;
    } types[] = {
        {"road_asphalt", {{0.23f, 0.23f, 0.24f}, 0.35f, true, false, false}, 0.6f},
        {"road_dirt", {{0.45f, 0.36f, 0.25f}, 0.5f, false, false, false}, 1.0f},
        {"road_rail", {{0.36f, 0.32f, 0.29f}, 0.4f, false, true, true}, 0.8f},
        {"road_bank", {{0.38f, 0.40f, 0.28f}, 0.45f, false, false, false}, 0.9f},
    };
    uint32_t seed = 11;
    for (const auto& t : types) {
        TgaOptions options;
        options.depth = 32;
        options.alphaBits = 8;
        save(folder / (std::string(t.name) + ".tga"), writeTga(colour(t.look, seed), options));
        save(folder / (std::string(t.name) + "_bump.tga"), writeTga(bump(t.grain, seed + 1), options));
        seed += 2;
    }
    save(folder / "rail.msh", MeshWriter::text(railProfile()));
    save(folder / "rail.sim", MeshWriter::sim("rail"));
}

}  // namespace assetgen
