/*
 * These tests write a small land map to a temporary folder, open it through the height field and
 * drive the land texture object against it with no device present. The fixture's three texture
 * records feed the list load, and the tests on ground types, patterns and preloaded statics build
 * on the table that load fills. Ground type queries read a block's own texture data only after the
 * block is marked loaded, so that test runs the list load first and the block load second. Message
 * boxes are captured in a shared list instead of being shown. The last tests call static functions
 * of the renderer and need neither map nor fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../MapFixture.h"
#include "../../file/FatalError.h"
#include "core/Error.h"
#include "core/Memory.h"
#include "land/MapLoader.h"
#include "land/textures/LandTextureObject.h"
#include "land/textures/LandTextureRenderer.h"
#include "writers/LandTexWriters.h"

namespace landtest {
namespace {

namespace tw = assetgen::landtex;

// Filled by keepBox for as long as the handler is installed. Tests clear it before each expected
// failure, so a size of 1 means that this one call showed exactly one box.
std::vector<std::string> g_boxes;
corelib::BoxAnswer keepBox(const char* text, const char*, corelib::BoxButtons) {
    g_boxes.emplace_back(text);
    return corelib::BoxAnswer::Ok;
}

/// A map of blocks (0, 0) and (1, 0) with heights, and block (0, 1) listed without; block (0, 0)'s texture map
/// holds texture 1 west of x = 4096 and texture 2 east of it.
class LandTextureObjectTest : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        corelib::setMessageBoxHandler(keepBox);
        g_boxes.clear();
        MapLayout layout;
        layout.iMax = 1;
        layout.jMax = 0;
        m_ini = writeMap(layout);
        std::vector<uint16_t> cells(272 * 272);
        // The map is 272 cells wide because a border of 8 surrounds the block's 256 cells of 32
        // units. Column 135 is block cell 127 and still gets texture 1; column 136 is block cell
        // 128, at 128 * 32 = 4096, and gets texture 2.
        for (int y = 0; y < 272; ++y) {
            for (int x = 0; x < 272; ++x) {
                cells[size_t(y * 272 + x)] = x - 8 < 128 ? 1 : 2;
            }
        }
        lw::writeFile(lw::blockFile(map(), "gen_tex", 0, 0), lw::encodeHeights(cells, lw::HeightEncoding::Words));
        writeTexture("t/zero", 0, 0, 2.0f, tw::uniformSubTypes(3));
        // Columns 0 to 31 of the 64 hold 40 and columns 32 to 63 hold 41, so the value that a
        // query returns tells which half of the tile it read.
        std::vector<uint8_t> halves(64 * 64);
        for (size_t k = 0; k < halves.size(); ++k) {
            halves[k] = (k % 64) < 32 ? 40 : 41;
        }
        writeTexture("t/one", 1, 0, 1.0f, tw::tiledSubTypes(64, 64, halves));
        writeTexture("t/two", 2, 9, 1.0f, tw::uniformSubTypes(7));
        // Only texture 2 gets a pattern file; the other two cover the case of a missing one.
        lw::writeFile(map() / "t/two.pattern", tw::patternFile({{501, 2100, 2100, 0}, {502, 3000, 3000, 0}}));
        // The list has to follow the writeTexture calls, because they collect the records it is
        // made from.
        lw::writeFile(map() / "textures.dat", tw::textureList(m_records));
        // The configuration comes first, then the storage that finds the block files, then the
        // height field that loads blocks through it. The texture object is created last, on that
        // height field.
        corelib::LandConf::Init(m_ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 1, 0);
        m_object = GetLandTextureObject(&m_map.heightField());
    }
    // The object goes before the map data whose height field it was given. One test has already
    // destroyed it by this point, so the destroy call must also cope with there being none.
    void TearDown() override {
        DestroyLandTextureObject();
        corelib::setMessageBoxHandler(nullptr);
        LandTest::TearDown();
    }
    std::filesystem::path map() const { return m_dir.path() / "map"; }
    // The record keeps its path relative to the map folder, while the files are written below that
    // folder. The order of calls is the order of the records in the list.
    void writeTexture(const std::string& base, int type, int kind, float tile, const tw::Bytes& subTypes) {
        lw::writeText(map() / (base + ".dds"), "not read without a device");
        lw::writeFile(map() / (base + ".sti"), subTypes);
        m_records.push_back({type, kind, tile, 0.0f, 0.0f, base + ".dds"});
    }
    /// Block (0, 0)'s texture data as its load leaves it.
    void loadBlock() {
        // The load state is set last: GetType answers from the texture data only while the block
        // is kLoaded, as the end of the ground type test shows. The texture list must be loaded
        // before this.
        THFBlock& b = *m_map.heightField().blocks().block(0, 0);
        b.EnsureTextureData("test");
        m_object->onBlockLoaded(b);
        b.setLoadState(THFBlock::kLoaded);
    }

    // Kept because a test that adds block files after SetUp has to initialise configuration and
    // storage again from it.
    std::string m_ini;
    std::vector<tw::TextureRecord> m_records;
    land::MapData m_map;
    LandTextureObject* m_object = nullptr;
};

TEST_F(LandTextureObjectTest, TextureListFillsEntriesByGlobalType) {
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    ASSERT_EQ(m_object->entryCount(), 3);
    // Type 2 is the record with kind 9. The second list below has only kinds 0 and 4, and there
    // the special type becomes -1.
    EXPECT_EQ(m_object->specialType(), 2);
    land::LandTextureEntry& one = *m_object->entry(1);
    EXPECT_EQ(std::string(one.name), (map() / "t/one.dds").string());  // names are taken from the map's folder
    EXPECT_FLOAT_EQ(one.tiling.scaleX, 4.0f);                          // (8192 / 2048) / tile size 1
    EXPECT_FLOAT_EQ(m_object->entry(0)->tiling.scaleY, 2.0f);
    EXPECT_FALSE(one.diffuse);  // no device, no textures
    EXPECT_EQ(m_object->entry(2)->pattern.entryCount, 2);
    EXPECT_EQ(m_object->entry(0)->pattern.entryCount, 0);  // a missing pattern is no error
    // The kinds are indexed by global type and not by position in the list, although the two agree
    // for these records.
    EXPECT_EQ(land::landTextureClasses().kinds, (std::vector<int32_t>{0, 0, 9}));

    // Records 0, 5 and 5: six entries, 1 to 4 empty, 5 from the later record.
    lw::writeFile(map() / "t/late.sti", tw::uniformSubTypes(1));
    // The table's size is the highest type plus one, here 5 + 1 = 6. The record of type -3 is
    // passed over before its files matter: t/none.sti does not exist, and a missing sub-type map
    // would otherwise be fatal.
    lw::writeFile(map() / "textures.dat", tw::textureList({m_records[0],
                                                           {5, 0, 1.0f, 0, 0, "t/two.dds"},
                                                           {5, 4, 1.0f, 0, 0, "t/late.dds"},
                                                           {-3, 0, 1.0f, 0, 0, "t/none.dds"}}));
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    ASSERT_EQ(m_object->entryCount(), 6);
    EXPECT_EQ(m_object->entry(3)->name[0], '\0');
    EXPECT_EQ(m_object->entry(5)->kind, 4);
    // The value 1 comes from late.sti; had the earlier record of type 5 won, it would be 7 from
    // two.sti.
    EXPECT_EQ(m_object->entry(5)->subTypes.uniformValue, 1);
    EXPECT_EQ(m_object->specialType(), -1);

    // An empty list is a success, not a failure, and still leaves one entry.
    lw::writeFile(map() / "textures.dat", tw::textureList({}));
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    EXPECT_EQ(m_object->entryCount(), 1);
}

TEST_F(LandTextureObjectTest, TheSmallerVariantIsTakenWhenItExists) {
    lw::writeText(map() / "t/one_2k.dds", "smaller");
    // The value 77 differs from the 40 and 41 of one.sti, which proves that the sub-type map
    // follows the chosen variant and is not read from the full-size texture's file.
    lw::writeFile(map() / "t/one_2k.sti", tw::uniformSubTypes(77));
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    EXPECT_EQ(std::string(m_object->entry(1)->name), (map() / "t/one_2k.dds").string());
    EXPECT_EQ(m_object->entry(1)->subTypes.uniformValue, 77);
    EXPECT_EQ(std::string(m_object->entry(0)->name), (map() / "t/zero.dds").string());
}

TEST_F(LandTextureObjectTest, ListFailuresShowTheirMessageAndKeepTheEntries) {
    // A good load first, so that there are three entries which the failing loads could lose.
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    const std::string path = (map() / "textures.dat").string();
    struct Case {
        tw::Bytes bytes;
        // Stored without the line break that the message box text ends with.
        std::string message;
    } cases[] = {
        {tw::textureList(m_records, 0x12345678), "LoadGlobalTextureList2 failed. Wrong signature: '" + path + "'"},
        {tw::textureList({}, 0xDAD0BAB0, 40000), "LoadGlobalTextureList2 failed. Improbable number of textures: '" + path + "'"},
        {tw::textureList(m_records, 0xDAD0BAB0, 4), "LoadGlobalTextureList2 failed. Read error: '" + path + "'"},
    };
    // The second case states 40000 textures and the third states 4 while holding three records, so
    // the one is refused by its count and the other runs out of data.
    for (const Case& c : cases) {
        g_boxes.clear();
        lw::writeFile(map() / "textures.dat", c.bytes);
        EXPECT_FALSE(m_object->LoadGlobalTextureList2());
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], c.message + "\n");
        EXPECT_EQ(m_object->entryCount(), 3);
    }
    std::filesystem::remove(map() / "textures.dat");
    g_boxes.clear();
    EXPECT_FALSE(m_object->LoadGlobalTextureList2());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "LoadGlobalTextureList2 failed. cannot open '" + path + "'\n");
}

TEST_F(LandTextureObjectTest, MissingSubTypeMapStopsTheLoad) {
    std::filesystem::remove(map() / "t/one.sti");
    // A missing sub-type map ends in a fatal error, unlike a missing pattern, which leaves an
    // empty one. The lambda lets the helper run the load and hand back the fatal text to search.
    EXPECT_NE(dornel::test::fatalLine([&] { m_object->LoadGlobalTextureList2(); })
                  .find("SubTypeInfo file '" + (map() / "t/one.sti").string() + "' not found."),
              std::string::npos);
}

TEST_F(LandTextureObjectTest, GroundTypesFromTheBlockTextureData) {
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    land::GroundTypeInfo out;
    // Before the block's render data: the coarse type map (1 everywhere here) gives no sub-type.
    m_object->GetType(100, 100, out, 4);
    EXPECT_EQ(out.globalType, -1);
    EXPECT_EQ(out.subType, -1);
    loadBlock();
    // Texture 1 repeats every 8192 / 4 = 2048 units over 64 columns. At x = 100 that is column 3,
    // value 40; at x = 1124 it is column 35, value 41.
    struct Case {
        float x, y;
        // Both 4 and 8 bring back a sub-type in these cases, and 0 leaves it at -1.
        int flags;
        int global, kind, subType;
    } cases[] = {
        {100, 100, 4, 1, 0, 40},                     // texture 1, the west half of its sub-type map
        {100 + 1024, 100, 4, 1, 0, 41},             // a quarter tile on: the east half (4 repeats a block)
        {100, 100, 0, 1, 0, -1},                     // no sub-type asked
        {6000, 7000, 8, 2, 9, 7},                    // texture 2, uniform
        {-1, 100, 4, -1, -1, -1},                    // west of the grid
        {48 * 8192.0f, 100, 4, -1, -1, -1},         // east of it
        {8192 + 50, 50, 4, -1, -1, -1},              // block (1, 0): no texture data, coarse type 1
        {50, 8192 + 50, 4, -1, -1, -1},              // no block there
    };
    // The same out is reused for every case, so a query that finds nothing must write its -1
    // values itself, or the previous case's answer would show through.
    for (const Case& c : cases) {
        m_object->GetType(c.x, c.y, out, c.flags);
        EXPECT_EQ(out.globalType, c.global) << c.x << ", " << c.y;
        EXPECT_EQ(out.kind, c.kind) << c.x << ", " << c.y;
        EXPECT_EQ(out.subType, c.subType) << c.x << ", " << c.y;
        EXPECT_EQ(out.colour, 0xFF7F7F7Fu);
    }
    EXPECT_EQ(m_object->GetSubType(6000, 7000), 7);
    // The block code's sub-type probe reads the same maps.
    EXPECT_TRUE(land::GroundTypeProbe(*m_map.heightField().blocks().block(0, 0)->GetData(), 100, 100) == false);

    // A block being unloaded answers from its coarse map.
    m_map.heightField().blocks().block(0, 0)->setLoadState(THFBlock::kRequested);
    m_object->GetType(100, 100, out, 4);
    EXPECT_EQ(out.globalType, -1);
}

TEST_F(LandTextureObjectTest, GroundWithoutHeightsAndCoarseSubTypes) {
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    THFBlock& b = *m_map.heightField().blocks().block(1, 0);
    land::GroundTypeInfo out;
    // The coarse map has 128 cells a side, each 8192 / 128 = 64 units wide. Row 3, column 2
    // therefore covers the first query point, one unit inside the cell's corner, and column 3 the
    // second.
    b.typeMap()[3 * 128 + 2] = 32;
    b.typeMap()[3 * 128 + 3] = 128;
    m_object->GetType(8192 + 2 * 64 + 1, 3 * 64 + 1, out, 4);
    EXPECT_EQ(out.subType, 222);
    m_object->GetType(8192 + 3 * 64 + 1, 3 * 64 + 1, out, 4);
    EXPECT_EQ(out.subType, 214);
    // The temporary vector lives until the call returns. Ground without heights answers kind 0 and
    // sub-type 0, which sets it apart from a point off the grid, where both are -1.
    b.PassHeightMap(std::vector<uint16_t>(257 * 257).data(), nullptr);  // heights gone
    m_object->GetType(8192 + 100, 100, out, 4);
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(out.subType, 0);
    EXPECT_EQ(out.globalType, -1);
}

TEST_F(LandTextureObjectTest, TypeMaskGeometry) {
    // The result is the size plus a border on both sides: 512 + 2 * 16 = 544. The border is the
    // next power of two above size / 64, so 8 gives 16, and an exact power is not enough by
    // itself.
    EXPECT_EQ(m_object->SetTextureSize(512), 544);
    EXPECT_EQ(m_object->maskBorder(), 16);
    EXPECT_EQ(m_object->SetTextureSize(128), 128 + 2 * 4);  // need 2: border 4
    EXPECT_EQ(m_object->SetTextureSize(256), 272);          // need exactly 4: border 8
    // Scale and shift belong to the last size set, 256. Together they map 0 to 1 onto the part
    // inside the border, from 8 / 272 to 264 / 272.
    EXPECT_FLOAT_EQ(m_object->maskScale(), 256.0f / 272.0f);
    EXPECT_FLOAT_EQ(m_object->maskShift(), 8.0f / 272.0f);
    EXPECT_EQ(m_object->GetLayersPerPass(), 4);
}

TEST_F(LandTextureObjectTest, PreloadedStaticsFromPatternsAndBlocks) {
    // The file is written after SetUp has opened the storage, so the configuration, storage and
    // triangulation are run again before the block reads its statics.
    lw::writeFile(lw::blockFile(map(), "user_static", 0, 0), lw::userStatics({{900, 10, 10, 0, 0, 0}}, {{501, 20, 20, 0, 0, 0}}));
    corelib::LandConf::Init(m_ini.c_str());
    m_map.storage().InitStorage();
    m_map.heightField().LoadTriangulation(0, 0, 1, 0);
    m_map.heightField().blocks().block(0, 0)->LoadUserStatics();
    // Starts at -1 so that a call which never writes the count cannot pass. The returned array
    // belongs to the caller, who frees it with mem_free even when only the count is wanted.
    int count = -1;
    corelib::mem_free(m_object->GetPreloadedStatics(&count));
    EXPECT_EQ(count, 2);  // the block's own statics
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    int* fingers = m_object->GetPreloadedStatics(&count);
    // The block gives 900 and 501, the pattern of texture 2 gives 501 and 502; the shared 501 is
    // listed once, which makes three and not four.
    ASSERT_EQ(count, 3);
    std::vector<int> sorted(fingers, fingers + count);
    corelib::mem_free(fingers);
    // Sorted because the test does not depend on the order in which the numbers come back.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{501, 502, 900}));
}

TEST_F(LandTextureObjectTest, StaticObjectTableReachesTheBlockStatics) {
    lw::writeFile(map() / "staticobjects.dat", tw::staticObjects({{77, 12, -1, -2, 3, 4}}));
    ASSERT_TRUE(m_object->LoadStaticObjectData2());
    // The lookup goes by the record's first number, 77; the second, 12, comes back as its id.
    const land::StaticObjectInfo* info = land::findStaticObject(77);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->id, 12);
    EXPECT_EQ(info->maxY, 4.0);
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    const land::TexturePattern* pattern = land::findPattern(2);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->templates.size(), 2u);
    EXPECT_EQ(pattern->tileStart[0], 0);
    EXPECT_EQ(land::findPattern(1), nullptr);
    EXPECT_TRUE(m_object->LoadGlobalTextures2());  // without virtual texturing nothing to load
    // Destroying the object also empties the static object table, so a pointer taken from it
    // earlier must not be used past this line.
    DestroyLandTextureObject();
    m_object = nullptr;
    EXPECT_EQ(land::findStaticObject(77), nullptr);
}

// ---- drawing choices that need no device

TEST(LandTextureRendering, DefineStringsOfThePrograms) {
    using R = land::LandTextureRenderer;
    // The strings are compared whole, so the order of the defines counts as well as their
    // presence. Shading 2 adds both the MED and the HIGH define, shading 1 only MED.
    R::DefineInputs in;
    in.fetch4 = true;
    in.derivatives = true;
    in.textureArrays = true;
    in.megaTexture = 0;
    in.landShading = 2;
    EXPECT_EQ(R::VertexDefines(R::kAlbedo1, in), "-DNOISE_ENABLE-DUSE_DERIVATES-DUSE_CLIPMAPS-DUSE_TEX_ARRAY");
    EXPECT_EQ(R::PixelDefines(R::kAlbedo1, in),
              "-DFETCH4-DNOISE_ENABLE-DUSE_DERIVATES-DUSE_CLIPMAPS-DUSE_TEX_ARRAY-DLANDSHADING_MED-DLANDSHADING_HIGH"
              "-DUSE_GROUND_MASK");
    in.shadowCompare27 = true;
    in.landShading = 1;
    EXPECT_EQ(R::PixelDefines(R::kVirtual0, in),
              "-DNOISE_ENABLE-DUSE_DERIVATES-DUSE_CLIPMAPS-DUSE_TEX_ARRAY-DLANDSHADING_MED");
    in = {};
    EXPECT_EQ(R::PixelDefines(R::kMain, in), "-DCOMPAREZ-DNOISE_ENABLE");
    EXPECT_EQ(R::PixelDefines(R::kPlain, in), "-DCOMPAREZ-DNOISE_ENABLE");
    in.megaTexture = 0;
    EXPECT_EQ(R::PixelDefines(R::kPlain, in), "-DCOMPAREZ-DNOISE_ENABLE");  // never with clipmaps
    EXPECT_EQ(R::VertexDefines(R::kPlain, in), "");
    EXPECT_STREQ(R::ProgramName(R::kMain), "HFLandTex_CM");
    EXPECT_STREQ(R::ProgramName(R::kClipmap), "LTC");
}

TEST(LandTextureRendering, BlocksAreVisitedFarToNearWithinFiftyBlocks) {
    using R = land::LandTextureRenderer;
    int first, last, step;
    // The arguments are the viewer's coordinate, the view distance and the view direction along
    // that axis. A positive direction starts at the high column and steps down, a negative one
    // starts at the low column and steps up, so the far blocks come first.
    R::VisitRange(20000, 12000, 0.7, first, last, step);
    EXPECT_EQ(first, 3);  // trunc(32000 / 8192)
    EXPECT_EQ(last, 0);   // trunc(8000 / 8192)
    EXPECT_EQ(step, -1);
    R::VisitRange(20000, 12000, -0.7, first, last, step);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(step, 1);
    // Rounding must go down here: -11000 / 8192 is about -1.34, and cutting it to -1 would leave
    // out column -2, which the view still reaches.
    R::VisitRange(1000, 12000, -0.7, first, last, step);  // the view reaches x = -11000, in column -2
    EXPECT_EQ(first, -2);
    EXPECT_EQ(last, 1);
    R::VisitRange(-8000, 12000, 0.7, first, last, step);
    EXPECT_EQ(first, 0);  // floor(4000 / 8192)
    EXPECT_EQ(last, -3);  // floor(-20000 / 8192)
    R::VisitRange(-800000.0, 12000, 0.0, first, last, step);  // far west of the grid: the westmost column
    EXPECT_EQ(first, -50);
    EXPECT_EQ(last, -50);
    // A range far wider than the grid is cut to columns 50 and -50 at its two ends, still from far
    // to near.
    R::VisitRange(1e9, 1e12, 1.0, first, last, step);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, -50);
    EXPECT_EQ(R::ShadingLevel(0), -1);
    EXPECT_EQ(R::ShadingLevel(1), 2);
    EXPECT_EQ(R::ShadingLevel(3), 4);
    float shift[4];
    // The first pair is what remains after dividing by 4, the second after dividing by 2: 10.5 / 4
    // = 2.625 leaves 0.625, and 10.5 / 2 = 5.25 leaves 0.25.
    R::ComputeUVShift(10.5, -3.25, 4.0, 2.0, shift);
    EXPECT_FLOAT_EQ(shift[0], 0.625f);
    EXPECT_FLOAT_EQ(shift[1], -0.8125f);  // trunc keeps the sign
    EXPECT_FLOAT_EQ(shift[2], 0.25f);
    EXPECT_FLOAT_EQ(shift[3], -0.625f);
}

}  // namespace
}  // namespace landtest
