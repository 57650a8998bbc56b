/*
 * Sets up an offscreen device context for each vertex-array test and offers helpers to draw into
 * it and read the result. SetUp saves the global hooks, installs its own and opens the context;
 * TearDown closes it and puts the saved hooks back. The shaders pass one vertex input through as
 * the colour, so a pixel read back shows what the input stage delivered.
 */
#include "VertexArrayFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "platform/gpu/Context.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <string>

namespace corelib::testing {

namespace gpu = dornel::platform::gpu;

namespace {

// Integer inputs are divided by 255, so an input of 51 becomes 0.2 and reads back as 51 from an
// 8-bit target. Float inputs are passed on as they are.
std::string vertexSource(InputKind kind) {
    if (kind == InputKind::Colour) {
        return "struct Out { float4 position : SV_Position; float4 colour : COLOR0; };\n"
               "Out main(float4 p : POSITION, float4 c : COLOR0) {\n"
               "  Out o; o.position = float4(p.xy, 0.5, 1); o.colour = c; return o; }\n";
    }
    const char* type = kind == InputKind::Float ? "float4" : kind == InputKind::Int ? "int4" : "uint4";
    const char* scale = kind == InputKind::Float ? "" : " / 255.0";
    return std::string("struct Out { float4 position : SV_Position; float4 colour : COLOR0; };\n") +
           "Out main(float4 p : POSITION, " + type + " t : TEXCOORD0) {\n" +
           "  Out o; o.position = float4(p.xy, 0.5, 1); o.colour = float4(t)" + scale + "; return o; }\n";
}

constexpr const char* kPixelSource =
    "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }\n";

}  // namespace

void VertexArrayTest::SetUp() {
    m_savedHooks = g_contextHooks;
    m_savedProgramHooks = g_drawProgramHooks;
    // Counted before the context opens, so messages from creation, the test and closing all fall
    // into the comparison in TearDown.
    m_messagesBefore = gpu::Device::validationMessages();
    InstallVertexArrayHooks();
    g_drawProgramHooks = {};
    // Reports a vertex shader as present at all times; the other draw hooks stay empty.
    g_drawProgramHooks.currentVertexShader = [] { return true; };
    open();
}

void VertexArrayTest::open() {
    Context::initStartUp();
    // A fatal assertion inside a helper ends only that helper, so this wrapper is needed to stop
    // here as well.
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"vertex arrays", kSize, kSize));
    ASSERT_NE(VAMan, nullptr);
}

void VertexArrayTest::TearDown() {
    // The context closes while the test's hooks are still installed, and this must also clear the
    // global manager pointer. Restoring the hooks first would let the shutdown run with hooks that
    // did not open it.
    dornel::test::closeOffscreen();
    EXPECT_EQ(VAMan, nullptr);
    g_contextHooks = m_savedHooks;
    g_drawProgramHooks = m_savedProgramHooks;
    EXPECT_EQ(gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

void VertexArrayTest::useShaders(InputKind kind) {
    dornel::test::usePlainShaders(dornel::test::compileShader(gpu::Stage::Vertex, vertexSource(kind), "vertexarray.hlsl"),
                                  dornel::test::compileShader(gpu::Stage::Pixel, kPixelSource, "vertexarray.hlsl"));
}

void VertexArrayTest::clearScreen() {
    auto* bundle = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
    auto hold = d3d11context.deviceLock();
    d3d11context.immediate().clearTarget(*bundle->colorViews[0], {0, 0, 0, 0});
}

std::vector<uint8_t> VertexArrayTest::pixelRGBA(int x, int y) {
    const std::vector<uint8_t> all = dornel::test::readBgra(kSize, kSize);
    // Rows are packed at 16 pixels, so pixel (3, 2) starts at byte (2 * 16 + 3) * 4 = 140.
    const uint8_t* p = &all[(size_t(y) * kSize + x) * 4];
    return {p[2], p[1], p[0], p[3]};
}

std::vector<uint8_t> VertexArrayTest::readBuffer(const gpu::Buffer& buffer) {
    gpu::BufferDesc desc;
    desc.size = buffer.desc().size;
    desc.usage = gpu::Usage::Staging;
    desc.cpuAccess = gpu::CpuAccess::Read;
    // The buffer is copied to a staging buffer of equal size that the CPU can read, so the
    // original needs no CPU access.
    auto staging = d3d11context.device()->createBuffer(desc);
    gpu::Context& immediate = d3d11context.immediate();
    // Held from the copy to the unmap, so that no other thread taking this lock uses the context
    // in between.
    auto hold = immediate.lock();
    immediate.copy(*staging, const_cast<gpu::Buffer&>(buffer));
    gpu::Mapped mapped = immediate.map(*staging, gpu::MapMode::Read);
    // The bytes are copied out before the unmap, after which the mapped pointer is no longer
    // valid.
    std::vector<uint8_t> out(static_cast<const uint8_t*>(mapped.data),
                             static_cast<const uint8_t*>(mapped.data) + desc.size);
    immediate.unmap(*staging);
    return out;
}

}  // namespace corelib::testing
