#pragma once
// Drawing with the context's state blocks: a bundle of raw float targets (and a depth target) pushed on the
// context, a position-only vertex shader and a constant-colour pixel shader, quads in clip space.
#include "ContextFixture.h"

#include "context/RSData11.h"
#include "render/MatRenderState.h"

#include <array>
#include <memory>

namespace corelib::testing {

namespace gpu = dornel::platform::gpu;

using Colour = std::array<float, 4>;

class StateDrawingTest : public ContextTest {
protected:
    static constexpr int kW = 32, kH = 16;

    void SetUp() override;
    /// The test shaders and input layout, on the current device (again after a device is made anew).
    void makeDeviceObjects();
    /// A bundle of `targets` colour targets of the format and, unless Unknown, a depth target; pushed.
    TRenderBundle_D3D11* pushTargets(gpu::Format format, gpu::Format depthFormat = gpu::Format::D32F,
                                     int targets = 1);
    /// A quad from (x0, y0) to (x1, y1) in clip space at depth z, drawn with the state's variant; counter-
    /// clockwise on screen (front facing) unless clockwise.
    void drawQuad(const MatRenderState_t& state, int variant, Colour colour, float z, float x0 = -1, float y0 = -1,
                  float x1 = 1, float y1 = 1, bool clockwise = false);
    Colour colourAt(int target, int x, int y);
    float depthAt(int x, int y);
    uint8_t stencilAt(int x, int y);
    void clearColour(int target, Colour colour);
    void clearDepth(float depth, uint8_t stencil = 0);

    TRenderBundle_D3D11* m_bundle = nullptr;
    gpu::Format m_depthFormat = gpu::Format::Unknown;
    std::shared_ptr<gpu::Shader> m_vertexShader;
    std::shared_ptr<gpu::Shader> m_pixelShader;
    std::shared_ptr<gpu::Shader> m_pixelShader2;
    std::shared_ptr<gpu::InputLayout> m_layout;
};

}  // namespace corelib::testing
