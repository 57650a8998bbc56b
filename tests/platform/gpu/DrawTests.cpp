// Pixels drawn and read back: orientation, winding, depth range, fill rule, draw kinds.
#include "GpuFixture.h"

namespace dornel::platform::gpu::testing {
namespace {

// Serves the tests that ask just which pixels are covered: it takes no inputs, so it pairs with
// the position-only shader from usePositions, and red reads 255 where something was drawn.
constexpr const char* kWhite = "float4 main() : SV_Target { return float4(1, 1, 1, 1); }";

class DrawTest : public GpuTest {};

TEST_F(DrawTest, ClearFillsTheWholeTargetWithTheColour)
{
    auto view = target(3, 2);
    context().clearTarget(*view, {1.0f, 0.5f, 0.0f, 1.0f});
    const auto bytes = pixels(*view);
    // 3 x 2 pixels at 4 bytes make 24, so rows must come back packed without padding. The (y *
    // width + x) * 4 indexing in later tests relies on that.
    ASSERT_EQ(bytes.size(), 3u * 2 * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        EXPECT_EQ(bytes[i], 255);
        // 0.5 * 255 is 127.5, which has to round up to 128 and not truncate to 127.
        EXPECT_EQ(bytes[i + 1], 128);
        EXPECT_EQ(bytes[i + 2], 0);
        EXPECT_EQ(bytes[i + 3], 255);
    }
}

TEST_F(DrawTest, ClipSpaceTopIsTheFirstRowAndLeftTheFirstColumn)
{
    auto view = target(4, 4);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, kWhite));
    // The top-left quarter of clip space: x in [-1, 0], y in [0, 1].
    context().setVertexBuffer(0, vertices(quad(-1, 0, 0, 1)), 16);
    context().draw(6);
    const auto bytes = pixels(*view);
    // Pixel centres of a 4-wide target lie at -0.75, -0.25, 0.25 and 0.75 in clip space, and row 0
    // has its centre at y = 0.75. The quad therefore holds the centres of columns 0-1 and rows
    // 0-1; a flipped y would light rows 2-3 instead.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(bytes[(y * 4 + x) * 4], (x < 2 && y < 2) ? 255 : 0) << x << "," << y;
}

TEST_F(DrawTest, ClockwiseIsFrontAndBackFacesAreCulled)
{
    auto view = target(2, 2);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, kWhite));
    // Each vertex is four floats, so vertices 1, 2, 4 and 5 start at indices 4, 8, 16 and 20.
    // Swapping x and y is enough because z and w are equal throughout. The first triangle goes
    // from (-1,-1), (-1,1), (1,1) to (-1,-1), (1,1), (-1,1).
    std::vector<float> counterClockwise = quad(-1, -1, 1, 1);
    std::swap(counterClockwise[4], counterClockwise[8]); // exchange the second and third vertex of each triangle
    std::swap(counterClockwise[5], counterClockwise[9]);
    std::swap(counterClockwise[16], counterClockwise[20]);
    std::swap(counterClockwise[17], counterClockwise[21]);
    context().setVertexBuffer(0, vertices(counterClockwise), 16);
    context().draw(6);
    EXPECT_EQ(pixel(*view, 0, 0)[0], 0) << "a counter-clockwise triangle is a back face and culled by default";
    RasterizerDesc front;
    front.frontCounterClockwise = true;
    context().setRasterizerState(device().createRasterizerState(front));
    context().draw(6);
    EXPECT_EQ(pixel(*view, 0, 0)[0], 255);
    context().setRasterizerState(nullptr);
    // Wipes the white left by the draw before; without this the last check would pass even if the
    // clockwise quad were culled.
    context().clearTarget(*view, {0, 0, 0, 0});
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    EXPECT_EQ(pixel(*view, 1, 1)[0], 255) << "clockwise triangles are front faces";
}

TEST_F(DrawTest, DepthIsClipZOverWAndTheTestKeepsTheNearer)
{
    auto view = target(2, 1);
    TextureDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.format = Format::D32F;
    desc.bind = Bind::DepthStencil;
    auto depth = device().createDepthView(device().createTexture(desc));
    std::shared_ptr<TargetView> colors[] = {view};
    // target() bound the colour view with no depth, so both are bound again here. The viewport it
    // set stays in use, and its depth range of 0 to 1 leaves z / w unchanged.
    context().setTargets(colors, depth);
    context().clearDepth(*depth, true, 1.0f, false, 0);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, kWhite));
    // z = 0.5 with w = 2 on the left half gives depth 0.25; z = 0.75, w = 1 on the whole target.
    std::vector<float> left{-2, -2, 0.5f, 2, -2, 2, 0.5f, 2, 0, 2, 0.5f, 2, -2, -2, 0.5f, 2, 0, 2, 0.5f, 2, 0, -2, 0.5f, 2};
    context().setVertexBuffer(0, vertices(left), 16);
    context().draw(6);
    // On the left pixel 0.75 loses to the stored 0.25; on the right it beats the cleared 1.0 and
    // is stored. No depth state is set, so this rests on the context's default testing and writing
    // depth.
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1, 0.75f)), 16);
    context().draw(6);
    const auto bytes = context().readBack(*depth->texture());
    float d[2];
    std::memcpy(d, bytes.data(), 8);
    // Had z been stored undivided, the left pixel would read 0.5. Both values are exact in binary,
    // so plain equality holds.
    EXPECT_EQ(d[0], 0.25f);
    EXPECT_EQ(d[1], 0.75f);
}

TEST_F(DrawTest, SharedEdgesCoverEachPixelOnceByTheTopLeftRule)
{
    auto view = target(8, 8, Format::R32F);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return 1; }"));
    // One * source + One * destination makes each pixel count how often it is drawn, since the
    // shader returns 1: 0 would be a gap and 2 a pixel drawn by two triangles. The float format
    // keeps a sum above 1 from being clamped.
    BlendDesc add;
    add.targets[0] = {true, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendFactor::One, BlendFactor::One,
                      BlendOp::Add, ColorMask::All};
    context().setBlendState(device().createBlendState(add));
    // Four quads meeting at pixel edges (x = 0.25 in clip space is pixel edge 5), plus their diagonals.
    auto data = quad(-1, -1, 0.25f, 0.25f);
    for (float v : quad(0.25f, -1, 1, 0.25f))
        data.push_back(v);
    for (float v : quad(-1, 0.25f, 0.25f, 1))
        data.push_back(v);
    for (float v : quad(0.25f, 0.25f, 1, 1))
        data.push_back(v);
    // The quads' sides fall between pixel centres, but their diagonals run through some: the first
    // goes from pixel corner (0, 8) to (5, 3) and crosses the centre (0.5, 7.5). Both triangles
    // touch that sample, and the fill rule must give it to one of them.
    context().setVertexBuffer(0, vertices(data), 16);
    context().draw(24);
    const auto bytes = pixels(*view);
    for (size_t i = 0; i < 64; ++i) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * i, 4);
        EXPECT_EQ(value, 1.0f) << "pixel " << i % 8 << "," << i / 8;
    }
}

TEST_F(DrawTest, IndexedInstancedDrawsUseBaseVertexAndInstanceStreams)
{
    auto view = target(4, 1, Format::RGBA32F);
    // Stream 0 steps per vertex; the true marks stream 1 as stepping per instance. An instance
    // element holds an x offset, then red, which the shader's yzww moves to the front.
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float2, 0, 0},
                                                         {"TEXCOORD", 3, ElementFormat::Float4, 1, 0, true}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        struct Out { float4 p : SV_Position; float4 c : COLOR0; };
        Out main(float2 p : POSITION, float4 offsetAndColour : TEXCOORD3) {
            Out o; o.p = float4(p.x + offsetAndColour.x, p.y, 0.5, 1); o.c = offsetAndColour.yzww; return o; })"));
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }"));
    // Vertices 0-3 are junk; the quad of the left pixel column starts at vertex 4 (the base vertex).
    const std::vector<float> corners{9, 9, 9, 9, 9, 9, 9, 9, -1, -1, -1, 1, -0.5f, 1, -0.5f, -1};
    // Stride 8 is two floats, so the eight 9s fill vertices 0-3. The real corners span x from -1
    // to -0.5, one column of four; offsets 0, 1 and 1.5 shift it to columns 0, 2 and 3.
    context().setVertexBuffer(0, vertices(corners), 8);
    const std::vector<float> instances{0.0f, 0.25f, 0, 0, 1.0f, 0.5f, 0, 0, 1.5f, 0.75f, 0, 0};
    context().setVertexBuffer(1, vertices(instances), 16);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    BufferDesc desc{sizeof(indices), Usage::Immutable, Bind::Index, 0};
    context().setIndexBuffer(device().createBuffer(desc, indices), false);
    // With base vertex 4, index 3 fetches vertex 7. Were the base ignored, the indices would pick
    // the four identical junk points and nothing would show.
    context().drawIndexedInstanced(6, 3, 0, 4, 0);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.25f);
    EXPECT_EQ(pixelF(*view, 1, 0)[0], 0.0f) << "no instance moves by half the target";
    EXPECT_EQ(pixelF(*view, 2, 0)[0], 0.5f);
    EXPECT_EQ(pixelF(*view, 3, 0)[0], 0.75f);

    // An instance stream stepping every two instances: instances 0 and 1 read its first element.
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float2, 0, 0},
                                                         {"TEXCOORD", 3, ElementFormat::Float4, 1, 0, true, 2}}));
    const std::vector<float> pairs{0.0f, 0.125f, 0, 0, 1.0f, 0.375f, 0, 0};
    context().setVertexBuffer(1, vertices(pairs), 16);
    // Four instances share two elements: instance n reads element n / 2, so columns 0 and 2 are
    // each drawn twice. The target isn't cleared in between, and the new reds differ from 0.25 and
    // 0.5 so that leftovers from the first draw can't pass.
    context().drawIndexedInstanced(6, 4, 0, 4, 0);
    EXPECT_EQ(pixelF(*view, 0, 0)[0], 0.125f);
    EXPECT_EQ(pixelF(*view, 2, 0)[0], 0.375f) << "instances 2 and 3 step to the second element";
}

TEST_F(DrawTest, VertexIdsIncludeTheBaseAndInstanceIdsCountFromTheFirstInstance)
{
    // Each vertex is a point at column 4 * SV_InstanceID + (SV_VertexID & 3) of an 8 x 1 target, coloured with
    // both ids. Direct3D's ids: a plain draw's vertex id counts from its first vertex, an indexed draw's is the
    // index plus the base vertex, and instance ids start at 0 whatever the first instance.
    auto view = target(8, 1, Format::RGBA32F);
    // The shader takes nothing but system-generated ids, so it needs no layout or vertex buffer.
    context().setInputLayout(nullptr);
    context().setTopology(Topology::Points);
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        struct Out { float4 p : SV_Position; float4 c : COLOR0; };
        Out main(uint v : SV_VertexID, uint i : SV_InstanceID) {
            Out o;
            o.p = float4((4 * i + (v & 3) + 0.5) / 4 - 1, 0, 0.5, 1);
            o.c = float4(v, i, 0, 1);
            return o; })"));
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }"));
    struct Case {
        bool indexed;
        uint32_t first; // first vertex, or base vertex of an indexed draw
        uint32_t firstInstance;
        std::vector<std::array<float, 3>> lit; // column, vertex id, instance id
    };
    const uint16_t indices[] = {3, 1};
    BufferDesc desc{sizeof(indices), Usage::Immutable, Bind::Index, 0};
    context().setIndexBuffer(device().createBuffer(desc, indices), false);
    // In the third case, indices 3 and 1 plus base 10 give ids 13 and 11, whose low two bits pick
    // columns 1 and 3; instance 1 adds 4, giving 5 and 7. The second and fourth cases start at
    // instances 3 and 7, yet still expect instance ids 0 and 1.
    const Case cases[] = {
        {false, 6, 0, {{2, 6, 0}, {3, 7, 0}, {6, 6, 1}, {7, 7, 1}}},
        {false, 5, 3, {{1, 5, 0}, {2, 6, 0}, {5, 5, 1}, {6, 6, 1}}},
        {true, 10, 0, {{1, 13, 0}, {3, 11, 0}, {5, 13, 1}, {7, 11, 1}}},
        {true, 8, 7, {{3, 11, 0}, {1, 9, 0}, {7, 11, 1}, {5, 9, 1}}},
    };
    for (const Case& c : cases) {
        // 0 is a real id, so untouched pixels are marked with -1, which neither id can be. The
        // expected arrays start from the same value, so columns missing from lit are checked too.
        context().clearTarget(*view, {-1, -1, -1, -1});
        if (c.indexed)
            context().drawIndexedInstanced(2, 2, 0, int32_t(c.first), c.firstInstance);
        else
            context().drawInstanced(2, 2, c.first, c.firstInstance);
        std::array<float, 8> vertexIds;
        vertexIds.fill(-1);
        std::array<float, 8> instanceIds = vertexIds;
        for (const auto& [column, v, i] : c.lit) {
            vertexIds[size_t(column)] = v;
            instanceIds[size_t(column)] = i;
        }
        for (uint32_t x = 0; x < 8; ++x) {
            const auto got = pixelF(*view, x, 0);
            EXPECT_EQ(got[0], vertexIds[x]) << "indexed " << c.indexed << " first " << c.first << " column " << x;
            EXPECT_EQ(got[1], instanceIds[x]) << "indexed " << c.indexed << " first instance " << c.firstInstance
                                              << " column " << x;
        }
    }
}

TEST_F(DrawTest, HalfByteAndShortElementsAnd32BitIndicesOneLayoutForTwoShaders)
{
    auto view = target(2, 1, Format::RGBA32F);
    // Twelve bytes with members at 0, 4 and 8, which must agree with the offsets in the layout
    // below; sizeof(Vertex) is the stride.
    struct Vertex {
        int16_t position[2];  // normalised shorts
        uint16_t half[2];     // 0.5, 2.0
        uint8_t colour[4];    // normalised bytes
    };
    // Coordinates of -1 and 1 become -32767 and 32767, which decode to exactly -1 and 1. The half
    // 0x3800 has exponent 14 - 15 = -1, so 0.5, and 0x4000 has 16 - 15 = 1, so 2. The byte 51
    // gives 51 / 255 = 0.2.
    auto v = [](float x, float y) {
        return Vertex{{int16_t(x * 32767), int16_t(y * 32767)}, {0x3800, 0x4000}, {255, 51, 0, 255}};
    };
    const Vertex corners[] = {v(-1, -1), v(-1, 1), v(1, 1), v(1, -1)};
    BufferDesc desc{sizeof(corners), Usage::Immutable, Bind::Vertex, 0};
    context().setVertexBuffer(0, device().createBuffer(desc, corners), sizeof(Vertex));
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    context().setIndexBuffer(device().createBuffer({sizeof(indices), Usage::Immutable, Bind::Index, 0}, indices), true);
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Short2Norm, 0, 0},
                                                         {"TEXCOORD", 0, ElementFormat::Half2, 0, 4},
                                                         {"COLOR", 0, ElementFormat::UByte4Norm, 0, 8}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        struct O { float4 p : SV_Position; float4 c : COLOR0; };
        O main(float2 p : POSITION, float2 h : TEXCOORD0, float4 c : COLOR0) {
            O o; o.p = float4(p, 0.5, 1); o.c = float4(h, c.g, c.a); return o; })"));
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }"));
    context().drawIndexed(6);
    const auto got = pixelF(*view, 0, 0);
    EXPECT_EQ(got[0], 0.5f);
    EXPECT_EQ(got[1], 2.0f);
    // 0.2 has no exact float form, so this channel gets a tolerance while 0.5, 2 and 1 are
    // compared exactly.
    EXPECT_NEAR(got[2], 0.2f, 1e-6);
    EXPECT_EQ(got[3], 1.0f);
    // The same layout with a shader that reads the position alone.
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        struct O { float4 p : SV_Position; float4 c : COLOR0; };
        O main(float2 p : POSITION) { O o; o.p = float4(p, 0.5, 1); o.c = 0.75; return o; })"));
    // The layout still lists TEXCOORD and COLOR, which this shader doesn't declare. Its 0.75
    // differs from the 0.5 already in the target, so the check fails if this draw is dropped.
    context().drawIndexed(6);
    EXPECT_EQ(pixelF(*view, 1, 0)[0], 0.75f);
}

TEST_F(DrawTest, FourStreamsFeedOneVertexAndLineListsDrawEachPair)
{
    auto view = target(1, 1, Format::RGBA32F);
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 0},
                                                         {"TEXCOORD", 0, ElementFormat::Float1, 1, 0},
                                                         {"TEXCOORD", 1, ElementFormat::Float1, 2, 0},
                                                         {"TEXCOORD", 2, ElementFormat::Float1, 3, 0, true}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        struct O { float4 p : SV_Position; float4 c : COLOR0; };
        O main(float4 p : POSITION, float a : TEXCOORD0, float b : TEXCOORD1, float c : TEXCOORD2) {
            O o; o.p = p; o.c = float4(a, b, c, 1); return o; })"));
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().setVertexBuffer(1, vertices(std::vector<float>(6, 0.25f)), 4);
    // Six of these seven floats are read: the offset of 4 bytes makes vertex 0 start at second[1].
    std::vector<float> second(7, 0.5f);
    second[0] = 9; // skipped by the stream's offset
    context().setVertexBuffer(2, vertices(second), 4, 4);
    context().setVertexBuffer(3, vertices({0.75f}), 4);
    context().drawInstanced(6, 1);
    EXPECT_EQ(pixelF(*view, 0, 0), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));

    // Two separate lines along rows 0 and 3 of a 4 x 4 target; nothing joins them.
    auto lines = target(4, 4);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, kWhite));
    context().setTopology(Topology::Lines);
    context().setVertexBuffer(0, vertices({-1, 0.75f, 0.5f, 1, 1, 0.75f, 0.5f, 1, -1, -0.75f, 0.5f, 1, 1, -0.75f, 0.5f, 1}),
                              16);
    // Four vertices make two lines, through the centres of rows 0 and 3. Read as a strip they
    // would also join (1, 0.75) to (-1, -0.75) and light pixels in rows 1 and 2.
    context().draw(4);
    const auto bytes = pixels(*lines);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(bytes[(y * 4 + x) * 4], (y == 0 || y == 3) ? 255 : 0) << x << "," << y;
}

TEST_F(DrawTest, PointsCoverOnePixelAndStripsJoinTheirVertices)
{
    auto view = target(4, 4);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, kWhite));
    // Pixel centres of (1, 2) and (3, 0).
    context().setVertexBuffer(0, vertices({-0.25f, -0.25f, 0.5f, 1, 0.75f, 0.75f, 0.5f, 1}), 16);
    context().setTopology(Topology::Points);
    context().draw(2);
    auto bytes = pixels(*view);
    // Counting the lit pixels as well as checking the two expected ones shows that neither point
    // spills into a neighbour.
    int lit = 0;
    for (size_t i = 0; i < 16; ++i)
        lit += bytes[i * 4] == 255;
    EXPECT_EQ(lit, 2);
    EXPECT_EQ(bytes[(2 * 4 + 1) * 4], 255);
    EXPECT_EQ(bytes[(0 * 4 + 3) * 4], 255);

    context().clearTarget(*view, {0, 0, 0, 0});
    context().setTopology(Topology::TriangleStrip);
    context().setVertexBuffer(0, vertices({-1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, -1, 0.5f, 1, 1, 1, 0.5f, 1}), 16);
    context().setRasterizerState(device().createRasterizerState({false, Cull::None}));
    context().draw(4);
    bytes = pixels(*view);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i * 4], 255) << "strip pixel " << i;

    // The triangle strip left the target white; row 2 must be dark again for the check below to
    // tell a one-pixel line from a thicker one.
    context().clearTarget(*view, {0, 0, 0, 0});
    context().setTopology(Topology::LineStrip);
    // Along row 1 (y centre 0.25 in clip space) from the left edge to the right edge.
    context().setVertexBuffer(0, vertices({-1, 0.25f, 0.5f, 1, 1, 0.25f, 0.5f, 1}), 16);
    context().draw(2);
    bytes = pixels(*view);
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(bytes[(1 * 4 + x) * 4], 255) << x;
        EXPECT_EQ(bytes[(2 * 4 + x) * 4], 0) << x;
    }
}

TEST_F(DrawTest, DrawsWithoutAVertexShaderOrIndicesDrawNothing)
{
    auto view = target(2, 2);
    // SetUp has reset the context, so the first two draws have no vertex shader, and the third has
    // one but still no index buffer. TearDown compares the validation count, so they must also
    // raise no message.
    context().draw(3);
    context().drawIndexed(3);
    usePositions();
    context().drawIndexed(3);
    EXPECT_EQ(pixel(*view, 0, 0)[0], 0);
}

} // namespace
} // namespace dornel::platform::gpu::testing
