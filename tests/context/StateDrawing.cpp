/*
 * Gives the state tests a small drawing kit over the shared context. SetUp opens a 32 by 16 window
 * and makes the shaders; a test then calls pushTargets, clears, draws quads with a state block and
 * reads single pixels back from the targets. pushTargets has to come before the clears and reads,
 * because they go through m_bundle without a null test. m_depthFormat, set there too, tells
 * depthAt how to decode a pixel.
 */
#include "StateDrawing.h"

#include "platform/gpu/Context.h"
#include "support/PlainDraw.h"

#include <cstring>

namespace corelib::testing {

void StateDrawingTest::SetUp() {
    ContextTest::SetUp();
    // The window is opened before the device objects are made, since the input layout is created
    // on the context's device.
    open(kW, kH);
    makeDeviceObjects();
}

void StateDrawingTest::makeDeviceObjects() {
    auto compile = [](gpu::Stage stage, const char* source) {
        return dornel::test::compileShader(stage, source, "state_test.hlsl");
    };
    m_vertexShader = compile(gpu::Stage::Vertex, "float4 main(float4 p : POSITION) : SV_Position { return p; }");
    m_pixelShader = compile(gpu::Stage::Pixel, "cbuffer c : register(b0) { float4 colour; };"
                                               "float4 main() : SV_Target { return colour; }");
    // Writes the one constant colour to two targets, so a test can tell what the state alone does
    // differently to each. A third target would get nothing from this shader.
    m_pixelShader2 = compile(gpu::Stage::Pixel, "cbuffer c : register(b0) { float4 colour; };"
                                                "struct O { float4 a : SV_Target0; float4 b : SV_Target1; };"
                                                "O main() { O o; o.a = colour; o.b = colour; return o; }");
    m_layout = d3d11context.device()->createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}});
}

TRenderBundle_D3D11* StateDrawingTest::pushTargets(gpu::Format format, gpu::Format depthFormat, int targets) {
    gpu::Device& device = *d3d11context.device();
    auto* bundle = static_cast<TRenderBundle_D3D11*>(d3d11context.createRenderBundle("state test"));
    d3d11context.addRenderBundle(bundle);
    for (int t = 0; t < targets; ++t) {
        gpu::TextureDesc desc;
        desc.width = kW;
        desc.height = kH;
        desc.format = format;
        desc.bind = gpu::Bind::RenderTarget | gpu::Bind::ShaderResource;
        auto view = device.createTargetView(device.createTexture(desc));
        // The first view goes through SetColorView; later slots are written directly and repeat
        // the entry of slot 0, so slot 0 has to be filled first.
        if (t == 0) {
            bundle->SetColorView(view);
        } else {
            bundle->colour[t] = bundle->colour[0];
            bundle->colorViews[t] = view;
        }
    }
    if (depthFormat != gpu::Format::Unknown) {
        gpu::TextureDesc desc;
        desc.width = kW;
        desc.height = kH;
        desc.format = depthFormat;
        desc.bind = gpu::Bind::DepthStencil;
        bundle->SetDepthView(device.createDepthView(device.createTexture(desc)));
    }
    // Kept for depthAt, which cannot decode a pixel without it. Unknown here means the bundle was
    // given no depth view to read or clear.
    m_depthFormat = depthFormat;
    d3d11context.pushRenderBundle(bundle);
    m_bundle = bundle;
    return bundle;
}

void StateDrawingTest::drawQuad(const MatRenderState_t& state, int variant, Colour colour, float z, float x0,
                                float y0, float x1, float y1, bool clockwise) {
    // The block is held until the function returns, so it outlives the draw that depends on it.
    std::unique_ptr<I_RSData> block(d3d11context.createStateBlock(&state));
    block->apply(variant);
    // Six vertices of four floats, two triangles sharing the diagonal from (x0, y0) to (x1, y1).
    // With y pointing up, this order runs clockwise when x0 < x1 and y0 < y1.
    std::vector<float> v = {x0, y0, z, 1, x0, y1, z, 1, x1, y1, z, 1, x0, y0, z, 1, x1, y1, z, 1, x1, y0, z, 1};
    if (!clockwise) {
        // Exchanging the last two vertices of a triangle reverses its winding. Vertex 1 starts at
        // float 4 and vertex 2 at float 8; z and w are equal in all vertices, so x and y are
        // enough.
        std::swap(v[4], v[8]), std::swap(v[5], v[9]);     // (x0,y0) (x1,y1) (x0,y1)
        std::swap(v[16], v[20]), std::swap(v[17], v[21]); // (x0,y0) (x1,y0) (x1,y1)
    }
    gpu::Device& device = *d3d11context.device();
    gpu::BufferDesc vb;
    vb.size = static_cast<uint32_t>(v.size() * sizeof(float));
    vb.usage = gpu::Usage::Immutable;
    vb.bind = gpu::Bind::Vertex;
    gpu::BufferDesc cb;
    cb.size = 16;
    cb.usage = gpu::Usage::Immutable;
    cb.bind = gpu::Bind::Constant;
    gpu::Context& c = d3d11context.immediate();
    c.setInputLayout(m_layout);
    c.setTopology(gpu::Topology::Triangles);
    c.setVertexBuffer(0, device.createBuffer(vb, v.data()), 16);
    c.setShader(gpu::Stage::Vertex, m_vertexShader);
    // A view in slot 1 selects the shader with two outputs; with the other shader the second
    // target would get no defined colour.
    bool two = m_bundle && m_bundle->colorViews[1];
    c.setShader(gpu::Stage::Pixel, two ? m_pixelShader2 : m_pixelShader);
    c.setConstantBuffer(gpu::Stage::Pixel, 0, device.createBuffer(cb, colour.data()));
    c.draw(6);
}

Colour StateDrawingTest::colourAt(int target, int x, int y) {
    std::vector<uint8_t> all = d3d11context.immediate().readBack(*m_bundle->colorViews[target]->texture());
    Colour out{};
    // A pixel is taken as 16 bytes, so the target format must hold four 32-bit floats. Pixel (3,
    // 2) starts at byte (2 * 32 + 3) * 16 = 1072.
    std::memcpy(out.data(), &all[(static_cast<size_t>(y) * kW + x) * 16], 16);
    return out;
}

float StateDrawingTest::depthAt(int x, int y) {
    std::vector<uint8_t> all = d3d11context.immediate().readBack(*m_bundle->depthView->texture());
    uint32_t raw = 0;
    std::memcpy(&raw, &all[(static_cast<size_t>(y) * kW + x) * 4], 4);
    // D24S8 keeps depth in the low 24 bits as an integer, where 16777215 stands for 1.0; the mask
    // drops the stencil. In other formats the four bytes are read as a float, as D32F stores them.
    if (m_depthFormat == gpu::Format::D24S8) {
        return static_cast<float>(raw & 0xFFFFFFu) / 16777215.0f;
    }
    float value = 0;
    std::memcpy(&value, &raw, 4);
    return value;
}

uint8_t StateDrawingTest::stencilAt(int x, int y) {
    std::vector<uint8_t> all = d3d11context.immediate().readBack(*m_bundle->depthView->texture());
    // The stencil is the top byte of a little-endian D24S8 pixel, hence the + 3: pixel (1, 1)
    // gives byte (32 + 1) * 4 + 3 = 135. With D32F this byte would be part of the depth float.
    return all[(static_cast<size_t>(y) * kW + x) * 4 + 3];
}

void StateDrawingTest::clearColour(int target, Colour colour) {
    d3d11context.immediate().clearTarget(*m_bundle->colorViews[target], colour);
}

void StateDrawingTest::clearDepth(float depth, uint8_t stencil) {
    d3d11context.immediate().clearDepth(*m_bundle->depthView, true, depth, true, stencil);
}

}  // namespace corelib::testing
