// The forest over a loaded height field: the block's announcement, its pattern trees and user trees as the
// landscape lists them per tile, and their feet on the ground.
#include <cmath>
#include <fstream>

#include "ForestFixture.h"
#include "land/MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/StaticObjectTable.h"

namespace foresttest {
namespace {

/// Fingerprints 21 and 22 are the two species (table ids 0 and 1).
const land::StaticObjectInfo* treeTable(int32_t fingerprint) {
    // Static, because the lookup hands out pointers to these entries that must outlive the call.
    // An unknown fingerprint gives null.
    static const land::StaticObjectInfo tall{0, -5, -5, 5, 5};
    static const land::StaticObjectInfo bush{1, -1, -1, 1, 1};
    return fingerprint == 21 ? &tall : fingerprint == 22 ? &bush : nullptr;
}

/// Texture type 7: in pattern tile 0 a tall tree at (2100, 2100) and a bush at (2200, 2150).
const land::TexturePattern* woods(int type) {
    // Built once, on the first call, so each lookup of type 7 returns the same address.
    static const land::TexturePattern pattern = [] {
        land::TexturePattern p;
        p.templates = {{21, 2100, 2100, 30}, {22, 2200, 2150, 0}};
        // The fill must come before the next line, which gives tile 0 its start in the template
        // list; the other tiles keep -1 and list no trees.
        std::fill(std::begin(p.tileStart), std::end(p.tileStart), -1);
        p.tileStart[0] = 0;
        return p;
    }();
    return type == 7 ? &pattern : nullptr;
}

// Runs the forest on a real height field instead of FakeLand. It derives from the land fixture,
// not from ForestTest, so it keeps its own forest and its own list of memory files to delete.
class ForestOnLand : public landtest::LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        landtest::MapLayout layout;
        layout.iMax = layout.jMax = 0;
        // The ground rises along both axes, so a tree given the height of a distant place would
        // show. The divisions are whole-number ones: gx 0 to 3 all add 0.
        layout.heights = [](int gx, int gy) { return 20 + gx / 4 + gy / 8; };
        const std::string ini = writeMap(layout);
        for (const auto& [name, desc] : {std::pair{"Tall", speciesDesc(20, 5, true, true, 1)},
                                         std::pair{"Bush", speciesDesc(2, 1, false, false, 0)}}) {
            const std::string path = std::string("$core/tests/forest/") + name + ".srt";
            const std::string bytes = assetgen::writeTreeSpecies(desc);
            std::memcpy(SFS_newMemFile(path.c_str(), nullptr, int(bytes.size())), bytes.data(), bytes.size());
            m_files.push_back(path);
        }
        // Appended to the ini that writeMap produced. The unnamed stream closes at the end of this
        // statement, so the text is on disk before Init reads it. The bare Tree2 to Tree6 lines
        // clear the default species, which leaves exactly two.
        std::ofstream(ini, std::ios::app) << "[TREES]\nTree0 $core/tests/forest/Tall.srt\nTree1 "
                                             "$core/tests/forest/Bush.srt\nTree2\nTree3\nTree4\nTree5\nTree6\n";
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 0, 0);
        land::setStaticObjectLookup(treeTable);
        land::setPatternLookup(woods);
        THFBlock& b = block();
        // The texture data has to exist before GetData is dereferenced below.
        b.EnsureTextureData("test");
        land::TPerBlockTextureData& d = *b.GetData();
        // Each index is 0 and the only texture number is 7, the one type for which woods has a
        // pattern.
        d.indexMap.assign(272 * 272, 0);
        d.textureNumbers = {7};
        d.tileLayers.assign(1024, 1u);
    }
    void TearDown() override {
        // The forest goes first, since it was built on the height field that m_map owns.
        forest.reset();
        land::setStaticObjectLookup(nullptr);
        land::setPatternLookup(nullptr);
        for (const std::string& f : m_files) {
            SFS_delMemFile(f.c_str());
        }
        LandTest::TearDown();
    }
    // Valid only once LoadTriangulation has run in SetUp.
    THFBlock& block() { return *m_map.heightField().blocks().block(0, 0); }

    land::MapData m_map;
    std::unique_ptr<SpeedTree_Wrapper> forest;
    std::vector<std::string> m_files;
};

// Both pattern trees fall in cell (8, 8), which spans 2048 to 2304 m on each axis. The cell goes
// from Empty to Ready when the block is announced, to Active when it is filled, and back to Empty
// when the block is unloaded.
TEST_F(ForestOnLand, AnnouncedBlocksGiveTheirPatternTreesStandingOnTheGround) {
    HFLand& field = m_map.heightField();
    forest = std::make_unique<SpeedTree_Wrapper>(&field);
    ASSERT_EQ(forest->Forest().SpeciesCount(), 2);
    EXPECT_EQ(forest->Cell(8, 8).state, Empty);
    forest->LoadBlockTrees(&block());
    ASSERT_EQ(forest->Cell(8, 8).state, Ready);
    ASSERT_TRUE(forest->SetCellState(8, 8, Active, 0));
    const ForestCell& cell = forest->Cell(8, 8);
    ASSERT_EQ(cell.instances.size(), 2u);
    ASSERT_EQ(cell.instances[0].size(), 1u);
    ASSERT_EQ(cell.instances[1].size(), 1u);
    const SpeedTree::Vec3 tall = cell.instances[0][0].GetPos();
    EXPECT_FLOAT_EQ(tall.x, 2100.0f);
    EXPECT_FLOAT_EQ(tall.y, 2100.0f);
    EXPECT_FLOAT_EQ(tall.z, field.HQ(2100.0f, 2100.0f));
    EXPECT_GT(tall.z, 20.0f);
    // The heading is kept as a byte over the full circle: 30 degrees is 0.5236 rad, times 255 /
    // 6.2832 gives 21.25, cut to 21.
    EXPECT_EQ(cell.instances[0][0].GetHeadingAngle(), uint8_t(30.0f * 0.017453292f * 255.0f / 6.2831853f));
    EXPECT_FLOAT_EQ(cell.instances[1][0].GetPos().x, 2200.0f);
    const std::vector<uint8_t>& density = forest->DensityBuffer();
    // A density texel covers 16 m, so 2100 / 16 = 131 in both row and column. The next line looks
    // 128 texels on, which is 2048 m, at texel 259.
    EXPECT_EQ(density[size_t(2100 / 16) * 512 + 2100 / 16], 1);  // every period of the block repeats the pattern
    EXPECT_EQ(density[size_t(2100 / 16 + 128) * 512 + 2100 / 16 + 128], 1);

    forest->UnloadBlockTrees(&block());
    EXPECT_EQ(forest->Cell(8, 8).state, Empty);
    EXPECT_TRUE(forest->Cell(8, 8).instances.empty());
}

}  // namespace
}  // namespace foresttest
