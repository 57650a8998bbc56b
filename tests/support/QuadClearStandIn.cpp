/*
 * Implements the context's quadClear hook by drawing a four-vertex strip that covers the current
 * viewport. The shaders and input layout are built on the first clear and reused until the device
 * changes or uninstall drops them, while the vertex buffer and state objects are requested on each
 * call. The pipeline keeps the quad's bindings after the draw, so later drawing must set its own.
 */
#include "support/QuadClearStandIn.h"

#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "platform/shader/ShaderCompiler.h"

#include <memory>
#include <stdexcept>

namespace dornel::test {
namespace {

namespace gpu = platform::gpu;

constexpr const char* kVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; };
Out main(float4 p : POSITION, float4 c : COLOR0) { Out o; o.position = p; o.colour = c; return o; })";
constexpr const char* kPixelShader = R"(
float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; })";

// Objects cached for one device. The weak pointer identifies that device without keeping it alive.
struct Programs {
    std::weak_ptr<gpu::Device> device;  ///< the device they were made on
    std::shared_ptr<gpu::Shader> vertex;
    std::shared_ptr<gpu::Shader> pixel;
    std::shared_ptr<gpu::InputLayout> layout;
};

std::unique_ptr<Programs> g_programs;

std::shared_ptr<gpu::Shader> compile(gpu::Device& device, gpu::Stage stage, const char* source) {
    platform::shader::ShaderCompiler compiler;
    auto result = compiler.compile(source, "quadclear.hlsl", platform::shader::Stage(int(stage)));
    if (!result.ok) {
        throw std::runtime_error("quad clear shader: " + result.messages);
    }
    return device.createShader(result.code);
}

void quadClear(float r, float g, float b, float a, bool writeColour, bool writeDepth, float depth) {
    corelib::D3D11context& context = corelib::d3d11context;
    gpu::Device* device = context.device();
    // Without a device the clear does nothing.
    if (!device) {
        return;
    }
    // lock() gives null once the old device is gone, which differs from the live handle, so a
    // recreated context gets new shaders instead of ones from its former device.
    if (!g_programs || g_programs->device.lock() != context.deviceHandle()) {
        g_programs = std::make_unique<Programs>();
        g_programs->device = context.deviceHandle();
        g_programs->vertex = compile(*device, gpu::Stage::Vertex, kVertexShader);
        g_programs->pixel = compile(*device, gpu::Stage::Pixel, kPixelShader);
        g_programs->layout = device->createInputLayout(
            {{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}, {"COLOR", 0, gpu::ElementFormat::Float4, 0, 16}});
    }
    // Clip-space corners in strip order: top left, top right, bottom left, bottom right. They span
    // -1 to 1, which is the whole viewport.
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    float vertices[4][8];
    for (int i = 0; i < 4; ++i) {
        // Position, then colour: 32 bytes a vertex with the colour at byte 16, matching the input
        // layout and the stride below. With w = 1 the perspective divide leaves depth unchanged.
        float v[8] = {corners[i][0], corners[i][1], depth, 1, r, g, b, a};
        std::copy(v, v + 8, vertices[i]);
    }
    gpu::BufferDesc desc;
    desc.size = sizeof vertices;
    desc.bind = gpu::Bind::Vertex;
    desc.usage = gpu::Usage::Immutable;
    auto buffer = device->createBuffer(desc, vertices);
    gpu::RasterizerDesc raster;
    raster.cull = gpu::Cull::None;
    gpu::DepthStencilDesc depthState;
    // Direct3D writes no depth while the depth test is off, so the test is enabled too; comparing
    // with Always lets the quad replace whatever is stored.
    depthState.depthTest = writeDepth;
    depthState.depthWrite = writeDepth;
    depthState.depthCompare = gpu::Compare::Always;
    gpu::BlendDesc blend;
    // A zero mask keeps the colour target unchanged when only the depth is to be cleared.
    blend.targets[0].writeMask = writeColour ? gpu::ColorMask::All : 0;
    gpu::Context& immediate = context.immediate();
    // Held to the end of the function, so the bindings and the draw go through under one lock.
    auto hold = immediate.lock();
    immediate.setInputLayout(g_programs->layout);
    immediate.setVertexBuffer(0, buffer, 32);
    immediate.setTopology(gpu::Topology::TriangleStrip);
    immediate.setShader(gpu::Stage::Vertex, g_programs->vertex);
    immediate.setShader(gpu::Stage::Pixel, g_programs->pixel);
    immediate.setRasterizerState(device->createRasterizerState(raster));
    immediate.setDepthStencilState(device->createDepthStencilState(depthState));
    immediate.setBlendState(device->createBlendState(blend));
    immediate.draw(4);
}

}  // namespace

void QuadClearStandIn::install() { corelib::g_contextHooks.quadClear = quadClear; }

void QuadClearStandIn::uninstall() {
    corelib::g_contextHooks.quadClear = nullptr;
    g_programs.reset();
}

}  // namespace dornel::test

// C linkage and default visibility export the function under its plain name, so it can be looked
// up in the built library.
extern "C" __attribute__((visibility("default"))) void DornelTest_InstallQuadClear() {
    dornel::test::QuadClearStandIn::install();
}
extern "C" __attribute__((visibility("default"))) void DornelTest_UninstallQuadClear() {
    dornel::test::QuadClearStandIn::uninstall();
}
