// Drawing a block into the clipmap cache through the land texture object's services: passes by layer
// count, the block's height packing, the nearest loaded block beyond the range with its own place, and a
// region draw that binds and unbinds its program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "../LandDevice.h"
#include "frame/hdr/HDR.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "land/HFLand.h"
#include "land/blocks/TBlockManager.h"
#include "land/virtual/CacheDrawing.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"
#include "support/OffscreenContext.h"

namespace landtest {
namespace {

using land::CacheDrawing;
using land::Clipmaps;

struct FakeLand : land::LandCacheServices {
    corelib::halShaderProgram2* program = nullptr;
    std::vector<int> passes;
    std::vector<std::pair<int, int>> prepared;
    bool pending = false;
    int regions = 0;
    int region[4] = {};
    corelib::halShaderProgram2* landParams = nullptr;

    corelib::halShaderProgram2* currentProgram() override { return program; }
    void SetLandShaderParams(corelib::halShaderProgram2* p) override { landParams = p; }
    void PrepareBlockLayers(int column, int row, bool& stillLoading) override {
        prepared.emplace_back(column, row);
        stillLoading = pending;
    }
    void SetLayerTextures(int pass, land::TPerBlockTextureData*, int, corelib::halShaderProgram2*, float lod,
                          int perPass) override {
        // These checks run inside the call, so each pass of each block has to use the same lod and
        // four layers a pass.
        EXPECT_EQ(lod, -1.0f);
        EXPECT_EQ(perPass, 4);
        passes.push_back(pass);
    }
    void RenderBlocks(int mode, corelib::halShaderProgram2*, const int r[4], bool skipVisibility, int level,
                      bool) override {
        EXPECT_EQ(mode, 0);
        EXPECT_TRUE(skipVisibility);
        EXPECT_EQ(level, 99);
        ++regions;
        // The four values are copied, because the array belongs to the caller and may be gone when
        // the test looks.
        std::copy(r, r + 4, region);
    }
    land::BlockCacheTextures blockTextures(THFBlock&) override { return {}; }
    corelib::I_Texture* globalDiffuse() override { return nullptr; }
    corelib::I_Texture* globalNormal() override { return nullptr; }
};

// Gives null for a name and type the registry does not know. Otherwise the pointer leads into the
// registry itself, so a later draw may change what it shows.
const float* temporary(const char* name, int type) {
    const int id = corelib::ShaderParamRegistry::FindByName(name, type);
    return id < 0 ? nullptr
                  : static_cast<const float*>(
                        corelib::ShaderParamRegistry::GetLevelValue(corelib::ShaderParamRegistry::kTemporaryLevel, id));
}

/// A device with shaders, so that the cache program exists, and a land of two blocks.
class CacheDraw : public LandShaderDevice {
protected:
    void SetUp() override {
        LandShaderDevice::SetUp();
        m_land = std::make_unique<HFLand>();
        m_clipmaps = std::make_unique<Clipmaps>();
        m_clipmaps->RestoreDevice();
        m_land->blocks().SetEditorWorkZone(0, 0, 2, 1);
        for (int i = 0; i < 2; ++i) {
            m_land->blocks().block(i, 0)->EnsureTextureData("test");
        }
        std::vector<uint16_t> samples(257 * 257);
        for (size_t k = 0; k < samples.size(); ++k) {
            // The remainder runs from 0 to 99, so the heights lie between -120 and -21. They are
            // signed values carried in unsigned 16-bit samples.
            samples[k] = uint16_t(int16_t(-120 + int(k % 100)));
        }
        const std::vector<uint16_t> noUser(257 * 257, THFBlock::kNoUserHeight);
        // Only block 1 gets heights. Block 0 stays without, and the tests use the pair to cover
        // both cases.
        m_land->blocks().block(1, 0)->LoadHeightMapFromCache(samples.data(), noUser.data());
        s_manager = &m_land->blocks();
        m_saved = Clipmaps::blockManager;
        // The hook is a plain function pointer, so the lambda cannot capture the fixture and has
        // to reach the manager through a static member.
        Clipmaps::blockManager = [] { return s_manager; };
        m_program = corelib::g_ShaderManager->FindProgram(Clipmaps::kQuadProgram);
        ASSERT_NE(m_program, nullptr);
        m_fake.program = m_program;
    }
    void TearDown() override {
        // The hook is put back before the land is destroyed, so that it does not go on returning
        // the manager of a land that is gone.
        Clipmaps::blockManager = m_saved;
        // Parameters set by one test would otherwise still be found by name in the next.
        corelib::ShaderParamRegistry::ClearLevel(corelib::ShaderParamRegistry::kTemporaryLevel);
        CacheDrawing::ReleaseStates();
        m_clipmaps.reset();
        m_land.reset();
        LandDevice::TearDown();
    }

    static inline TBlockManager* s_manager = nullptr;
    TBlockManager* (*m_saved)() = nullptr;
    std::unique_ptr<HFLand> m_land;
    FakeLand m_fake;
    corelib::halShaderProgram2* m_program = nullptr;
    std::unique_ptr<Clipmaps> m_clipmaps;
    Clipmaps::QuadBatch m_batch;
};

TEST_F(CacheDraw, ABlockDrawsOnePassPerFourLayersWithItsHeightPacking) {
    // Six layers at four a pass need two passes, numbered 0 and 1; the second is only half used.
    m_land->blocks().block(1, 0)->GetData()->layerCount = 6;
    ASSERT_EQ(CacheDrawing::RenderBlockToCache(m_fake, 1, 0, *m_clipmaps, m_batch), 0);
    EXPECT_EQ(m_fake.passes, (std::vector<int>{0, 1}));
    EXPECT_EQ(*temporary("Pass_Count", SPT_FLOAT), 2.0f);
    const float* mask = temporary("HeightMapMask", SPT_FLOAT4);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0], 0.0f);
    // The second component is the lowest height in the block, which the samples reach at k = 0.
    EXPECT_EQ(mask[1], -120.0f);
    EXPECT_EQ(mask[3], 255.0f);
    const float* shift = temporary("BlockShift", SPT_FLOAT4);
    // The shift is the block's place in world units: column 1 times 8192, and row 0.
    EXPECT_EQ(shift[0], 8192.0f);
    EXPECT_EQ(shift[1], 0.0f);
    // Even a block without layers gets one pass. Eight layers just fill two, and the ninth opens a
    // third.
    EXPECT_EQ(CacheDrawing::PassCount(0), 1);
    EXPECT_EQ(CacheDrawing::PassCount(8), 2);
    EXPECT_EQ(CacheDrawing::PassCount(9), 3);
}

TEST_F(CacheDraw, BeyondTheRangeTheNearestBlockDrawsAtTheAskedPlace) {
    m_fake.pending = true;
    EXPECT_EQ(CacheDrawing::RenderBlockToCache(m_fake, 5, -2, *m_clipmaps, m_batch), 1);  // still streaming
    ASSERT_EQ(m_fake.prepared.size(), 1u);
    // Column 5 and row -2 are each brought to the nearest block of the 2 x 1 land, so the content
    // comes from (1, 0) while the shift below keeps the place that was asked for.
    EXPECT_EQ(m_fake.prepared[0], std::make_pair(1, 0));
    const float* shift = temporary("BlockShift", SPT_FLOAT4);
    EXPECT_EQ(shift[0], 5 * 8192.0f);
    EXPECT_EQ(shift[1], -2 * 8192.0f);
    EXPECT_EQ(temporary("HeightMapMask", SPT_FLOAT4)[0], 0.0f);
    // A block without texture data, or no land program: nothing drawn.
    m_land->blocks().block(0, 0)->ReleaseRenderData();
    // Column -3 leads to block 0, which has just lost its data. The 1 does not come from the
    // pending flag, because PrepareBlockLayers is not reached, as the count at the end shows.
    EXPECT_EQ(CacheDrawing::RenderBlockToCache(m_fake, -3, 0, *m_clipmaps, m_batch), 1);
    m_fake.program = nullptr;
    // Without a program the answer is 0: nothing is reported as still loading, so no redraw is
    // asked for.
    EXPECT_EQ(CacheDrawing::RenderBlockToCache(m_fake, 1, 0, *m_clipmaps, m_batch), 0);
    EXPECT_EQ(m_fake.prepared.size(), 1u);
}

/// A block without a type mask (no ground textures) is drawn over the default texture, whose white holds no
/// layer's index: no layer covers it, and the cache takes the whole map's colour there.
TEST_F(CacheDraw, ABlockWithoutATypeMaskDrawsOverTheDefaultTexture) {
    corelib::I_Texture* white = corelib::GetRenderManager().GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    for (int column : {0, 1}) {  // without heights and with them
        SCOPED_TRACE(column);
        ASSERT_EQ(CacheDrawing::RenderBlockToCache(m_fake, column, 0, *m_clipmaps, m_batch), 0);
        corelib::halShaderParameter2* mask = m_program->shaders[1]->FindParameter("sTypeMask", SPT_SAMPLER);
        ASSERT_NE(mask, nullptr);
        // The draw has to set the sampler even when the block has no mask, or the mask of the
        // block drawn before would stay in use.
        EXPECT_EQ(corelib::ShaderParamRegistry::GetValue(mask->registryId, nullptr), white);
    }
}

TEST_F(CacheDraw, ARegionBindsItsProgramAndDrawsTheBlocksUnderIt) {
    CacheDrawing::RenderRegion(m_fake, 100, 200, 3000, 4000, m_program);
    EXPECT_EQ(m_fake.landParams, m_program);
    EXPECT_EQ(m_fake.regions, 1);
    // The region reaches RenderBlocks in the order it was given, so index 2 is the third argument,
    // 3000. RegionRect keeps the same order, with 100 first and 4000 last.
    EXPECT_EQ(m_fake.region[2], 3000);
    const float* rect = temporary("RegionRect", SPT_FLOAT4);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect[0], 100.0f);
    EXPECT_EQ(rect[3], 4000.0f);
}

}  // namespace
}  // namespace landtest
