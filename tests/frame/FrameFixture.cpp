#include "FrameFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"
#include "support/OffscreenContext.h"

#include <cstring>
#include <stdexcept>

namespace corelib::testing {
namespace {

constexpr const char* kVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float3 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0) {
    Out o; o.position = float4(p, 1); o.colour = c; o.uv = uv; return o; })";
constexpr const char* kQuadVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float2 uv : TEXCOORD0) {
    Out o; o.position = p; o.colour = float4(1, 1, 1, 1); o.uv = uv; return o; })";
constexpr const char* kPixelShader = R"(
float4 main(float4 p : SV_Position, float4 c : COLOR0, float2 uv : TEXCOORD0) : SV_Target { return c; })";
constexpr const char* kUvPixelShader = R"(
float4 main(float4 p : SV_Position, float4 c : COLOR0, float2 uv : TEXCOORD0) : SV_Target {
    return float4(uv, 1, 1); })";

struct Shaders {
    std::weak_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Shader> vertex, quadVertex, pixel, uvPixel;
};
Shaders g_shaders;

std::shared_ptr<gpu::Shader> compile(gpu::Device& device, gpu::Stage stage, const char* source) {
    dornel::platform::shader::ShaderCompiler compiler;
    auto result = compiler.compile(source, "frametest.hlsl", dornel::platform::shader::Stage(int(stage)));
    if (!result.ok) {
        throw std::runtime_error("frame test shader: " + result.messages);
    }
    return device.createShader(result.code);
}

Shaders& shaders() {
    if (g_shaders.device.lock() != d3d11context.deviceHandle()) {
        gpu::Device& device = *d3d11context.device();
        g_shaders.device = d3d11context.deviceHandle();
        g_shaders.vertex = compile(device, gpu::Stage::Vertex, kVertexShader);
        g_shaders.quadVertex = compile(device, gpu::Stage::Vertex, kQuadVertexShader);
        g_shaders.pixel = compile(device, gpu::Stage::Pixel, kPixelShader);
        g_shaders.uvPixel = compile(device, gpu::Stage::Pixel, kUvPixelShader);
    }
    return g_shaders;
}

}  // namespace

uint32_t FrameTest::s_flags = 0;

void TestPass::activate() {
    gpu::Device& device = *d3d11context.device();
    Shaders& s = shaders();
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setShader(gpu::Stage::Vertex, m_format == 1 ? s.quadVertex : s.vertex);
    immediate.setShader(gpu::Stage::Pixel, uvColour ? s.uvPixel : s.pixel);
    gpu::RasterizerDesc raster;
    raster.cull = gpu::Cull::None;
    gpu::DepthStencilDesc depth;
    depth.depthTest = false;
    depth.depthWrite = false;
    gpu::BlendDesc blend;
    if (m_blend == Blend::Alpha) {
        gpu::TargetBlend& t = blend.targets[0];
        t.enable = true;
        t.src = gpu::BlendFactor::SrcAlpha;
        t.dest = gpu::BlendFactor::InvSrcAlpha;
        t.srcAlpha = gpu::BlendFactor::One;
        t.destAlpha = gpu::BlendFactor::Zero;
    }
    immediate.setRasterizerState(device.createRasterizerState(raster));
    immediate.setDepthStencilState(device.createDepthStencilState(depth));
    immediate.setBlendState(device.createBlendState(blend));
}

void FrameTest::SetUp() {
    m_savedHooks = g_contextHooks;
    s_flags = 0;
    g_contextHooks.renderFlags = [] { return s_flags; };
    Context::initStartUp();
    ASSERT_NO_FATAL_FAILURE(
        dornel::test::openOffscreen(u"frame test", dornel::test::windowedMode(kWidth, kHeight, true)));
    ASSERT_TRUE(d3d11context.isCreated());
    ResetDrawBuckets();
    ASSERT_TRUE(GetRenderQueue().CreateDynamicBuffers());
    clearBlack();
}

void FrameTest::TearDown() {
    ResetDrawBuckets();
    GetRenderQueue().ReleaseDynamicBuffers();
    g_shaders = {};
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
}

void FrameTest::clearBlack() {
    auto* top = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
    ASSERT_NE(top, nullptr);
    d3d11context.clear(true, 0, 0, 0, 0, false, 1, false);
}

std::vector<uint32_t> FrameTest::pixels() { return dornel::test::readArgb(kWidth, kHeight); }

void FrameTest::triangle(int bucket, QueuedMaterial& material, const float xyz[3][3], const uint8_t rgba[4]) {
    DrawBucket& b = GetRenderQueue().bucket(bucket);
    auto* v = static_cast<Vertex4*>(b.BeginBatch(&material, nullptr, 3));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; ++i) {
        v[i] = Vertex4{xyz[i][0], xyz[i][1], xyz[i][2], {rgba[0], rgba[1], rgba[2], rgba[3]}, 0, 0, {}};
    }
    b.AddTriangle(0, 1, 2);
}

}  // namespace corelib::testing
