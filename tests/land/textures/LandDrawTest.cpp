// The ground drawn on the device: a flat block whose west half is one texture and east half another, seen
// from above, goes through the layer passes and the composition into the G-buffer with the right colours
// on each side, a blended seam, the view depth and the surface terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../FlatBlockDraw.h"
#include "frame/RenderPassMode.h"
#include "land/blocks/TBlockManager.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/Texture.h"
#include "land/MapLoader.h"
#include "render/MatTexture.h"
#include "land/textures/LandDrawHooks.h"
#include "land/textures/LandTextureObject.h"
#include "land/water/NewWater.h"
#include "render/Camera.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"
#include "render/TSliderStates.h"
#include "support/HdrFixture.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"
#include "writers/LandTexWriters.h"
#include "writers/LandWriters.h"
#include "support/BackgroundJobs.h"

namespace landtest {
namespace {

namespace tw = assetgen::landtex;
using corelib::testing::Rgba;

class LandDraw : public FlatBlockDraw {
protected:
    /// The block's west half red, its east half blue.
    void writeTextures(const std::filesystem::path& map) override {
        writeTextureCells(map, [](int x, int) { return uint16_t(x - kCellBorder < 128 ? 0 : 1); });
        writePlainTextures(map, {{"red", 200, 40, 40, 1}, {"blue", 40, 40, 200, 2}});
    }
    /// The camera above the block's middle seam, looking north and down.
    void lookAtSeam() {
        const double position[3] = {4096, 3700, 80};
        const float nose[3] = {0, 0.6f, -0.8f}, up[3] = {0, 0.8f, 0.6f}, right[3] = {1, 0, 0};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 1.0f, 12000.0f, position, nose, up, right);
        corelib::Camera::ApplyCurrentToContext();
        refreshGlobals();
    }
    /// Draws the land into the G-buffer stage as the frame does, after the cell jobs of the last frame have
    /// completed (the frame completes those that finished; here they are waited for).
    void drawFrame() {
        ASSERT_TRUE(dornel::test::completeBackgroundJobs());
        hdr().begin(0, 0, 0);
        hdr().BeginRenderStage(2);
        corelib::context->clear(false, 0, 0, 0, 0, true, 1.0f, false);
        m_object->Render();
        hdr().SetRenderStage(2);
    }
    /// The mean albedo of the ground at the foot of the picture, seen over the seam in the second frame of one
    /// layer pass; the picture is saved under the name.
    Rgba nearAlbedo(const std::string& picture) {
        lookAtSeam();
        drawFrame();
        drawFrame();
        EXPECT_EQ(m_object->renderer().passesDrawn(), 1);
        const std::vector<Rgba> albedo = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
        save(albedo, picture);
        return meanOf(albedo, 8, kHeight - 16, kWidth - 8, kHeight - 2);
    }
};

TEST_F(LandDraw, NearGroundShowsEachTextureOnItsSideOfTheSeam) {
    ASSERT_NE(m_object->renderer().program(land::LandTextureRenderer::kAlbedo0), nullptr);
    for (int k = 0; k < land::LandTextureRenderer::kPrograms; ++k) {
        corelib::halShaderProgram2* p = m_object->renderer().program(land::LandTextureRenderer::Program(k));
        if (k == land::LandTextureRenderer::kPlain) {
            continue;
        }
        ASSERT_NE(p, nullptr) << k;
        EXPECT_TRUE(p->shaders[0]->IsCompiled()) << land::LandTextureRenderer::ProgramName(land::LandTextureRenderer::Program(k));
        EXPECT_TRUE(p->shaders[1]->IsCompiled()) << land::LandTextureRenderer::ProgramName(land::LandTextureRenderer::Program(k));
    }
    lookAtSeam();
    drawFrame();  // the first frame chooses the block's levels
    drawFrame();
    EXPECT_EQ(m_object->renderer().blocksDrawn(), 1);
    EXPECT_EQ(m_object->renderer().passesDrawn(), 1);  // two textures: one pass of four layers
    const std::vector<Rgba> albedo = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
    save(albedo, "land-albedo");
    const Rgba west = meanOf(albedo, 2, kHeight - 16, 24, kHeight - 2);
    const Rgba east = meanOf(albedo, kWidth - 24, kHeight - 16, kWidth - 2, kHeight - 2);
    EXPECT_GT(west[0], west[2] + 0.3f) << "red west of the seam";
    EXPECT_GT(east[2], east[0] + 0.3f) << "blue east of it";
    EXPECT_NEAR(west[3], 1.0f, 0.01f);
    const Rgba seam = meanOf(albedo, kWidth / 2 - 1, kHeight - 6, kWidth / 2 + 1, kHeight - 2);
    EXPECT_GT(seam[0], 0.2f) << "the two blend across the seam";
    EXPECT_GT(seam[2], 0.2f);
    const std::vector<Rgba> depth = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(3));
    EXPECT_GT(depth[size_t((kHeight - 8) * kWidth + kWidth / 2)][0], 50.0f) << "the view depth of the near ground";
    const std::vector<Rgba> misc = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(2));
    EXPECT_NEAR(misc[size_t((kHeight - 8) * kWidth + 8)][2], 1.0f, 0.01f) << "lit";
    EXPECT_NEAR(misc[size_t((kHeight - 8) * kWidth + 8)][3], 1.0f, 0.01f) << "open";
    const std::vector<Rgba> normal = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(1));
    EXPECT_NEAR(normal[size_t((kHeight - 8) * kWidth + 8)][2], 1.0f, 0.02f) << "flat ground faces up";
}

TEST_F(LandDraw, TheMirrorPassDrawsTheVisibleBlocksWithTheClipmapProgram) {
    lookAtSeam();
    drawFrame();
    corelib::SetRenderPassMode(corelib::kPassMirrorCall);
    m_object->Render();
    corelib::SetRenderPassMode(corelib::kPassMain);
    EXPECT_EQ(m_object->renderer().blocksDrawn(), 1);
    EXPECT_EQ(m_object->renderer().currentProgram(), m_object->renderer().program(land::LandTextureRenderer::kClipmap));
}

TEST_F(LandDraw, FiveTexturesTakeTwoPassesAndTheSecondAddsItsLayer) {
    // Five stripes across x: textures 0 .. 4; the fifth is drawn by the second pass only.
    writePlainTextures(mapFolder(), {{"s0", 200, 40, 40},
                                     {"s1", 40, 200, 40},
                                     {"s2", 40, 40, 200},
                                     {"s3", 200, 200, 40},
                                     {"s4", 40, 200, 200}});
    writeTextureCells(mapFolder(), [](int x, int) {
        return uint16_t(std::clamp(x - kCellBorder - 126, 0, 4));  // one cell each near x = 4096
    });
    ASSERT_TRUE(m_object->LoadGlobalTextureList2());
    THFBlock& b = *m_map->heightField().blocks().block(0, 0);
    m_object->onBlockLoaded(b);
    ASSERT_EQ(b.GetData()->layerCount, 5);
    lookAtSeam();
    drawFrame();
    drawFrame();
    EXPECT_EQ(m_object->renderer().passesDrawn(), 2);
    const std::vector<Rgba> albedo = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
    save(albedo, "land-stripes");
    // Far off on either side: the easternmost stripe (cyan) and the westernmost (red), each whole.
    const Rgba east = meanOf(albedo, kWidth - 8, 2, kWidth - 2, 10);
    const Rgba west = meanOf(albedo, 2, 2, 8, 10);
    // Colours are read as sRGB: 200 is about 0.58 in linear terms, 40 about 0.02.
    EXPECT_GT(east[1], 0.5f) << "cyan from the second pass";
    EXPECT_GT(east[2], 0.5f);
    EXPECT_LT(east[0], 0.1f);
    EXPECT_NEAR(east[3], 1.0f, 0.01f);
    EXPECT_GT(west[0], 0.5f) << "red from the first";
    EXPECT_LT(west[2], 0.1f);
}

/// A value of the sRGB transfer function, in linear terms.
double linearOf(double srgb) {
    return std::pow((srgb / 255.0 + 0.055) / 1.055, 2.4);
}

TEST_F(LandDraw, FarGroundTakesTheWholeMapColourAsLinearAlbedo) {
    // The whole-map colour is stored in sRGB like the ground textures; the far ground's albedo is linear:
    // 188, 128 and 64 decode to about 0.503, 0.216 and 0.051 by the sRGB transfer function.
    lw::writeText(mapFolder() / "clipmap.dds", plainDds(188, 128, 64));
    lw::writeText(mapFolder() / "clipmap_h.dds", plainDds(128, 128, 128));
    ASSERT_TRUE(m_object->LoadGlobalTextures2());
    ASSERT_NE(m_object->clipmapDiffuse(), nullptr);
    corelib::renderManagerSettings().LandShading->setState(0);  // every block is far ground
    const Rgba ground = nearAlbedo("land-far");
    EXPECT_NEAR(ground[0], linearOf(188), 0.02);
    EXPECT_NEAR(ground[1], linearOf(128), 0.02);
    EXPECT_NEAR(ground[2], linearOf(64), 0.02);
}

/// A block whose ground-texture map is missing (or was left out as damaged): the texture list is there, but
/// no cell names a texture, so the block has no layers and no type mask.
class UntexturedLandDraw : public LandDraw {
protected:
    void writeTextures(const std::filesystem::path& map) override {
        writePlainTextures(map, {{"red", 200, 40, 40, 1}});
        lw::writeText(map / "clipmap.dds", plainDds(60, 160, 90));
        lw::writeText(map / "clipmap_h.dds", plainDds(128, 128, 128));
    }
};

/// Such a block takes the whole map's colour on the near ground, as the far ground shows it, where it drew the
/// stand-in of missing layers (a flat grey of 128, near white once lit) over all of it.
TEST_F(UntexturedLandDraw, ABlockWithoutGroundTexturesTakesTheWholeMapColour) {
    ASSERT_TRUE(m_object->LoadGlobalTextures2());
    ASSERT_EQ(block().GetData()->layerCount, 0);
    ASSERT_EQ(block().GetData()->typeMask, nullptr);
    const Rgba near = nearAlbedo("land-untextured");
    EXPECT_NEAR(near[0], linearOf(60), 0.02);
    EXPECT_NEAR(near[1], linearOf(160), 0.02);
    EXPECT_NEAR(near[2], linearOf(90), 0.02);
    EXPECT_NEAR(near[3], 1.0f, 0.01f);
}

TEST_F(LandDraw, BlockTexturesHoldTheirMaps) {
    THFBlock& b = *m_map->heightField().blocks().block(0, 0);
    land::TPerBlockTextureData& d = *b.GetData();
    ASSERT_NE(d.heightMap, nullptr);
    EXPECT_EQ(d.heightMap->format, corelib::HALFMT_A8);  // flat ground: 8-bit samples
    EXPECT_EQ(d.heightMap->width, 257u);
    ASSERT_NE(d.riverMap, nullptr);
    EXPECT_EQ(d.riverMap->width, 4u);  // no river data
    EXPECT_EQ(b.GetHeightMapTexture(), d.heightMap);
    EXPECT_EQ(b.GetRiverMapTexture(), d.riverMap);
    const THFBlock unloaded(nullptr, 1, 1);
    EXPECT_EQ(unloaded.GetHeightMapTexture(), nullptr);
    EXPECT_EQ(unloaded.GetRiverMapTexture(), nullptr);
    ASSERT_NE(d.typeMask, nullptr);
    std::vector<uint8_t> mask(272 * 272 * 4);
    d.typeMask->GetDataCopy(0, mask.data());
    EXPECT_EQ(mask[(100 * 272 + 20) * 4 + 3], 0);  // local 0 west, read from alpha
    EXPECT_EQ(mask[(100 * 272 + 250) * 4 + 3], 4);  // local 1 east: 4 x its index
    // Without water data both water textures are the block manager's shared default.
    corelib::I_Texture* shared = m_map->heightField().blocks().defaultTexture(TBlockManager::kDefaultWaterMap);
    EXPECT_EQ(d.waterMap, shared);
    EXPECT_EQ(d.waterTable, shared);
    const int held = shared->refCount;
    std::vector<uint16_t> table(land::TPerBlockTextureData::kWaterTableValues, 1);
    std::vector<uint8_t> pages(2 * 4096, 127);
    d.PassWaterMap(table.data(), pages.data(), 2);
    d.CreateWaterTextures(shared);
    EXPECT_EQ(shared->refCount, held - 2);
    ASSERT_NE(d.waterTable, nullptr);
    EXPECT_EQ(d.waterTable->levels, 9u);
    EXPECT_EQ(d.waterMap->height, 2u);
    // The editor's heights are 16-bit: the height map holds them as floats.
    std::vector<uint16_t> heights(257 * 257, 700);
    b.PassHeightMap(heights.data(), std::vector<uint16_t>(257 * 257, 0xD8F0).data());
    d.CreateHeightTextures(b);
    EXPECT_EQ(d.heightMap->format, corelib::HALFMT_R32F);
    d.ReleaseTextures();
    EXPECT_EQ(d.typeMask, nullptr);
    EXPECT_EQ(d.waterMap, nullptr);
}

/// The value the program's shader of a stage holds for a texture parameter, or null.
const void* textureValue(corelib::halShaderProgram2* program, int stage, const char* name, int kind) {
    corelib::halShaderParameter2* p = program->shaders[stage]->FindParameter(name, kind);
    return p ? corelib::ShaderParamRegistry::GetValue(p->registryId, nullptr) : nullptr;
}

NewWater* g_water = nullptr;

class WaterDraw : public LandDraw {
protected:
    void SetUp() override {
        LandDraw::SetUp();
        m_savedWaterHook = land::landDrawHooks().setWaterParams;
        land::landDrawHooks().setWaterParams = [](corelib::halShaderProgram2* program) {
            if (g_water) {
                g_water->SetShaderParams(program);
            }
        };
    }
    void TearDown() override {
        land::landDrawHooks().setWaterParams = m_savedWaterHook;
        NewWater::capabilityOverride = -1;
        LandDraw::TearDown();
    }
    /// West of x = 4096 open water, then 64 units of cells that share one half-water page (its western
    /// 32 texel columns wet, 16 units of each 32-unit cell), then land.
    void passWater() {
        THFBlock& b = *m_map->heightField().blocks().block(0, 0);
        std::vector<uint16_t> table(land::TPerBlockTextureData::kWaterTableValues, 0);
        for (int cy = 0; cy < 256; ++cy) {
            for (int cx = 0; cx < 130; ++cx) {
                table[size_t(cy * 256 + cx)] = cx < 128 ? 1 : 2;
            }
        }
        std::vector<uint8_t> page(4096, 0);
        for (int py = 0; py < 64; ++py) {
            for (int px = 0; px < 32; ++px) {
                page[size_t(py * 64 + px)] = 127;
            }
        }
        b.GetData()->PassWaterMap(table.data(), page.data(), 1);
        b.GetData()->CreateWaterTextures(nullptr);
    }
    void (*m_savedWaterHook)(corelib::halShaderProgram2*) = nullptr;
};

TEST_F(WaterDraw, WaterCellsAndPagesGetTheWaterFlagAndTheWaves) {
    NewWater water;
    g_water = &water;
    passWater();
    lookAtSeam();
    drawFrame();
    drawFrame();
    g_water = nullptr;
    const std::vector<Rgba> flags = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(4));
    const std::vector<Rgba> normal = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(1));
    const std::vector<Rgba> albedo = texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(0));
    save(flags, "water-flags");
    save(normal, "water-normal");
    // Near the bottom of the view the ground at x = 4096 lies at the picture's middle column; each pixel
    // there spans a few units, so the half-water cells east of it average to about half.
    const Rgba west = meanOf(flags, 2, kHeight - 12, kWidth / 2 - 4, kHeight - 2);
    const Rgba pages = meanOf(flags, kWidth / 2 + 2, kHeight - 4, kWidth - 2, kHeight - 1);
    const Rgba farEast = meanOf(flags, kWidth - 6, 2, kWidth - 2, 8);
    EXPECT_GT(west[0], 0.9f) << "open water";
    EXPECT_GT(pages[0], 0.2f) << "half-water pages";
    EXPECT_LT(pages[0], 0.8f);
    EXPECT_LT(farEast[0], 0.1f) << "land";
    // The waves tilt the water's normals, and differently from pixel to pixel; the land stays flat.
    float lowest = 1.0f, highest = 0.0f;
    for (int x = 2; x < kWidth / 2 - 4; ++x) {
        const float up = normal[size_t((kHeight - 6) * kWidth + x)][2];
        lowest = std::min(lowest, up);
        highest = std::max(highest, up);
    }
    EXPECT_LT(lowest, 0.99f);
    EXPECT_GT(highest - lowest, 0.005f);
    EXPECT_NEAR(normal[size_t(4 * kWidth + kWidth - 4)][2], 1.0f, 0.02f);
    EXPECT_GT(albedo[size_t(4 * kWidth + kWidth - 4)][2], 0.3f) << "the far land keeps its texture";
}

/// Seen from straight above, the open water under a view moved by one wave frame's width (96 units) must
/// not repeat the normals of the first: a single frame alone would tile the near water into a grid.
TEST_F(WaterDraw, TheNearWaterRepeatsNotAtTheWaveFrameWidth) {
    NewWater water;
    g_water = &water;
    passWater();
    auto normalsFrom = [&](double x) {
        const double position[3] = {x, 4096, 150};
        const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 1.0f, 12000.0f, position, nose, up, right);
        corelib::Camera::ApplyCurrentToContext();
        refreshGlobals();
        drawFrame();
        drawFrame();
        return texels(hdr().bundle(corelib::HDR::kDeffered)->GetColorTexture(1));
    };
    const std::vector<Rgba> here = normalsFrom(2000), again = normalsFrom(2000), tileOn = normalsFrom(2096);
    g_water = nullptr;
    save(tileOn, "water-normal-tile-on");
    auto meanDifference = [](const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            sum += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]);
        }
        return sum / double(a.size());
    };
    const auto flattest =
        std::max_element(here.begin(), here.end(), [](const Rgba& a, const Rgba& b) { return a[2] < b[2]; });
    const auto steepest =
        std::min_element(here.begin(), here.end(), [](const Rgba& a, const Rgba& b) { return a[2] < b[2]; });
    ASSERT_LT((*steepest)[2], 0.99f) << "the view shows the waves";
    EXPECT_GT((*flattest)[2] - (*steepest)[2], 0.005f);
    ASSERT_LT(meanDifference(here, again), 1e-4) << "the same view draws the same waves";
    EXPECT_GT(meanDifference(here, tileOn), 0.02) << "the waves repeat one frame's width on";
}

TEST_F(WaterDraw, WavesLoadAsAnArrayOrAsOneVolume) {
    corelib::halShaderProgram2* arrays = m_object->renderer().program(land::LandTextureRenderer::kVirtual0);
    ASSERT_NE(arrays, nullptr);
    {
        NewWater::capabilityOverride = 1;
        NewWater water;
        ASSERT_TRUE(water.textureArrays());
        ASSERT_NE(water.waves(), nullptr);
        EXPECT_EQ(water.waves()->GetType(), corelib::HALTEXTURE_ARRAY);
        EXPECT_EQ(water.waves()->GetDepth(), 24u);
        EXPECT_EQ(water.waves()->getName(), NewWater::kArrayName);
        ASSERT_NE(water.foam(), nullptr);
        corelib::g_ShaderManager->setProgram(arrays);
        water.SetShaderParams(arrays);
        EXPECT_EQ(textureValue(arrays, 1, "LayerTex0RV", SPT_RESOURCEVIEW), water.waves());
        corelib::halShaderProgram2* composition = m_object->renderer().program(land::LandTextureRenderer::kMain);
        corelib::g_ShaderManager->setProgram(composition);
        water.SetShaderParams(composition);
        EXPECT_EQ(textureValue(composition, 1, "FoamMap", SPT_SAMPLER), water.foam());
        // A device restore makes both textures again on the same object.
        water.node().release(water.node().target);
        EXPECT_EQ(water.waves(), nullptr);
        EXPECT_EQ(water.foam(), nullptr);
        water.node().restore(water.node().target);
        EXPECT_NE(water.waves(), nullptr);
        EXPECT_NE(water.foam(), nullptr);
    }
    NewWater::capabilityOverride = 0;
    NewWater water;
    ASSERT_FALSE(water.textureArrays());
    ASSERT_NE(water.waves(), nullptr);
    EXPECT_EQ(water.waves()->GetType(), corelib::HALTEXTURE_3D);
    EXPECT_EQ(water.waves()->GetDepth(), 24u);
    EXPECT_EQ(water.waves()->getName(), NewWater::kVolumeName);
    // A land program built for volumes takes "LayerTex0".
    corelib::ShaderMacros defines = corelib::context->getShaderMacros();
    corelib::halShader2* vertex = corelib::g_ShaderManager->createShader("Land_Virtual", 0, defines[0], 1);
    corelib::halShader2* pixel = corelib::g_ShaderManager->createShader("Land_Virtual", 1, defines[1], 1);
    corelib::halShaderProgram2* volumes = corelib::g_ShaderManager->AddProgram(
        "waterTestVolumes", vertex, pixel, nullptr, nullptr, nullptr, nullptr, 4);
    ASSERT_TRUE(pixel->IsCompiled());
    corelib::g_ShaderManager->setProgram(volumes);
    water.SetShaderParams(volumes);
    EXPECT_EQ(textureValue(volumes, 1, "LayerTex0", SPT_SAMPLER), water.waves());
}

}  // namespace
}  // namespace landtest
