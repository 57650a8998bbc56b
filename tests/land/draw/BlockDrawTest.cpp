// A block's level of detail, its smoothing and the jobs it posts, and the streaming and visibility
// decision against the distances that bound it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../MapFixture.h"
#include "land/MapLoader.h"
#include "land/draw/BlockDraw.h"
#include "render/I_Clipper.h"

namespace {

using land::BlockDraw;
using land::LodView;

/// A camera over (x, y) at height z, 90 degrees wide on a 8192-pixel context: a focal length of 4096.
LodView above(double x, double y, double z, float bias = 0.0f) {
    LodView v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.fovH = 90.0f;
    v.width = 8192;
    v.geomBias = bias;
    return v;
}

TEST(BlockLod, LevelsOfABoxFollowTheirClosedForm) {
    // A flat 8192-unit box under a camera over its centre at height h: near distance h, bias 2, so the level
    // is 4.2 - log2(4096 / h); the far corners lie sqrt(2 x 4096^2 + h^2) away.
    struct Case {
        double x, y, z;
        float zMax;
        float bias;
        int lod, farLod;
    } cases[] = {
        {4096, 4096, 4096, 0, 0, 4, 2},     // 4.2; far corners 7094.5 away: 4.2 - log2(2.309) = 2.99
        {4096, 4096, 4096, 0, 1, 5, 3},     // coarser setting
        {4096, 4096, 4096, 0, -1, 3, 1},    // finer setting
        {4096, 4096, 512, 0, 0, 1, 2},      // 1.2; far corners 5815.2 away: 4.2 - log2(2.817) = 2.71
        {4096, 4096, 5096, 1000, 0, 2, 1},  // tall box, no bias: 2.2; far 7472.6: 2.2 - log2(2.193) = 1.07
        {4096, 4096, 64, 0, 0, 0, 2},       // close: clamped at 0; far 5793.0: 4.2 - log2(2.828) = 2.7
        {1.0e6, 4096, 0, 0, 0, 8, 8},       // far away: clamped at 8
    };
    for (const Case& c : cases) {
        const float min[3] = {0, 0, 0}, max[3] = {8192, 8192, c.zMax};
        const land::BoxLod lod = BlockDraw::ComputeLod(min, max, above(c.x, c.y, c.z, c.bias));
        EXPECT_EQ(lod.lod, c.lod) << c.x << " " << c.z << " " << c.bias;
        EXPECT_EQ(lod.farLod, c.farLod) << c.x << " " << c.z << " " << c.bias;
    }
}

TEST(BlockLod, TextureLevelIsGroundUnitsPerPixel) {
    const float min[3] = {0, 0, 0}, max[3] = {8192, 8192, 0};
    LodView v = above(4096, 4096, 4096);
    v.width = 512;  // focal 256: 16 units a pixel at 4096, log2 16 - 0.5
    EXPECT_NEAR(BlockDraw::ComputeLod(min, max, v).textureLod, 3.5f, 1e-5f);
    v.position[2] = 100;  // close: the distance is held at a fifth of the half side, 819.2 / 256 = 3.2 a pixel
    EXPECT_NEAR(BlockDraw::ComputeLod(min, max, v).textureLod, float(std::log2(3.2) - 0.5), 1e-5f);
    v.width = 8192;  // finer than a unit a pixel
    EXPECT_EQ(BlockDraw::ComputeLod(min, max, v).textureLod, 0.0f);
}

/// A flat block with texture data and no owner; jobs run at once without a job queue.
struct LonelyBlock {
    LonelyBlock() {
        block.CreateEmptyHeightMap();
        block.EnsureTextureData("test");
    }
    THFBlock block{nullptr, 0, 0};
};

TEST(BlockLod, FirstUpdateSnapsAndLaterOnesStepAFractionAFrame) {
    LonelyBlock b;
    BlockDraw::UpdateLod(b.block, above(4096, 4096, 1024));  // level 2
    EXPECT_EQ(b.block.nearLod, 2.0f);
    EXPECT_EQ(b.block.wholeGeometry().builtLod, 2);
    const LodView high = above(4096, 4096, 16384);  // level 6
    int calls = 0;
    while (b.block.nearLod < 6.0f - 1e-4f && calls < 200) {
        BlockDraw::UpdateLod(b.block, high);
        ++calls;
        EXPECT_EQ(b.block.wholeGeometry().builtLod, int(b.block.nearLod)) << calls;
    }
    EXPECT_NEAR(calls, 80, 1);
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        EXPECT_EQ(b.block.subGeometry(k).builtLod, -1);
    }
}

TEST(BlockLod, ACloseCameraSplitsTheBlockIntoSubBlocksOfTheirOwnLevel) {
    LonelyBlock b;
    // Low over one corner: near level 0, far corners three levels coarser.
    BlockDraw::UpdateLod(b.block, above(100, 100, 50));
    ASSERT_GT(int(b.block.farLod), int(b.block.nearLod) + 1);
    EXPECT_EQ(b.block.wholeGeometry().builtLod, -1);
    for (int frame = 0; frame < 200; ++frame) {
        BlockDraw::UpdateLod(b.block, above(100, 100, 50));
    }
    const int nearCorner = b.block.subGeometry(0).builtLod;
    const int farCorner = b.block.subGeometry(15).builtLod;
    EXPECT_GE(nearCorner, 0);
    EXPECT_GT(farCorner, nearCorner);
    for (int k = 0; k < THFBlock::kSubBlocks; ++k) {
        float min[3], max[3];
        BlockDraw::SubBlockBox(b.block, k, min, max);
        const int target = BlockDraw::ComputeLod(min, max, above(100, 100, 50)).lod;
        EXPECT_LE(std::abs(b.block.subGeometry(k).builtLod - target), 1) << "sub-block " << k;
    }
}

/// Sees every box, or none.
struct FixedClipper : corelib::I_Clipper {
    explicit FixedClipper(bool sees) : sees(sees) {}
    bool IsSphereVisible(const float*, float) const override { return sees; }
    bool IsSphereVisibleRel(const float*, float) const override { return sees; }
    bool IsSegmentVisible(const float*, const float*, float) const override { return sees; }
    corelib::ClipResult ClipBoxD(const float*, const float*) const override {
        return sees ? corelib::kClipInside : corelib::kClipOutside;
    }
    corelib::ClipResult ClipBox(const float*, const float*) const override { return ClipBoxD(nullptr, nullptr); }
    bool sees;
};

class BlockStreaming : public landtest::LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        landtest::MapLayout layout;
        layout.iMax = layout.jMax = 5;
        const std::string ini = writeMap(layout);
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 5, 5);
        manager().SetViewRange(0, 0, 5, 5);
    }
    TBlockManager& manager() { return m_map.heightField().blocks(); }
    /// Asks again until the reader has loaded the block.
    int loadAndSee(THFBlock* b, const double camera[2], const FixedClipper& clipper) {
        BlockDraw::IsBlockVisible_Calc(*b, &clipper, camera, 0);
        manager().WaitViewLoaded();
        return BlockDraw::IsBlockVisible_Calc(*b, &clipper, camera, 0);
    }

    land::MapData m_map;
    const FixedClipper m_all{true};
};

TEST_F(BlockStreaming, BlocksInRangeLoadAndShowThoseFarBeyondUnloadExceptOnTheEdge) {
    const double near[2] = {4096, 4096};  // centre of block (0, 0)
    struct Case {
        int i, j;
        double distance;  // from (4096, 4096) to the block's centre
        bool inRange, unloadedFromAfar;
    } cases[] = {
        {2, 0, 16384.0, true, false},   // in range: 12000 + 5792.6
        {3, 2, 29537.9, false, true},   // beyond 12000 + 11585.2, inside the loaded range
        {5, 2, 45245.0, false, false},  // on the last column: kept
        {2, 1, 18317.6, false, false},  // between the radii: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "block " << c.i << ", " << c.j);
        THFBlock* b = manager().block(c.i, c.j);
        ASSERT_NE(b, nullptr);
        // Load it first with the camera over it.
        const double over[2] = {b->x0() + 4096.0, b->y0() + 4096.0};
        ASSERT_EQ(loadAndSee(b, over, m_all), 1);
        ASSERT_TRUE(b->visible);
        ASSERT_EQ(b->loadState(), THFBlock::kLoaded);

        EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*b, &m_all, near, 0), c.inRange ? 1 : 0);
        EXPECT_EQ(b->visible, c.inRange);
        EXPECT_EQ(b->loadState(), c.unloadedFromAfar ? THFBlock::kNotLoaded : THFBlock::kLoaded);
        EXPECT_EQ(b->GetData() == nullptr, c.unloadedFromAfar);
    }
    // The wider "LandDetails" states reach 24 and 48 km.
    THFBlock* far = manager().block(3, 2);
    EXPECT_EQ(loadAndSee(far, near, m_all), 0);
    const FixedClipper none(false);
    EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*far, &m_all, near, 1), 0);  // requested now
    manager().WaitViewLoaded();
    EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*far, &m_all, near, 1), 1);
    EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*far, &none, near, 1), 0);
    EXPECT_FALSE(far->visible);
}

TEST_F(BlockStreaming, ABlockWaitingForItsDataIsPendingAndNotVisible) {
    THFBlock* b = manager().block(1, 1);
    const double over[2] = {b->x0() + 4096.0, b->y0() + 4096.0};
    EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*b, &m_all, over, 0), 0);
    EXPECT_TRUE(b->dataPending);
    EXPECT_NE(b->GetData(), nullptr);
    EXPECT_NE(b->loadState(), THFBlock::kNotLoaded);
    manager().WaitViewLoaded();
    EXPECT_EQ(BlockDraw::IsBlockVisible_Calc(*b, &m_all, over, 0), 1);
    EXPECT_FALSE(b->dataPending);
}

}  // namespace
