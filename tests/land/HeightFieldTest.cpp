#include <cmath>

#include "MapFixture.h"
#include "land/HFLand.h"
#include "land/HeightFieldSeams.h"
#include "land/LandScale.h"
#include "land/MapLoader.h"
#include "weather/wind/WindMan.h"

namespace landtest {
namespace {

class HeightField : public LandTest {
protected:
    /// Loads a 2 x 2 map whose blocks each stand at their own level: 100 i + 40 j (a step at each seam).
    void loadSteps() {
        corelib::LandConf::Init(writeSteps().c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 1, 1);
        m_map.heightField().CreateQuadTree();
    }
    /// Each block flat at its own level, its last sample row and column included.
    std::string writeSteps() {
        std::vector<lw::CacheBlock> blocks;
        for (int j = 0; j <= 1; ++j) {
            for (int i = 0; i <= 1; ++i) {
                lw::CacheBlock b;
                b.i = i;
                b.j = j;
                b.heights = lw::encodeHeights(std::vector<uint16_t>(257 * 257, uint16_t(100 * i + 40 * j + 10)),
                                              lw::HeightEncoding::Words);
                b.types = lw::encodeByteRuns(std::vector<uint8_t>(128 * 128, uint8_t(1 + i + 2 * j)));
                blocks.push_back(std::move(b));
            }
        }
        lw::writeFile(m_dir.path() / "steps" / "blocks" / "landcache.dat", lw::landCache(blocks));
        lw::writeText(m_dir.path() / "steps" / "load.ini", "[storage]\nrange 0 0 1 1\n");
        return (m_dir.path() / "steps" / "load.ini").string();
    }
    land::MapData m_map;
};

TEST_F(HeightField, ARayMissedByBothBlocksIsCaughtAtTheSeam) {
    loadSteps();
    HFLand& hf = m_map.heightField();
    // A level ray at 60 from block (0, 0) (ground 10) into block (1, 0) (ground 110): it meets the wall at x = 8192.
    corelib::Vector3<float> hit(0, 0, 0);
    ASSERT_EQ(hf.Trace({8000, 500, 60}, {8400, 500, 60}, hit, 1.0f), 1);
    EXPECT_NEAR(hit.x, 8192, 0.5);
    EXPECT_EQ(hit.z, 110.0f);
    // A ray that stops before the wall sees nothing, and one starting past its far end sees nothing either.
    EXPECT_EQ(hf.Trace({8000, 500, 60}, {8190, 500, 60}, hit, 1.0f), 0);
    // Coming down from the west over the higher block: it lands on that block's ground, not at the wall.
    ASSERT_EQ(hf.Trace({8100, 600, 300}, {8700, 600, 0}, hit, 1.0f), 1);
    EXPECT_GT(hit.x, 8192);
    EXPECT_NEAR(hit.z, 110, 1e-3);
}

TEST_F(HeightField, HeightRangesOfAMovingPointCoverTheNeighbours) {
    loadSteps();
    HFLand& hf = m_map.heightField();
    float highest = 0;
    // A circle around a point near the corner of all four blocks meets each of them.
    EXPECT_EQ(hf.GetHeightMinMax(8100, 8100, 0, 0, 300, &highest), 10.0f);
    EXPECT_EQ(highest, 150.0f);
    // A small circle inside one block sees only that block.
    EXPECT_EQ(hf.GetHeightMinMax(3000, 3000, 0, 0, 50, &highest), 10.0f);
    EXPECT_EQ(highest, 10.0f);
    // Moving east from inside block (0, 0): the block ahead is seen.
    EXPECT_EQ(hf.GetHeightMinMax(7900, 3000, 600, 0, 0, &highest), 10.0f);
    EXPECT_EQ(highest, 110.0f);
}

TEST_F(HeightField, AboveGroundPassMapAndGrassGrid) {
    loadSteps();
    HFLand& hf = m_map.heightField();
    float h = 0;
    EXPECT_TRUE(hf.IsAboveGround(9000, 100, 200, 5, &h));
    EXPECT_EQ(h, 110.0f);  // above the block's top: the top is reported
    EXPECT_FALSE(hf.IsAboveGround(9000, 100, 112, 5, &h));
    EXPECT_EQ(h, 110.0f);
    EXPECT_TRUE(hf.IsAboveGround(-100, -100, 3, 1, nullptr));  // no block: the ground is 0
    // The pass map counts cells from the corner of the loaded range, across blocks.
    EXPECT_EQ(hf.GetMapTValue(5, 5), 1);
    EXPECT_EQ(hf.GetMapTValue(130, 5), 2);
    EXPECT_EQ(hf.GetMapTValue(5, 200), 3);
    hf.SetMapTValue(200, 200, 77);
    EXPECT_EQ(hf.GetMapTValue(200, 200), 77);
    EXPECT_EQ(hf.GetMapTValue(256, 0), 28);
    EXPECT_EQ(hf.GetMapTValue(0, -128), 28);
    // The grass grid straddling a seam, and partly off the map.
    std::vector<float> grid(512 * 512);
    const float top = SampleGroundHeightGrid(hf, 8192 - 100, -20, grid.data(), 0.5f);
    EXPECT_EQ(top, 110.0f);
    EXPECT_EQ(grid[size_t(100 * 512 + 10)], 10.0f);    // x 7997, y 30: block (0, 0)
    EXPECT_EQ(grid[size_t(100 * 512 + 400)], 110.0f);  // x 8192 + 100: block (1, 0)
    EXPECT_EQ(grid[size_t(10 * 512 + 10)], -32.0f);    // y below 0: off the grid
}

TEST(HeightFieldObject, ScaleSizeDistancesAndOneExportedObject) {
    land::setScaleSize(32.0f);
    const double d = double(float(std::sqrt(2.0f) * 256.0f * 32.0f));
    const double want[4] = {1.9 * d, 2.2 * d, 4 * d, 6 * d};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(land::lodDistances()[k], float(want[k])) << k;
    }
    EXPECT_NEAR(land::lodDistances()[0], 22012.0, 0.5);
    EXPECT_NEAR(land::lodDistances()[3], 69511.4, 0.5);
    HFLand* a = land::createHFLand();
    EXPECT_EQ(land::createHFLand(), a);
    a->SetResolution(3.0f);
    EXPECT_EQ(a->GetResolution(), 3.0f);
    EXPECT_NEAR(a->blocks().lodDistances()[1], 25487.5, 0.5);  // the factor leaves the distances alone
    land::destroyHFLand(a);
    HFLand* b = land::createHFLand();
    EXPECT_EQ(b->GetResolution(), 1.0f);
    land::destroyHFLand(b);

    const std::vector<std::string> none = HalStatisticLines({});
    ASSERT_EQ(none.size(), 4u);
    EXPECT_EQ(none[0], "***** HAL Statistics *****");
    EXPECT_EQ(none[3], "All Memory Blocks: count = 0,  size in bytes = 0");
    const std::vector<std::string> two = HalStatisticLines({{100, 1u << 21, true}, {28, 1u << 22, false}});
    EXPECT_EQ(two[1], "MB #0: size=100, type = STATIC, status = LOCKED");
    EXPECT_EQ(two[2], "MB #1: size=28, type = SYSTEM, status = UNLOCKED");
    EXPECT_EQ(two[5], "All Memory Blocks: count = 2,  size in bytes = 128");
}

}  // namespace
}  // namespace landtest

namespace landtest {
namespace {

TEST_F(HeightField, PathfindingAndWindSeeTheLoadedBlocks) {
    land::HeightFieldTypeMaps maps(m_map.heightField());
    int i0, j0, i1, j1;
    EXPECT_FALSE(maps.loadedRange(&i0, &j0, &i1, &j1));  // nothing loaded yet
    loadSteps();
    land::setGlobalHeightField(&m_map.heightField());
    land::installHeightFieldSeams(maps);
    corelib::pathfind::LandTypeMaps* installed = corelib::pathfind::landTypeMaps();
    ASSERT_EQ(installed, &maps);
    ASSERT_TRUE(installed->loadedRange(&i0, &j0, &i1, &j1));
    EXPECT_EQ(i1, 1);
    ASSERT_NE(installed->blockTypes(1, 1), nullptr);
    EXPECT_EQ(installed->blockTypes(1, 1)[5], 4);
    EXPECT_EQ(installed->blockTypes(2, 1), nullptr);
    installed->setTypeValue(130, 3, 9);
    EXPECT_EQ(installed->typeValue(130, 3), 9);
    EXPECT_EQ(WindMan::GroundHeight(9000, 9000), 150.0f);
    land::removeHeightFieldSeams();
    land::setGlobalHeightField(nullptr);
    EXPECT_EQ(corelib::pathfind::landTypeMaps(), nullptr);
    EXPECT_EQ(WindMan::GroundHeight(9000, 9000), -1.0f);
}

}  // namespace
}  // namespace landtest
