#include <gtest/gtest.h>

#include <vector>

#include "../MapFixture.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/TPerBlockTextureData.h"

namespace landtest {
namespace {

using Data = land::TPerBlockTextureData;
constexpr int kSide = Data::kIndexSide;

/// A 272 x 272 texture map filled with one value.
std::vector<uint16_t> texMap(int value) { return std::vector<uint16_t>(kSide * kSide, uint16_t(int16_t(value))); }
int at(int x, int y) { return y * kSide + x; }

class PerBlockTextureData : public LandTest {
protected:
    /// Block (0, 0) of a one-block map with the given texture maps (empty: no file).
    std::unique_ptr<Data> load(const std::vector<uint16_t>& generated, const std::vector<uint16_t>& user,
              const land::LandTextureClasses& classes) {
        MapLayout layout;
        layout.iMax = layout.jMax = 0;
        const std::string ini = writeMap(layout);
        const std::filesystem::path map = m_dir.path() / "map";
        if (!generated.empty()) {
            lw::writeFile(lw::blockFile(map, "gen_tex", 0, 0), lw::encodeHeights(generated, lw::HeightEncoding::Words));
        }
        if (!user.empty()) {
            lw::writeFile(lw::blockFile(map, "user_tex", 0, 0), lw::encodeHeights(user, lw::HeightEncoding::Deltas));
        }
        corelib::LandConf::Init(ini.c_str());
        land::BlockDataStorage storage;
        storage.InitStorage();
        auto data = std::make_unique<Data>(0, 0);
        data->LoadTextureMap(storage, classes);
        return data;
    }
};

land::LandTextureClasses plain(int count) { return {std::vector<int32_t>(size_t(count), 0), -1}; }

TEST_F(PerBlockTextureData, CellsTakeTheUserTextureOverTheGeneratedOne) {
    std::vector<uint16_t> gen = texMap(5), user = texMap(-1);
    user[at(10, 10)] = 3;
    gen[at(11, 10)] = uint16_t(int16_t(-1));                  // no texture at all: local 0, no tile bit
    gen[at(12, 10)] = 40;                                      // past the table: the last texture
    const auto held = load(gen, user, plain(8));
    const Data& d = *held;
    EXPECT_EQ(d.layerCount, 3);
    EXPECT_EQ(d.textureNumbers, (std::vector<int>{5, 3, 7}));  // first appearance, row by row
    EXPECT_EQ(d.indexMap[at(10, 10)], 1);
    EXPECT_EQ(d.indexMap[at(11, 10)], 0);
    EXPECT_EQ(d.indexMap[at(12, 10)], 2);
    EXPECT_EQ(d.layerAt(2, 2), 1);  // block cell (2, 2) is map cell (10, 10)
    // Map cell (10, 10) lies in tile (0, 0); cells of the first border row belong to no tile.
    EXPECT_EQ(d.tileLayers[0], 0b111u);
    EXPECT_EQ(d.tileLayers[31 * 32 + 31], 0b1u);
    EXPECT_FALSE(d.mostlySpecial);
}

TEST_F(PerBlockTextureData, TexturesOfClassZeroComeFirst) {
    std::vector<uint16_t> gen = texMap(1);
    gen[at(200, 200)] = 2;
    land::LandTextureClasses classes = plain(4);
    classes.kinds[1] = 3;  // type 1 fills the map but is of another class
    const auto held = load(gen, {}, classes);
    const Data& d = *held;
    EXPECT_EQ(d.textureNumbers, (std::vector<int>{2, 1}));
    EXPECT_EQ(d.indexMap[at(200, 200)], 0);
    EXPECT_EQ(d.indexMap[0], 1);
    const int tile = ((200 - 8) / 8) * 32 + (200 - 8) / 8;
    EXPECT_EQ(d.tileLayers[size_t(tile)], 0b11u);  // type 2's cell among type 1's
    EXPECT_EQ(d.tileLayers[0], 0b10u);
}

TEST_F(PerBlockTextureData, SpecialTextureOverAQuarterOfTheMap) {
    land::LandTextureClasses classes = plain(3);
    classes.kinds[2] = 9;
    classes.special = 2;
    for (const auto& [cells, flagged] : {std::pair{18496, false}, std::pair{18497, true}}) {
        std::vector<uint16_t> gen = texMap(0);
        std::fill(gen.begin(), gen.begin() + cells, uint16_t(2));
        EXPECT_EQ(load(gen, {}, classes)->mostlySpecial, flagged) << cells;
    }
}

TEST_F(PerBlockTextureData, MissingFilesAndManyTextures) {
    const auto none = load({}, {}, plain(4));
    EXPECT_EQ(none->layerCount, 0);
    EXPECT_EQ(none->indexMap.size(), size_t(kSide * kSide));
    EXPECT_EQ(none->layerAt(0, 0), 0);

    std::vector<uint16_t> gen = texMap(0);
    for (int k = 0; k < 40; ++k) {
        gen[size_t(k)] = uint16_t(k);
    }
    const auto many = load(gen, {}, plain(40));
    EXPECT_EQ(many->layerCount, 32);
    EXPECT_EQ(many->indexMap[31], 31);
    EXPECT_EQ(many->indexMap[32], 0);  // the 33rd and later share local index 0
    EXPECT_EQ(many->indexMap[39], 0);

    // A failed texture list leaves no table: every cell is without a texture.
    const auto noTable = load(gen, {}, {});
    EXPECT_EQ(noTable->layerCount, 0);
}

TEST(PerBlockTextureDataHandIn, EditorMapsInOrderOfFirstAppearance) {
    Data d(1, 1);
    d.tileLayers.assign(1024, 0xAu);
    std::vector<int16_t> gen(kSide * kSide, 6), user(kSide * kSide, -1);
    user[at(3, 0)] = 2;
    EXPECT_FALSE(d.PassTextureMap(gen.data(), nullptr, plain(8)));
    EXPECT_EQ(d.layerCount, 0);
    d.layers[0].typeSel = 9.0f;
    d.layersBuilt = true;
    ASSERT_TRUE(d.PassTextureMap(gen.data(), user.data(), plain(8)));
    EXPECT_EQ(d.textureNumbers, (std::vector<int>{6, 2}));
    EXPECT_EQ(d.indexMap[at(3, 0)], 1);
    EXPECT_EQ(d.tileLayers[5], 0xAu);  // tile masks are the loader's
    EXPECT_FALSE(d.layersBuilt);       // old layer records are not drawn with the new map
    EXPECT_NE(d.layers[0].typeSel, 9.0f);
    // Only cells without a texture: the map stays as it was.
    std::vector<int16_t> empty(kSide * kSide, -1);
    ASSERT_TRUE(d.PassTextureMap(empty.data(), empty.data(), plain(8)));
    EXPECT_EQ(d.layerCount, 0);
    EXPECT_EQ(d.indexMap[at(3, 0)], 1);
}

}  // namespace
}  // namespace landtest
