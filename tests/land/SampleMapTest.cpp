#include <cmath>

#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/BlockCodecs.h"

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
    // Every block has its road; the pass map marks it.
    const uint8_t roadCell = hf.GetMapTValue(64, 64);
    EXPECT_TRUE(roadCell & (64 | 128)) << int(roadCell);
}

}  // namespace
}  // namespace landtest
