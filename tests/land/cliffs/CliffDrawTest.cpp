// A cliff wall drawn by the cliff pass on a headless target with the stock rock material: the wall stands
// where the cliff runs, in rock colour, and nothing is drawn beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "../../file/FatalError.h"
#include "CliffFixture.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "engine/Engine.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "land/HFLand.h"
#include "land/blocks/TBlockManager.h"
#include "land/draw/BlockDraw.h"
#include "land/draw/THFB_BuildCellGeo.h"
#include "render/Camera.h"
#include "render/MatPainter.h"
#include "sfs/SFS.h"
#include "support/BackgroundJobs.h"
#include "support/OffscreenContext.h"

namespace landtest {
namespace {

using namespace corelib;

constexpr int kSize = 64;

class CliffDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dornel::engine::attach()); }
    void SetUp() override {
        m_savedHooks = g_contextHooks;
        g_contextHooks.renderFlags = [] { return 0u; };
        dornel::test::mapStockAssets(u"core");
        dornel::test::mapStockAssets(u"jat");
        Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"cliff test", kSize, kSize));
        Cam.SetViewport(1.0f, kSize, kSize, 0, 0, kSize, kSize, 0, 0, kSize, kSize, 0.0f, 1.0f);
        Cam.SetProjection_Perspective(60.0f, 1.0f, 5000.0f);
    }
    void TearDown() override {
        m_land.reset();
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        SetRenderPassMode(0);
    }
    std::vector<uint8_t> pixels() { return dornel::test::readBgra(kSize, kSize); }
    ContextHooks m_savedHooks;
    std::unique_ptr<HFLand> m_land;
};

TEST_F(CliffDraw, TheWallStandsOnTheCliffLineInRockColour) {
    m_land = std::make_unique<HFLand>();
    TBlockManager& manager = m_land->blocks();
    manager.SetEditorWorkZone(0, 0, 1, 1);
    THFBlock& block = *manager.block(0, 0);
    std::vector<uint16_t> samples(257 * 257);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            samples[size_t(r * 257 + c)] = uint16_t(r > 100 ? kHigh : kLow);
        }
    }
    const std::vector<uint16_t> noUser(257 * 257, THFBlock::kNoUserHeight);
    block.PassHeightMap(samples.data(), noUser.data());
    const float line[] = {40.5f * 32, 100.5f * 32, 200.5f * 32, 100.5f * 32};
    land::AddCliffPolyline(block, 2, line, 0);
    land::ApplyCliffs(block);
    ASSERT_TRUE(block.EnsureTextureData("test"));
    land::THFB_BuildCellGeo::Start(&block, 0, &block.wholeGeometry(), 0, 0, 256);
    ASSERT_TRUE(dornel::test::completeBackgroundJobs());
    ASSERT_TRUE(block.wholeGeometry().HasGeometry());
    ASSERT_NE(manager.GetCliffType(0)->material(), nullptr);
    block.visible = true;

    // From the low ground, 300 units before the wall, looking along +y at its middle height.
    const double eye[3] = {3800, 2900, 200};
    const float nose[3] = {0, 1, 0};
    const float up[3] = {0, 0, 1};
    Cam.SetPos(eye, nose, up, 0, nullptr);
    Camera::ApplyCurrentToContext();
    d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false);
    SetRenderPassMode(kPassMain);
    ASSERT_NE(renderQueueHooks().refreshGlobalConstants, nullptr);
    renderQueueHooks().refreshGlobalConstants();
    manager.RenderCliffs(nullptr);
    const std::vector<uint8_t> p = pixels();
    if (const char* out = std::getenv("DORNEL_TEST_PICTURES")) {
        std::ofstream(std::string(out) + "/cliff.rgba", std::ios::binary)
            .write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    auto at = [&](int x, int y) { return &p[(size_t(y) * kSize + size_t(x)) * 4]; };
    const uint8_t* centre = at(kSize / 2, kSize / 2);
    EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 60) << "the wall in front";
    EXPECT_GE(centre[2] + 8, centre[0]) << "rock, warm rather than blue (the bytes are blue first)";
    // The wall reaches from 100 to 300: at 300 units and 60 degrees the view shows 200 +- 173, so the top
    // and bottom rows of the picture see past it.
    const uint8_t* top = at(kSize / 2, 1);
    EXPECT_EQ(int(top[0]) + top[1] + top[2], 0) << "above the wall's top";
}

/// The cliff pass sets "tm_vert2virt" where a shader of its pass declares it. Declared with another type, as a
/// vector or as a texture, it is the fatal type mismatch, not a shift silently left out.
TEST(CliffShift, AMistypedShiftParameterIsFatal) {
    CliffBlock cliff = straightCliff();
    for (const halShaderParameterType2 kind : {SPT_FLOAT4, SPT_SAMPLER}) {
        SCOPED_TRACE(kind);
        halShader2 shader;
        auto parameter = std::make_unique<halShaderParameter2>();
        parameter->name = "tm_vert2virt";
        parameter->kind = kind;
        (IsTextureParamType(kind) ? shader.resources : shader.ownBuffer.variables).push_back(std::move(parameter));
        halShaderProgram2 program;
        program.shaders[0] = &shader;  // the vertex stage
        MatPainterPass pass;
        pass.program = &program;
        const std::string line =
            dornel::test::fatalLine([&] { land::BlockDraw::RenderCliffs(cliff.block, &pass, 0, nullptr); });
        pass.program = nullptr;
        program.shaders[0] = nullptr;
        EXPECT_EQ(line, "ERROR: set: Shader parameter type mismatch: tm_vert2virt");
    }
}

}  // namespace
}  // namespace landtest
