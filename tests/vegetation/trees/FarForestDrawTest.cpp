// The far forest on the device: a flat block whose west half holds trees in its tree count texture, seen
// from high above beyond its south edge, lays the canopy over the distant west half of a blue G-buffer and
// leaves the east half and the near ground blue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../land/FlatBlockDraw.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/HDR.h"
#include "land/MapLoader.h"
#include "land/blocks/THFBlock.h"
#include "land/textures/LandDrawHooks.h"
#include "land/textures/LandTextureObject.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "support/HdrFixture.h"
#include "support/OffscreenContext.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "vegetation/trees/MyTree.h"
#include "writers/ImageWriters.h"
#include "writers/LandTexWriters.h"
#include "support/BackgroundJobs.h"

namespace {

using corelib::testing::Rgba;

constexpr int kDensity = 512;
constexpr float kGroundBlue = 0.8f;

class NoLand : public ForestLand {
public:
    bool BlockHasTrees(int, int) const override { return false; }
    int TileTrees(int, int, float*, int) const override { return 0; }
    float GroundHeight(float, float) const override { return 0.0f; }
};

corelib::I_Texture* g_treeCounts = nullptr;

class FarForestDraw : public landtest::FlatBlockDraw {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FlatBlockDraw::SetUp());
        corelib::SetRenderPassMode(corelib::kPassMain);
        m_forest = std::make_unique<SpeedTree_Wrapper>(m_land);
        makeTreeCounts();
        m_savedHook = land::landDrawHooks().treeCellTexture;
        land::landDrawHooks().treeCellTexture = [](int, int) { return g_treeCounts; };
    }
    void TearDown() override {
        land::landDrawHooks().treeCellTexture = m_savedHook;
        corelib::TexMan->DeleteTexture(&g_treeCounts);
        m_forest.reset();
        FlatBlockDraw::TearDown();
    }
    /// The whole block one blue texture.
    void writeTextures(const std::filesystem::path& map) override {
        writeTextureCells(map, [](int, int) { return uint16_t(0); });
        writePlainTextures(map, {{"blue", 40, 40, 200}});
    }
    /// Three trees in every 16 m square of the block's west half, none in the east half.
    static void makeTreeCounts() {
        std::vector<uint8_t> counts(size_t(kDensity) * kDensity, 0);
        for (int v = 0; v < kDensity; ++v) {
            for (int u = 0; u < kDensity / 2; ++u) {
                counts[size_t(v * kDensity + u)] = 3;
            }
        }
        corelib::HALTexSamplerState sampler;
        g_treeCounts = corelib::TexMan->CreateTextureWithData(counts.data(), corelib::HALFMT_L8, 0, sampler, kDensity,
                                                              kDensity, 1, "FarForestTestCounts", 1);
    }
    /// High above the block's south edge, looking north and down.
    void placeHigh() {
        const double position[3] = {4096, -1500, 6000};
        const float nose[3] = {0, 0.820f, -0.572f}, up[3] = {0, 0.572f, 0.820f}, right[3] = {1, 0, 0};
        dornel::test::placeCamera(kWidth, kHeight, 24.0f, 10.0f, 14000.0f, position, nose, up, right);
        corelib::Camera::ApplyCurrentToContext();
        refreshGlobals();
    }
    /// The G-buffer's albedo cleared to blue, then the far forest over the visible blocks, once the jobs
    /// of the frame before have completed.
    std::vector<Rgba> drawFrame(bool farForest) {
        EXPECT_TRUE(dornel::test::completeBackgroundJobs());
        hdr().begin(0, 0, 0);
        hdr().BeginRenderStage(2);
        corelib::context->clear(true, 0.0f, 0.0f, kGroundBlue, 1.0f, true, 1.0f, false);
        if (farForest) {
            EXPECT_TRUE(m_forest->RenderFarForest());
        }
        return texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
    }

    NoLand m_land;
    std::unique_ptr<SpeedTree_Wrapper> m_forest;
    corelib::I_Texture* (*m_savedHook)(int, int) = nullptr;
};

TEST_F(FarForestDraw, CanopyOverTheDistantTreesOnly) {
    ASSERT_NE(m_forest->FarForestShader(0), nullptr);
    placeHigh();
    const std::vector<Rgba> ground = drawFrame(false);
    drawFrame(true);  // the first frame chooses the block's levels
    const std::vector<Rgba> forest = drawFrame(true);
    save(ground, "far-forest-ground");
    save(forest, "far-forest");
    // Rows 20 to 28 lie 8 to 9 km away, rows 44 to 47 about 6 km.
    const Rgba farWest = meanOf(forest, 4, 20, 24, 28), farEast = meanOf(forest, 40, 20, 60, 28);
    const Rgba nearWest = meanOf(forest, 4, 44, 24, 47), bareFarWest = meanOf(ground, 4, 20, 24, 28);
    EXPECT_GT(farWest[1], farWest[2]) << "canopy colour over the distant trees";
    EXPECT_LT(bareFarWest[1], bareFarWest[2]) << "the cleared ground there is blue";
    EXPECT_LT(farEast[1], farEast[2]) << "no canopy where the block has no trees";
    EXPECT_LT(nearWest[1], nearWest[2]) << "no canopy near the eye, where single trees stand";
}

}  // namespace
