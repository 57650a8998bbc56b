#include <cmath>

#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/SplinesFile.h"
#include "land/blocks/BlockCodecs.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/pathfind/PathFind.h"
#include "roads/road/PackedBlockMesh.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace landtest {
namespace {

const char* const kSampleIni = "assets/maps/sample/load.ini";  // the tests run in the build folder

class SampleMap : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        land::setLandscapeFactory([]() -> land::MapLandscape* { return s_map; });
        s_map = &m_map;
        ASSERT_EQ(corelib::wLand_LoadMap(kSampleIni), 1);
        land::setLandscapeFactory(nullptr);
    }
    static inline land::MapData* s_map = nullptr;
    land::MapData m_map;
};

TEST_F(SampleMap, LoadsWithWaterTablesThatAgreeWithTheSpans) {
    HFLand& hf = m_map.heightField();
    int i0, j0, i1, j1;
    hf.GetLoadedBlocks(&i0, &j0, &i1, &j1);
    EXPECT_EQ(i1 - i0 + 1, 4);
    EXPECT_EQ(j1 - j0 + 1, 4);
    EXPECT_GE(m_map.labels().GetLabelCount(), 4);
    int water = 0, dry = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            std::vector<uint16_t> table;
            std::vector<uint8_t> pages;
            int tiles = 0;
            ASSERT_TRUE(m_map.storage().ReadWaterFile(i, j, table, pages, tiles)) << i << " " << j;
            const THFBlock* b = hf.blocks().block(i, j);
            // Every cell of the table against the spans at a point inside it: land, water, or its page.
            for (int cy = 0; cy < 256; cy += 3) {
                for (int cx = 0; cx < 256; cx += 3) {
                    const uint16_t v = table[size_t(cy * 256 + cx)];
                    for (int s = 0; s < 4; ++s) {
                        const double lx = cx * 32 + 1 + s * 8, ly = cy * 32 + 1 + ((s * 5) % 4) * 8;
                        const bool spans = b->IsWater(lx, ly);
                        if (v < 2) {
                            // A cell without a page is wholly one or the other, up to the cells the
                            // reader's page limit turned into their majority.
                            if (tiles < 500) {
                                ASSERT_EQ(spans, v == 1) << i << " " << j << " " << cx << " " << cy;
                            }
                        } else {
                            ASSERT_LT(v - 2, tiles);
                            const int px = int((lx - cx * 32) * 2), py = int((ly - cy * 32) * 2);
                            const uint8_t page = pages[size_t((v - 2) * 4096 + py * 64 + px)];
                            EXPECT_EQ(spans, page == 255) << i << " " << j << " " << lx << " " << ly;
                        }
                        (spans ? water : dry)++;
                    }
                }
            }
        }
    }
    EXPECT_GT(water, 1000);  // the sea, the lake and the river
    EXPECT_GT(dry, water);
}

TEST_F(SampleMap, HasHillsACliffCoastAndFlatPlaces) {
    HFLand& hf = m_map.heightField();
    float highest = 0;
    float lowest = hf.GetHeightMinMax(2 * 8192 + 100, 3 * 8192 + 100, 0, 0, 0, &highest);
    EXPECT_GT(highest - lowest, 150);  // hills in the north
    // Somewhere on the eastern coast the ground climbs 40 units within 96.
    bool cliff = false;
    for (double x = 18000; x < 30000 && !cliff; x += 97) {
        for (double y = 3000; y < 8000 && !cliff; y += 32) {
            cliff = hf.HQ(float(x), float(y + 96)) - hf.HQ(float(x), float(y)) > 40;
        }
    }
    EXPECT_TRUE(cliff);
    // The airfield's strip is level.
    const float strip = hf.HQ(23000, 15500);
    for (float dx = -1200; dx <= 1200; dx += 150) {
        EXPECT_NEAR(hf.HQ(23000 + dx, 15500), strip, 1.0f) << dx;
    }
    // Buildings were read for the village's block.
    EXPECT_GT(hf.blocks().block(0, 1)->buildingCount(), 5);
    EXPECT_EQ(hf.blocks().block(0, 1)->statics().size(), size_t(hf.blocks().block(0, 1)->buildingCount()));
    // The pass map marks the cells the roads cross for wheeled movers (128: the lane north of the village
    // road, and that road) and the railway's for trains (64).
    const struct {
        int x, y;
        uint8_t way;
    } marks[] = {{12150, 12400, 128}, {10500, 13100, 128}, {6000, 9850, 64}};
    for (const auto& m : marks) {
        const uint8_t cell = hf.GetMapTValue(m.x / 64, m.y / 64);
        EXPECT_EQ(cell & (64 | 128), m.way) << m.x << " " << m.y << ": " << int(cell);
    }
}

TEST_F(SampleMap, WheeledMoversCrossTheRiverOnTheRoadAndNowhereElse) {
    namespace pf = corelib::pathfind;
    constexpr int kCells = 4 * 128;
    constexpr float kCell = 64.0f;
    constexpr uint8_t kOutsideWater = 7 << 2;
    HFLand& hf = m_map.heightField();
    std::vector<uint8_t> bytes(size_t(kCells) * kCells);
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            bytes[size_t(y * kCells + x)] = hf.GetMapTValue(x, y);
        }
    }
    // The river's cells in the row 20 km north, far from the road: water, terrain class 7.
    const int row = int(20000 / kCell);
    int west = -1, east = -1;
    for (int x = int(16000 / kCell); x < int(21000 / kCell); ++x) {
        if (((bytes[size_t(row * kCells + x)] >> 2) & 7) == 7) {
            west = west < 0 ? x : west;
            east = x;
        }
    }
    ASSERT_GE(west, 0) << "the river is water on the pass map";
    EXPECT_LT(east - west, 4) << "a river a few cells wide";
    pf::PathFind_SetMap(bytes.data(), 0, kOutsideWater, kCells, kCells, kCell, 5.0f, nullptr, 0);
    auto centre = [&](int c) { return (float(c) + 0.5f) * kCell; };
    const float y = centre(row);
    EXPECT_EQ(pf::PathFind_SetStartPoint(1, centre(west), y), 0) << "no wheels on the water";
    ASSERT_EQ(pf::PathFind_SetStartPoint(0, centre(west - 3), y), 1);
    int count = 0;
    const pf::PathNode* nodes = pf::PathFind_BuildPath(0, centre(east + 3), y, &count);
    ASSERT_NE(nodes, nullptr);
    double length = 0.0;
    for (int k = 1; k < count; ++k) {
        length += std::hypot(double(nodes[k].x) - nodes[k - 1].x, double(nodes[k].y) - nodes[k - 1].y);
    }
    // Not straight over (a few hundred metres) but round by the road's crossing or the river's head.
    EXPECT_GT(length, 5000.0) << count << " nodes";
    pf::PathFind_UnloadMap();
}

/// The decoded road or bank mesh of block (i, j) from its block file; empty without one.
roadpack::BlockMeshData blockMesh(land::BlockDataStorage& storage, int kind, int i, int j) {
    roadpack::BlockMeshData mesh;
    std::vector<uint8_t> bytes;
    if (!storage.ReadWhole(kind, i, j, bytes)) {
        return mesh;
    }
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const uint8_t* packed = nullptr;
    size_t size = 0;
    EXPECT_TRUE(roadpack::MeshOfUnpackBuffer(words.data(), bytes.size(), &packed, &size)) << i << " " << j;
    EXPECT_TRUE(roadpack::DecodeBlockMesh(packed, size, i, j, mesh)) << i << " " << j;
    return mesh;
}

TEST_F(SampleMap, RoadsAndBanksLieOnTheGround) {
    HFLand& hf = m_map.heightField();
    constexpr int kRail = 2;  // a profile type: centre-line point pairs, set on the ground by the engine
    // The ZOffset of each ribbon type in the stock road-type file (road, dirt, -, embankment); stored heights
    // are cut to 1/128 m.
    constexpr float kOffset[] = {0.05f, 0.03f, 0.0f, 0.02f};
    constexpr float kPacking = 1.0f / 128.0f + 1e-3f;
    size_t triangles[roadpack::kTypes] = {};
    size_t vertices = 0, onGround = 0, lifted = 0, railPairs = 0;
    float highestLift = 0;
    for (int kind : {int(land::kGenRoads), int(land::kGenRiverBank)}) {
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const roadpack::BlockMeshData mesh = blockMesh(m_map.storage(), kind, i, j);
                std::vector<int> typeOf(mesh.vertices.size(), -1);
                for (int t = 0; t < roadpack::kTypes; ++t) {
                    if (t == kRail) {
                        EXPECT_EQ(mesh.indices[t].size() % 2, 0u);
                        railPairs += mesh.indices[t].size() / 2;
                        continue;
                    }
                    EXPECT_EQ(mesh.indices[t].size() % 3, 0u);
                    triangles[t] += mesh.indices[t].size() / 3;
                    for (uint32_t index : mesh.indices[t]) {
                        typeOf[index] = t;
                    }
                }
                for (size_t k = 0; k < mesh.vertices.size(); ++k) {
                    if (typeOf[k] < 0) {
                        continue;
                    }
                    ASSERT_LT(size_t(typeOf[k]), std::size(kOffset));
                    const RoadVert& v = mesh.vertices[k];
                    // Never under the ground as drawn plus the type's offset; only a bridge's deck well over it.
                    const float lift = v.z - hf.HQ(v.x, v.y) - kOffset[typeOf[k]];
                    ASSERT_GT(lift, -kPacking) << v.x << " " << v.y;
                    onGround += lift < kPacking ? 1 : 0;
                    lifted += lift > 1.5f ? 1 : 0;
                    highestLift = std::max(highestLift, lift);
                    ++vertices;
                }
            }
        }
    }
    EXPECT_GT(triangles[0], 1000u);  // the road
    EXPECT_GT(triangles[1], 1000u);  // lanes
    EXPECT_GT(triangles[3], 1000u);  // banks
    EXPECT_GT(railPairs, 500u);  // the railway south of the village
    // Off the bridge every ribbon lies its offset over the ground: a road does not float near by.
    EXPECT_GT(onGround * 100, vertices * 97);
    // The bridge: its deck stands over the river's channel, and it is a small part of the net.
    EXPECT_GT(lifted, 20u);
    EXPECT_LT(lifted * 50, vertices);
    EXPECT_GT(highestLift, 3.0f);
    EXPECT_LT(highestLift, 15.0f);
}

}  // namespace
}  // namespace landtest

namespace {

/// Whether p lies inside the triangle by more than margin metres (a negative margin takes points near it too).
bool inside(const RoadVert& p, const RoadVert& a, const RoadVert& b, const RoadVert& c, float margin = 0.05f) {
    // Signed distances from the three edges; the default margin is the packing's rounding.
    auto side = [&](const RoadVert& u, const RoadVert& w) {
        return ((w.x - u.x) * (p.y - u.y) - (w.y - u.y) * (p.x - u.x)) / std::hypot(w.x - u.x, w.y - u.y);
    };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    return (s0 > margin && s1 > margin && s2 > margin) || (s0 < -margin && s1 < -margin && s2 < -margin);
}

}  // namespace

namespace landtest {
namespace {

TEST_F(SampleMap, RoadTexturesRunOnAndLanesMeetTheRoadEdgeToEdge) {
    // Block (1, 1) holds the crossroad of the lane and the village road.
    const roadpack::BlockMeshData mesh = blockMesh(m_map.storage(), land::kGenRoads, 1, 1);
    ASSERT_FALSE(mesh.indices[0].empty());
    ASSERT_FALSE(mesh.indices[1].empty());
    for (int t : {0, 1}) {
        const auto& list = mesh.indices[t];
        for (size_t k = 0; k + 2 < list.size(); k += 3) {
            // v climbs along a road and starts again at 16 on a doubled row: a triangle never spans the wrap.
            const float v0 = mesh.vertices[list[k]].v, v1 = mesh.vertices[list[k + 1]].v,
                        v2 = mesh.vertices[list[k + 2]].v;
            ASSERT_LE(std::max({v0, v1, v2}) - std::min({v0, v1, v2}), 1.0f) << t << " " << k;
        }
    }
    // No lane vertex lies inside the road, and some lie on its edge: the junction has neither overlap nor gap.
    std::map<std::pair<int, int>, std::vector<size_t>> roadCells;
    const auto& road = mesh.indices[0];
    for (size_t k = 0; k + 2 < road.size(); k += 3) {
        const RoadVert& a = mesh.vertices[road[k]];
        roadCells[{int(a.x / 16), int(a.y / 16)}].push_back(k);
    }
    int onEdge = 0;
    for (uint32_t index : mesh.indices[1]) {
        const RoadVert& p = mesh.vertices[index];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto found = roadCells.find({int(p.x / 16) + dx, int(p.y / 16) + dy});
                if (found == roadCells.end()) {
                    continue;
                }
                for (size_t k : found->second) {
                    const RoadVert &a = mesh.vertices[road[k]], &b = mesh.vertices[road[k + 1]],
                                   &c = mesh.vertices[road[k + 2]];
                    ASSERT_FALSE(inside(p, a, b, c)) << p.x << " " << p.y;
                    onEdge += std::min({std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y),
                                        std::hypot(p.x - c.x, p.y - c.y)}) < 4.5f
                                  ? 1
                                  : 0;
                }
            }
        }
    }
    EXPECT_GT(onEdge, 0);
}

TEST_F(SampleMap, SplinesFileNamesTheRoadsAndTheirCrossroads) {
    land::SplinesFile file;
    file.Open("assets/maps/sample/splines.tbin");
    const std::vector<uint8_t> elements = file.Read(land::SplinesFile::kElements);
    const std::vector<uint8_t> cross = file.Read(land::SplinesFile::kCrossroads);
    file.Close();
    TLinearObjectManager linear;
    linear.LoadFromBuffer(elements.data(), elements.size(), cross.data(), cross.size(), nullptr, 0);
    EXPECT_EQ(linear.elementCount, 7);  // the village road, five lanes and the railway
    // The lane that crosses the road and the lane that leaves it; each crossing lies on the road's mesh.
    ASSERT_EQ(linear.crossroads.count, 2u);
    for (cross_road_t* c : linear.crossroads) {
        RoadVert p{};
        p.x = c->point.x;
        p.y = c->point.y;
        const roadpack::BlockMeshData mesh =
            blockMesh(m_map.storage(), land::kGenRoads, int(p.x / 8192), int(p.y / 8192));
        bool onRoad = false;
        const auto& road = mesh.indices[0];
        for (size_t k = 0; k + 2 < road.size() && !onRoad; k += 3) {
            onRoad = inside(p, mesh.vertices[road[k]], mesh.vertices[road[k + 1]], mesh.vertices[road[k + 2]], -0.1f);
        }
        EXPECT_TRUE(onRoad) << p.x << " " << p.y;
    }
}

}  // namespace
}  // namespace landtest
