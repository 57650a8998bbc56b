#pragma once
// A created device context with the shader layer installed, "$core" looked for first in a temporary
// folder (test shaders) and then in the stock assets, "$user" in the temporary folder; a screen quad to
// draw with and pixels read back from the screen bundle.
#include "HAL/d3d11/ShaderManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corelib::testing {

/// A texture value for shader parameters: a view and, when set, a sampler.
struct TestTexture {
    std::shared_ptr<dornel::platform::gpu::ShaderView> view;
    std::shared_ptr<dornel::platform::gpu::Sampler> sampler;
    float size[3] = {0, 0, 0};
};

class ShaderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 8;

    void SetUp() override;
    void TearDown() override;

    /// Creates and creates the context (the manager and the null shaders come with it).
    void open();
    /// Device release and a new create, as a second start of the program.
    void restart();
    /// Writes a source under "$core/shaders/".
    void writeShader(const std::string& name, const std::string& text);
    halShader2* shader(const char* source, int stage, const char* defines = "");
    /// A program of null_vp and the pixel shader, made current.
    halShaderProgram2* useProgram(const char* pixelSource, const char* defines = "");
    /// Clears to black, binds the current program over the whole target and draws the quad; false when
    /// the draw was skipped.
    bool drawQuad();
    /// 0xAARRGGBB at a pixel.
    uint32_t pixel(int x, int y);
    /// A texture of width x height RGBA8 texels (0xAABBGGRR words).
    TestTexture texture(int width, int height, const std::vector<uint32_t>& texels);
    std::string cacheFile(const char* source, const std::string& defines) const;
    std::string fullDefines(int stage, const std::string& defines) const;

    dornel::test::TempFolder m_folder;
    std::shared_ptr<dornel::platform::gpu::Buffer> m_quad;
    std::shared_ptr<dornel::platform::gpu::InputLayout> m_layout;
    ContextHooks m_savedHooks;
    uint64_t m_messagesBefore = 0;
};

}  // namespace corelib::testing
