// The render manager on a created device context with the shader layer: the frame's begin and end
// through the context's hooks, the quad clear's pixels and depths, start-up and device events.
#include "render/TRenderManager.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Clock.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"
#include "sfs/SFS.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;
std::vector<std::string> g_log;

ContextMode windowedMode(int width, int height) {
    ContextMode mode{};
    mode.cx = width;
    mode.cy = height;
    mode.bpp = 32;
    mode.frequency = 60;
    mode.bEnableResize = 1;
    mode.bEnableClose = 1;
    return mode;
}

class RenderManagerTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 16;

    void SetUp() override {
        m_savedHooks = g_contextHooks;
        g_log.clear();
        InstallShaderHooks();
        TRenderManager::InstallContextHooks();
        g_contextHooks.processTextureCache = [](int force) { g_log.push_back("cache " + std::to_string(force)); };
        const std::u16string stock = (fs::current_path() / "assets" / "core").u16string();
        const char16_t* core[] = {stock.c_str()};
        SFS_SetPathMap(u"core", u"", core, 1);
        Context::initStartUp();
        ContextMode mode = windowedMode(kWidth, kHeight);
        ContextCaps caps{};
        context = &d3d11context;
        const char* error = d3d11context.create(u"render manager test", &mode, &caps, -2000, -2000);
        ASSERT_EQ(error, nullptr) << error;
        d3d11context.createdNoSplash();
        ASSERT_TRUE(d3d11context.isCreated());
    }
    void TearDown() override {
        d3d11context.destroy(true);
        context = nullptr;
        g_contextHooks = m_savedHooks;
        SFS_ClearPathMap();
        g_EndFrameEvent.RemoveAccessor(&m_listener);
    }
    /// 0xAARRGGBB of every pixel, top row first.
    std::vector<uint32_t> pixels() {
        std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
        d3d11context.readRenderTarget(kWidth, kHeight, bytes.data());
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* p = &bytes[i * 4];
            out[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        return out;
    }
    float depthAt(int x, int y) {
        auto* top = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
        std::vector<uint8_t> all = d3d11context.immediate().readBack(*top->depthView->texture());
        float value = 0;
        std::memcpy(&value, &all[(size_t(y) * kWidth + x) * 4], 4);
        return value;
    }
    ContextHooks m_savedHooks;
    accessor m_listener;
};

TEST_F(RenderManagerTest, StartUpMadeTheSettingsOnceAndTheDeviceTheDefaultResources) {
    TRenderManager& manager = GetRenderManager();
    EXPECT_FALSE(manager.firstInit());
    EXPECT_NE(manager.settings().TexFlags, nullptr);
    EXPECT_NE(g_DefaultShaderSlider, nullptr);
    EXPECT_TRUE(manager.defaultResourcesExist());
    const int sliders = SlidersList.GetCount();
    Context::initStartUp();
    EXPECT_EQ(SlidersList.GetCount(), sliders) << "a second start-up lists no setting twice";
    d3d11context.destroy(true);
    EXPECT_FALSE(manager.defaultResourcesExist()) << "released with the device";
    ContextMode mode = windowedMode(kWidth, kHeight);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"again", &mode, &caps, -2000, -2000), nullptr);
    d3d11context.createdNoSplash();
    EXPECT_TRUE(manager.defaultResourcesExist()) << "made again on the new device";
}

TEST_F(RenderManagerTest, FrameBeginAndEndRunTheirStepsInOrder) {
    TTexFlagStates* flags = GetRenderManager().settings().TexFlags;
    ASSERT_NE(flags, nullptr);
    flags->SetFlag(0, 1);  // WireFrameRender
    g_cachedTexFlags = 0;
    rts::SetTime(12.5, 34.25);
    objectTime = 0;
    feenableexcept(FE_DIVBYZERO);
    g_EndFrameEvent.Subscribe(&m_listener, nullptr, [](void*) {
        g_log.push_back("end fill " + std::to_string(d3d11context.getRenderState(TRenderManager::kFillModeState)));
    });
    g_log.clear();
    d3d11context.PrePreRenders();
    EXPECT_EQ(fegetexcept(), 0) << "floating-point exceptions masked for the frame";
    EXPECT_EQ(objectTime.load(), 34.25);
    EXPECT_EQ(g_cachedTexFlags & kTexWireFrameRender, kTexWireFrameRender);
    EXPECT_EQ(g_log, (std::vector<std::string>{"cache 0"}));
    volatile float zero = 0;
    volatile float inf = 1.0f / zero;  // no trap
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    (void)inf;
    GetRenderManager().EndFrame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"cache 0", "cache 0", "end fill 2"}));
    EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT)) << "status cleared at frame end";
    flags->SetFlag(0, 0);
    d3d11context.PrePreRenders();
    d3d11context.PostRenders();
    EXPECT_EQ(g_log.back(), "end fill 3");
}

TEST_F(RenderManagerTest, ClearRectangleFillsOnlyItsRectangle) {
    struct Case {
        bool colour, depth;
        float z;
    };
    const Case cases[] = {{true, false, 0}, {true, true, 0.25f}, {false, true, 0.75f}};
    for (const Case& c : cases) {
        d3d11context.clear(true, 0, 0, 1, 1, true, 0, false);
        // x from 4 to 12, y counted from the bottom from 2 to 6: rows 10 to 13 from the top.
        d3d11context.clearRectangle(4, 2, 8, 4, c.colour, 1, 0.5f, 0, 1, c.depth, c.z, false);
        auto p = pixels();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 4 && x < 12 && y >= 10 && y < 14;
                const uint32_t expected = inside && c.colour ? 0xFFFF8000u : 0xFF0000FFu;
                const uint32_t got = p[size_t(y) * kWidth + x];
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

TEST_F(RenderManagerTest, DeviceReleaseAndRestoreRaiseTheSkyEvents) {
    static int released = 0;
    static int restored = 0;
    released = restored = 0;
    g_OnDeviceReleased.Subscribe(&m_listener, nullptr, [](void*, I_Sky*) { ++released; });
    g_OnDeviceRestored.Subscribe(&m_listener, nullptr, [](void*, I_Sky** sky) {
        ++restored;
        EXPECT_NE(sky, nullptr);
    });
    g_DeviceEvent.raise(1);
    EXPECT_EQ(restored, 1);
    g_DeviceEvent.raise(7);
    EXPECT_EQ(restored, 1);
    d3d11context.destroy(true);
    EXPECT_GE(released, 2) << "a release is raised twice";
    g_OnDeviceReleased.RemoveAccessor(&m_listener);
    g_OnDeviceRestored.RemoveAccessor(&m_listener);
}

}  // namespace
}  // namespace corelib::testing
