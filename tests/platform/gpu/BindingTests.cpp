// The implicit rules: unbound or targeted textures read zero, untouched targets stay, bindings outlive
// target changes and keep their objects, reset clears everything; and the shader stages each draw.
#include "GpuFixture.h"

#include <functional>

namespace dornel::platform::gpu::testing {
namespace {

// Helpers for tests that sample through pixel slot 3. The shader adds 0.25 to what it samples, so
// a draw that read zero can be told from a draw that did not happen: the first leaves 0.25, the
// second leaves what was in the target before.
class BindingTest : public GpuTest {
protected:
    // Builds a texture from a single four-byte white texel. Pass `Bind::RenderTarget` as well when
    // the test also makes a target view of it; the default allows sampling only.
    std::shared_ptr<Texture> white(uint32_t bind = Bind::ShaderResource)
    {
        TextureDesc desc;
        desc.bind = bind;
        const uint8_t bytes[4] = {255, 255, 255, 255};
        const SubresourceData data{bytes, 0, 0};
        return device().createTexture(desc, {&data, 1});
    }
    // Draws a full quad whose colour is the sample from t3 plus 0.25: an unreadable or missing
    // texture gives 0.25, a white one 1.25. The target therefore has to be a float format, as 1.25
    // would be clamped in a normalized one. The helper leaves slot 3 alone, so a test binds its
    // texture and target first and then calls this.
    void drawSampling()
    {
        usePositions();
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "Texture2D t : register(t3); SamplerState s : register(s3);"
                                                                "float4 main() : SV_Target { return t.Sample(s, float2(0.5, 0.5)) + 0.25; }"));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
        context().draw(6);
    }
};

TEST_F(BindingTest, AnUnboundTextureReadsZero)
{
    auto view = target(1, 1, Format::RGBA32F);
    drawSampling();
    // Alpha is checked too: a missing texture reads zero in all four channels, not as opaque
    // black, which would give 1.25 in alpha.
    EXPECT_EQ(pixelF(*view, 0, 0), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST_F(BindingTest, AnUnboundShadowMapComparesAgainstZeroAndAnEmptyViewportDrawsNothing)
{
    auto view = target(1, 1, Format::RGBA32F);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "Texture2D t : register(t0); SamplerComparisonState s : register(s0);"
                                                            "float4 main() : SV_Target { return t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.5) + 0.25; }"));
    SamplerDesc compare;
    compare.comparison = true;
    // The reference value stands on the left of the comparison: the test asks whether 0.5 < texel.
    // With an unbound texture that is 0.5 < 0, which fails, so the sample is 0 and the pixel 0.25.
    compare.compare = Compare::Less;
    context().setSampler(Stage::Pixel, 0, device().createSampler(compare));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.25f) << "0.5 is not less than the zero depth";
    // Wipes the 0.25 of the first draw, so that the value checked at the end has to come from a
    // draw after this clear.
    context().clearTarget(*view, {0, 0, 0, 0});
    // Width and height are zero here. The draw must be accepted without an error although there is
    // no area to cover.
    context().setViewport({0, 0, 0, 0, 0, 1});
    context().draw(6);
    context().setViewport({0, 0, 1, 1, -1, 2}); // depths beyond [0, 1] are clamped
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.25f);
}

// Nothing is bound to b2, so `v` has to read as zero and the added 0.5 is all that arrives. The
// 0.5 also shows that the draw took place and was not dropped for the missing buffer.
TEST_F(BindingTest, AnUnboundConstantBufferReadsZero)
{
    auto view = target(1, 1, Format::RGBA32F);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b2) { float4 v; };"
                                                            "float4 main() : SV_Target { return v + 0.5; }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(BindingTest, WholeArraysAndVolumesAreTargetsLayerByLayer)
{
    // The same steps run for an array of three slices and a volume three deep, since both are
    // addressed by the layer index that the geometry shader writes.
    for (TextureKind kind : {TextureKind::Array, TextureKind::Volume}) {
        TextureDesc desc;
        desc.kind = kind;
        desc.width = desc.height = 2;
        desc.depthOrSlices = 3;
        desc.bind = Bind::RenderTarget | Bind::ShaderResource;
        auto texture = device().createTexture(desc);
        // No slice range is given, so the view covers the whole texture and the shader's layer
        // index picks the slice. A view of one slice could not show that layer 1 was chosen.
        std::shared_ptr<TargetView> views[] = {device().createTargetView(texture)};
        context().setTargets(views, nullptr);
        context().setViewport({0, 0, 2, 2, 0, 1});
        usePositions();
        context().setShader(Stage::Geometry, compile(Stage::Geometry, R"(
            struct V { float4 p : SV_Position; };
            struct L { float4 p : SV_Position; uint layer : SV_RenderTargetArrayIndex; };
            [maxvertexcount(3)] void main(triangle V input[3], inout TriangleStream<L> output) {
                for (int i = 0; i < 3; ++i) { L v; v.p = input[i].p; v.layer = 1; output.Append(v); } })"));
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return 1; }"));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
        context().draw(6);
        context().setShader(Stage::Geometry, nullptr);
        // A volume comes back as one block holding all its depth slices, while an array is read
        // one layer at a time in the loop below.
        const auto bytes = kind == TextureKind::Volume ? context().readBack(*texture) : std::vector<uint8_t>{};
        for (uint32_t layer = 0; layer < 3; ++layer) {
            // One layer is 2 x 2 texels of 4 bytes, 16 bytes in all, so layer 1 of the volume
            // starts at byte 16 and layer 2 at byte 32.
            const uint8_t red = kind == TextureKind::Volume ? bytes[layer * 16] : context().readBack(*texture, 0, layer)[0];
            // Layers 0 and 2 are not cleared by this test, so the expected 0 also relies on a new
            // texture starting out as zeros.
            EXPECT_EQ(red, layer == 1 ? 255 : 0) << (kind == TextureKind::Volume ? "volume" : "array") << " layer " << layer;
        }
    }
}

TEST_F(BindingTest, ATextureThatIsNowATargetReadsZeroAndReadsAgainAfterwards)
{
    // The texture needs both bind flags, as it is sampled in slot 3 and later bound as a target.
    auto texture = white(Bind::ShaderResource | Bind::RenderTarget);
    context().setShaderView(Stage::Pixel, 3, device().createShaderView(texture));
    auto self = device().createTargetView(texture);
    auto other = device().createTargetView(texture);
    // The texture goes into target slot 1, next to the float target that records the result. The
    // shader writes SV_Target0 only, so the white texel itself is not drawn over.
    std::shared_ptr<TargetView> both[] = {target(1, 1, Format::RGBA32F), self};
    auto view = both[0];
    context().setTargets(both, nullptr);
    drawSampling();
    // The texture holds white, yet the sample is zero while the same texture is bound as a target:
    // 0 + 0.25.
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.25f);
    std::shared_ptr<TargetView> alone[] = {view};
    // Only the targets change here. The shader view is deliberately not set again, so the next
    // draw can read white only if slot 3 kept its binding through the conflict.
    context().setTargets(alone, nullptr);
    // Without this clear the 0.25 from the first draw would still be there, and a skipped second
    // draw would be harder to tell apart.
    context().clearTarget(*view, {0, 0, 0, 0});
    context().draw(6);
    EXPECT_NEAR(pixelF(*view, 0, 0)[0], 1.25f, 1e-6) << "the binding outlived the target change";
}

TEST_F(BindingTest, WhatWasDrawnIntoATextureIsSampledInTheNextPass)
{
    auto first = target(1, 1);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return float4(1, 0.5, 0, 1); }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    // Asking for a second target takes the first off the output. This has to come before the
    // sampling draw, because a texture that is still a target reads zero.
    auto second = target(1, 1, Format::RGBA32F);
    context().setShaderView(Stage::Pixel, 3, device().createShaderView(first->texture()));
    drawSampling();
    // Green was written as 0.5, which eight bits can hold only as 127/255 or 128/255. The
    // tolerance of one step, 1/255, takes in either rounding.
    EXPECT_NEAR(pixelF(*second, 0, 0)[1], 0.5f + 0.25f, 1.0f / 255);
}

TEST_F(BindingTest, BindingsKeepTheirObjectsAlive)
{
    auto view = target(1, 1, Format::RGBA32F);
    // Both shared pointers are temporaries that die at the end of this statement. From here on the
    // context has to hold the reference, or the draw would read a destroyed texture.
    context().setShaderView(Stage::Pixel, 3, device().createShaderView(white()));
    drawSampling(); // the texture and view exist only through the binding
    EXPECT_NEAR(pixelF(*view, 0, 0)[1], 1.25f, 1e-6);
}

TEST_F(BindingTest, TargetsThePixelShaderDoesNotWriteStayUnchanged)
{
    auto first = target(1, 1, Format::RGBA32F);
    auto second = target(1, 1, Format::RGBA32F);
    // A value unlike both zero and the shader's 1, so that a stray write or a stray clear of this
    // target would show.
    context().clearTarget(*second, {0.5f, 0.5f, 0.5f, 0.5f});
    // The empty slot in the middle matters: `second` is target 2, not target 1, and the gap must
    // not shift it or make the set invalid.
    std::shared_ptr<TargetView> views[] = {first, nullptr, second};
    context().setTargets(views, nullptr);
    usePositions();
    // The shader has one output, for target 0. Target 2 is bound but gets no value, and must keep
    // its 0.5 instead of receiving zeros or undefined data.
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target0 { return 1; }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixelF(*first, 0, 0)[0], 1.0f);
    EXPECT_EQ(pixelF(*second, 0, 0)[0], 0.5f);
}

TEST_F(BindingTest, EightTargetsWithOneDepthBufferSharedBySets)
{
    std::vector<std::shared_ptr<TargetView>> views;
    for (int i = 0; i < kMaxTargets; ++i)
        views.push_back(target(2, 2, Format::R32F));
    TextureDesc desc;
    desc.width = desc.height = 2;
    desc.format = Format::D32F;
    desc.bind = Bind::DepthStencil;
    auto depth = device().createDepthView(device().createTexture(desc));
    // The depth buffer starts at the far value 1, so the quad at 0.5 passes and leaves 0.5 behind
    // for the second set of targets.
    context().clearDepth(*depth, true, 1.0f, false, 0);
    // The shader text is generated so that it follows `kMaxTargets`. For i = 0 the loops add
    // "float4 c0 : SV_Target0; " and "o.c0 = 1; ". Each output gets a different number, so two
    // swapped targets would be noticed.
    std::string source = "struct O { ";
    for (int i = 0; i < kMaxTargets; ++i)
        source += "float4 c" + std::to_string(i) + " : SV_Target" + std::to_string(i) + "; ";
    source += "}; O main() { O o; ";
    for (int i = 0; i < kMaxTargets; ++i)
        source += "o.c" + std::to_string(i) + " = " + std::to_string(i + 1) + "; ";
    source += "return o; }";
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, source));
    context().setTargets(views, depth);
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, 0.5f)), 16);
    context().draw(6);
    // Reads the last pixel of a 2 x 2 single-float target. Pixel (1, 1) is the fourth of four-byte
    // pixels, hence byte offset 12.
    auto red = [&](const TargetView& view) {
        float value;
        std::memcpy(&value, pixels(view).data() + 12, 4); // pixel (1, 1)
        return value;
    };
    for (int i = 0; i < kMaxTargets; ++i)
        EXPECT_EQ(red(*views[size_t(i)]), float(i + 1)) << "target " << i;
    // A second set of targets shares the depth buffer: a farther quad fails the depth test.
    std::vector<std::shared_ptr<TargetView>> second{target(2, 2, Format::R32F)};
    context().setTargets(second, depth);
    // The depth buffer still holds 0.5 from the first set. This quad lies at 0.75, farther away,
    // so it is rejected and the new target stays at its initial zero. If changing targets lost the
    // depth contents, the quad would be drawn.
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, 0.75f)), 16);
    context().draw(6);
    EXPECT_EQ(red(*second[0]), 0.0f);
}

TEST_F(BindingTest, CubeFaceAndArrayTargetsAndDepthOnCubeSliceZero)
{
    TextureDesc cube;
    cube.kind = TextureKind::Cube;
    cube.width = cube.height = 2;
    cube.bind = Bind::RenderTarget | Bind::ShaderResource;
    auto texture = device().createTexture(cube);
    // The range means first slice 4, one slice long, so the view shows face 4 of the cube alone.
    auto face = device().createTargetView(texture, {4, 1});
    TextureDesc depthCube = cube;
    depthCube.format = Format::D32F;
    depthCube.bind = Bind::DepthStencil;
    // The depth view is on slice 0 while the colour view is on face 4. The two are allowed to
    // differ: each view supplies its own first slice, and only their sizes have to agree.
    auto depth = device().createDepthView(device().createTexture(depthCube), 0);
    context().clearDepth(*depth, true, 1.0f, false, 0);
    std::shared_ptr<TargetView> views[] = {face};
    context().setTargets(views, depth);
    context().setViewport({0, 0, 2, 2, 0, 1});
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return 1; }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    // All six faces are read, to show that the draw landed in face 4 and did not spill into face
    // 0, where the depth view points.
    for (uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(context().readBack(*texture, 0, f)[0], f == 4 ? 255 : 0) << "face " << f;
}

TEST_F(BindingTest, ResetReturnsEveryBindingToItsDefault)
{
    auto view = target(1, 1, Format::RGBA32F);
    context().setShaderView(Stage::Pixel, 3, device().createShaderView(white()));
    BlendDesc none;
    // A write mask of zero blocks all colour output. Should this state survive the reset, the
    // final draw would leave the target untouched.
    none.targets[0].writeMask = 0;
    context().setBlendState(device().createBlendState(none));
    context().reset();
    EXPECT_NO_THROW(context().draw(3)) << "no shader after a reset: nothing drawn";
    std::shared_ptr<TargetView> views[] = {view};
    // The reset dropped the target along with the rest, so it has to be bound again before
    // drawing.
    context().setTargets(views, nullptr);
    drawSampling();
    // Each leftover would give a different value: a surviving blend mask leaves the target without
    // the 0.25, a surviving white texture gives 1.25.
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.25f) << "blend mask and texture both gone";
}

TEST_F(BindingTest, VertexShadersSamplePixelShadersDiscardAndWriteDepth)
{
    auto view = target(2, 1, Format::RGBA32F);
    TextureDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.format = Format::D32F;
    desc.bind = Bind::DepthStencil;
    auto depthTexture = device().createTexture(desc);
    auto depth = device().createDepthView(depthTexture);
    context().clearDepth(*depth, true, 1.0f, false, 0);
    std::shared_ptr<TargetView> views[] = {view};
    context().setTargets(views, depth);
    context().setShaderView(Stage::Vertex, 0, device().createShaderView(white()));
    // The vertex shader here is the test's own, so the input layout is set by hand: one float4
    // position at offset 0 of stream 0.
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 0}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        Texture2D t : register(t0); SamplerState s : register(s0);
        struct O { float4 p : SV_Position; float4 c : COLOR0; };
        O main(float4 p : POSITION) { O o; o.p = p; o.c = t.SampleLevel(s, float2(0.5, 0.5), 0); return o; })"));
    // Pixel centres lie at x = 0.5 and x = 1.5, so `p.x > 1` discards the right pixel. The left
    // one writes half the white that the vertex shader sampled, 0.5, and its own depth of 0.125
    // instead of the quad's.
    context().setShader(Stage::Pixel, compile(Stage::Pixel, R"(
        struct O { float4 c : SV_Target; float d : SV_Depth; };
        O main(float4 p : SV_Position, float4 c : COLOR0) {
            if (p.x > 1) discard;
            O o; o.c = c * 0.5; o.d = 0.125; return o; })"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.5f);
    EXPECT_EQ(pixelF(*view, 1, 0)[0], 0.0f) << "discarded";
    float d[2];
    // Two pixels of one 32-bit float each make 8 bytes.
    std::memcpy(d, context().readBack(*depthTexture).data(), 8);
    EXPECT_EQ(d[0], 0.125f);
    // A discarded pixel must not write depth either, so the cleared 1 remains.
    EXPECT_EQ(d[1], 1.0f);
}

TEST_F(BindingTest, TheLastConstantTextureAndSamplerSlotsOfEachStageAreBound)
{
    // Slots b5, t31 and s15 in the vertex and the pixel stage, each with values of its own.
    auto view = target(1, 1, Format::RGBA32F);
    TextureDesc desc;
    desc.format = Format::RGBA32F;
    // Makes a one-texel float texture with the given red and green. The data is 16 bytes, one
    // float per channel.
    auto texel = [&](float r, float g) {
        const float bytes[4] = {r, g, 0, 0};
        const SubresourceData data{bytes, 0, 0};
        return device().createShaderView(device().createTexture(desc, {&data, 1}));
    };
    // Every source owns one channel of the result: blue is the vertex constant, alpha the pixel
    // constant, red the vertex texture, green the pixel texture.
    const float vertexConstant[4] = {0, 0, 0.125f, 0}, pixelConstant[4] = {0, 0, 0, 0.5f};
    context().setConstantBuffer(Stage::Vertex, 5, constants(vertexConstant, 16));
    context().setConstantBuffer(Stage::Pixel, 5, constants(pixelConstant, 16));
    context().setShaderView(Stage::Vertex, 31, texel(0.25f, 0));
    context().setShaderView(Stage::Pixel, 31, texel(0, 0.75f));
    SamplerDesc point;
    point.minFilter = point.magFilter = point.mipFilter = Filter::Point;
    context().setSampler(Stage::Vertex, 15, device().createSampler(point));
    context().setSampler(Stage::Pixel, 15, device().createSampler(point));
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 0}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        cbuffer c : register(b5) { float4 v; }; Texture2D t : register(t31); SamplerState s : register(s15);
        struct O { float4 p : SV_Position; float4 c : COLOR0; };
        O main(float4 p : POSITION) { O o; o.p = p; o.c = v + t.SampleLevel(s, float2(0.5, 0.5), 0); return o; })"));
    context().setShader(Stage::Pixel, compile(Stage::Pixel, R"(
        cbuffer c : register(b5) { float4 v; }; Texture2D t : register(t31); SamplerState s : register(s15);
        float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c + v + t.Sample(s, float2(0.5, 0.5)); })"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    // The sum separates the four bindings. The vertex stage passes on (0.25, 0, 0.125, 0) and the
    // pixel stage adds (0, 0.75, 0, 0.5). If one stage saw the other's slot, one channel would
    // double and another would be zero.
    EXPECT_EQ(pixelF(*view, 0, 0), (std::array<float, 4>{0.25f, 0.75f, 0.125f, 0.5f}));
}

/// Draws a row of steps, each after one change of what is bound, two pixels a step; with `everyDrawAlone`
/// the record is handed over before every draw, so that each draw binds everything again.
class OneChangeAtATimeTest : public BindingTest {
protected:
    // The target width, the list of changes and the table of expected colours all depend on this
    // number and have to grow with it.
    static constexpr uint32_t kSteps = 14;

    // A texture of two texels side by side, 8 bytes a row, that differ only in red. The sampling
    // shader reads between them, which makes the filter visible.
    std::shared_ptr<ShaderView> texels(std::array<uint8_t, 2> reds)
    {
        TextureDesc desc;
        desc.width = 2;
        const uint8_t bytes[8] = {reds[0], 0, 0, 255, reds[1], 0, 0, 255};
        const SubresourceData data{bytes, 8, 0};
        return device().createShaderView(device().createTexture(desc, {&data, 1}));
    }

    // Step n draws into pixels 2n and 2n + 1 through its own viewport, so one read-back at the end
    // holds the outcome of all steps. The result has four floats per pixel. Changes add up: a step
    // keeps whatever the earlier steps bound.
    std::vector<float> drawSteps(bool everyDrawAlone)
    {
        auto view = target(2 * kSteps, 1, Format::RGBA32F);
        usePositions();
        // Each channel shows one binding. The blue sample at u = 0.6 lies at 0.6 * 2 - 0.5 = 0.7
        // between the two texel centres, so linear filtering of {0, 255} gives 0.7, while point
        // filtering takes the right texel.
        const auto sampling = compile(Stage::Pixel, R"(
            cbuffer a : register(b0) { float4 va; }; cbuffer b : register(b1) { float4 vb; };
            Texture2D t0 : register(t0); SamplerState s0 : register(s0); Texture2D t1 : register(t1);
            float4 main() : SV_Target {
                return float4(va.x, vb.x, t0.Sample(s0, float2(0.6, 0.5)).x, t1.Load(int3(0, 0, 0)).x); })");
        // This shader uses none of the other one's slots, only b3. Switching to it and back tests
        // that the bindings it ignores are still there afterwards.
        const auto constant = compile(Stage::Pixel, "cbuffer c : register(b3) { float4 w; };"
                                                    "float4 main() : SV_Target { return w; }");
        const float a0[4] = {0.125f}, a1[4] = {0.875f}, b0[4] = {0.25f}, w[4] = {0.0625f, 0.1875f, 0.3125f, 0.4375f};
        auto firstA = constants(a0, 16), secondA = constants(a1, 16), dynamicB = constants(b0, 16, Usage::Dynamic);
        TextureDesc readDesc;
        readDesc.width = 2 * kSteps;
        readDesc.format = Format::RGBA32F;
        readDesc.bind = Bind::RenderTarget | Bind::ShaderResource;
        // Four floats for each of the 28 pixels. The texture has the same size as the main target
        // because step 8 binds both as targets together.
        const std::vector<float> threeQuarters(4 * 2 * kSteps, 0.75f);
        const SubresourceData readData{threeQuarters.data(), uint32_t(threeQuarters.size() * sizeof(float)), 0};
        auto read = device().createTexture(readDesc, {&readData, 1});
        SamplerDesc point;
        point.minFilter = point.magFilter = point.mipFilter = Filter::Point;
        BlendDesc adding;
        adding.targets[0].enable = true;
        // With One as the destination factor in colour and alpha, a second draw adds to the first
        // instead of replacing it.
        adding.targets[0].dest = adding.targets[0].destAlpha = BlendFactor::One;
        std::vector<float> interleaved;
        // Puts four filler floats after each of the six vertices, which makes the stride 32.
        // Reading this buffer with the old stride of 16 would take the 9s for positions and spoil
        // the quad.
        for (size_t i = 0; i < 24; i += 4) {
            const std::vector<float> corner = quad(-1, -1, 1, 1);
            interleaved.insert(interleaved.end(), corner.begin() + long(i), corner.begin() + long(i) + 4);
            interleaved.insert(interleaved.end(), {9, 9, 9, 9});
        }

        context().setShader(Stage::Pixel, sampling);
        context().setConstantBuffer(Stage::Pixel, 0, firstA);
        context().setConstantBuffer(Stage::Pixel, 1, dynamicB);
        // b3 is filled from the start, though the first shader does not read it, so that step 6
        // changes the shader and nothing else.
        context().setConstantBuffer(Stage::Pixel, 3, constants(w, 16));
        context().setShaderView(Stage::Pixel, 0, texels({0, 255}));
        context().setSampler(Stage::Pixel, 0, device().createSampler(SamplerDesc{}));
        context().setShaderView(Stage::Pixel, 1, device().createShaderView(read));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
        // Refills the whole buffer, since a discarding map gives no promise about the old
        // contents.
        const auto writeB = [&](float value) {
            const Mapped mapped = context().map(*dynamicB, MapMode::WriteDiscard);
            const float values[4] = {value};
            std::memcpy(mapped.data, values, sizeof values);
            context().unmap(*dynamicB);
        };
        // One change per step, indexed from 0. The empty first and last entries stand for a draw
        // with the starting state and for the step whose change comes between its two draws.
        const std::function<void()> changes[kSteps] = {
            [] {},
            [&] { const float v[4] = {0.375f}; context().update(*firstA, v, 0, 16); },
            [&] { writeB(0.5f); },
            [&] { context().setShaderView(Stage::Pixel, 0, texels({64, 128})); },
            [&] { context().setSampler(Stage::Pixel, 0, device().createSampler(point)); },
            [&] { context().setConstantBuffer(Stage::Pixel, 0, secondA); },
            [&] { context().setShader(Stage::Pixel, constant); },
            [&] { context().setShader(Stage::Pixel, sampling); },
            [&] {
                // `read` is now a target and a shader resource at once, so t1 reads zero and alpha
                // drops to 0. The next step removes it from the targets, and alpha must return to
                // 0.75 without a new call for slot 1.
                std::shared_ptr<TargetView> both[] = {view, device().createTargetView(read)};
                context().setTargets(both, nullptr);
            },
            [&] { context().setTargets({&view, 1}, nullptr); },
            [&] { context().setVertexBuffer(0, vertices(quad(-1, -1, 0, 1)), 16); },
            [&] { context().setVertexBuffer(0, vertices(interleaved), 32); },
            [&] { context().setBlendState(device().createBlendState(adding)); },
            [] {},
        };
        for (uint32_t step = 0; step < kSteps; ++step) {
            changes[step]();
            context().setViewport({float(2 * step), 0, 2, 1, 0, 1});
            const int draws = step >= 12 ? 2 : 1; // adding: the second draw doubles the first
            for (int d = 0; d < draws; ++d) {
                // Handing the record over drops nothing that is bound, but forces the next draw to
                // set up all its bindings afresh. That gives the reference run.
                if (everyDrawAlone)
                    context().flush();
                if (step == 13 && d == 1) {
                    // With adding blend the pixel shows both values: the first draw gives 0.875,
                    // the second 0.0625, together 0.9375. Had the update reached back to the first
                    // draw, red would be 0.125.
                    const float v[4] = {0.0625f};
                    context().update(*secondA, v, 0, 16); // the bound buffer takes a new slot between two draws
                }
                context().draw(6);
            }
        }
        const std::vector<uint8_t> bytes = pixels(*view);
        std::vector<float> values(bytes.size() / sizeof(float));
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }
};

TEST_F(OneChangeAtATimeTest, EachDrawSeesWhatIsBoundAsWhenEverythingIsBoundAgain)
{
    const std::vector<float> changed = drawSteps(false);
    const std::vector<float> plain = drawSteps(true);
    // Compared exactly, without tolerance: both runs issue the same draws, so any difference comes
    // from a binding that was wrongly taken as unchanged. The table below guards against both runs
    // being wrong in the same way.
    EXPECT_EQ(changed, plain);
    // Red: the first constant buffer; green: the dynamic one; blue: the sampled texture; alpha: the texture
    // that is a target in step 8.
    const std::array<float, 4> expected[kSteps] = {
        {0.125f, 0.25f, 0.7f, 0.75f},     {0.375f, 0.25f, 0.7f, 0.75f},     {0.375f, 0.5f, 0.7f, 0.75f},
        {0.375f, 0.5f, 0.427f, 0.75f},    {0.375f, 0.5f, 0.502f, 0.75f},    {0.875f, 0.5f, 0.502f, 0.75f},
        {0.0625f, 0.1875f, 0.3125f, 0.4375f}, {0.875f, 0.5f, 0.502f, 0.75f}, {0.875f, 0.5f, 0.502f, 0},
        {0.875f, 0.5f, 0.502f, 0.75f},    {0.875f, 0.5f, 0.502f, 0.75f},    {0.875f, 0.5f, 0.502f, 0.75f},
        {1.75f, 1, 1.004f, 1.5f},         {0.9375f, 1, 1.004f, 1.5f}};
    for (uint32_t step = 0; step < kSteps; ++step)
        for (uint32_t x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c) {
                // In step 10 the quad ends at x = 0, the middle of the viewport, so the right
                // pixel is not covered and stays zero in every channel.
                const float want = step == 10 && x == 1 ? 0.0f : expected[step][size_t(c)];
                // The tolerance is about one step of an eight-bit texel. For example, step 3
                // filters 64 and 128 to 0.3 * 64 + 0.7 * 128 = 108.8, which is 0.427 of 255.
                EXPECT_NEAR(changed[(2 * step + x) * 4 + size_t(c)], want, 0.004f) << "step " << step << " pixel " << x;
            }
}

TEST_F(BindingTest, ANewInputLayoutOverTheSameStreamIsReadAtTheNextDraw)
{
    // One stream of two quads side by side in each vertex: the whole viewport at offset 0, its left half at 16.
    // Three draws, each in its own pair of pixels: the first layout, the second, the first again.
    const auto draw = [&](bool everyDrawAlone) {
        auto view = target(6, 1);
        usePositions();
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return 1; }"));
        std::vector<float> both;
        const std::vector<float> whole = quad(-1, -1, 1, 1), left = quad(-1, -1, 0, 1);
        // Each vertex becomes 32 bytes: the position for the whole viewport first, then the
        // position for the left half.
        for (size_t i = 0; i < whole.size(); i += 4) {
            both.insert(both.end(), whole.begin() + long(i), whole.begin() + long(i) + 4);
            both.insert(both.end(), left.begin() + long(i), left.begin() + long(i) + 4);
        }
        context().setVertexBuffer(0, vertices(both), 32);
        const auto first = device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 0}});
        const auto second = device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 16}});
        // Buffer and stride stay the same through all three draws; only the offset in the layout
        // moves from 0 to 16 and back. Going back to `first` shows that the change is noticed in
        // both directions.
        const std::shared_ptr<InputLayout> layouts[] = {first, second, first};
        for (uint32_t step = 0; step < 3; ++step) {
            if (everyDrawAlone)
                context().flush();
            context().setInputLayout(layouts[step]);
            context().setViewport({float(2 * step), 0, 2, 1, 0, 1});
            context().draw(6);
        }
        std::vector<uint8_t> reds;
        for (uint32_t x = 0; x < 6; ++x)
            reds.push_back(pixel(*view, x, 0)[0]);
        return reds;
    };
    // The single 0 is pixel 3, the right half of the second draw, which the quad at offset 16 does
    // not cover.
    const std::vector<uint8_t> expected{255, 255, 255, 0, 255, 255};
    EXPECT_EQ(draw(false), expected);
    EXPECT_EQ(draw(true), expected);
}

TEST_F(BindingTest, GeometryHullAndDomainStagesDraw)
{
    auto view = target(4, 4, Format::RGBA32F);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main(float4 p : SV_Position) : SV_Target { return 1; }"));
    // The geometry shader moves the triangle into the left half.
    context().setShader(Stage::Geometry, compile(Stage::Geometry, R"(
        struct V { float4 p : SV_Position; };
        [maxvertexcount(3)] void main(triangle V input[3], inout TriangleStream<V> output) {
            for (int i = 0; i < 3; ++i) { V v; v.p = float4(input[i].p.x * 0.5 - 0.5, input[i].p.y, 0.5, 1); output.Append(v); } })"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 1.0f);
    EXPECT_EQ(pixelF(*view, 3, 0)[0], 0.0f);

    // The geometry stage runs after the domain stage. Left bound, it would push the tessellated
    // triangles back to the left and the second half of the test would fail.
    context().setShader(Stage::Geometry, nullptr);
    context().clearTarget(*view, {0, 0, 0, 0});
    // All tessellation factors are 1, so each patch yields one triangle, and the control points
    // pass through unchanged. The shift to the right half is left to the domain shader, where x *
    // 0.5 + 0.5 maps -1 to 0 and 1 to 1.
    context().setShader(Stage::Hull, compile(Stage::Hull, R"(
        struct V { float4 p : SV_Position; };
        struct C { float e[3] : SV_TessFactor; float i : SV_InsideTessFactor; };
        C constants(InputPatch<V, 3> patch) { C c; c.e[0] = c.e[1] = c.e[2] = 1; c.i = 1; return c; }
        [domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
        [patchconstantfunc("constants")]
        V main(InputPatch<V, 3> patch, uint id : SV_OutputControlPointID) { return patch[id]; })"));
    context().setShader(Stage::Domain, compile(Stage::Domain, R"(
        struct V { float4 p : SV_Position; };
        struct C { float e[3] : SV_TessFactor; float i : SV_InsideTessFactor; };
        [domain("tri")] V main(C c, float3 uvw : SV_DomainLocation, const OutputPatch<V, 3> patch) {
            V v; v.p = patch[0].p * uvw.x + patch[1].p * uvw.y + patch[2].p * uvw.z;
            v.p.x = v.p.x * 0.5 + 0.5; return v; })"));
    // Hull and domain shaders take patches, not triangles, as input. Six vertices make two patches
    // of three control points, the two halves of the quad.
    context().setTopology(Topology::Patches3);
    context().draw(6);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.0f);
    EXPECT_EQ(pixelF(*view, 3, 0)[0], 1.0f) << "tessellated into the right half";
}

TEST_F(BindingTest, ComputeShadersCompileAndBind)
{
    // Nothing is dispatched: the test covers compiling, the reported stage and binding without an
    // error.
    auto cs = compile(Stage::Compute, "[numthreads(1, 1, 1)] void main() {}");
    EXPECT_EQ(cs->stage(), Stage::Compute);
    context().setShader(Stage::Compute, cs);
}

} // namespace
} // namespace dornel::platform::gpu::testing
