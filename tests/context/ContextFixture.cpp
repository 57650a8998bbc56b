/*
 * Gives each context test a fresh start and reads its results back. SetUp saves the global hooks
 * and the validation message count, a test calls open() with the size it needs, and TearDown
 * closes the context, restores the hooks and compares the count.
 */
#include "ContextFixture.h"

#include "HAL/d3d11/RenderBundle.h"

#include <cstring>

namespace corelib::testing {

void ContextTest::SetUp() {
    m_savedHooks = g_contextHooks;
    m_messagesBefore = dornel::platform::gpu::Device::validationMessages();
    Context::initStartUp();
}

void ContextTest::TearDown() {
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
    // Compared after closing, so messages raised by the shutdown itself also fail the test.
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

void ContextTest::open(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"context test", windowedMode(width, height, true)));
    ASSERT_TRUE(d3d11context.isCreated());
}

std::vector<uint8_t> ContextTest::pixels() {
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    return dornel::test::readBgra(int(top->width), int(top->height));
}

uint32_t ContextTest::pixel(int x, int y) {
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    return dornel::test::readArgb(int(top->width), int(top->height))[static_cast<size_t>(y) * top->width + x];
}

float ContextTest::depth(int x, int y) { return dornel::test::readDepth(x, y); }

}  // namespace corelib::testing
