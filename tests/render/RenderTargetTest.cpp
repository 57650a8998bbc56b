// Render targets on the device: drawn into between push and pop and read back, stretched into window
// pixels, kept across a device release and restore, and a pop that only undoes the target's own push.

#include "render/RenderTarget.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace corelib {
namespace {

// A target drawn on the device.
class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hooks = g_contextHooks;
        Context::initStartUp();
        InstallTextureManagerHooks();
        open();
    }
    /// Creates the device context (again after a destroy).
    void open() {
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"render target test", 32, 16));
        ASSERT_NE(TexMan, nullptr);
    }
    void TearDown() override {
        dornel::test::closeOffscreen();
        g_contextHooks = m_hooks;
    }
    /// Clears the current target to one colour (bytes 0..255).
    static void clearTo(int r, int g, int b) {
        context->clear(true, r / 255.0f, g / 255.0f, b / 255.0f, 1.0f, true, 0.0f, false);
    }
    ContextHooks m_hooks;
};

TEST_F(RenderTargetTest, DrawnIntoAndReadBackBlueFirst) {
    RenderTarget target("rt_read", 8, 4, false, false);
    EXPECT_TRUE(RenderTarget::exist("rt_read"));
    EXPECT_TRUE(RenderTarget::exist("rt_read::AA"));
    EXPECT_FALSE(RenderTarget::exist(nullptr));
    const unsigned depth = context->bundleStackDepth();
    ASSERT_TRUE(target.push());
    clearTo(255, 128, 0);
    target.pop();
    EXPECT_EQ(context->bundleStackDepth(), depth);
    std::vector<uint8_t> pixels(8 * 4 * 4);
    ASSERT_TRUE(target.read(pixels.data()));
    for (int i = 0; i < 8 * 4; ++i) {
        EXPECT_EQ(pixels[4 * i + 0], 0) << i;  // blue first: anti-aliasing is off, the main target is read
        EXPECT_NEAR(pixels[4 * i + 1], 128, 1) << i;
        EXPECT_EQ(pixels[4 * i + 2], 255) << i;
    }
}

TEST_F(RenderTargetTest, FillStretchesIntoTheWindowPixels) {
    RenderTarget target("rt_fill", 4, 2, false, false);
    ASSERT_TRUE(target.push());
    clearTo(10, 20, 30);
    target.pop();
    std::vector<uint8_t> window(12 * 5 * 4, 0xEE);
    EXPECT_FALSE(target.fillDC(nullptr, 12, 5));
    ASSERT_TRUE(target.fillDC(window.data(), 12, 5));
    for (int i = 0; i < 12 * 5; ++i) {
        EXPECT_EQ(window[4 * i], 30) << i;
        EXPECT_EQ(window[4 * i + 2], 10) << i;
    }
}

TEST_F(RenderTargetTest, PopUndoesOnlyItsOwnPush) {
    RenderTarget a("rt_a", 4, 4, true, false);
    RenderTarget b("rt_b", 4, 4, true, false);
    EXPECT_FALSE(RenderTarget::exist("rt_a::AA"));  // HDR targets have no companion
    const unsigned depth = context->bundleStackDepth();
    a.pop();  // never pushed: the screen stays
    EXPECT_EQ(context->bundleStackDepth(), depth);
    ASSERT_TRUE(a.push());
    ASSERT_TRUE(b.push());
    a.pop();  // b is on top: a leaves it
    EXPECT_EQ(context->bundleStackDepth(), depth + 2);
    b.pop();
    a.pop();
    EXPECT_EQ(context->bundleStackDepth(), depth);
    a.pop();
    EXPECT_EQ(context->bundleStackDepth(), depth);
}

TEST_F(RenderTargetTest, SurvivesADeviceReleaseAndADuplicateOnlyWarns) {
    RenderTarget target("rt_keep", 4, 4, false, false);
    {
        dornel::test::LogCapture log;
        RenderTarget twin("rt_keep", 4, 4, false, false);
        EXPECT_TRUE(log.contains("RenderTarget already exist : 'rt_keep'"));
    }
    // The twin's destructor released the shared name; the device made anew makes it again.
    EXPECT_FALSE(RenderTarget::exist("rt_keep"));
    d3d11context.destroy(true);
    EXPECT_FALSE(RenderTarget::exist("rt_keep"));
    open();
    ASSERT_TRUE(RenderTarget::exist("rt_keep"));
    ASSERT_TRUE(target.push());
    clearTo(0, 0, 255);
    target.pop();
    std::vector<uint8_t> pixels(4 * 4 * 4);
    ASSERT_TRUE(target.read(pixels.data()));
    EXPECT_EQ(pixels[0], 255);
}

TEST(RenderTargetNoContext, AnswersFalseWithoutACreatedContext) {
    RenderTarget target("rt_none", 4, 4, false, false);
    EXPECT_FALSE(target.push());
    target.pop();
    uint8_t pixel[4];
    EXPECT_FALSE(target.read(pixel));
    EXPECT_EQ(target.w(), 4);
    EXPECT_EQ(target.copyState().GetSrcBlend(), kBlendOne);
}

TEST_F(RenderTargetTest, ATargetTheBundleCannotTakeFailsAndLeavesNothing) {
    const unsigned bundles = context->bundleCount();
    const uint32_t textures = TexMan->getNumTextures();
    // Until bundles take texture targets every target is refused this way; afterwards, so is a size the
    // device refuses.
    EXPECT_ANY_THROW(RenderTarget("rt_refused", 1 << 20, 4, false, false));
    EXPECT_EQ(context->bundleCount(), bundles);
    EXPECT_EQ(TexMan->getNumTextures(), textures);
}

}  // namespace
}  // namespace corelib
