// Compiled code drawn by the device: what the compiler changes in the code shows in the pixels.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/GpuFixture.h"

namespace dornel::platform::shader {
namespace {

using gpu::testing::GpuTest;
using gpu::testing::quad;

// Compiles short HLSL sources, draws a quad over the whole target with them and reads a single
// pixel back after each draw, so an error in the compiled code shows as a wrong number. The first
// three tests share one vertex buffer whose colour and texture coordinate are the same at every
// vertex, so neither interpolation nor the choice of pixel affects the result. The last two draw
// plain positions and take their input from a constant buffer. Layout, buffers, shaders and
// resources must all be bound before the draw, and the pixel is read after it.
class ShaderDrawTest : public GpuTest {};

/// One vertex of the interleaved stream: position, then texture coordinate, then colour.
constexpr uint32_t kVertexFloats = 4 + 2 + 4;

// Each vertex takes 40 bytes: position at 0, texture coordinate at 16, colour at 24. The input
// layouts below repeat these offsets and the expected pixels repeat these values, so a change here
// has to be carried into both.
std::vector<float> attributedQuad() {
    const std::vector<float> corners = quad(-1, -1, 1, 1);
    std::vector<float> data;
    // One step is one corner of four floats. The length must be a multiple of four, or the range
    // copied for the last corner would run past the end.
    for (size_t i = 0; i < corners.size(); i += 4) {
        data.insert(data.end(), corners.begin() + i, corners.begin() + i + 4);
        data.insert(data.end(), {0.25f, 0.5f});              // TEXCOORD0
        data.insert(data.end(), {1.0f, 0.75f, 0.0f, 1.0f});  // COLOR0
    }
    return data;
}

// The vertex shader declares its inputs and outputs in one order, every later stage in another; the layout
// lists its elements in a third. Only locations given by semantic bring the right values through.
constexpr const char* kVertex = R"(
struct In { float4 colour : COLOR0; float2 uv : TEXCOORD0; float4 pos : POSITION; };
struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
Out main(In i) { Out o; o.pos = i.pos; o.uv = i.uv; o.colour = i.colour; return o; }
)";

// One struct serves as input and output, so a vertex can be appended unchanged. Its order (colour,
// position, coordinate) differs from the vertex shader's output, and a link by position in the
// struct would hand the position over as a colour.
constexpr const char* kGeometry = R"(
struct V { float4 colour : COLOR0; float4 pos : SV_Position; float2 uv : TEXCOORD0; };
[maxvertexcount(3)]
void main(triangle V v[3], inout TriangleStream<V> stream) {
    for (int i = 0; i < 3; ++i) { stream.Append(v[i]); }
}
)";

// All factors are 1, so a patch comes out as the single triangle that went in and the covered area
// stays that of the plain pipeline.
constexpr const char* kHull = R"(
struct V { float2 uv : TEXCOORD0; float4 colour : COLOR0; float4 pos : SV_Position; };
struct F { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
F patchMain(InputPatch<V, 3> p) { F f; f.edges[0] = f.edges[1] = f.edges[2] = 1; f.inside = 1; return f; }
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("patchMain")]
V main(InputPatch<V, 3> p, uint id : SV_OutputControlPointID) { return p[id]; }
)";

// The three barycentric weights sum to 1, so attributes equal at all control points keep their
// value: a red of 1 gives b.x + b.y + b.z = 1.
constexpr const char* kDomain = R"(
struct V { float4 pos : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
struct F { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
[domain("tri")]
V main(F f, float3 b : SV_DomainLocation, const OutputPatch<V, 3> p) {
    V o;
    o.pos = p[0].pos * b.x + p[1].pos * b.y + p[2].pos * b.z;
    o.colour = p[0].colour * b.x + p[1].colour * b.y + p[2].colour * b.z;
    o.uv = p[0].uv * b.x + p[1].uv * b.y + p[2].uv * b.z;
    return o;
}
)";

// Packs two colour channels and both coordinates into one pixel, so a swap of the two inputs
// changes the bytes read back.
constexpr const char* kPixel = R"(
struct In { float2 uv : TEXCOORD0; float4 pos : SV_Position; float4 colour : COLOR0; };
float4 main(In i) : SV_Target { return float4(i.colour.r, i.colour.g, i.uv.x, i.uv.y); }
)";

TEST_F(ShaderDrawTest, StagesAndLayoutsMeetBySemanticWhateverTheirOrder) {
    // A null source leaves that stage unbound. Hull and domain are given together or not at all,
    // since the topology below is chosen from the hull alone.
    struct Pipeline {
        const char* name;
        const char* geometry;
        const char* hull;
        const char* domain;
    };
    const Pipeline pipelines[] = {
        {"vertex and pixel", nullptr, nullptr, nullptr},
        {"with a geometry stage", kGeometry, nullptr, nullptr},
        {"with tessellation", nullptr, kHull, kDomain},
    };
    auto view = target(4, 4, gpu::Format::RGBA8);
    // The elements are listed out of memory order on purpose; the last number of each is its byte
    // offset within the 40-byte vertex.
    context().setInputLayout(device().createInputLayout({
        {"COLOR", 0, gpu::ElementFormat::Float4, 0, 24},
        {"POSITION", 0, gpu::ElementFormat::Float4, 0, 0},
        {"TEXCOORD", 0, gpu::ElementFormat::Float2, 0, 16},
    }));
    context().setVertexBuffer(0, vertices(attributedQuad()), kVertexFloats * sizeof(float));
    context().setShader(gpu::Stage::Vertex, compile(gpu::Stage::Vertex, kVertex));
    context().setShader(gpu::Stage::Pixel, compile(gpu::Stage::Pixel, kPixel));
    for (const Pipeline& pipeline : pipelines) {
        // The target is shared by all rounds. Without the clear, a pipeline that draws nothing
        // would pass on the pixels of the round before.
        context().clearTarget(*view, {0, 0, 0, 0});
        // Setting null matters as much as setting a shader: the geometry stage of the second round
        // would otherwise still be bound in the third, which is meant to test tessellation alone.
        context().setShader(gpu::Stage::Geometry,
                            pipeline.geometry ? compile(gpu::Stage::Geometry, pipeline.geometry) : nullptr);
        context().setShader(gpu::Stage::Hull, pipeline.hull ? compile(gpu::Stage::Hull, pipeline.hull) : nullptr);
        context().setShader(gpu::Stage::Domain,
                            pipeline.domain ? compile(gpu::Stage::Domain, pipeline.domain) : nullptr);
        // The hull stage takes patches of three control points, so the six vertices become two
        // patches here and two triangles otherwise.
        context().setTopology(pipeline.hull ? gpu::Topology::Patches3 : gpu::Topology::Triangles);
        context().draw(6);
        // colour (1, 0.75) and coordinate (0.25, 0.5), in 8-bit unorm
        const std::array<uint8_t, 4> expected = {255, 191, 64, 128};
        EXPECT_EQ(pixel(*view, 1, 2), expected) << pipeline.name;
    }
}

// Patch constants may use the semantics of the control points: both reach the domain stage apart.
constexpr const char* kPatchHull = R"(
struct V { float2 uv : TEXCOORD0; float4 colour : COLOR0; float4 pos : SV_Position; };
struct F { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; float4 tint : COLOR0; };
F patchMain(InputPatch<V, 3> p) {
    F f; f.edges[0] = f.edges[1] = f.edges[2] = 1; f.inside = 1; f.tint = float4(0.5, 0.25, 0, 1); return f;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("patchMain")]
V main(InputPatch<V, 3> p, uint id : SV_OutputControlPointID) { return p[id]; }
)";

// Each output mixes both sources, with values that differ: tint is (0.5, 0.25) and the control
// points' colour is (1, 0.75). Were the two COLOR0 values confused, red would read 255 instead of
// 128, or green 64 instead of 191.
constexpr const char* kPatchDomain = R"(
struct V { float4 pos : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
struct F { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; float4 tint : COLOR0; };
[domain("tri")]
V main(F f, float3 b : SV_DomainLocation, const OutputPatch<V, 3> p) {
    V o;
    o.pos = p[0].pos * b.x + p[1].pos * b.y + p[2].pos * b.z;
    o.colour = float4(f.tint.x, p[0].colour.y, 0, 1);
    o.uv = float2(f.tint.y, p[1].uv.y);
    return o;
}
)";

// The same pixel shader as above writes colour.r, colour.g, uv.x and uv.y, so red and blue carry
// the patch constant while green and alpha carry the control points.
TEST_F(ShaderDrawTest, PatchConstantsAndControlPointsOfOneSemanticStayApart) {
    auto view = target(4, 4, gpu::Format::RGBA8);
    context().setInputLayout(device().createInputLayout({
        {"POSITION", 0, gpu::ElementFormat::Float4, 0, 0},
        {"TEXCOORD", 0, gpu::ElementFormat::Float2, 0, 16},
        {"COLOR", 0, gpu::ElementFormat::Float4, 0, 24},
    }));
    context().setVertexBuffer(0, vertices(attributedQuad()), kVertexFloats * sizeof(float));
    context().setShader(gpu::Stage::Vertex, compile(gpu::Stage::Vertex, kVertex));
    context().setShader(gpu::Stage::Hull, compile(gpu::Stage::Hull, kPatchHull));
    context().setShader(gpu::Stage::Domain, compile(gpu::Stage::Domain, kPatchDomain));
    context().setShader(gpu::Stage::Pixel, compile(gpu::Stage::Pixel, kPixel));
    context().setTopology(gpu::Topology::Patches3);
    context().draw(6);
    // tint.x, the control point's colour.g, tint.y, the control point's uv.y
    const std::array<uint8_t, 4> expected = {128, 191, 64, 128};
    EXPECT_EQ(pixel(*view, 2, 1), expected);
}

// Here POSITION is the vertex shader's output position and COLOR the pixel shader's target, and
// sampler2D stands for texture and sampler in one.
TEST_F(ShaderDrawTest, TheOlderFormDrawsWithItsPositionColourAndCombinedSampler) {
    auto view = target(4, 4, gpu::Format::RGBA8);
    context().setInputLayout(device().createInputLayout({
        {"POSITION", 0, gpu::ElementFormat::Float4, 0, 0},
        {"TEXCOORD", 0, gpu::ElementFormat::Float2, 0, 16},
        {"COLOR", 0, gpu::ElementFormat::Float4, 0, 24},
    }));
    context().setVertexBuffer(0, vertices(attributedQuad()), kVertexFloats * sizeof(float));
    context().setShader(gpu::Stage::Vertex, compile(gpu::Stage::Vertex, R"(
        float4 main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0,
                    out float4 oc : COLOR0, out float2 ouv : TEXCOORD0) : POSITION {
            oc = c; ouv = uv; return p;
        })"));
    context().setShader(gpu::Stage::Pixel, compile(gpu::Stage::Pixel, R"(
        sampler2D picture : register(s3);
        float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR { return c * tex2D(picture, uv); })"));
    // The description keeps its defaults while the upload points at four bytes, so those defaults
    // must describe no more than one such texel.
    gpu::TextureDesc desc;
    const uint8_t texel[4] = {255, 128, 255, 255};
    const gpu::SubresourceData data[] = {{texel, 0, 0}};
    // The view goes to slot 3 because the shader declares its combined sampler at s3.
    context().setShaderView(gpu::Stage::Pixel, 3, device().createShaderView(device().createTexture(desc, data)));
    context().draw(6);
    // colour (1, 0.75, 0, 1) times the texel (1, 0.5, 1, 1)
    const std::array<uint8_t, 4> expected = {255, 96, 0, 255};
    const std::array<uint8_t, 4> got = pixel(*view, 1, 1);
    // Green is 0.75 * 128 = 96. One step of tolerance allows for rounding in interpolation,
    // sampling and the product.
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(got[c], expected[c], 1) << c;
    }
}

TEST_F(ShaderDrawTest, RemaindersKeepTheSignOfTheDividend) {
    // A float target keeps negative and fractional results, which an 8-bit unorm target would
    // clamp or round.
    auto view = target(2, 2, gpu::Format::RGBA32F);
    usePositions();
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().setShader(gpu::Stage::Pixel, compile(gpu::Stage::Pixel, R"(
        cbuffer cbValues : register(b0) { float a; float b; int i; int j; };
        float4 main() : SV_Target { return float4(fmod(a, b), a % b, i % j, fmod(-a, b)); })"));
    // Four members of four bytes fill one 16-byte register in the order of cbValues. Coming from a
    // buffer, the operands are unknown to the compiler, so the remainders are computed at run
    // time. A floored remainder would show: -7.5 - 2 * floor(-3.75) = 0.5, not -1.5.
    struct Values {
        float a, b;
        int32_t i, j;
    } values{-7.5f, 2.0f, -7, 2};
    context().setConstantBuffer(gpu::Stage::Pixel, 0, constants(&values, sizeof(values)));
    context().draw(6);
    // Direct3D: x - y * trunc(x / y), the sign of x: fmod(-7.5, 2) = -1.5, -7 % 2 = -1, fmod(7.5, 2) = 1.5.
    const std::array<float, 4> expected = {-1.5f, -1.5f, -1.0f, 1.5f};
    EXPECT_EQ(pixelF(*view, 0, 0), expected);
}

TEST_F(ShaderDrawTest, ConstantsAreReadAtDirect3DsOffsets) {
    auto view = target(2, 2, gpu::Format::RGBA32F);
    usePositions();
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().setShader(gpu::Stage::Pixel, compile(gpu::Stage::Pixel, R"(
        cbuffer cbPacked : register(b1) {
            float3 tint;         // 0
            bool enabled;        // 12
            float weights[3];    // 16, 32, 48
            float afterArray;    // 52
            float3x2 small;      // 64: two columns of three floats, at 64 and 80
            float afterSmall;    // 92
        };
        float4 main() : SV_Target {
            return enabled ? float4(afterArray, afterSmall, weights[2], small._m21 + tint.y) : 0;
        })"));
    // Offsets by hand from Direct3D's packing rules (see the reflection tests).
    std::vector<uint8_t> bytes(96, 0);
    // Copies as many bytes as the argument's type has, so the literal's type counts: a double
    // would write eight bytes and spill into the next field, or past the end at offset 92.
    auto put = [&](uint32_t offset, auto value) { std::memcpy(bytes.data() + offset, &value, sizeof(value)); };
    put(4, 0.25f);      // tint.y
    put(12, 1u);        // enabled
    put(48, 3.0f);      // weights[2]
    // Array elements start on 16-byte registers but the last is not padded: weights[2] ends at 52,
    // and the next float follows directly.
    put(52, 5.0f);      // afterArray, in the last register of the array
    put(80 + 8, 7.0f);  // small._m21: row 2, column 1, the third float of the second column
    put(92, 11.0f);     // afterSmall, behind the last column
    context().setConstantBuffer(gpu::Stage::Pixel, 1, constants(bytes.data(), uint32_t(bytes.size())));
    context().draw(6);
    // The values written are all different and the other bytes zero, so a wrong offset gives a
    // wrong number. The last is 7 + 0.25, and a false `enabled` would turn all four to zero.
    const std::array<float, 4> expected = {5.0f, 11.0f, 3.0f, 7.25f};
    EXPECT_EQ(pixelF(*view, 1, 1), expected);
}

}  // namespace
}  // namespace dornel::platform::shader
