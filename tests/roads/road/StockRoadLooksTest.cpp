// The stock road textures and the sample map's road blocks agree on which way the texture runs: a flat
// road's ribbon carries the distance along the road in u and the place across it in v (0 at one edge, 1 at
// the other), a profile type's mesh carries its profile's u across and the distance in v. So the flat
// textures fade their alpha towards the edges of v and the rail's towards the edges of u.

#include "image/ImageFile.h"
#include "roads/road/PackedBlockMesh.h"

#include "RoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using roadtest::RoadFixture;

/// Alpha of texel (x, y) of a 32-bit image read red first.
struct Alpha {
    int side = 0;
    std::vector<uint8_t> rgba;
    int at(int x, int y) const { return rgba[size_t(y * side + x) * 4 + 3]; }
};

Alpha readAlpha(const std::string& name) {
    corelib::ImageFile file;
    file.Open(name.c_str());
    Alpha a;
    a.side = file.GetWd();
    EXPECT_EQ(file.GetHg(), a.side) << name;
    a.rgba.resize(size_t(a.side) * size_t(a.side) * 4);
    file.ReadStrip(a.rgba.data(), int(a.rgba.size()), 0, 0);
    return a;
}

TEST_F(RoadFixture, FlatTexturesFadeAcrossVAndTheRailsAcrossU) {
    const struct {
        const char* file;
        bool acrossV;
    } cases[] = {
        {"$core/maps/roads/road_asphalt.tga", true},
        {"$core/maps/roads/road_dirt.tga", true},
        {"$core/maps/roads/road_bank.tga", true},
        {"$core/maps/roads/road_rail.tga", false},
    };
    for (const auto& c : cases) {
        const Alpha a = readAlpha(c.file);
        ASSERT_GT(a.side, 2) << c.file;
        const int last = a.side - 1, mid = a.side / 2;
        // alpha(along, across) in texels.
        auto alpha = [&](int along, int across) { return c.acrossV ? a.at(along, across) : a.at(across, along); };
        for (int along : {0, mid, last}) {
            EXPECT_LT(alpha(along, 0), 32) << c.file << " edge at " << along;
            EXPECT_LT(alpha(along, last), 32) << c.file << " edge at " << along;
            EXPECT_EQ(alpha(along, mid), 255) << c.file << " middle at " << along;
            EXPECT_EQ(alpha(along, 1), alpha(0, 1)) << c.file << " the fade is the same all along";
        }
    }
}

struct SampleBlock {
    int i, j;
    roadpack::BlockMeshData mesh;
};

std::vector<SampleBlock> sampleRoadBlocks() {
    std::vector<SampleBlock> out;
    const auto folder = std::filesystem::current_path() / "assets" / "maps" / "sample" / "blocks" / "gen_roads";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SampleBlock b{};
        if (std::sscanf(entry.path().filename().string().c_str(), "%d-%d.block", &b.j, &b.i) != 2) {
            continue;
        }
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(words.data()));
        const uint8_t* mesh = nullptr;
        size_t size = 0;
        EXPECT_TRUE(roadpack::MeshOfUnpackBuffer(words.data(), bytes.size(), &mesh, &size)) << entry.path();
        EXPECT_TRUE(roadpack::DecodeBlockMesh(mesh, size, b.i, b.j, b.mesh)) << entry.path();
        out.push_back(std::move(b));
    }
    return out;
}

TEST_F(RoadFixture, TheSampleMapsRibbonsRunUAlongAndItsRailwayIsAChainOfPointPairs) {
    constexpr int kRoad = 0, kDirt = 1, kRail = 2;
    // The packed u and v step.
    constexpr float kStep = 1.0f / 4095.0f;
    // A profile road's distance unit: four widths of the rail's 4 m times its tile length of 0.25.
    constexpr double kRailUnit = 4.0;
    const std::vector<SampleBlock> blocks = sampleRoadBlocks();
    ASSERT_FALSE(blocks.empty());
    size_t ribbonVertices = 0, railPairs = 0;
    float longestU = 0.0f;
    for (const SampleBlock& b : blocks) {
        const auto& v = b.mesh.vertices;
        for (int type : {kRoad, kDirt}) {
            for (uint32_t index : b.mesh.indices[type]) {
                const RoadVert& p = v[index];
                const bool acrossPlace = std::fabs(p.v) <= kStep || std::fabs(p.v - 0.5f) <= kStep ||
                                         std::fabs(p.v - 1.0f) <= kStep;
                EXPECT_TRUE(acrossPlace) << "v " << p.v << " in block " << b.i << ", " << b.j;
                longestU = std::max(longestU, p.u);
                ++ribbonVertices;
            }
        }
        const auto& pairs = b.mesh.indices[kRail];
        ASSERT_EQ(pairs.size() % 2, 0u) << "block " << b.i << ", " << b.j;
        for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
            const RoadVert& s = v[pairs[k]];
            const RoadVert& e = v[pairs[k + 1]];
            const double ground = std::hypot(double(e.x) - s.x, double(e.y) - s.y);
            EXPECT_GT(ground, 0.5) << "pair " << k / 2 << " of block " << b.i << ", " << b.j;
            EXPECT_NEAR((double(e.u) - s.u) * kRailUnit, ground, 0.03) << "pair " << k / 2;
            ++railPairs;
        }
    }
    EXPECT_GT(ribbonVertices, 1000u);
    EXPECT_GT(longestU, 8.0f) << "u runs along the roads, over many road widths";
    EXPECT_GT(railPairs, 500u) << "a railway of some kilometres in steps of a few metres";
}

}  // namespace
