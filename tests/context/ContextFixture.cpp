#include "ContextFixture.h"

#include "HAL/d3d11/RenderBundle.h"

#include <cstring>

namespace corelib::testing {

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

void ContextTest::SetUp() {
    m_savedHooks = g_contextHooks;
    m_messagesBefore = dornel::platform::gpu::Device::validationMessages();
    Context::initStartUp();
}

void ContextTest::TearDown() {
    d3d11context.destroy(true);
    context = nullptr;
    g_contextHooks = m_savedHooks;
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

void ContextTest::open(int width, int height) {
    ContextMode mode = windowedMode(width, height);
    ContextCaps caps{};
    context = &d3d11context;
    const char* error = d3d11context.create(u"context test", &mode, &caps, -2000, -2000);
    ASSERT_EQ(error, nullptr) << error;
    d3d11context.createdNoSplash();
    ASSERT_TRUE(d3d11context.isCreated());
}

std::vector<uint8_t> ContextTest::pixels() {
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    std::vector<uint8_t> out(static_cast<size_t>(top->width) * top->height * 4);
    d3d11context.readRenderTarget(top->width, top->height, out.data());
    return out;
}

uint32_t ContextTest::pixel(int x, int y) {
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    std::vector<uint8_t> all = pixels();
    const uint8_t* p = &all[(static_cast<size_t>(y) * top->width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

float ContextTest::depth(int x, int y) {
    auto* top = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
    std::vector<uint8_t> all = d3d11context.immediate().readBack(*top->depthView->texture());
    float value = 0;
    std::memcpy(&value, &all[(static_cast<size_t>(y) * top->width + x) * 4], 4);
    return value;
}

}  // namespace corelib::testing
