/*
 * Hands arrays of heights, textures, water pages and cliff splines straight to single THFBlock
 * objects and checks the heights, layers and cliff records they derive from them. No map is
 * loaded: each block is built from a null first argument and its grid position. The texture
 * classes, the block-changed event and the random generator are shared between tests, so the
 * classes are emptied and the generator reset after use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"

namespace landtest {
namespace {

struct Changed : corelib::accessor {
    int count = 0;
    static void on(void* self, THFBlock*) { ++static_cast<Changed*>(self)->count; }
};

std::vector<uint16_t> samples(int value) {
    return std::vector<uint16_t>(257 * 257, uint16_t(int16_t(value)));
}

TEST(HandIns, HeightMapsMergeUserOverGeneratedAndRefreshTheTrees) {
    THFBlock b(nullptr, 2, 3);
    // A user sample of -10000 means no user height, so the generated 700 shows through everywhere
    // but at sample 5, which takes -40.
    std::vector<uint16_t> gen = samples(700), user = samples(-10000);
    user[5] = uint16_t(int16_t(-40));
    b.LoadHeightMapFromCache(gen.data(), user.data());
    b.BuildQuadTrees();
    EXPECT_TRUE(b.is8bit() == false);  // 0 .. 700 is more than 255
    // Pretends geometry was built at level 2. Passing new heights has to put this back to -1, or
    // geometry made from the old heights would still count as current.
    b.wholeGeometry().builtLod = 2;
    b.PassHeightMap(samples(30).data(), samples(-10000).data());
    EXPECT_FALSE(b.is8bit());  // the editor's heights are always 16-bit
    EXPECT_EQ(b.GetHeight(100, 100), 30.0);
    EXPECT_EQ(b.hMax(), 30.0f);
    EXPECT_EQ(b.hMin(), 0.0f);
    EXPECT_EQ(b.wholeGeometry().builtLod, -1);
    EXPECT_EQ(b.heightTree().highest, 30.0f);
    EXPECT_EQ(b.staticTree().box.max[2], 30.0f);
    b.PassHeightMap(samples(30).data(), nullptr);
    EXPECT_FALSE(b.hasHeights());
    EXPECT_EQ(b.sMin(), -32);
    EXPECT_EQ(b.GetHeight(1, 1), -32.0);
    b.CreateEmptyHeightMap();
    EXPECT_EQ(b.GetHeight(1, 1), 0.0);

    uint32_t info[8];
    b.visible = true;
    b.GetBlockInfo(info);
    float x0;
    std::memcpy(&x0, info + 2, 4);
    EXPECT_EQ(info[0], 2u);
    EXPECT_EQ(info[1], 3u);
    EXPECT_EQ(x0, 2 * 8192.0f);
    EXPECT_EQ(info[7], 1u);
    const double camera[3] = {20000, 25000, 100};
    const float* o = b.GetCameraRelativeOrigin(camera);
    EXPECT_EQ(o[0], 2 * 8192.0f - 20000);
    EXPECT_EQ(o[2], -100.0f);
}

TEST(HandIns, TextureAndWaterMapsReachTheTextureData) {
    THFBlock b(nullptr, 0, 0);
    Changed changed;
    OnBlockDataChanged().Subscribe(&changed, &changed, Changed::on);
    // Five entries cover texture types 0 to 4, enough for the types 3 and 1 used below.
    land::setLandTextureClasses({std::vector<int32_t>(5, 0), -1});
    std::vector<uint16_t> tex(272 * 272, 3), user(272 * 272, 0xFFFF);
    // 0xFFFF leaves the generated texture 3 in place. Cell 7 alone takes texture 1, which becomes
    // the second layer, so its index is 1.
    user[7] = 1;
    b.PassTexMap(tex.data(), user.data());
    land::setLandTextureClasses({});
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(b.GetData()->layerCount, 2);
    EXPECT_EQ(b.GetData()->textureNumbers, (std::vector<int>{3, 1}));
    EXPECT_EQ(b.GetData()->indexMap[7], 1);
    std::vector<uint8_t> pages(2 * 4096, 255);
    b.PassWaterMask(2, pages.data(), 12.5f);
    EXPECT_EQ(b.GetData()->waterMask.size(), pages.size());
    EXPECT_EQ(b.GetData()->waterHeight, 12.5f);
    EXPECT_EQ(changed.count, 2);
    b.UnloadRenderData();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.loadState(), THFBlock::kNotLoaded);
}

TEST(HandIns, CliffSplinesCarveOnlyTheBlocksTheyCross) {
    THFBlock b(nullptr, 1, 0);
    std::vector<uint16_t> gen(257 * 257), user = samples(-10000);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            gen[size_t(r * 257 + c)] = uint16_t(c < 100 ? 20 : 90);
        }
    }
    // Samples jump from 20 to 90 between columns 99 and 100, so a spline at 99.5 cells runs
    // through the middle of the step.
    b.PassHeightMap(gen.data(), user.data());
    THFBlock::CliffSpline away;
    away.nodes = {100, 100, 150, 100, 250, 100, 300, 100};  // in block 0
    b.PassCliffSplines(&away, 1);
    EXPECT_EQ(b.cliffMap(), nullptr);
    // A straight spline along x = 8192 + 99.5 cells, crossing the block from south to north.
    const float x = 8192 + 99.5f * 32;
    THFBlock::CliffSpline across;
    across.nodes = {x, 1000, x, 1500, x, 2500, x, 3000};
    across.type = 2;
    b.PassCliffSplines(&across, 1);
    ASSERT_NE(b.cliffMap(), nullptr);
    EXPECT_EQ(b.cliffMap()->records.size(), 63u);  // one a row, rows 31 .. 93
    EXPECT_TRUE(land::HasCliff(b, 99.5f * 32, 2000));
    EXPECT_EQ(b.cliffMap()->at(99, 60)->type, 2u);
}

TEST(LandRandom, FollowsItsRecurrence) {
    land::ResetLandRandom();
    uint32_t seed = 7;
    for (int k = 0; k < 5; ++k) {
        // Unsigned wrap-around is part of the recurrence. First step: 7 * 16807 = 117649, shifted
        // right by 16 gives 1, so the answer is 1 / 32767.
        seed *= 16807u;
        EXPECT_FLOAT_EQ(land::LandRandom(), float(double((seed >> 16) & 0x7FFF) / 32767.0));
    }
    land::ResetLandRandom();
}

}  // namespace
}  // namespace landtest
