// The far forest on the device: a flat block whose west half holds trees in its tree count texture, seen
// from high above beyond its south edge, lays the canopy over the distant west half of a blue G-buffer and
// leaves the east half and the near ground blue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../land/MapFixture.h"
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
namespace lw = assetgen::land;

constexpr int kWidth = corelib::testing::HdrTest::kWidth, kHeight = corelib::testing::HdrTest::kHeight;
constexpr int kDensity = 512;
constexpr float kGroundBlue = 0.8f;

class NoLand : public ForestLand {
public:
    bool BlockHasTrees(int, int) const override { return false; }
    int TileTrees(int, int, float*, int) const override { return 0; }
    float GroundHeight(float, float) const override { return 0.0f; }
};

corelib::I_Texture* g_treeCounts = nullptr;

class FarForestDraw : public corelib::testing::HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        writeMap();
        corelib::renderManagerSettings().InitSliders();
        corelib::renderManagerSettings().LandShading->setState(2);
        corelib::CreateStateSliders();
        corelib::g_MegaTextureSlider->setState(0);
        corelib::LandConf::Init((m_dir.path() / "map" / "load.ini").string().c_str());
        m_map = std::make_unique<land::MapData>();
        m_map->storage().InitStorage();
        m_map->heightField().LoadTriangulation(0, 0, 0, 0);
        m_object = GetLandTextureObject(&m_map->heightField());
        corelib::matTextureHooks().acquireCacheEntry = nullptr;
        ASSERT_TRUE(m_object->LoadGlobalTextureList2());
        THFBlock& b = *m_map->heightField().blocks().block(0, 0);
        b.EnsureTextureData("test");
        m_object->onBlockLoaded(b);
        b.setLoadState(THFBlock::kLoaded);
        b.visible = true;
        b.textureLod = 0.0f;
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
        DestroyLandTextureObject();
        m_map.reset();
        corelib::LandConf::Shutdown();
        HdrTest::TearDown();
    }
    void writeMap() {
        const std::filesystem::path map = m_dir.path() / "map";
        lw::CacheBlock block;
        block.heights = lw::encodeHeights(std::vector<uint16_t>(257 * 257, 0), lw::HeightEncoding::Words);
        block.types = lw::encodeByteRuns(std::vector<uint8_t>(128 * 128, 1));
        lw::writeFile(map / "blocks" / "landcache.dat", lw::landCache({block}));
        lw::writeText(map / "load.ini", "[storage]\nrange 0 0 0 0\n");
        lw::writeFile(lw::blockFile(map, "gen_tex", 0, 0),
                      lw::encodeHeights(std::vector<uint16_t>(272 * 272, 0), lw::HeightEncoding::Words));
        assetgen::RgbaImage blue{16, 16, {}};
        for (int k = 0; k < 16 * 16; ++k) {
            blue.rgba.insert(blue.rgba.end(), {40, 40, 200, 255});
        }
        assetgen::DdsLayout layout;
        layout.width = layout.height = 16;
        const std::string pixels = assetgen::packDdsPixels(blue, assetgen::DdsFormat::BGRA32);
        lw::writeText(map / "t" / "blue.dds", assetgen::writeDds(layout, [&](int, int) { return pixels; }));
        lw::writeFile(map / "t" / "blue.sti", assetgen::landtex::uniformSubTypes(1));
        lw::writeFile(map / "textures.dat", assetgen::landtex::textureList({{0, 0, 1.0f, 0, 0, "t/blue.dds"}}));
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
    static Rgba meanOf(const std::vector<Rgba>& t, int x0, int y0, int x1, int y1) {
        Rgba sum{0, 0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += t[size_t(y * kWidth + x)][c] / float((x1 - x0) * (y1 - y0));
                }
            }
        }
        return sum;
    }
    static void save(const std::vector<Rgba>& t, const std::string& name) {
        const char* folder = std::getenv("DORNEL_PICTURES");
        if (!folder) {
            return;
        }
        std::FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (const Rgba& p : t) {
            for (int c = 0; c < 3; ++c) {
                std::fputc(int(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255)), out);
            }
        }
        std::fclose(out);
    }

    dornel::test::TempFolder m_dir;
    std::unique_ptr<land::MapData> m_map;
    LandTextureObject* m_object = nullptr;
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
