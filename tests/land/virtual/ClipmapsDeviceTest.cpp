// The clipmaps on a headless device: targets and program, the level define in the context's defines,
// the batches handed to the land texture object's cache drawing block by block, and the refresh after a
// block that was still streaming.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../LandDevice.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "frame/hdr/HDR.h"
#include "land/HFLand.h"
#include "land/blocks/TBlockManager.h"
#include "land/LandscapeSettings.h"
#include "land/virtual/Clipmaps.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "platform/gpu/Device.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

namespace landtest {
namespace {

using land::Clipmaps;

class ClipmapDevice : public LandShaderDevice {
protected:
    void SetUp() override {
        m_validation = dornel::platform::gpu::Device::validationMessages();
        LandShaderDevice::SetUp();
        m_land = std::make_unique<HFLand>();
        m_land->blocks().SetEditorWorkZone(0, 0, 2, 2);
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                m_land->blocks().block(i, j)->EnsureTextureData("test");
            }
        }
        s_manager = &m_land->blocks();
        m_savedManager = Clipmaps::blockManager;
        Clipmaps::blockManager = [] { return s_manager; };
        m_savedDrawing = Clipmaps::cacheHooks();
        s_drawn.clear();
        s_incomplete = 0;
    }
    void TearDown() override {
        Clipmaps::cacheHooks() = m_savedDrawing;
        Clipmaps::blockManager = m_savedManager;
        m_land.reset();
        corelib::Cam.pos = {0, 0, 0};
        EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), m_validation);
        LandDevice::TearDown();
    }
    static bool hasDefine(const std::string& text) {
        const corelib::ShaderMacros& macros = corelib::context->getShaderMacros();
        return std::string(macros[0].c_str()).find(text) != std::string::npos;
    }

    static inline TBlockManager* s_manager = nullptr;
    static inline std::vector<std::pair<int, int>> s_drawn;
    static inline int s_incomplete = 0;
    std::unique_ptr<HFLand> m_land;
    TBlockManager* (*m_savedManager)() = nullptr;
    Clipmaps::CacheHooks m_savedDrawing;
    uint64_t m_validation = 0;
};

TEST_F(ClipmapDevice, DrawsEachBlocksBatchIntoTheAtlasAndRedrawsOnceMissingDetailArrives) {
    Clipmaps::cacheHooks().renderBlockToCache = [](int column, int row, Clipmaps& clipmaps, Clipmaps::QuadBatch& b) {
        s_drawn.emplace_back(column, row);
        clipmaps.DrawBatch(b);
        return s_incomplete;
    };
    auto clipmaps = std::make_unique<Clipmaps>();
    clipmaps->RestoreDevice();
    EXPECT_TRUE(hasDefine("-DCLIPMAP_NUM_LEVELS=5"));
    auto* diffuse = static_cast<corelib::I_Texture*>(clipmaps->GetDiffuseTexture());
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->GetWidth(), 4096u);
    EXPECT_EQ(diffuse->GetHeight(), 2048u);
    ASSERT_NE(clipmaps->GetNormalTexture(), nullptr);
    EXPECT_NE(corelib::context->findRenderBundle("Clipmaps::RBNrm"), nullptr);
    ASSERT_NE(corelib::g_ShaderManager->FindProgram("MegaLandCacheQuads"), nullptr);

    corelib::Cam.pos = {8000, 8000, 500};
    s_incomplete = 1;
    clipmaps->UpdateCache();
    // Level 4 reaches 8192 units each way: all four blocks, each drawn once, rows then columns.
    ASSERT_FALSE(s_drawn.empty());
    const std::vector<std::pair<int, int>> order(s_drawn.begin(), s_drawn.end());
    EXPECT_EQ(order.front(), std::make_pair(-1, -1));
    for (size_t k = 1; k < order.size(); ++k) {
        EXPECT_LT(std::make_pair(order[k - 1].second, order[k - 1].first), std::make_pair(order[k].second, order[k].first));
    }
    EXPECT_EQ(clipmaps->refreshState(), Clipmaps::kRefreshIncomplete);
    // Nothing moved, but the next redraw (in another frame slot's first frame here) finds all detail:
    // every level is then drawn again once.
    s_incomplete = 0;
    s_drawn.clear();
    clipmaps->OnBlockChanged(m_land->blocks().block(0, 0));
    clipmaps->UpdateCache();
    EXPECT_EQ(clipmaps->refreshState(), Clipmaps::kRefreshAll);
    s_drawn.clear();
    clipmaps->UpdateCache();
    EXPECT_FALSE(s_drawn.empty());
    EXPECT_EQ(clipmaps->refreshState(), Clipmaps::kRefreshNone);
    s_drawn.clear();
    clipmaps->UpdateCache();
    EXPECT_TRUE(s_drawn.empty());  // settled

    clipmaps.reset();
    EXPECT_FALSE(hasDefine("CLIPMAP_NUM_LEVELS"));
    EXPECT_EQ(corelib::context->findRenderBundle("Clipmaps::m_pCacheRB"), nullptr);
}


// While the clipmaps are the virtual texture, each time the context makes its device objects their level
// count is taken again from "LandDetails" and its define added: a context made anew gets it, with the
// count of the setting at that time.
TEST_F(ClipmapDevice, ANewContextGetsTheLevelDefineOfTheLandDetailsOfItsTime) {
    corelib::CreateStateSliders();
    corelib::MakeStateSlidersAvailable();
    corelib::TSliderStatesUpd* details = corelib::renderManagerSettings().LandDetails;
    ASSERT_NE(details, nullptr);
    ASSERT_NE(corelib::g_MegaTextureSlider, nullptr);
    land::MarkSettingsForDevice();  // what the context's creation event runs: the settings' listeners join
    corelib::g_MegaTextureSlider->setState(0);
    auto* clipmaps = dynamic_cast<Clipmaps*>(land::CreateVirtualTexture());
    ASSERT_NE(clipmaps, nullptr);
    EXPECT_TRUE(hasDefine("-DCLIPMAP_NUM_LEVELS=5"));
    details->setState(2);
    ASSERT_EQ(details->getState(), 2);
    corelib::d3d11context.destroy(true);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(hasDefine("-DCLIPMAP_NUM_LEVELS=7"));
    EXPECT_FALSE(hasDefine("-DCLIPMAP_NUM_LEVELS=5"));
    EXPECT_EQ(clipmaps->levels(), 7);
    details->setState(0);
    corelib::g_MegaTextureSlider->setState(-1);
    land::DestroyVirtualTexture();
    EXPECT_FALSE(hasDefine("CLIPMAP_NUM_LEVELS"));
}

}  // namespace
}  // namespace landtest
