/*
 * Writes small land data files byte by byte, intact and damaged, and checks what the loaders make
 * of them: the texture list, the placement pattern, the sub-type map and the static object table.
 * The tests build the bytes with the landtex writers or by hand, store them through the fixture's
 * `put` and give the resulting path to the loader. For sub-type maps the loader takes the
 * texture's name and finds the .sti beside it. Besides the decoded values, the tests pin what a
 * failed load leaves behind: old contents kept, contents emptied, or a fatal line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../file/FatalError.h"
#include "land/textures/EditorPattern.h"
#include "land/textures/StaticObjectData.h"
#include "land/textures/SubTypeInfo.h"
#include "land/textures/TextureList.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/LandTexWriters.h"

namespace landtest {
namespace {

namespace tw = assetgen::landtex;
using dornel::test::fatalLine;

// Each test gets its own fixture object, so files of the same name in two tests do not meet;
// within one test a second `put` under a name replaces the first file.
class LandTexFiles : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no loader runs without the file
    // system; TearDown still runs.
    void SetUp() override { ASSERT_EQ(SFS_Init(), 1); }
    void TearDown() override { SFS_Done(); }

    // Returns the path in the temporary folder, so the call can stand directly as a loader's
    // argument.
    std::string put(const std::string& name, const tw::Bytes& bytes) {
        m_dir.write(name, std::string(bytes.begin(), bytes.end()));
        return m_dir.file(name);
    }
    // Cuts the file after its first `keep` bytes to imitate a short one. A `keep` beyond the size
    // is clamped and writes the whole file.
    std::string put(const std::string& name, const tw::Bytes& bytes, size_t keep) {
        return put(name, tw::Bytes(bytes.begin(), bytes.begin() + long(std::min(keep, bytes.size()))));
    }

    dornel::test::TempFolder m_dir;
};

// ---- textures.dat

TEST_F(LandTexFiles, TextureListKeepsRecordsAsStoredAndNamesEachFailure) {
    const std::vector<tw::TextureRecord> records = {{0, 0, 2.0f, 100.0f, -50.0f, "maps/t/grass.dds"},
                                                    {5, 9, 0.5f, 0.0f, 0.0f, "maps/t/sand.tga"}};
    // Starts empty, so the size of 2 checked below comes from the file alone.
    std::vector<land::TextureListRecord> out;
    ASSERT_EQ(land::TextureList::Read(put("a.dat", tw::textureList(records)).c_str(), out),
              land::TextureListStatus::kOk);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].globalType, 5);
    EXPECT_EQ(out[1].kind, 9);
    EXPECT_EQ(out[0].tileSize, 2.0f);
    EXPECT_EQ(out[0].offsetX, 100.0f);
    EXPECT_EQ(out[0].offsetY, -50.0f);
    EXPECT_STREQ(out[1].name, "maps/t/sand.tga");

    // The cases fall in two groups: a failure in opening, signature, record count or global type
    // leaves the caller's list alone, while a read that runs out of bytes empties it.
    const tw::Bytes good = tw::textureList(records);
    struct Case {
        const char* what;
        std::string path;
        land::TextureListStatus status;
        size_t left;  // records in out afterwards (it held 2)
    } cases[] = {
        {"missing", m_dir.file("none.dat"), land::TextureListStatus::kCannotOpen, 2},
        {"signature", put("s.dat", tw::textureList(records, 0xDAD0BAB1)), land::TextureListStatus::kWrongSignature, 2},
        {"header cut", put("h.dat", good, 6), land::TextureListStatus::kWrongSignature, 2},
        {"32768 records", put("n.dat", tw::textureList({}, 0xDAD0BAB0, 32768)), land::TextureListStatus::kTooManyRecords,
         2},
        {"records cut", put("r.dat", good, good.size() - 1), land::TextureListStatus::kReadError, 0},
        {"count past the end", put("c.dat", tw::textureList(records, 0xDAD0BAB0, 3)), land::TextureListStatus::kReadError,
         0},
        {"global type 32767", put("g.dat", tw::textureList({{32767, 0, 1.0f, 0, 0, "t/a.dds"}})),
         land::TextureListStatus::kTooManyRecords, 2},
        {"global type 2^31 - 1", put("G.dat", tw::textureList({records[0], {0x7FFFFFFF, 0, 1.0f, 0, 0, "t/a.dds"}})),
         land::TextureListStatus::kTooManyRecords, 2},
    };
    for (const Case& c : cases) {
        // Two blank records beforehand tell the outcomes apart: 2 left means the list was
        // untouched, 0 means it was cleared.
        std::vector<land::TextureListRecord> held(2);
        EXPECT_EQ(land::TextureList::Read(c.path.c_str(), held), c.status) << c.what;
        EXPECT_EQ(held.size(), c.left) << c.what;
    }
    // 32766 is the largest global type accepted; the table above has 32767 refused.
    std::vector<land::TextureListRecord> last(2);
    ASSERT_EQ(land::TextureList::Read(put("l.dat", tw::textureList({{32766, 0, 1.0f, 0, 0, "t/a.dds"}})).c_str(), last),
              land::TextureListStatus::kOk);
    EXPECT_EQ(last.at(0).globalType, 32766);
    // A list of no records is a success and must still clear the one record held before.
    std::vector<land::TextureListRecord> none(1);
    EXPECT_EQ(land::TextureList::Read(put("z.dat", tw::textureList({})).c_str(), none), land::TextureListStatus::kOk);
    EXPECT_TRUE(none.empty());
}

// ---- .pattern

TEST_F(LandTexFiles, PatternVersionsAndDamage) {
    const std::vector<tw::PatternItem> items = {
        {11, 2100.0f, 2100.0f, 10.0f}, {12, 2200.0f, 2150.0f, 20.0f}, {13, 3000.0f, 2100.0f, 30.0f}};
    land::EditorPattern v1;
    // A version 1 file yields no cell tables, so every cell must read as `kNoEntry`, and the
    // placement count comes out equal to the number of entries.
    ASSERT_TRUE(land::LoadPatternFile(v1, put("v1.pattern", tw::patternFile(items, 1)).c_str()));
    EXPECT_EQ(v1.entryCount, 3);
    EXPECT_EQ(v1.placementCount, 3);
    EXPECT_EQ(v1.entries[2].finger, 13);
    EXPECT_EQ(v1.entries[1].rotation, 20.0f);
    for (int k = 0; k < land::EditorPattern::kCellTable; ++k) {
        EXPECT_EQ(v1.firstCells[k], land::EditorPattern::kNoEntry);
        EXPECT_EQ(v1.secondCells[k], land::EditorPattern::kNoEntry);
    }

    land::EditorPattern v3;
    // The stored placement count of 7 differs on purpose from the 3 entries, which shows that it
    // is taken from the file and not counted.
    ASSERT_TRUE(land::LoadPatternFile(v3, put("v3.pattern", tw::patternFile(items, 3, 7)).c_str()));
    EXPECT_EQ(v3.placementCount, 7);
    // A cell names the lowest index among its entries: items 0 and 1 both fall in cell 0, which
    // holds 0, while item 2 is alone in its cell, which holds 2.
    EXPECT_EQ(v3.secondCells[0], 0u);  // (2100, 2100) and (2200, 2150) share cell 0
    EXPECT_EQ(v3.secondCells[tw::patternCell(3000.0f, 2100.0f)], 2u);
    EXPECT_EQ(v3.secondCells[1], land::EditorPattern::kNoEntry);

    const tw::Bytes good = tw::patternFile(items, 3);
    tw::Bytes zeroCount = tw::patternFile(items, 2);
    // The entry count is the four bytes at offset 8.
    std::memset(zeroCount.data() + 8, 0, 4);
    const std::pair<const char*, std::string> bad[] = {
        {"missing", m_dir.file("none.pattern")},
        {"version 0", put("a.pattern", tw::patternFile(items, 0))},
        {"version 4", put("b.pattern", tw::patternFile(items, 4))},
        {"count 0", put("c.pattern", zeroCount)},
        {"ends in its second table", put("d.pattern", good, good.size() - 4)},
        {"ends in its entries", put("e.pattern", good, 16 + 30)},
    };
    for (const auto& [what, path] : bad) {
        land::EditorPattern p;
        // The pattern is filled from a good file first, so the checks below prove that a failed
        // load resets it and does not leave the earlier entries in place.
        ASSERT_TRUE(land::LoadPatternFile(p, put("x.pattern", good).c_str()));
        EXPECT_FALSE(land::LoadPatternFile(p, path.c_str())) << what;
        EXPECT_EQ(p.entryCount, 0) << what;
        EXPECT_EQ(p.placementCount, 0) << what;
        EXPECT_FALSE(p.entries) << what;
        EXPECT_EQ(p.secondCells[0], land::EditorPattern::kNoEntry) << what;
    }
}

// ---- .sti

TEST_F(LandTexFiles, UniformSubTypesAnswerTheirValueEverywhere) {
    const tw::Bytes file = tw::uniformSubTypes(7);
    EXPECT_EQ(file.size(), 14u);
    put("u.sti", file);
    land::SubTypeInfo info;
    land::SubTypeInfo::Load(info, m_dir.file("u.dds").c_str());
    // The tiling is all zeros here; a uniform map answers its one value whatever the position and
    // tiling.
    EXPECT_EQ(info.SubTypeAt(123.0, -4567.0, {}, 1.0), 7);
    land::GroundTypeInfo out;
    // Bit 4 of the flags asks for the sub-type, so the -1 is not owed to a missing flag.
    land::SubTypeInfo::Lookup(info, 1, 1, {}, 1.0, 4, out);
    EXPECT_EQ(out.subType, -1);  // a uniform map has no tile index to look in
}

TEST_F(LandTexFiles, TiledSubTypesMatchEveryTexelAndWrap) {
    constexpr int kW = 64, kH = 32;
    std::vector<uint8_t> values(kW * kH);
    // The fixed seed gives the same map in each run, so a mismatch can be reproduced.
    std::mt19937 random(5);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Tiles are 8 x 8 texels, numbered row by row, 8 to a row. Texel (9, 8) lies in tile 1
            // * 8 + 1 = 9, and 9 % 5 = 4 lets it draw from 64 values.
            const int tile = (y / 8) * (kW / 8) + x / 8;
            // Tiles of 1, 2, 5, 16 and 64 distinct values: every packing and the plain form.
            const int distinct[] = {1, 2, 5, 16, 64};
            values[size_t(y * kW + x)] = uint8_t(100 + random() % distinct[tile % 5]);
        }
    }
    put("t.sti", tw::tiledSubTypes(kW, kH, values));
    land::SubTypeInfo info;
    land::SubTypeInfo::Load(info, m_dir.file("t.tga").c_str());
    ASSERT_EQ(info.width, uint32_t(kW));
    // With f = 1 and scale 1 / side the texel is the coordinate itself.
    const land::TextureTiling tiling{1.0f / kW, 1.0f / kH, 0.0f, 0.0f};
    // Mismatches are counted, so a broken decoder gives one failure and not up to 2048.
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            wrong += info.SubTypeAt(x + 0.5, y + 0.5, tiling, 1.0) != values[size_t(y * kW + x)];
        }
    }
    EXPECT_EQ(wrong, 0);
    // Both axes wrap: column 67 becomes 67 - 64 = 3 and row 65 becomes 65 - 2 * 32 = 1.
    EXPECT_EQ(info.SubTypeAt(kW + 3.5, 2 * kH + 1.5, tiling, 1.0), values[size_t(1 * kW + 3)]);
    EXPECT_EQ(info.SubTypeAt(-0.5, 0.5, tiling, 1.0), values[0]);  // trunc(-0.5) = 0
    // Truncation gives -1, which wraps to the last column, 63.
    EXPECT_EQ(info.SubTypeAt(-1.5, 0.5, tiling, 1.0), values[size_t(kW - 1)]);
    land::GroundTypeInfo out;
    // A value the map never holds, so any write by the lookup would show.
    out.subType = 55;
    land::SubTypeInfo::Lookup(info, 3, 3, tiling, 1.0, 8, out);
    EXPECT_EQ(out.subType, 55);  // without bit 4 the answer is left alone
}

/// An 8 x 8 map of one packed tile with the palette given and each row's bytes.
tw::Bytes onePackedTile(const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rowBytes) {
    // Little-endian fields: version 2 at byte 0, width at 4, height at 8, a single byte at 12 and
    // the tile size at 13. The tile entries follow from byte 17, two bytes each, with the top bit
    // marking a packed tile.
    tw::Bytes f = {2, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 8, 0, 0, 0};
    f.insert(f.end(), {0x00, 0x80});  // tile 0 at offset 0, packed
    f.insert(f.end(), {0, 0, 0, 0});  // row 0 at offset 0
    // A packed tile starts with its palette's length, then the palette, then the texels' indices
    // into it, row after row.
    tw::Bytes data = {uint8_t(palette.size())};
    data.insert(data.end(), palette.begin(), palette.end());
    data.insert(data.end(), rowBytes.begin(), rowBytes.end());
    const uint32_t n = uint32_t(data.size());
    // Two bytes of the data size are filled in, which is enough for data below 65536 bytes.
    f.insert(f.end(), {uint8_t(n), uint8_t(n >> 8), 0, 0});
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TEST_F(LandTexFiles, PackedTileBitsRunFromTheLeastSignificant) {
    const land::TextureTiling tiling{1.0f / 8, 1.0f / 8, 0, 0};
    {
        std::vector<uint8_t> rows(8, 0);
        // Two palette values need one bit a texel, one byte a row. Bits 4, 5 and 7 are set, so
        // texels 4, 5 and 7 take the second value, 20.
        rows[0] = 0b10110000;
        put("p2.sti", onePackedTile({10, 20}, rows));
        land::SubTypeInfo info;
        land::SubTypeInfo::Load(info, m_dir.file("p2.dds").c_str());
        const int expected[8] = {10, 10, 10, 10, 20, 20, 10, 20};
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(info.SubTypeAt(x + 0.5, 0.5, tiling, 1.0), expected[x]) << x;
        }
        // Row 1 reads its own byte, which is zero, so texel 4 falls back to the first value.
        EXPECT_EQ(info.SubTypeAt(4.5, 1.5, tiling, 1.0), 10);
    }
    {
        // n = 5: three bits a texel, texels 0..7 of a row in 3 bytes. Row 2 holds 0, 1, 2, 3, 4, 0, 1, 2.
        std::vector<uint8_t> rows(24, 0);
        // The eight indices pack to 0x444688, stored low byte first as 0x88, 0x46, 0x44. Texels 2
        // and 5 straddle two bytes, which a decoder reading a single byte per texel would get
        // wrong.
        uint32_t bits = 0;
        const int index[8] = {0, 1, 2, 3, 4, 0, 1, 2};
        for (int x = 0; x < 8; ++x) {
            bits |= uint32_t(index[x]) << (3 * x);
        }
        // At three bytes a row, row 2 starts at byte 6.
        rows[6] = uint8_t(bits);
        rows[7] = uint8_t(bits >> 8);
        rows[8] = uint8_t(bits >> 16);
        put("p5.sti", onePackedTile({50, 51, 52, 53, 54}, rows));
        land::SubTypeInfo info;
        land::SubTypeInfo::Load(info, m_dir.file("p5.dds").c_str());
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(info.SubTypeAt(x + 0.5, 2.5, tiling, 1.0), 50 + index[x]) << x;
        }
    }
}

TEST_F(LandTexFiles, DamagedSubTypeFilesAreFatalAndNameTheFile) {
    const std::vector<uint8_t> values(16 * 16, 3);
    tw::Bytes tileSize = tw::tiledSubTypes(16, 16, values);
    // Changes the low byte of the tile size from 8 to 4.
    tileSize[13] = 4;
    tw::Bytes offset = tw::tiledSubTypes(16, 16, std::vector<uint8_t>(256, 1));
    offset[17] = 0x7F;  // tile 0 far past the data
    tw::Bytes size = tw::tiledSubTypes(16, 16, values);
    size[4] = 12;  // not a power of two
    const tw::Bytes good = tw::tiledSubTypes(16, 16, values);
    // `message` may be a fragment: it is searched for within the fatal line. Where it carries a
    // path, that path must match the name built from `file` in the loop.
    struct Case {
        const char* file;
        tw::Bytes bytes;
        std::string message;
    } cases[] = {
        {"v1", tw::uniformSubTypes(7, 1), "SubTypeInfo : INCORRECT VERSION[0001], required [0002] : '" + m_dir.file("v1.sti") + "'."},
        {"ts", tileSize, "SubType Load : CompressTileSize desync '" + m_dir.file("ts.sti") + "'"},
        {"cut", tw::Bytes(good.begin(), good.end() - 1), "Error reading file"},
        {"off", offset, "lies outside the data"},
        {"size", size, "bad size 12x16"},
    };
    for (const Case& c : cases) {
        put(std::string(c.file) + ".sti", c.bytes);
        land::SubTypeInfo info;
        const std::string texture = m_dir.file(std::string(c.file) + ".dds");
        EXPECT_NE(fatalLine([&] { land::SubTypeInfo::Load(info, texture.c_str()); }).find(c.message), std::string::npos)
            << c.file << ": " << corelib::lastFatalLine();
    }
    // With no file there, the message must name the .sti that was looked for, not the texture
    // passed in.
    land::SubTypeInfo info;
    const std::string missing = m_dir.file("gone.dds");
    EXPECT_NE(fatalLine([&] { land::SubTypeInfo::Load(info, missing.c_str()); })
                  .find("SubTypeInfo file '" + m_dir.file("gone.sti") + "' not found."),
              std::string::npos);
    // The dot in a folder's name does not count as an extension, so .sti is appended; in the next
    // line .dds is replaced.
    EXPECT_EQ(land::SubTypeInfo::FileNameFor("a.b/c"), "a.b/c.sti");
    EXPECT_EQ(land::SubTypeInfo::FileNameFor("a/t_2k.dds"), "a/t_2k.sti");
}

// ---- staticobjects.dat

TEST_F(LandTexFiles, StaticObjectTableByFinger) {
    land::StaticObjectData table;
    const std::vector<tw::StaticObject> objects = {
        {1001, 7, -5, -6, 5, 6}, {1002, 8, -1, -1, 1, 1}, {1001, 9, -2, -2, 2, 2}};
    ASSERT_TRUE(table.Load(put("s.dat", tw::staticObjects(objects)).c_str()));
    // The count covers all records, the repeated finger 1001 included; the finger map holds each
    // finger once.
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table.fingers().size(), 2u);
    ASSERT_TRUE(table.FindInfo(1001));
    EXPECT_EQ(table.FindInfo(1001)->id, 9);  // the later record wins
    EXPECT_EQ(table.FindInfo(1002)->maxX, 1.0);
    EXPECT_EQ(table.Find(1002)->objectType, 8u);
    EXPECT_FALSE(table.FindInfo(5));

    EXPECT_FALSE(table.Load(m_dir.file("none.dat").c_str()));
    EXPECT_FALSE(table.Load(put("b.dat", tw::staticObjects(objects, 0xBE8EC0DF)).c_str()));
    tw::Bytes negative = tw::staticObjects({});
    // Byte 7 is the top byte of the record count, so 0x80 makes it negative as a signed 32-bit
    // number.
    negative[7] = 0x80;
    EXPECT_FALSE(table.Load(put("n.dat", negative).c_str()));
    EXPECT_TRUE(table.FindInfo(1002));  // open and header failures keep the table

    const tw::Bytes good = tw::staticObjects(objects);
    EXPECT_FALSE(table.Load(put("c.dat", good, good.size() - 1).c_str()));
    EXPECT_FALSE(table.FindInfo(1002));  // a short read empties it

    // The table is filled again because the short read emptied it; otherwise the empty file's load
    // would have nothing to clear.
    ASSERT_TRUE(table.Load(put("s.dat", good).c_str()));
    EXPECT_TRUE(table.Load(put("e.dat", tw::staticObjects({})).c_str()));
    EXPECT_TRUE(table.fingers().empty());
}

}  // namespace
}  // namespace landtest
