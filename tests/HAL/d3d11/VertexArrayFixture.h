#pragma once
// The static device context created headless with the vertex-array manager, and small shaders that show
// what the vertex inputs delivered: the colour of a pixel is TEXCOORD0 (float, int / 255 or uint / 255).
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corelib::testing {

/// The colour is TEXCOORD0 of a type, or COLOR0.
enum class InputKind { Float, Int, UInt, Colour };

class VertexArrayTest : public ::testing::Test {
protected:
    static constexpr int kSize = 16;

    void SetUp() override;
    void TearDown() override;
    /// create and created on the static context.
    void open();

    I_VertexArrayManager& vam() { return *VAMan; }
    TVertexArrayManager_D3D11& d3d() { return *static_cast<TVertexArrayManager_D3D11*>(VAMan); }
    /// Binds the shaders whose colour is TEXCOORD0 of that kind, no culling, no depth test.
    void useShaders(InputKind kind = InputKind::Float);
    void clearScreen();
    /// A pixel as 0xAABBGGRR bytes r, g, b, a.
    std::vector<uint8_t> pixelRGBA(int x, int y);
    /// The bytes of a device buffer.
    std::vector<uint8_t> readBuffer(const dornel::platform::gpu::Buffer& buffer);

    ContextHooks m_savedHooks;
    DrawProgramHooks m_savedProgramHooks;
    uint64_t m_messagesBefore = 0;
};

}  // namespace corelib::testing
