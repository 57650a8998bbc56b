// A block's river banks and roads from its block files: the river-bank mesh from gen_river_bank, none
// without that data, and neither step touching the other's mesh; nothing at all while no roads exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/THFBlock.h"
#include "roads/road/PackedBlockMesh.h"
#include "roads/road/RoadManager.h"
#include "support/OffscreenContext.h"

namespace landtest {
namespace {

/// One river-bank triangle of road type 3 in block (0, 0).
std::vector<uint8_t> bankBuffer() {
    roadpack::BlockMeshData d;
    for (int k = 0; k < 3; ++k) {
        RoadVert v{};
        v.x = 100.0f + 10.0f * float(k);
        v.y = 200.0f + 5.0f * float(k & 1);
        v.nz = 1.0f;
        v.colour = 0xFFFFFFFF;
        d.vertices.push_back(v);
    }
    d.indices[3] = {0, 1, 2};
    return roadpack::EncodeUnpackBuffer(d, 0, 0);
}

class RiverBanks : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        dornel::test::mapStockAssets();
        MapLayout layout;
        layout.iMax = layout.jMax = 0;
        const std::string ini = writeMap(layout);
        lw::writeFile(bankFile(), bankBuffer());
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 0, 0);
    }
    std::filesystem::path bankFile() const { return lw::blockFile(m_dir.path() / "map", "gen_river_bank", 0, 0); }
    THFBlock& block() { return *m_map.heightField().blocks().block(0, 0); }
    land::MapData m_map;
};

TEST_F(RiverBanks, TheBankMeshComesFromTheBlockFileAndGoesWithoutIt) {
    // Without roads neither step does anything.
    block().LoadRiverBanks();
    EXPECT_FALSE(block().riverBanks);
    auto roads = std::make_unique<RoadManager>(nullptr);
    block().LoadRiverBanks();
    ASSERT_TRUE(block().riverBanks);
    EXPECT_EQ(block().riverBanks->block.types, (std::vector<int>{3}));
    EXPECT_EQ(block().riverBanks->block.mesh->vertices().size(), 3u);
    // The road step leaves the banks; the block has no road data, so no road mesh.
    block().LoadRoads();
    EXPECT_FALSE(block().roads);
    EXPECT_TRUE(block().riverBanks);
    // Without the file the block loses the mesh it had.
    std::filesystem::remove(bankFile());
    block().LoadRiverBanks();
    EXPECT_FALSE(block().riverBanks);
}

}  // namespace
}  // namespace landtest
