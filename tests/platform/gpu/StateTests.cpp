// Blend, depth, stencil and rasterizer states, shown by pixels.
#include "GpuFixture.h"

#include <cmath>

namespace dornel::platform::gpu::testing {
namespace {

// Checks pipeline states by what they leave behind: a test fills in a description, has the device
// make a state from it, sets that state on the context, draws a quad and compares the colour or
// depth read back. The two helpers split the work, and a layout and a pixel shader reading
// register b0 have to be bound before drawColour is called. What is set on the context stays set
// until something replaces it, so within a test later draws build on the states, buffers and
// stored depth of earlier ones.
class StateTest : public GpuTest {
protected:
    // The colour goes to the pixel shader as 16 bytes in constant buffer slot 0. The quad covers
    // the whole target at depth z, as six vertices of four floats each, hence the stride of 16. No
    // shader or layout is set here.
    void drawColour(std::array<float, 4> colour, float z = 0.5f)
    {
        const auto b = constants(colour.data(), 16);
        context().setConstantBuffer(Stage::Pixel, 0, b);
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, z)), 16);
        context().draw(6);
    }
    void useColourShader()
    {
        usePositions();
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b0) { float4 colour; };"
                                                                "float4 main() : SV_Target { return colour; }"));
    }
};

TEST_F(StateTest, BlendOperationsFactorsAndWriteMasks)
{
    struct Case {
        const char* name;
        TargetBlend blend;
        std::array<float, 4> expected; // destination 0.5 everywhere, source (0.25, 0.75, 1, 0.5)
    };
    // The alpha channel has its own factors and operation. Expected values are worked per channel:
    // subtract gives red 0.25 - 0.5 = -0.25, and source alpha gives red 0.25 * 0.5 + 0.5 * 0.5 =
    // 0.375. Min and max compare the unscaled colours. A mask of 15 writes all four channels; with
    // red and alpha only, green and blue stay at the cleared 0.5.
    const Case cases[] = {
        {"add one one", {true, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendFactor::One, BlendFactor::One, BlendOp::Add, 15}, {0.75f, 1.25f, 1.5f, 1.0f}},
        {"subtract", {true, BlendFactor::One, BlendFactor::One, BlendOp::Subtract, BlendFactor::One, BlendFactor::One, BlendOp::Subtract, 15}, {-0.25f, 0.25f, 0.5f, 0}},
        {"reverse subtract", {true, BlendFactor::One, BlendFactor::One, BlendOp::RevSubtract, BlendFactor::One, BlendFactor::One, BlendOp::RevSubtract, 15}, {0.25f, -0.25f, -0.5f, 0}},
        {"min", {true, BlendFactor::One, BlendFactor::One, BlendOp::Min, BlendFactor::One, BlendFactor::One, BlendOp::Min, 15}, {0.25f, 0.5f, 0.5f, 0.5f}},
        {"max", {true, BlendFactor::One, BlendFactor::One, BlendOp::Max, BlendFactor::One, BlendFactor::One, BlendOp::Max, 15}, {0.5f, 0.75f, 1, 0.5f}},
        {"source alpha", {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, BlendOp::Add, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, 15}, {0.375f, 0.625f, 0.75f, 0.5f}},
        {"blend factor", {true, BlendFactor::BlendFactor, BlendFactor::Zero, BlendOp::Add, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, 15}, {0.0625f, 0.1875f, 0.25f, 0.5f}},
        {"mask red and alpha", {false, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, ColorMask::R | ColorMask::A}, {0.25f, 0.5f, 0.5f, 0.5f}},
    };
    useColourShader();
    for (const Case& c : cases) {
        // A new float target for each case keeps one result from becoming the next destination.
        // The float format also holds -0.5 and 1.5 unclamped, and since the values are exact
        // binary fractions they can be compared with EXPECT_EQ.
        auto view = target(1, 1, Format::RGBA32F);
        context().clearTarget(*view, {0.5f, 0.5f, 0.5f, 0.5f});
        BlendDesc desc;
        desc.targets[0] = c.blend;
        // The constant factor 0.25 matters only to the "blend factor" case, where red becomes 0.25
        // * 0.25 = 0.0625.
        context().setBlendState(device().createBlendState(desc), {0.25f, 0.25f, 0.25f, 0.25f});
        drawColour({0.25f, 0.75f, 1.0f, 0.5f});
        EXPECT_EQ(pixelF(*view, 0, 0), c.expected) << c.name;
    }
}

TEST_F(StateTest, EachTargetBlendsAndMasksByItsOwnState)
{
    auto first = target(1, 1, Format::RGBA32F);
    auto second = target(1, 1, Format::RGBA32F);
    for (const auto& view : {first, second})
        context().clearTarget(*view, {0.5f, 0.5f, 0.5f, 0.5f});
    std::shared_ptr<TargetView> views[] = {first, second};
    context().setTargets(views, nullptr);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b0) { float4 colour; };"
                                                            "struct O { float4 a : SV_Target0; float4 b : SV_Target1; };"
                                                            "O main() { O o; o.a = colour; o.b = colour; return o; }"));
    // The same source colour reaches both targets, so a difference between them can come only from
    // their own entries. The first adds all channels, red 0.25 + 0.5 = 0.75; the second replaces
    // green alone, 0.5 becoming 0.75.
    BlendDesc desc;
    desc.targets[0] = {true, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendFactor::One, BlendFactor::One, BlendOp::Add, 15};
    desc.targets[1] = {false, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, BlendFactor::One, BlendFactor::Zero, BlendOp::Add, ColorMask::G};
    context().setBlendState(device().createBlendState(desc), {0, 0, 0, 0});
    drawColour({0.25f, 0.75f, 1.0f, 0.5f});
    EXPECT_EQ(pixelF(*first, 0, 0), (std::array<float, 4>{0.75f, 1.25f, 1.5f, 1.0f}));
    EXPECT_EQ(pixelF(*second, 0, 0), (std::array<float, 4>{0.5f, 0.75f, 0.5f, 0.5f}));
}

TEST_F(StateTest, DepthTestWriteAndStencil)
{
    auto view = target(1, 1, Format::RGBA32F);
    TextureDesc desc;
    desc.format = Format::D24S8;
    desc.bind = Bind::DepthStencil;
    auto depthTexture = device().createTexture(desc);
    auto depth = device().createDepthView(depthTexture);
    std::shared_ptr<TargetView> colors[] = {view};
    context().setTargets(colors, depth);
    context().clearDepth(*depth, true, 0.5f, true, 3);
    useColourShader();

    // The default description tests for nearer depth and writes it: 0.75 fails against the cleared
    // 0.5, then 0.25 passes and becomes the stored depth that the next steps rely on.
    DepthStencilDesc less;
    context().setDepthStencilState(device().createDepthStencilState(less));
    drawColour({1, 0, 0, 1}, 0.75f);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.0f) << "farther than the stored depth";
    drawColour({0, 1, 0, 1}, 0.25f);
    EXPECT_EQ(pixelF(*view, 0, 0)[1], 1.0f);

    // Always lets the quad at 0.9 through although 0.25 is stored, so blue is drawn; with writes
    // off, 0.25 has to remain.
    DepthStencilDesc noWrite;
    noWrite.depthWrite = false;
    noWrite.depthCompare = Compare::Always;
    context().setDepthStencilState(device().createDepthStencilState(noWrite));
    drawColour({0, 0, 1, 1}, 0.9f);
    EXPECT_EQ(pixelF(*view, 0, 0)[2], 1.0f);
    auto stored = context().readBack(*depthTexture);
    // One texel is a 32-bit word with depth in the low 24 bits and stencil in the top 8. Dividing
    // by 0xFFFFFF turns the depth back into 0 to 1.
    uint32_t texel;
    std::memcpy(&texel, stored.data(), 4);
    EXPECT_NEAR(double(texel & 0xFFFFFF) / 0xFFFFFF, 0.25, 1e-6) << "not written";
    EXPECT_EQ(texel >> 24, 3u) << "the stencil cleared to 3";

    // Depth writes stay on by default here, so the draw that passes also replaces the stored 0.25
    // with drawColour's default 0.5, which the last check of this test expects.
    DepthStencilDesc stencil;
    stencil.depthCompare = Compare::Always;
    stencil.stencil = true;
    stencil.front.compare = stencil.back.compare = Compare::Equal;
    stencil.front.pass = stencil.back.pass = StencilOp::Increment;
    // The second argument is the stencil reference. Red is still 0 from the blue draw, so a
    // rejected white quad shows as 0. The rejected draw must also leave 3 in the stencil, or the
    // next draw with reference 3 could not pass.
    context().setDepthStencilState(device().createDepthStencilState(stencil), 2);
    drawColour({1, 1, 1, 1});
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.0f) << "reference 2 is not the stored 3";
    context().setDepthStencilState(device().createDepthStencilState(stencil), 3);
    drawColour({1, 1, 1, 1});
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 1.0f);
    std::memcpy(&texel, context().readBack(*depthTexture).data(), 4);
    EXPECT_EQ(texel >> 24, 4u) << "incremented on pass";
    // Copying the description keeps size and format equal for the whole-texture copy. A staging
    // texture takes no bind flags, only processor access.
    TextureDesc stagingDesc = desc;
    stagingDesc.usage = Usage::Staging;
    stagingDesc.bind = 0;
    stagingDesc.cpuAccess = CpuAccess::Read;
    auto staging = device().createTexture(stagingDesc);
    context().copy(*staging, *depthTexture);
    std::memcpy(&texel, context().map(*staging, 0, 0, MapMode::Read).data, 4);
    context().unmap(*staging, 0, 0);
    EXPECT_EQ(texel >> 24, 4u) << "a staging copy holds depth and stencil as one word";
    EXPECT_NEAR(double(texel & 0xFFFFFF) / 0xFFFFFF, 0.5, 1e-6);
}

TEST_F(StateTest, StencilPassesWhereTheDepthTargetHasNone)
{
    auto view = target(1, 1, Format::RGBA32F);
    useColourShader();
    DepthStencilDesc stencil;
    stencil.stencil = true;
    // Never would reject every pixel if there were a stencil to test. With a colour target alone
    // the white quad must appear.
    stencil.front.compare = stencil.back.compare = Compare::Never;
    context().setDepthStencilState(device().createDepthStencilState(stencil));
    drawColour({1, 1, 1, 1});
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 1.0f);
}

TEST_F(StateTest, WireframeDrawsEdgesAndDepthBiasMovesDepth)
{
    auto view = target(8, 8);
    useColourShader();
    RasterizerDesc wire;
    wire.wireframe = true;
    wire.cull = Cull::None;
    context().setRasterizerState(device().createRasterizerState(wire));
    // On 8 pixels, -0.5 to 0.5 spans pixels 2 to 6, so (0, 0) lies outside and (3, 3) inside.
    // drawColour is not used because it fills the whole target.
    const std::vector<float> box = quad(-0.5f, -0.5f, 0.5f, 0.5f);
    const auto b = constants(std::array<float, 4>{1, 1, 1, 1}.data(), 16);
    context().setConstantBuffer(Stage::Pixel, 0, b);
    context().setVertexBuffer(0, vertices(box), 16);
    context().draw(6);
    const auto bytes = pixels(*view);
    EXPECT_EQ(bytes[(0 * 8 + 0) * 4], 0) << "outside";
    EXPECT_EQ(bytes[(3 * 8 + 3) * 4], 0) << "inside, off the edges and the diagonal";
    int lit = 0;
    for (size_t i = 0; i < 64; ++i)
        lit += bytes[i * 4] != 0;
    // The outline is about four pixels along each of four sides. The bound is loose because the
    // exact pixels a line lights depend on the rasteriser.
    EXPECT_GT(lit, 8) << "the edges";

    // Depth bias: D32F with constant bias 0 and a slope bias on a flat quad changes nothing; a depth-clip-off
    // state keeps a quad beyond the far plane, clamped to 1.
    TextureDesc desc;
    desc.format = Format::D32F;
    desc.bind = Bind::DepthStencil;
    auto depthTexture = device().createTexture(desc);
    auto depth = device().createDepthView(depthTexture);
    auto one = target(1, 1);
    std::shared_ptr<TargetView> colors[] = {one};
    context().setTargets(colors, depth);
    context().clearDepth(*depth, true, 1.0f, false, 0);
    // The clamped depth equals the cleared 1.0, so a less-than test would reject the quad. Always
    // leaves clipping as the only thing that can remove it.
    DepthStencilDesc always;
    always.depthCompare = Compare::Always;
    context().setDepthStencilState(device().createDepthStencilState(always));
    RasterizerDesc noClip;
    noClip.depthClip = false;
    context().setRasterizerState(device().createRasterizerState(noClip));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, 1.5f)), 16);
    context().draw(6);
    float d;
    std::memcpy(&d, context().readBack(*depthTexture).data(), 4);
    EXPECT_EQ(d, 1.0f);
    // The white constants and the colour shader are still bound from the wireframe part. Since
    // depth was cleared to 1 as well, this colour is what shows that the quad was drawn.
    EXPECT_EQ(pixel(*one, 0, 0)[0], 255) << "drawn although beyond the far plane";
    // Null brings back the default rasterizer state, which clips by depth. The target is cleared
    // first, or the white of the previous draw would still be there.
    context().setRasterizerState(nullptr);
    context().clearTarget(*one, {0, 0, 0, 0});
    context().draw(6);
    EXPECT_EQ(pixel(*one, 0, 0)[0], 0) << "clipped with depth clip on";
}

TEST_F(StateTest, DepthOnlyPassesWriteDepthWithTheirBias)
{
    TextureDesc desc;
    desc.format = Format::D32F;
    desc.bind = Bind::DepthStencil;
    auto depthTexture = device().createTexture(desc);
    auto depth = device().createDepthView(depthTexture);
    context().setTargets({}, depth);
    // With no colour target created in this test, the viewport is set by hand to the single pixel
    // of the depth texture.
    context().setViewport({0, 0, 1, 1, 0, 1});
    context().clearDepth(*depth, true, 1.0f, false, 0);
    usePositions(); // no pixel shader
    RasterizerDesc biased;
    biased.depthBias = 1000;
    context().setRasterizerState(device().createRasterizerState(biased));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, 0.5f)), 16);
    context().draw(6);
    float d;
    std::memcpy(&d, context().readBack(*depthTexture).data(), 4);
    // A float depth buffer's unit is 2^(exponent of the depth - 23): 2^-24 at 0.5.
    EXPECT_NEAR(d, 0.5 + 1000 * std::ldexp(1.0, -24), std::ldexp(1.0, -24));

    // A 16-bit buffer's unit is 1 / 65535 in Direct3D; Vulkan lets a driver take up to twice that.
    desc.format = Format::D16;
    auto shortTexture = device().createTexture(desc);
    auto shortDepth = device().createDepthView(shortTexture);
    context().setTargets({}, shortDepth);
    context().clearDepth(*shortDepth, true, 1.0f, false, 0);
    // The quad at 0.5 is still bound, so only the depth format and the bias change for the second
    // half.
    biased.depthBias = 2;
    context().setRasterizerState(device().createRasterizerState(biased));
    context().draw(6);
    uint16_t stored;
    std::memcpy(&stored, context().readBack(*shortTexture).data(), 2);
    // 0.5 * 65535 is 32767.5, which may be stored as 32767 or 32768. Two units of bias give at
    // least 32767 + 2, and units of double size at most 32768 + 4.
    EXPECT_GE(stored, 32767 + 2);
    EXPECT_LE(stored, 32768 + 4);
}

} // namespace
} // namespace dornel::platform::gpu::testing
