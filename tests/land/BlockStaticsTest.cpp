#include <cmath>
#include <set>

#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/StaticObjectTable.h"
#include "support/LogCapture.h"

namespace landtest {
namespace {

const land::StaticObjectInfo* tableLookup(int32_t fingerprint) {
    static const land::StaticObjectInfo small{901, -2, -2, 2, 2};
    static const land::StaticObjectInfo house{902, -8, -6, 8, 6};
    return fingerprint == 11 ? &small : fingerprint == 12 ? &house : nullptr;
}

/// One texture type (7) whose pattern has a small object at pattern x 2100 and one left out of the table.
const land::TexturePattern* patternLookup(int type) {
    static const land::TexturePattern pattern = [] {
        land::TexturePattern p;
        p.templates = {{11, 2100, 2100, -90}, {99, 2200, 2100, 0}};
        std::fill(std::begin(p.tileStart), std::end(p.tileStart), -1);
        p.tileStart[0] = 0;
        return p;
    }();
    return type == 7 ? &pattern : nullptr;
}

class BlockStatics : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        MapLayout layout;
        layout.iMax = layout.jMax = 0;
        layout.heights = [](int gx, int) { return gx < 128 ? 0 : 4 * (gx - 128); };  // flat, then 4 units a sample
        const std::string ini = writeMap(layout);
        lw::writeFile(lw::blockFile(m_dir.path() / "map", "user_static", 0, 0),
                      lw::userStatics({{12, 300.5f, 40.25f, -90, 0, 73}, {11, 5000, 5000, 360, 0, -3}},
                                      {{11, 600, 20, 45, 0, 0}, {11, 610, 30, 50, 0, 0}, {13, 620, 40, 0, 0, 0},
                                       {11, 8000, 8000, 10, 0, 0}}));
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 0, 0);
        land::setStaticObjectLookup(tableLookup);
        land::setPatternLookup(patternLookup);
    }
    void TearDown() override {
        land::setStaticObjectLookup(nullptr);
        land::setPatternLookup(nullptr);
        LandTest::TearDown();
    }
    THFBlock& block() { return *m_map.heightField().blocks().block(0, 0); }
    /// Texture data of one layer of type 7 everywhere.
    void giveTextureData() {
        block().EnsureTextureData("test");
        land::TPerBlockTextureData& d = *block().GetData();
        d.indexMap.assign(272 * 272, 0);
        d.textureNumbers = {7};
        d.tileLayers.assign(1024, 1u);
    }
    land::MapData m_map;
};

TEST_F(BlockStatics, BuildingCodesPackAngleTileHeightAndPosition) {
    EXPECT_EQ(block().buildingCount(), 2);
    EXPECT_EQ(block().getBuildingCountInBlock(), 0);  // no texture data yet
    giveTextureData();
    const int count = block().getBuildingCountInBlock();
    const std::vector<land::BuildingCode>& codes = land::buildingBuffer();
    ASSERT_EQ(count, 2 + 4 * 4);  // two buildings, and the pattern object at four places along each axis
    EXPECT_EQ(codes[0].fingerprint, 12);
    EXPECT_EQ(codes[0].bits & 0x7FF, 1350u);            // -90 degrees is 270
    EXPECT_EQ(codes[0].bits >> 11 & 0x3FF, 1u);         // x 300 is in tile 1 of row 0
    EXPECT_EQ(codes[0].bits >> 22, 500u);               // a height offset of 73 is kept at 50
    EXPECT_EQ(codes[0].x, int16_t(44.5 * 125));
    EXPECT_EQ(codes[0].y, int16_t(40.25 * 125));
    EXPECT_EQ(codes[1].bits & 0x7FF, 1800u);            // 360 stays 360
    EXPECT_EQ(codes[1].bits >> 22, uint32_t(-30) & 0x3FF);
    EXPECT_EQ(block().statics()[0].heightOffset, 50.0f);
    std::set<int> xs;
    for (int k = 2; k < count; ++k) {
        const int tile = int(codes[size_t(k)].bits >> 11 & 0x3FF);
        xs.insert((tile % 32) * 256 + int(std::lround(codes[size_t(k)].x / 125.0)));
        EXPECT_EQ(codes[size_t(k)].bits >> 22, 0u);
    }
    EXPECT_EQ(xs, (std::set<int>{52, 2100, 4148, 6196}));

    int32_t offsets[1024];
    std::vector<land::BuildingCode> out(static_cast<size_t>(count));
    const int tiles = block().getBuildingBlocks(offsets, out.data());
    EXPECT_EQ(tiles, 2 + 16);
    EXPECT_EQ(offsets[0], 0);  // the pattern object at (52, 52)
    EXPECT_EQ(offsets[1], 3);  // then the building of tile 1, three words on
    EXPECT_EQ(offsets[2], -1);
    for (const land::BuildingCode& c : out) {
        EXPECT_EQ(c.bits >> 11 & 0x3FF, 0u);
    }
}

TEST(BlockStaticAngles, NormaliseAsWholeTurnsAddedOrTakenAway) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{-90, 270}, {360, 360}, {0, 0}, {720, 360}, {1080, 360}, {370, 10},
                          {-360, 0}, {-725, 355}, {3.0e9f, std::fmod(3.0e9f, 360.0f)}, {NAN, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(land::normaliseAngle(c.in), c.out) << c.in;
    }
}

TEST_F(BlockStatics, TilesListTheirUserAndPatternObjects) {
    float records[2050 * 5];
    EXPECT_EQ(block().GetTileStaticObjects(2, 0, records, 2050), 0);  // no texture data: nothing
    giveTextureData();
    // Tile (2, 0) holds three user objects, one of them missing from the table.
    ASSERT_EQ(block().GetTileStaticObjects(2, 0, records, 2050), 2);
    int32_t id;
    std::memcpy(&id, records, 4);
    EXPECT_EQ(id, 901);
    EXPECT_FLOAT_EQ(records[1], 600 - 512);
    EXPECT_FLOAT_EQ(records[3], 45);
    // The last tile with objects runs to the end of the records.
    ASSERT_EQ(block().GetTileStaticObjects(31, 31, records, 2050), 1);
    EXPECT_FLOAT_EQ(records[2], 8000 - 31 * 256);
    // Pattern tile 0 of a period: the template at (2100, 2100) sits 52 units into tile (8, 8).
    ASSERT_EQ(block().GetTileStaticObjects(8, 8, records, 2050), 1);
    EXPECT_FLOAT_EQ(records[1], 52);
    EXPECT_FLOAT_EQ(records[2], 52);
    EXPECT_EQ(block().GetTileStaticObjects(9, 8, records, 2050), 0);
    TBlockManager& m = m_map.heightField().blocks();
    EXPECT_EQ(m.GetTileStaticObjects(8, 8, records, 2050), 1);
    EXPECT_EQ(m.GetTileStaticObjects(-1, 8, records, 2050), 0);
    EXPECT_EQ(m.GetTileStaticObjects(1536, 8, records, 2050), 0);
    std::unordered_map<int, int> types;
    m.CollectStaticTypes(types);
    EXPECT_EQ(types.size(), 2u);
    EXPECT_TRUE(types.count(12));
}

TEST_F(BlockStatics, AnObjectMissingFromTheTableIsReportedOnceForEachTable) {
    giveTextureData();
    float records[2050 * 5];
    const auto frames = [&] {
        dornel::test::LogCapture log(1);
        for (int frame = 0; frame < 10; ++frame) {
            for (int tx : {8, 16}) {  // a tile of each of two pattern periods
                block().GetTileStaticObjects(tx, 8, records, 2050);
            }
        }
        return log.lines();
    };
    const std::vector<std::string> once = {"Error: (A) Finger 99 not found in StaticObjectData"};
    EXPECT_EQ(frames(), once);
    EXPECT_TRUE(frames().empty()) << "said already for this table";
    land::forgetReportedFingerprints();  // the table read again
    EXPECT_EQ(frames(), once);
    land::setStaticObjectLookup(tableLookup);
    EXPECT_EQ(frames(), once);
}

/// Type 7's pattern as above, and type 8, a grass whose two tufts lie 12 and 22 units into their tile.
const land::TexturePattern* grassLookup(int type) {
    static const land::TexturePattern grass = [] {
        land::TexturePattern p;
        p.name = "Meadow Grass";
        p.templates = {{11, 2060, 2080, 5}, {11, 2070, 2090, 6}};
        std::fill(std::begin(p.tileStart), std::end(p.tileStart), -1);
        p.tileStart[0] = 0;
        return p;
    }();
    return type == 8 ? &grass : patternLookup(type);
}

/// A tile-mask table where tile (8, 8) has the given cells (x, y of 2-unit cells) set.
std::vector<uint8_t> maskOfTile88(std::initializer_list<std::pair<int, int>> cells) {
    std::vector<std::vector<uint8_t>> tiles(1024);
    std::vector<uint8_t>& tile = tiles[8 * 32 + 8];
    tile.assign(land::kTileMaskBytes, 0);
    for (const auto& [x, y] : cells) {
        tile[size_t(y * 128 + x)] = 1;
    }
    const lw::Bytes table = lw::encodeTileMasks(tiles);
    return std::vector<uint8_t>(table.begin(), table.end());
}

// A tile's pattern objects keep out of the cells its occupancy mask marks; its grass grows where the grass
// mask says, after the pattern objects; and the caller's record count stops the list.
TEST_F(BlockStatics, TileObjectsKeepOutOfOccupiedCellsAndGrassFollowsItsMask) {
    struct Case {
        const char* what;
        bool occupied;  ///< the pattern object's cell (26, 26) is taken
        int maxRecords;
        std::vector<std::pair<float, float>> want;  ///< tile-local x, y
    };
    const Case cases[] = {
        {"pattern object, then the tuft its mask lets grow", false, 10, {{52, 52}, {12, 32}}},
        {"an occupied cell leaves the grass", true, 10, {{12, 32}}},
        {"one record asked for", false, 1, {{52, 52}}},
    };
    land::setPatternLookup(grassLookup);
    giveTextureData();
    land::TPerBlockTextureData& d = *block().GetData();
    d.textureNumbers = {7, 8};
    d.tileLayers.assign(1024, 3u);
    d.grassMask = maskOfTile88({{6, 16}});
    float records[10 * 5];
    for (const Case& c : cases) {
        d.occupancyMask = maskOfTile88(c.occupied ? std::initializer_list<std::pair<int, int>>{{26, 26}}
                                                  : std::initializer_list<std::pair<int, int>>{{0, 0}});
        const int n = block().GetTileStaticObjects(8, 8, records, c.maxRecords);
        ASSERT_EQ(n, int(c.want.size())) << c.what;
        for (int k = 0; k < n; ++k) {
            int32_t id;
            std::memcpy(&id, &records[k * 5], 4);
            EXPECT_EQ(id, 901) << c.what;
            EXPECT_FLOAT_EQ(records[k * 5 + 1], c.want[size_t(k)].first) << c.what << " " << k;
            EXPECT_FLOAT_EQ(records[k * 5 + 2], c.want[size_t(k)].second) << c.what << " " << k;
        }
    }
}

TEST(PassMapMarks, RoadsAndSteepGround) {
    struct Case {
        const char* what;
        int slope;          ///< a quarter unit per sample east of x = 4096
        uint8_t roadCell;   ///< its type before
        int16_t roadType;
        uint8_t roadWant, flatWant, steepWant;
    };
    const Case cases[] = {
        {"road of type 1 in a steep cell", 1, 8, 1, 72, 1, 1},
        {"road of type 0", 1, 1, 0, 129, 1, 1},
        {"fixed cell keeps 28", 1, 28, 1, 28, 1, 1},
        {"steep ground", 80, 1, 1, 65, 1, 8},
    };
    for (const Case& c : cases) {
        THFBlock b(nullptr, 0, 0);
        std::vector<uint16_t> h(257 * 257), user(257 * 257, THFBlock::kNoUserHeight);
        for (int r = 0; r < 257; ++r) {
            for (int col = 0; col < 257; ++col) {
                h[size_t(r * 257 + col)] = uint16_t(col < 128 ? 0 : c.slope * (col - 128) / 4);
            }
        }
        b.LoadHeightMapFromCache(h.data(), user.data());
        auto types = std::make_unique<uint8_t[]>(128 * 128);
        std::fill(types.get(), types.get() + 128 * 128, uint8_t(1));
        types[3] = c.roadCell;
        std::vector<std::vector<lw::RoadItem>> cells(16384);
        cells[3] = {{1, 1, 0.5f, 4, c.roadType}};
        lw::Bytes hash = lw::roadHash(cells);
        std::vector<uint8_t> road(hash.begin(), hash.end());
        b.SetTerrainMaps(nullptr, &types, &road);
        b.MarkPassMap();
        EXPECT_EQ(b.typeMap()[3], c.roadWant) << c.what;
        EXPECT_EQ(b.typeMap()[10], c.flatWant) << c.what;
        EXPECT_EQ(b.typeMap()[100 * 128 + 100], c.steepWant) << c.what;
    }
}

}  // namespace
}  // namespace landtest
