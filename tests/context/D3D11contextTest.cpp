#include "ContextFixture.h"

#include "context/ContextEvents.h"
#include "HAL/d3d11/RenderBundle.h"

namespace corelib::testing {
namespace {

using D3D11contextTest = ContextTest;

TEST_F(D3D11contextTest, ClearsTheScreenBundleToExactColours) {
    open(16, 8);
    struct Case {
        float r, g, b, a;
        uint32_t argb;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0xFFFF0000},
        {0, 1, 0, 0, 0x0000FF00},
        {0, 0, 1, 1, 0xFF0000FF},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699},  // UNORM rounding: 0.2 * 255 = 51 = 0x33
    };
    for (const Case& c : cases) {
        d3d11context.clear(true, c.r, c.g, c.b, c.a, false, 0, false);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{7, 3}}) {
            EXPECT_EQ(pixel(x, y), c.argb) << std::hex << c.argb << " at " << x << "," << y;
        }
    }
}

TEST_F(D3D11contextTest, DepthClearWritesOneMinusZ) {
    open(8, 8);
    d3d11context.clear(false, 0, 0, 0, 0, true, 0.0f, false);
    EXPECT_EQ(depth(3, 3), 1.0f);
    d3d11context.clear(false, 0, 0, 0, 0, true, 0.25f, false);
    EXPECT_EQ(depth(0, 7), 0.75f);
}

TEST_F(D3D11contextTest, SwapBuffersCountsOnlyCreatedFrames) {
    EXPECT_EQ(d3d11context.SwapBuffers(), 0);
    ContextMode mode = windowedMode(8, 8);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"swap", &mode, &caps, 0, 0), nullptr);
    EXPECT_EQ(d3d11context.SwapBuffers(), 0) << "before created";
    d3d11context.createdNoSplash();
    int32_t before = g_frameCounter;
    EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
    EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
    EXPECT_EQ(g_frameCounter, before + 2);
    d3d11context.destroy(true);
    EXPECT_EQ(d3d11context.SwapBuffers(), 0) << "after destroy";
}

}  // namespace
}  // namespace corelib::testing
