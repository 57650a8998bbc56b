/*
 * Gives every frame test a small offscreen D3D11 target, shaders that pass positions and colours
 * through, and a painter pass that binds them. SetUp installs the flag hook before the context
 * starts, opens the target and only then creates the queue's dynamic buffers; TearDown releases
 * these before the target closes and puts the hooks back last. In between, a test queues triangles
 * into buckets and reads the picture back as pixels.
 */
#include "FrameFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <cstring>

namespace corelib::testing {
namespace {

constexpr const char* kVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float3 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0) {
    Out o; o.position = float4(p, 1); o.colour = c; o.uv = uv; return o; })";
// Returns the same Out struct as the other vertex shader, so either one pairs with either pixel
// shader. The input has no colour, hence the constant white.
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
    // Weak, so the cache does not keep a closed device alive.
    std::weak_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Shader> vertex, quadVertex, pixel, uvPixel;
};
Shaders g_shaders;

Shaders& shaders() {
    // An expired device locks to null and so differs from a newly opened one, which makes all four
    // shaders compile again. With the same device they are reused.
    if (g_shaders.device.lock() != d3d11context.deviceHandle()) {
        g_shaders.device = d3d11context.deviceHandle();
        g_shaders.vertex = dornel::test::compileShader(gpu::Stage::Vertex, kVertexShader, "frametest.hlsl");
        g_shaders.quadVertex = dornel::test::compileShader(gpu::Stage::Vertex, kQuadVertexShader, "frametest.hlsl");
        g_shaders.pixel = dornel::test::compileShader(gpu::Stage::Pixel, kPixelShader, "frametest.hlsl");
        g_shaders.uvPixel = dornel::test::compileShader(gpu::Stage::Pixel, kUvPixelShader, "frametest.hlsl");
    }
    return g_shaders;
}

}  // namespace

uint32_t FrameTest::s_flags = 0;

void TestPass::activate() {
    Shaders& s = shaders();
    // Format 1 has a four-component position and no colour, so it needs the quad shader; other
    // formats, kAnyVertexFormat included, use the one that reads vertex colour.
    dornel::test::usePlainShaders(m_format == 1 ? s.quadVertex : s.vertex, uvColour ? s.uvPixel : s.pixel);
    if (m_blend == Blend::Alpha) {
        gpu::BlendDesc blend;
        gpu::TargetBlend& t = blend.targets[0];
        t.enable = true;
        t.src = gpu::BlendFactor::SrcAlpha;
        t.dest = gpu::BlendFactor::InvSrcAlpha;
        t.srcAlpha = gpu::BlendFactor::One;
        // Zero drops the target's old alpha, so the source's alpha is stored unweighted.
        t.destAlpha = gpu::BlendFactor::Zero;
        d3d11context.immediate().setBlendState(d3d11context.device()->createBlendState(blend));
    }
}

void FrameTest::SetUp() {
    m_savedHooks = g_contextHooks;
    s_flags = 0;
    // The lambda captures nothing and reads the static on each call, so a test can change s_flags
    // between frames.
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
    // Lets go of the shaders while the device is still open.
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
        // Texture coordinates stay zero, so a pass with uvColour set paints this triangle (0, 0,
        // 1, 1), whatever rgba says.
        v[i] = Vertex4{xyz[i][0], xyz[i][1], xyz[i][2], {rgba[0], rgba[1], rgba[2], rgba[3]}, 0, 0, {}};
    }
    b.AddTriangle(0, 1, 2);
}

}  // namespace corelib::testing
