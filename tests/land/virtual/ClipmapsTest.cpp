// The clipmap stack: level counts and atlas layout, recentring by the camera's moves, the quads a level
// collects from the blocks (with the edge blocks repeated beyond the loaded range) and invalidation by a
// changed block; the virtual-texture factory with the "MegaTexture" slider.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/TBlockManager.h"
#include "land/virtual/Clipmaps.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

namespace landtest {
namespace {

using land::Clipmaps;

TEST(ClipmapLevels, FollowTheViewDistanceAndFillTwoAtlasRowsUpToSevenLevels) {
    const struct {
        int details, levels, rows;
    } cases[] = {{0, 5, 2}, {1, 6, 2}, {2, 7, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(Clipmaps::LevelCount(c.details), c.levels) << c.details;
        EXPECT_EQ(Clipmaps::AtlasRows(c.levels), c.rows);
    }
    EXPECT_EQ(Clipmaps::AtlasRows(8), 3);
    EXPECT_EQ(Clipmaps::AtlasRows(0), 1);
}

class ClipmapQuads : public LandTest {
protected:
    void SetUp() override {
        LandTest::SetUp();
        MapLayout layout;
        layout.iMax = layout.jMax = 1;
        const std::string ini = writeMap(layout);
        corelib::LandConf::Init(ini.c_str());
        m_map.storage().InitStorage();
        m_map.heightField().LoadTriangulation(0, 0, 1, 1);
        for (int j = 0; j <= 1; ++j) {
            for (int i = 0; i <= 1; ++i) {
                manager().block(i, j)->EnsureTextureData("test");
            }
        }
        while (manager().pendingLoads() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the reader's work, done before the tests
        }
        s_manager = &manager();
        m_saved = Clipmaps::blockManager;
        Clipmaps::blockManager = [] { return s_manager; };
    }
    void TearDown() override {
        Clipmaps::blockManager = m_saved;
        corelib::Cam.pos = {0, 0, 0};
        LandTest::TearDown();
    }
    TBlockManager& manager() { return m_map.heightField().blocks(); }

    static inline TBlockManager* s_manager = nullptr;
    TBlockManager* (*m_saved)() = nullptr;
    land::MapData m_map;
};

TEST_F(ClipmapQuads, ALevelSplitsItsSquareByBlockIntoAtlasAndGroundRectangles) {
    Clipmaps clipmaps;
    ASSERT_EQ(clipmaps.levels(), 5);  // "12km"
    // Level 1 (2 units a texel) centred on the corner of four blocks.
    const int k = 1, side = 2048;
    ASSERT_EQ(clipmaps.CollectLevelQuads(k, 8192 - 1024, 8192 - 512, 8192 - 1024 + side, 8192 - 512 + side), 4);
    Clipmaps::QuadBatch& lowerLeft = clipmaps.batch(0, 0);
    ASSERT_EQ(lowerLeft.count, 4);
    // Corner (0, 0) then (1, 1): atlas x of level 1 starts at 1024 / 4096, y at row R - 1 - 0 = 1.
    const Clipmaps::QuadVertex& a = lowerLeft.vertices[0];
    const Clipmaps::QuadVertex& b = lowerLeft.vertices[1];
    EXPECT_FLOAT_EQ(a.atlasX, 1024.0f / 4096);
    EXPECT_FLOAT_EQ(a.atlasY, 1024.0f / 2048);
    EXPECT_FLOAT_EQ(b.atlasX, (1024.0f + 1024.0f * 1024 / 2048) / 4096);
    EXPECT_FLOAT_EQ(b.atlasY, (1024.0f + 1024.0f * 512 / 2048) / 2048);
    EXPECT_FLOAT_EQ(a.x, 8192.0f - 1024);
    EXPECT_FLOAT_EQ(a.y, 8192.0f - 512);
    EXPECT_FLOAT_EQ(b.x, 8192.0f);
    EXPECT_FLOAT_EQ(b.y, 8192.0f);
    EXPECT_EQ(lowerLeft.density, int(1024 / ((b.atlasX - a.atlasX) * 1024)));
    const Clipmaps::QuadVertex& upperRight = clipmaps.batch(1, 1).vertices[1];
    EXPECT_FLOAT_EQ(upperRight.x, 1024.0f);  // block-local
    EXPECT_FLOAT_EQ(upperRight.y, 1536.0f);
    EXPECT_TRUE(clipmaps.levelHoldsBlock(k, (1 << 16) + 1));
    // Beyond the loaded range the edge block stands in; its quad keeps its own place.
    ASSERT_EQ(clipmaps.CollectLevelQuads(3, -20000, -20000, -19000, -19000), 1);
    EXPECT_EQ(clipmaps.batch(-3, -3).count, 4);
    EXPECT_FLOAT_EQ(clipmaps.batch(-3, -3).vertices[0].x, -20000.0f + 3 * 8192);
    EXPECT_TRUE(clipmaps.levelHoldsBlock(3, 0));
    EXPECT_FALSE(clipmaps.levelHoldsBlock(3, 1));
    // A block the reader is still filling gives no quad, but its level is redrawn when it arrives.
    manager().block(1, 1)->setLoadState(THFBlock::kRequested);
    EXPECT_EQ(clipmaps.CollectLevelQuads(2, 8192 - 100, 8192 - 100, 8192 + 100, 8192 + 100), 3);
    EXPECT_TRUE(clipmaps.levelHoldsBlock(2, (1 << 16) + 1));
    manager().block(1, 1)->setLoadState(THFBlock::kNotLoaded);
}

TEST_F(ClipmapQuads, LevelsRecentreOutsideSixtyThreeTexelsAndAChangedBlockRedrawsTheLevelsItFed) {
    Clipmaps clipmaps;
    corelib::Cam.pos = {4000.5, 4100.7, 300.2};
    for (int k = 0; k < clipmaps.levels(); ++k) {
        EXPECT_EQ(clipmaps.level(k)[0], Clipmaps::kInvalid);
    }
    clipmaps.UpdateCache();
    for (int k = 0; k < clipmaps.levels(); ++k) {
        EXPECT_EQ(clipmaps.level(k)[0], 4000.0f) << k;
        EXPECT_EQ(clipmaps.level(k)[1], 4100.0f);
        EXPECT_EQ(clipmaps.level(k)[2], 300.0f);
        EXPECT_FALSE(clipmaps.dirty(0, k));  // redrawn in this frame slot
        EXPECT_TRUE(clipmaps.dirty(1, k));   // the other slots redraw in their own frames
    }
    const struct {
        double dx;
        bool level0Moves, level1Moves;
    } moves[] = {{63, false, false}, {64, true, false}, {127, true, true}};
    for (const auto& m : moves) {
        corelib::Cam.pos = {4000.0 + m.dx, 4100.0, 300.0};
        clipmaps.UpdateCache();
        EXPECT_EQ(clipmaps.level(0)[0] != 4000.0f, m.level0Moves) << m.dx;
        EXPECT_EQ(clipmaps.level(1)[0] != 4000.0f, m.level1Moves) << m.dx;
        corelib::Cam.pos = {4000.0, 4100.0, 300.0};
        clipmaps.UpdateCache();  // and back
    }
    // From (4000, 4100) only level 4 (8192 units each way) reaches block (1, 1).
    clipmaps.OnBlockChanged(manager().block(1, 1));
    EXPECT_EQ(clipmaps.level(3)[0], 4000.0f);
    EXPECT_EQ(clipmaps.level(4)[0], Clipmaps::kInvalid);
    clipmaps.OnBlockChanged(manager().block(0, 0));  // every level was drawn from it
    EXPECT_EQ(clipmaps.level(0)[1], Clipmaps::kInvalid);
    clipmaps.UpdateCache();
    EXPECT_EQ(clipmaps.level(4)[0], 4000.0f);
    EXPECT_EQ(clipmaps.level(0)[1], 4100.0f);
}

TEST(VirtualTextureFactory, FollowsTheMegaTextureSliderAndKeepsTheOneItMade) {
    corelib::CreateStateSliders();
    corelib::MakeStateSlidersAvailable();
    corelib::TSliderStates* slider = corelib::g_MegaTextureSlider;
    ASSERT_NE(slider, nullptr);
    slider->setState(-1);
    EXPECT_EQ(land::CreateVirtualTexture(), nullptr);
    EXPECT_EQ(land::GetVirtualTexture(), nullptr);
    slider->setState(1);  // beyond the slider's states
    EXPECT_EQ(slider->getState(), -1);
    slider->setState(0);
    land::I_VirtualTexture* made = land::CreateVirtualTexture();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(land::CreateVirtualTexture(), made);
    EXPECT_EQ(land::GetActiveVirtualTexture(), made);
    corelib::I_VirtualTexture* seen = nullptr;
    corelib::g_GetVirtualTexture.raise(&seen);
    EXPECT_EQ(seen, made);
    EXPECT_EQ(made->GetAuxTexture(), nullptr);
    slider->setState(-1);
    EXPECT_EQ(land::GetActiveVirtualTexture(), nullptr);
    land::DestroyVirtualTexture();
    EXPECT_EQ(land::GetVirtualTexture(), nullptr);
    seen = nullptr;
    corelib::g_GetVirtualTexture.raise(&seen);
    EXPECT_EQ(seen, nullptr);
}

}  // namespace
}  // namespace landtest
