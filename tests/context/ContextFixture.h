#pragma once
// The static device context made current and created for a test, headless unless a test asks for a
// display; pixels of the top render bundle read back through the context.
#include "context/ContextHooks.h"
#include "HAL/d3d11/RenderBundle.h"
#include "context/D3D11context.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <vector>

namespace corelib::testing {

using dornel::test::windowedMode;

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// create and created on the static context; fails the test on a creation error.
    void open(int width = 64, int height = 48);
    D3D11context& ctx() { return d3d11context; }
    /// The top bundle's colour target as blue, green, red, alpha bytes, top row first.
    std::vector<uint8_t> pixels();
    /// One pixel as 0xAARRGGBB.
    uint32_t pixel(int x, int y);
    /// The depth of the screen depth buffer at a pixel.
    float depth(int x, int y);

    ContextHooks m_savedHooks;
    uint64_t m_messagesBefore = 0;
};

}  // namespace corelib::testing
