#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "MapFixture.h"
#include "land/HFLand.h"
#include "land/MapLoader.h"
#include "render/RenderStats.h"

namespace landtest {
namespace {

/// Loads the heights of a written map into a fresh height field.
void loadHeights(land::MapData& map, const std::string& ini, const MapLayout& layout) {
    corelib::LandConf::Init(ini.c_str());
    map.storage().InitStorage();
    map.heightField().LoadTriangulation(layout.iMin, layout.jMin, layout.iMax, layout.jMax);
    map.heightField().CreateQuadTree();
}

class HeightQueries : public LandTest {};

/// The cell rule done independently: the two triangles of the split, by barycentric weights.
double referenceHeight(const HeightFn& h, double x, double y) {
    const int gx = int(std::floor(x / 32)), gy = int(std::floor(y / 32));
    const double fx = x / 32 - gx, fy = y / 32 - gy;
    const double h00 = h(gx, gy), h10 = h(gx + 1, gy), h01 = h(gx, gy + 1), h11 = h(gx + 1, gy + 1);
    if (std::fabs(h11 - h00) > std::fabs(h01 - h10)) {
        return fx + fy < 1 ? h00 + fx * (h10 - h00) + fy * (h01 - h00)
                           : h11 + (1 - fx) * (h01 - h11) + (1 - fy) * (h10 - h11);
    }
    return fy > fx ? h00 + fy * (h01 - h00) + fx * (h11 - h01) : h00 + fx * (h10 - h00) + fy * (h11 - h10);
}

/// A plane is exact on every triangle, whichever diagonal a cell takes, and so is its normal.
TEST_F(HeightQueries, PlanesAreExactAcrossSeams) {
    const lw::HeightEncoding encodings[] = {lw::HeightEncoding::Words, lw::HeightEncoding::Deltas};
    std::mt19937 random(5);
    for (lw::HeightEncoding encoding : encodings) {
        SCOPED_TRACE(int(encoding));
        MapLayout layout;
        layout.encoding = encoding;
        layout.heights = [](int gx, int gy) { return 500 + 3 * gx - 2 * gy; };
        land::MapData map;
        loadHeights(map, writeMap(layout), layout);
        HFLand& hf = map.heightField();
        std::uniform_real_distribution<double> coord(40.0, 2 * 8192.0 - 40.0);
        for (int n = 0; n < 400; ++n) {
            const float x = float(coord(random));
            const float y = float(coord(random));
            const double want = 500 + 3 * double(x) / 32 - 2 * double(y) / 32;
            EXPECT_NEAR(hf.HQ(x, y), want, 1e-4 * std::fabs(want)) << x << " " << y;
            corelib::Vector3<float> normal;
            hf.GetNormal(0, x, y, &normal);
            const double len = std::sqrt(6.0 * 6.0 + 4.0 * 4.0 + 64.0 * 64.0);
            EXPECT_NEAR(normal.x, -6.0 / len, 1e-5);
            EXPECT_NEAR(normal.y, 4.0 / len, 1e-5);
            EXPECT_NEAR(normal.z, 64.0 / len, 1e-5);
        }
        // A point on the seam belongs to the next block and agrees with the plane.
        EXPECT_NEAR(hf.HQ(8192.0f, 96.0f), 500 + 3 * 256 - 2 * 3, 1e-3);
        EXPECT_NEAR(hf.HQ(2 * 8192.0f - 0.001f, 8192.0f), 500 + 3 * 512 - 2 * 256, 1e-2);
        corelib::LandConf::Shutdown();
    }
}

/// Uneven ground in every encoding, stored in 8 or 16 bits, against the rule done independently.
TEST_F(HeightQueries, UnevenGroundMatchesTheTrianglesInEveryEncoding) {
    struct Case {
        lw::HeightEncoding encoding;
        int amplitude;  ///< below 128 the blocks store 8-bit samples
        bool eightBit;
    };
    const Case cases[] = {
        {lw::HeightEncoding::Words, 900, false},
        {lw::HeightEncoding::Deltas, 100, true},
        {lw::HeightEncoding::Bytes, 120, true},
        {lw::HeightEncoding::Words, 60, true},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        MapLayout layout;
        layout.encoding = c.encoding;
        layout.heights = [&](int gx, int gy) {
            const double v = std::sin(gx * 0.05) * std::cos(gy * 0.07) + 0.3 * std::sin(gx * 0.31 + gy * 0.17);
            return c.amplitude + int(std::lround(v * c.amplitude / 1.3));
        };
        land::MapData map;
        loadHeights(map, writeMap(layout), layout);
        HFLand& hf = map.heightField();
        EXPECT_EQ(hf.blocks().block(1, 0)->is8bit(), c.eightBit);
        std::uniform_real_distribution<double> coord(0.0, 2 * 8192.0 - 0.01);
        for (int n = 0; n < 600; ++n) {
            const double x = coord(random), y = coord(random);
            EXPECT_NEAR(hf.HQ(float(x), float(y)), referenceHeight(layout.heights, float(x), float(y)), 1e-3)
                << x << " " << y;
        }
        corelib::LandConf::Shutdown();
    }
}

TEST_F(HeightQueries, CellRuleSplitsAlongTheFlatterDiagonal) {
    // One cell with corners h00 = 0, h10 = 10, h01 = 10, h11 = 0: the (0,0)-(1,1) diagonal is flat, so it splits
    // there; swapping to h00 = 10 makes the other diagonal the flat one. Ties split from (0, 0) to (1, 1).
    struct Case {
        int h00, h10, h01, h11;
        double fx, fy;
    };
    const Case cases[] = {
        {0, 10, 10, 0, 0.25, 0.5}, {10, 0, 0, 10, 0.25, 0.25}, {0, 5, 5, 10, 0.75, 0.25}, {0, 7, 3, 10, 0.6, 0.3},
        {0, 7, 3, 10, 0.3, 0.6},   {4, 4, 4, 4, 0.9, 0.1},
    };
    for (const Case& c : cases) {
        MapLayout layout;
        layout.iMax = layout.jMax = 0;
        layout.heights = [&](int gx, int gy) {
            if (gx > 1 || gy > 1) {
                return 0;
            }
            const int h[2][2] = {{c.h00, c.h01}, {c.h10, c.h11}};
            return h[gx][gy];
        };
        land::MapData map;
        loadHeights(map, writeMap(layout), layout);
        const THFBlock* b = map.heightField().blocks().block(0, 0);
        EXPECT_NEAR(b->GetHeight(32 * c.fx, 32 * c.fy), referenceHeight(layout.heights, 32 * c.fx, 32 * c.fy), 1e-9);
        corelib::LandConf::Shutdown();
    }
}

TEST_F(HeightQueries, MissingGroundAndRangesGiveTheirNeutralAnswers) {
    MapLayout layout;
    layout.iMin = layout.jMin = 1;
    layout.iMax = layout.jMax = 1;
    layout.heights = [](int, int) { return 300; };
    land::MapData map;
    HFLand& hf = map.heightField();
    EXPECT_EQ(hf.HQ(9000, 9000), -1.0f);  // before the triangulation
    loadHeights(map, writeMap(layout), layout);
    EXPECT_EQ(hf.HQ(9000, 9000), 300.0f);
    EXPECT_EQ(hf.HQ(100, 100), -32.0f);
    EXPECT_EQ(hf.HQ(-5, 9000), -32.0f);
    EXPECT_EQ(hf.HQ(NAN, 9000), -32.0f);
    EXPECT_EQ(hf.HQ(48 * 8192.0f, 9000), -32.0f);
    int i, j;
    EXPECT_FALSE(hf.GetBlockIndex(-1, 5, &i, &j));
    EXPECT_EQ(i, -10000);
    EXPECT_EQ(j, -10000);
    corelib::Vector3<float> n;
    hf.GetNormal(0, NAN, 0, &n);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_FALSE(hf.IsWater(100, 100));  // clamped onto the only block, which has heights but no water
    EXPECT_FALSE(hf.IsWater(9000, 9000));
    float highest = 0;
    EXPECT_EQ(hf.GetHeightMinMax(9000, 9000, 0, 0, 0, &highest), 300.0f);
    EXPECT_EQ(highest, 300.0f);
    EXPECT_EQ(hf.blocks().block(1, 1)->hMin(), 0.0f);  // a block's own range always holds 0
    EXPECT_EQ(hf.GetHeightMinMax(-9000, 9000, 0, 0, 0, &highest), 0.0f);
    EXPECT_EQ(highest, 0.0f);
    EXPECT_EQ(hf.GetMapTValue(0, 0), 1);
    EXPECT_EQ(hf.GetMapTValue(-1, 0), 28);  // left of the loaded range, not cell 127
    hf.SetMapTValue(-1, 0, 9);
    EXPECT_EQ(hf.GetMapTValue(127, 0), 1);
    EXPECT_EQ(hf.Trace({9000, 9000, 400}, {9000, 9000, 400.0005f}, n, 1.0f), 0);
}

// Every height query and every ray trace is counted for the statistics overlay, across frames.
TEST_F(HeightQueries, QueriesAndTracesAreCountedForTheOverlay) {
    MapLayout layout;
    layout.heights = [](int, int) { return 300; };
    land::MapData map;
    loadHeights(map, writeMap(layout), layout);
    HFLand& hf = map.heightField();
    const corelib::RenderStats::Counters before = corelib::RenderStats::counters();
    hf.HQ(100, 100);
    hf.HQ(-5, 100);  // off the grid counts too
    const corelib::RenderStats::Counters queried = corelib::RenderStats::counters();
    EXPECT_EQ(queried.heightQueries - before.heightQueries, 2u);
    EXPECT_EQ(queried.traces, before.traces);
    corelib::RenderStats::ResetFrame();
    corelib::Vector3<float> hit;
    EXPECT_EQ(hf.Trace({100, 100, 400}, {100, 100, 200}, hit, 1.0f), 1);
    const corelib::RenderStats::Counters traced = corelib::RenderStats::counters();
    EXPECT_EQ(traced.traces - before.traces, 1u) << "a new frame keeps the count";
    EXPECT_GE(traced.heightQueries, queried.heightQueries);
}

// Queries from many threads at once, more threads than the counter keeps apart and threads that have ended,
// are each counted once.
TEST_F(HeightQueries, QueriesFromManyThreadsAreEachCounted) {
    MapLayout layout;
    layout.heights = [](int, int) { return 300; };
    land::MapData map;
    loadHeights(map, writeMap(layout), layout);
    const HFLand& hf = map.heightField();
    constexpr int kThreads = 80, kQueries = 20000;
    const uint32_t before = corelib::RenderStats::counters().heightQueries;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&hf, t] {
            for (int q = 0; q < kQueries; ++q) {
                hf.HQ(float(100 + t), float(100 + q % 50));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(uint32_t(kThreads * kQueries), corelib::RenderStats::counters().heightQueries - before);
}

TEST_F(HeightQueries, EightBitStorageStartsAtRange256) {
    for (int range : {255, 256}) {
        MapLayout layout;
        layout.iMax = layout.jMax = 0;
        layout.heights = [&](int gx, int gy) { return gx == 7 && gy == 9 ? range : 0; };
        land::MapData map;
        loadHeights(map, writeMap(layout), layout);
        const THFBlock* b = map.heightField().blocks().block(0, 0);
        EXPECT_EQ(b->is8bit(), range < 256) << range;
        EXPECT_EQ(b->GetHeight(7 * 32, 9 * 32), double(range));
        corelib::LandConf::Shutdown();
    }
}

}  // namespace
}  // namespace landtest
