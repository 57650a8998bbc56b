// The render manager on a created device context with the shader layer: the frame's begin and end
// through the context's hooks, the quad clear's pixels and depths, start-up and device events.
#include "render/TRenderManager.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "frame/FrameHooks.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/ShaderParamSources.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Clock.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "../file/FatalError.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;
// Filled by the replaced texture cache hook and by the end-of-frame listener, so that one vector
// shows the order in which the two ran.
std::vector<std::string> g_log;

using dornel::test::windowedMode;

// Each test gets a 16 by 16 offscreen device with the real shader, texture and vertex array hooks
// installed. The global hook table is put back afterwards, so a test may change it freely.
class RenderManagerTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 16;

    void SetUp() override {
        // The copy is taken before the installers below write to the global table; taken later, it
        // would hold this fixture's hooks and TearDown would restore nothing.
        m_savedHooks = g_contextHooks;
        g_log.clear();
        InstallShaderHooks();
        InstallTextureManagerHooks();
        InstallVertexArrayHooks();
        TRenderManager::InstallContextHooks();
        // Assigned after the installers so that it stands whatever they put there. The cache step
        // then leaves a trace in g_log along with the argument it was given.
        g_contextHooks.processTextureCache = [](int force) { g_log.push_back("cache " + std::to_string(force)); };
        dornel::test::mapStockAssets();
        // Start-up runs before the device is opened: the settings belong to this step, the default
        // resources to the creation of the device.
        Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(
            dornel::test::openOffscreen(u"render manager test", windowedMode(kWidth, kHeight, true)));
        ASSERT_TRUE(d3d11context.isCreated());
    }
    // The context closes while the test's hooks are still in the table, so the device's release
    // passes through the same hooks as its creation. The table is restored after that.
    void TearDown() override {
        dornel::test::closeOffscreen();
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        // The listener is a member of the fixture and the event is global, so the subscription has
        // to go before the fixture does.
        g_EndFrameEvent.RemoveAccessor(&m_listener);
    }
    /// 0xAARRGGBB of every pixel, top row first.
    std::vector<uint32_t> pixels() { return dornel::test::readArgb(kWidth, kHeight); }
    // Here y counts from the top, as in pixels(): (6, 11) lies in the cleared rows 10 to 13,
    // whereas counted from the bottom it would be row 4 and outside them.
    float depthAt(int x, int y) { return dornel::test::readDepth(x, y); }
    ContextHooks m_savedHooks;
    accessor m_listener;
};

TEST_F(RenderManagerTest, StartUpMadeTheSettingsOnceAndTheDeviceTheDefaultResources) {
    TRenderManager& manager = GetRenderManager();
    EXPECT_FALSE(manager.firstInit());
    EXPECT_NE(manager.settings().TexFlags, nullptr);
    EXPECT_NE(g_DefaultShaderSlider, nullptr);
    EXPECT_TRUE(manager.defaultResourcesExist());
    // Taken after the start-up in SetUp, so the call that follows is the second one and must leave
    // the count as it is.
    const int sliders = SlidersList.GetCount();
    Context::initStartUp();
    EXPECT_EQ(SlidersList.GetCount(), sliders) << "a second start-up lists no setting twice";
    d3d11context.destroy(true);
    EXPECT_FALSE(manager.defaultResourcesExist()) << "released with the device";
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"again", windowedMode(kWidth, kHeight, true)));
    EXPECT_TRUE(manager.defaultResourcesExist()) << "made again on the new device";
}

TEST_F(RenderManagerTest, FrameBeginAndEndRunTheirStepsInOrder) {
    TTexFlagStates* flags = GetRenderManager().settings().TexFlags;
    ASSERT_NE(flags, nullptr);
    flags->SetFlag(0, 1);  // WireFrameRender
    // SetFlag refreshes this cache itself. Zeroing it after the call means the bit checked below
    // can only come from PrePreRenders.
    g_cachedTexFlags = 0;
    // The two times differ so that the check on objectTime tells which one is taken: the second,
    // 34.25.
    rts::SetTime(12.5, 34.25);
    objectTime = 0;
    // Makes a division by zero trap. Unless PrePreRenders masks it again, the division further
    // down ends the test program with a signal.
    feenableexcept(FE_DIVBYZERO);
    // Reads the fill mode at the moment the event is raised: 2 is Direct3D 11's wireframe and 3
    // its solid fill, so the entry shows which one is set as the frame ends.
    g_EndFrameEvent.Subscribe(&m_listener, nullptr, [](void*) {
        g_log.push_back("end fill " + std::to_string(d3d11context.getRenderState(TRenderManager::kFillModeState)));
    });
    g_log.clear();
    d3d11context.PrePreRenders();
    EXPECT_EQ(fegetexcept(), 0) << "floating-point exceptions masked for the frame";
    EXPECT_EQ(objectTime.load(), 34.25);
    EXPECT_EQ(g_cachedTexFlags & kTexWireFrameRender, kTexWireFrameRender);
    EXPECT_EQ(g_log, (std::vector<std::string>{"cache 0"}));
    // The volatile operands keep the compiler from folding the division, so it really runs and
    // sets the status bit that the next check reads and EndFrame must clear.
    volatile float zero = 0;
    volatile float inf = 1.0f / zero;  // no trap
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    (void)inf;
    GetRenderManager().EndFrame();
    // EndFrame adds a second cache step and then raises the event; the reverse order would put
    // "end fill 2" in the middle.
    EXPECT_EQ(g_log, (std::vector<std::string>{"cache 0", "cache 0", "end fill 2"}));
    EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT)) << "status cleared at frame end";
    flags->SetFlag(0, 0);
    // A second frame with the wireframe flag off, ended through the context's PostRenders instead
    // of a direct EndFrame. Its last entry must show the solid fill again.
    d3d11context.PrePreRenders();
    d3d11context.PostRenders();
    EXPECT_EQ(g_log.back(), "end fill 3");
}

TEST_F(RenderManagerTest, ClearRectangleFillsOnlyItsRectangle) {
    struct Case {
        bool colour, depth;
        float z;
    };
    // Colour alone, both, and depth alone: each output must be written when asked for and left at
    // the background's value when not.
    const Case cases[] = {{true, false, 0}, {true, true, 0.25f}, {false, true, 0.75f}};
    for (const Case& c : cases) {
        // Every case starts from opaque blue and, with z = 0, from depth 1, so nothing drawn by
        // the case before is left in the pixels.
        d3d11context.clear(true, 0, 0, 1, 1, true, 0, false);
        // x from 4 to 12, y counted from the bottom from 2 to 6: rows 10 to 13 from the top.
        d3d11context.clearRectangle(4, 2, 8, 4, c.colour, 1, 0.5f, 0, 1, c.depth, c.z, false);
        auto p = pixels();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 4 && x < 12 && y >= 10 && y < 14;
                // The quad's colour (1, 0.5, 0, 1) is 0xFFFF8000 in eight bits a channel, and the
                // blue background is 0xFF0000FF.
                const uint32_t expected = inside && c.colour ? 0xFFFF8000u : 0xFF0000FFu;
                const uint32_t got = p[size_t(y) * kWidth + x];
                // Green 0.5 is 127.5 of 255 and may be stored as 127 or 128, hence the tolerance
                // of one. Red and blue are exactly 0 or 1 and are compared exactly through the
                // mask below.
                EXPECT_NEAR(double(got >> 8 & 0xFF), double(expected >> 8 & 0xFF), 1.0) << x << "," << y;
                EXPECT_EQ(got & 0xFF00FF, expected & 0xFF00FF) << x << "," << y;
            }
        }
        // The context clears to depth 1 - z; the quad writes the same.
        EXPECT_FLOAT_EQ(depthAt(6, 11), c.depth ? 1.0f - c.z : 1.0f);
        EXPECT_FLOAT_EQ(depthAt(1, 1), 1.0f);
        EXPECT_FLOAT_EQ(GetRenderManager().clearColour[0], 1.0f);
    }
}

/// The clear program's parameters have their types: a clear shader that declares its colour as another type
/// than four floats is the fatal type mismatch, not a clear drawn with the colour left out.
TEST_F(RenderManagerTest, AClearColourOfAnotherTypeIsFatal) {
    // The context from SetUp was opened with the stock shaders, so it is closed and a new one
    // opened after the folders are mapped.
    dornel::test::closeOffscreen();
    dornel::test::TempFolder folder;
    folder.write("shaders/ConstColor_FP.cg",
                 "float3 color;\nfloat depth;\n"
                 "float4 main(float4 position : SV_Position) : SV_Target { return float4(color, depth); }\n");
    // The temporary folder is listed ahead of the stock one so that its ConstColor_FP.cg is taken,
    // while the files it lacks still come from the assets.
    dornel::test::mapFolders(u"core", {folder.path(), fs::current_path() / "assets" / "core"});
    ASSERT_NO_FATAL_FAILURE(
        dornel::test::openOffscreen(u"render manager test", windowedMode(kWidth, kHeight, true)));
    // Colour is on and depth off, so the mismatch reported is the one of "color": four floats
    // given to a parameter declared with three.
    const std::string line = dornel::test::fatalLine(
        [] { d3d11context.clearRectangle(4, 2, 8, 4, true, 1, 0.5f, 0, 1, false, 0, false); });
    EXPECT_EQ(line, "ERROR: set: Shader parameter type mismatch: color");
}

TEST_F(RenderManagerTest, DeviceReleaseAndRestoreRaiseTheSkyEvents) {
    // Static, so that the lambdas below can count without capturing anything; set to zero by hand
    // because statics keep their values when the test is repeated in one process.
    static int released = 0;
    static int restored = 0;
    released = restored = 0;
    g_OnDeviceReleased.Subscribe(&m_listener, nullptr, [](void*, I_Sky*) { ++released; });
    g_OnDeviceRestored.Subscribe(&m_listener, nullptr, [](void*, I_Sky** sky) {
        ++restored;
        EXPECT_NE(sky, nullptr);
    });
    // Event 1 raises the restore once. Event 7 follows to show that not every device event does
    // so: the count stays at 1.
    g_DeviceEvent.raise(1);
    EXPECT_EQ(restored, 1);
    g_DeviceEvent.raise(7);
    EXPECT_EQ(restored, 1);
    d3d11context.destroy(true);
    EXPECT_GE(released, 2) << "a release is raised twice";
    // TearDown takes the listener off the end-of-frame event alone, so the two sky events have to
    // be left here.
    g_OnDeviceReleased.RemoveAccessor(&m_listener);
    g_OnDeviceRestored.RemoveAccessor(&m_listener);
}

/// The first texel of level 0 as 0xAABBGGRR.
uint32_t firstTexel(I_Texture* texture) {
    // GetDataCopy is given no size, so level 0 of a texture passed in must fit in these 128 bytes.
    std::vector<uint8_t> bytes(4 * 4 * 2 * 4);
    texture->GetDataCopy(0, bytes.data());
    uint32_t texel = 0;
    std::memcpy(&texel, bytes.data(), 4);
    return texel;
}

TEST_F(RenderManagerTest, DefaultTexturesAreMadeOnceAndGoWithTheDevice) {
    TRenderManager& manager = GetRenderManager();
    struct Expected {
        I_Texture* texture;
        const char* name;
        uint32_t texel;
    };
    const Expected expected[] = {{manager.GetWhiteTexture(), "$$WhiteTexture", 0xFFFFFFFFu},
                                 {manager.GetBlankTexture(), "$$BlankTexture", 0x00606060u},
                                 {manager.GetBlackTexture(), "$$BlackTexture", 0u},
                                 {manager.GetBlackVolume(), "$$Black2dArray", 0u}};
    for (const Expected& e : expected) {
        ASSERT_NE(e.texture, nullptr) << e.name;
        // Looking the name up must give the very same object, which shows that the manager's
        // pointer and the texture manager's entry do not diverge.
        I_Texture* found = TexMan->FindTexture(e.name);
        EXPECT_EQ(found, e.texture) << e.name;
        EXPECT_EQ(firstTexel(e.texture), e.texel) << e.name;
    }
    const uint32_t count = TexMan->getNumTextures();
    // The resources exist already from the device's creation, so this call must find them and
    // leave the number of textures alone.
    manager.CreateDefaultResources();
    EXPECT_EQ(TexMan->getNumTextures(), count) << "a second creation makes nothing";
    EXPECT_EQ(matTextureHooks().peekBlankTexture(), manager.GetBlankTexture());
    const RenderManagerParamView* view = shaderParamSources().renderManager();
    EXPECT_EQ(view->defaultTexture, manager.GetWhiteTexture());
    EXPECT_EQ(view->secondDefaultTexture, manager.GetBlackTexture());
    d3d11context.destroy(true);
    EXPECT_EQ(manager.GetWhiteTexture(), nullptr);
    EXPECT_EQ(manager.GetBlackVolume(), nullptr);
}

TEST_F(RenderManagerTest, TheReflectionTargetIsMadeOnTheFirstRequest) {
    TRenderManager& manager = GetRenderManager();
    // With false the call just looks and may answer null; with true it makes the target. The order
    // matters here, as the null can be seen only before the first true.
    EXPECT_EQ(manager.GetReflectRB(false), nullptr);
    I_RenderBundle* reflect = manager.GetReflectRB(true);
    ASSERT_NE(reflect, nullptr);
    EXPECT_EQ(d3d11context.findRenderBundle("ReflectRB"), reflect);
    ASSERT_NE(reflect->GetColorTexture(0), nullptr);
    ASSERT_NE(reflect->GetDepthTexture(), nullptr);
    EXPECT_EQ(frameHooks().reflectionBundle(), reflect);
    EXPECT_EQ(manager.GetReflectRB(false), reflect);
    EXPECT_EQ(shaderParamSources().renderManager()->reflect0, reflect->GetColorTexture(0));
    d3d11context.destroy(true);
    EXPECT_EQ(manager.GetReflectRB(false), nullptr) << "released with the device";
}

// Stands in for the sun's parameters with the light direction (0.6, 0, -0.8), which has length 1.
// The view is static because the caller keeps using the pointer after the return.
const SunParamView* slantedSun() {
    static SunParamView view{};
    view.lightDir[0] = 0.6f;
    view.lightDir[2] = -0.8f;
    return &view;
}

TEST_F(RenderManagerTest, TheEffectShadowPassLooksAlongTheLightAndRestoresTheCamera) {
    const auto savedSun = shaderParamSources().sun;
    shaderParamSources().sun = slantedSun;
    Cam.SetViewport(1, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 1);
    Cam.SetProjection_Perspective(60, 1, 20000);
    const double pos[3] = {1000.25, -2000.5, 300.75};
    const float nose[3] = {0, 1, 0}, up[3] = {0, 0, 1}, right[3] = {1, 0, 0};
    Cam.SetPos(pos, nose, up, 0, right);
    TRenderManager& manager = GetRenderManager();
    manager.BeginEffShadows();
    I_RenderBundle* target = d3d11context.findRenderBundle("EffShadowsTex");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(manager.effShadowsBundle(), target);
    EXPECT_NEAR(Cam.nose.x, 0.6f, 1e-6);
    EXPECT_NEAR(Cam.nose.z, -0.8f, 1e-6);
    // Light (0.6, 0, -0.8) x up (0, 0, 1) is (0, -0.6, 0), which normalised gives y = -1.
    EXPECT_NEAR(Cam.right.y, -1.0f, 1e-6) << "right = light x up";
    // The viewer lies in the middle of the map; a point 24 km along the map's right is its edge.
    auto project = [&](double x, double y, double z) {
        // The origin is subtracted in double before narrowing to float, and the matrix expects
        // positions relative to virtOrigin.
        const float p[4] = {float(x - Cam.virtOrigin.x), float(y - Cam.virtOrigin.y), float(z - Cam.virtOrigin.z), 1};
        const float* m = &manager._EffShadowProjMatrix.m[0];
        float out[4];
        for (int c = 0; c < 4; ++c) {
            // The point is a row vector, so its components run over the rows of the matrix and the
            // translation sits in elements 12 to 15.
            out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
        }
        return std::vector<float>{out[0] / out[3], out[1] / out[3]};
    };
    const std::vector<float> centre = project(pos[0], pos[1], pos[2]);
    EXPECT_NEAR(centre[0], 0, 1e-3);
    EXPECT_NEAR(centre[1], 0, 1e-3);
    // The map's right is (0, -1, 0), so 24 km to the right means y less 24000, and that must land
    // on x = 1 after the division by w.
    const std::vector<float> edge = project(pos[0], pos[1] - 24000, pos[2]);
    EXPECT_NEAR(edge[0], 1, 1e-3);
    manager.EndEffShadows();
    EXPECT_EQ(Cam.type, PROJECTION_PERSPECTIVE);
    EXPECT_FLOAT_EQ(Cam.fov, 60);
    EXPECT_DOUBLE_EQ(Cam.pos.x, pos[0]);
    EXPECT_FLOAT_EQ(Cam.nose.y, 1);
    // The pair is run again from a two-dimensional projection: Begin still accepts it, and the
    // refusal comes from End, as a thrown string.
    Cam.SetProjection_Ortho2D(0, 0, kWidth, kHeight, -1, 1, PROJECTION_2D);
    manager.BeginEffShadows();
    EXPECT_THROW(manager.EndEffShadows(), const char*) << "a two-dimensional camera cannot be restored";
    shaderParamSources().sun = savedSun;
}

}  // namespace
}  // namespace corelib::testing
