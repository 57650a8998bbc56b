// The grass on a headless device: its resources follow the device and its configuration, the job posted
// for the area ahead of the camera fills the drawn centre, the mask takes the ground-contact triangles and
// the blades draw where the offsets say grass grows and the mask leaves room.

#include "vegetation/grass/Grass2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "land/HFLand.h"
#include "land/LandConf.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "vegetation/grass/GrassMask.h"
#include "vegetation/grass/RenderTriList.h"
#include "ScreenPicture.h"
#include "support/BackgroundJobs.h"
#include "support/RenderCoreTest.h"

namespace {

using namespace corelib;
using vegetation::Grass2;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class GrassDeviceTest : public dornel::test::RenderCoreTest {
protected:
    GrassDeviceTest() : RenderCoreTest(u"grass test", kWidth, kHeight) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RenderCoreTest::SetUp());
        g_frameCounter = 0;
    }
    void TearDown() override {
        m_grass.reset();
        RenderCoreTest::TearDown();
        LandConf::Init(nullptr);
    }
    void writeIni(const std::string& grassSection) {
        folder.write("load.ini", "[storage]\nrange 0 0 0 0\n" + grassSection);
        LandConf::Init(folder.file("load.ini").c_str());
    }
    /// A camera at eye looking along nose, level.
    static void look(const double eye[3], const float nose[3]) {
        const float up[3] = {0, 0, 1};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 0.5f, 500.0f, eye, nose, up);
        Camera::ApplyCurrentToContext();
    }
    /// Offsets of flat ground at height h, with the grass type where grows(column, row) holds.
    template <class Grows>
    static std::vector<float> flatOffsets(float h, float type, Grows grows) {
        std::vector<float> texels(size_t(512) * 512 * 4);
        for (int r = 0; r < 512; ++r) {
            for (int c = 0; c < 512; ++c) {
                float* t = &texels[size_t(r * 512 + c) * 4];
                const bool g = grows(c, r);
                t[0] = g ? -1.75f : 0.0f;
                t[1] = g ? -1.75f : 0.0f;
                t[2] = g ? h : -20.0f;
                t[3] = g ? type : 94.0f;
            }
        }
        return texels;
    }
    /// Blue, green, red, alpha bytes of the screen, top row first.
    static std::vector<uint8_t> screen() {
        return dornel::test::readBgra(kWidth, kHeight);
    }
    static int greenPixels(const std::vector<uint8_t>& bgra, int x0 = 0, int x1 = kWidth) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &bgra[size_t(y * kWidth + x) * 4];
                n += p[1] > 4 && p[1] > p[2] && p[1] > p[0];  // the screen holds linear colour: dark but green
            }
        }
        return n;
    }
    static void save(const std::vector<uint8_t>& bgra, const std::string& name) {
        vegetationtest::saveScreen(bgra, kWidth, kHeight, name);
    }

    dornel::test::TempFolder folder;
    HFLand m_land;
    std::unique_ptr<Grass2> m_grass;
};

TEST_F(GrassDeviceTest, ResourcesFollowTheDeviceAndTheConfiguration) {
    writeIni("[GROUNDGRASS]\ntex $core/land/textures/Grass/Merged.dds\n");
    m_grass = std::make_unique<Grass2>(&m_land);
    EXPECT_STREQ(m_grass->materialName(), "GrassAlbedoSRGB");
    EXPECT_STREQ(m_grass->typesPath(), "$core/3do/grass.types");
    EXPECT_EQ(Grass2::Current(), m_grass.get());
    halShaderProgram2* program = g_ShaderManager->FindProgram("VertGrassShader");
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->shaders[0], nullptr);
    ASSERT_NE(program->shaders[1], nullptr);
    EXPECT_TRUE(program->shaders[0]->IsDrawable());
    EXPECT_TRUE(program->shaders[1]->IsDrawable());
    for (const auto& [name, kind] : std::vector<std::pair<const char*, int>>{
             {"VS_OffsetMap", SPT_SAMPLER}, {"VS_UVArray", SPT_FLOAT4}, {"VS_GlobalOffset", SPT_FLOAT4},
             {"grassMaskMatrix", SPT_FLOAT4X4}, {"GrassMaskTex", SPT_SAMPLER}}) {
        EXPECT_NE(program->shaders[0]->FindParameter(name, kind), nullptr) << name;
    }
    EXPECT_NE(program->shaders[1]->FindParameter("PS_AlbedoMap", SPT_SAMPLER), nullptr);
    EXPECT_EQ(m_grass->quadCount(), 51176);
    ASSERT_NE(m_grass->offsetTexture(), nullptr);
    EXPECT_EQ(m_grass->offsetTexture()->width, 512u);
    EXPECT_NE(m_grass->albedo(), nullptr);
    EXPECT_GT(m_grass->types().entry(1)[4], 0.0f);  // the stock types file lists land type 52
    ASSERT_NE(Grass2::MaskTarget(), nullptr);

    const unsigned bundles = context->bundleCount();
    m_grass->TakeOffsets(10, 20, nullptr);
    m_grass->Restore();  // a second restore: one mask target still, and no offsets drawn from the new texture
    EXPECT_EQ(context->bundleCount(), bundles);
    EXPECT_EQ(m_grass->drawnCentreX(), Grass2::kNoCentre);
    dornel::test::closeOffscreen();
    open();  // the device's restore makes everything again
    EXPECT_NE(g_ShaderManager->FindProgram("VertGrassShader"), nullptr);
    EXPECT_NE(Grass2::MaskTarget(), nullptr);
    EXPECT_EQ(context->bundleCount(), bundles);
    m_grass.reset();
    EXPECT_EQ(Grass2::Current(), nullptr);
    EXPECT_EQ(Grass2::MaskTarget(), nullptr);
    EXPECT_EQ(g_ShaderManager->FindProgram("VertGrassShader"), nullptr);
}

TEST_F(GrassDeviceTest, AMissingTypesFileIsFatalAndLeavesNothingBehind) {
    writeIni("[GROUNDGRASS]\nmap $core/3do/none.types\n");
    const int vertexBuffers = liveVertexBufferCount(), indexBuffers = liveIndexBufferCount();
    {
        dornel::test::LogCapture log(2);
        EXPECT_ANY_THROW(m_grass = std::make_unique<Grass2>(&m_land));
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Can't open file '$core/3do/none.types' (code 2)") != std::string::npos;
        }));
    }
    // The grass that was not made is no current grass, and holds no device object: a restart finds none.
    EXPECT_EQ(Grass2::Current(), nullptr);
    EXPECT_EQ(liveVertexBufferCount(), vertexBuffers);
    EXPECT_EQ(liveIndexBufferCount(), indexBuffers);
    EXPECT_EQ(Grass2::MaskTarget(), nullptr);
    EXPECT_EQ(g_ShaderManager->FindProgram("VertGrassShader"), nullptr);
    dornel::test::closeOffscreen();
    open();
    EXPECT_EQ(g_ShaderManager->FindProgram("VertGrassShader"), nullptr);
}

TEST_F(GrassDeviceTest, JobsFollowTheAreaAheadOfTheCamera) {
    writeIni("");
    m_grass = std::make_unique<Grass2>(&m_land);
    // No ground is loaded: heights answer -1 and the area's highest height is 0.
    const float east[3] = {1, 0, 0};
    const double low[3] = {1000.7, 2000.2, 10.0};
    look(low, east);
    g_frameCounter = 5;
    ASSERT_TRUE(m_grass->PrepareJob());
    EXPECT_NEAR(m_grass->areaDistance(), 11.0f, 1e-3f);  // |10 - (-1)| m ahead
    EXPECT_EQ(m_grass->postedCentreX(), Grass2::kNoPostedCentre);  // frame 5 posts nothing
    const double high[3] = {1000.7, 2000.2, 50.0};
    look(high, east);
    g_frameCounter = 64;
    ASSERT_TRUE(m_grass->PrepareJob());
    EXPECT_NEAR(m_grass->areaDistance(), 48.0f, 1e-3f);  // 51 m above the ground: never more than 48 m ahead
    EXPECT_EQ(m_grass->postedCentreX(), 2096);
    EXPECT_EQ(m_grass->postedCentreY(), 4000);
    ASSERT_TRUE(dornel::test::completeBackgroundJobs());  // the job runs on the worker, completes in the frame
    EXPECT_EQ(m_grass->drawnCentreX(), 2096);
    const double tooHigh[3] = {1000.7, 2000.2, 64.5};
    look(tooHigh, east);
    g_frameCounter = 96;
    EXPECT_FALSE(m_grass->PrepareJob());
    EXPECT_EQ(m_grass->postedCentreX(), 2096);
}

TEST_F(GrassDeviceTest, TheMaskTakesWholeTrianglesAroundTheDrawnCentre) {
    writeIni("");
    m_grass = std::make_unique<Grass2>(&m_land);
    const float east[3] = {1, 0, 0};
    const double eye[3] = {100.0, 100.0, 2.0};
    look(eye, east);
    m_grass->TakeOffsets(200, 200, nullptr);  // drawn centre (100, 100) m
    // Two triangles over the square 0..32 m east and north of the centre, and two stray indices.
    const Vector3<float>& o = Cam.virtOrigin;
    const float x0 = 100 - o.x, y0 = 100 - o.y, s = 32;
    const vegetation::Vertex_P4T v[4] = {{x0, y0, 0, 1, 0, 0.5f}, {x0 + s, y0, 0, 1, 0, 0.5f},
                                         {x0, y0 + s, 0, 1, 0, 0.5f}, {x0 + s, y0 + s, 0, 1, 0, 0.5f}};
    const uint16_t i[8] = {0, 1, 2, 1, 3, 2, 0, 3};
    g_frameCounter = 3;
    Grass2::QueueTriList(v, 4, i, 8);
    m_grass->RenderMask(nullptr);
    EXPECT_EQ(vegetation::triListQueue().used(), 0);
    EXPECT_NE(vegetation::triListProgram(), nullptr);
    std::vector<uint8_t> mask(256 * 256 * 4);
    context->pushRenderBundle(Grass2::MaskTarget());
    context->readRenderTarget(256, 256, mask.data());
    context->popRenderBundle();
    int covered = 0, outside = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool hit = mask[size_t(y * 256 + x) * 4 + 2] > 128;
            // Two texels a metre, north up: the square lies right of and above the centre.
            const bool inside = x >= 128 && x < 192 && y >= 64 && y < 128;
            covered += hit && inside;
            outside += hit && !inside;
        }
    }
    EXPECT_GT(covered, 64 * 64 * 9 / 10);
    EXPECT_EQ(outside, 0);
}

TEST_F(GrassDeviceTest, BladesGrowWhereTheOffsetsAndTheMaskLetThem) {
    writeIni("");
    m_grass = std::make_unique<Grass2>(&m_land);
    const float north[3] = {0, 1, -0.25f};
    const double eye[3] = {100.0, 90.0, 3.0};
    look(eye, north);
    // Grass on the ground at height 0 in the western half of the area only.
    std::vector<float> texels = flatOffsets(0.0f, 1.0f, [](int c, int) { return c < 256; });
    m_grass->TakeOffsets(200, 200, texels.data());
    // The frame's texture-cache step swaps the loaded atlas in; until then the blank texture draws.
    if (g_pTextureCache) {
        g_pTextureCache->Process(true);
    }
    context->clear(true, 0.2f, 0.3f, 0.6f, 1.0f, true, 1.0f, true);
    m_grass->RenderMask(nullptr);
    m_grass->DrawGrass();
    const std::vector<uint8_t> picture = screen();
    save(picture, "grass.bmp");
    const int west = greenPixels(picture, 0, kWidth / 2 - 8), east = greenPixels(picture, kWidth / 2 + 8, kWidth);
    EXPECT_GT(west, kWidth * kHeight / 20);
    EXPECT_LT(east, west / 20);

    // An object standing west of the camera cuts the grass away there.
    const Vector3<float>& o = Cam.virtOrigin;
    const float x0 = 60 - o.x, y0 = 60 - o.y, s = 40;
    const vegetation::Vertex_P4T v[4] = {{x0, y0, 0, 1, 0, 0.5f}, {x0 + s, y0, 0, 1, 0, 0.5f},
                                         {x0, y0 + s + 40, 0, 1, 0, 0.5f}, {x0 + s, y0 + s + 40, 0, 1, 0, 0.5f}};
    const uint16_t i[6] = {0, 1, 2, 1, 3, 2};
    g_frameCounter = 9;
    Grass2::QueueTriList(v, 4, i, 6);
    context->clear(true, 0.2f, 0.3f, 0.6f, 1.0f, true, 1.0f, true);
    m_grass->RenderMask(nullptr);
    m_grass->DrawGrass();
    const std::vector<uint8_t> masked = screen();
    save(masked, "grass-masked.bmp");
    EXPECT_LT(greenPixels(masked, 0, kWidth / 2 - 8), west / 3);
}

}  // namespace
