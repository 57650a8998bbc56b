// Textures of each kind and format, samplers, uploads, copies, maps and mips, shown by pixels read back.
#include "GpuFixture.h"

#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

#include <cmath>

namespace dornel::platform::gpu::testing {
namespace {

// Checks textures from creation to what a shader or the processor reads from them. The sampling
// tests create a texture, bind a view and usually a sampler to pixel stage slots, then call
// sampleOnce, which draws into a float target and returns one pixel. Others skip the shader and
// compare the bytes from readBack or map with those uploaded, copied or generated. Initial data is
// listed slice by slice, with the levels of a slice in order from the largest, and a level count
// of 0 asks for the full chain.
class TextureTest : public GpuTest {
protected:
    /// Draws a full-target quad with the pixel shader into a float target and returns pixel (0, 0).
    std::array<float, 4> sampleOnce(const std::string& pixelShader, uint32_t width = 1, uint32_t height = 1,
                                    uint32_t x = 0, uint32_t y = 0)
    {
        // Each call makes a new target, so nothing of an earlier draw can show in the result, and
        // the float format returns values such as 200 or -2 unclamped. Shader views and samplers
        // are not touched, so the caller binds them beforehand.
        auto view = target(width, height, Format::RGBA32F);
        usePositions();
        context().setShader(Stage::Pixel, compile(Stage::Pixel, pixelShader));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
        context().draw(6);
        return pixelF(*view, x, y);
    }

    // Takes the levels of a single slice, largest first. The zero pitches stand for tightly packed
    // rows. The entries only point into levels, which therefore has to live until createTexture
    // returns; a temporary list in the call does.
    std::shared_ptr<Texture> texture(TextureDesc desc, const std::vector<std::vector<uint8_t>>& levels)
    {
        std::vector<SubresourceData> data;
        for (const auto& level : levels)
            data.push_back({level.data(), 0, 0});
        return device().createTexture(desc, data);
    }
};

// Writes the lowest byte of each number first, so 0xFF0000FF becomes FF 00 00 FF: red 255, green
// 0, blue 0, alpha 255.
std::vector<uint8_t> rgba(std::initializer_list<uint32_t> colours)
{
    std::vector<uint8_t> bytes;
    for (uint32_t c : colours)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(c >> (8 * i)));
    return bytes;
}

// Read as alpha, blue, green, red from the highest byte down, to suit the byte order of rgba().
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhiteOpaque = 0xFFFFFFFF;

TEST_F(TextureTest, EachKindSamplesTheSliceFaceOrDepthAsked)
{
    struct Case {
        const char* name;
        TextureKind kind;
        uint32_t depth;
        const char* declaration;
        const char* lookup;
        float expectedRed;
    };
    // Slice, face or depth i holds red = 40 * (i + 1).
    const Case cases[] = {
        {"array slice 2", TextureKind::Array, 4, "Texture2DArray", "t.Sample(s, float3(0.5, 0.5, 2))", 120},
        {"cube face -Y", TextureKind::Cube, 6, "TextureCube", "t.Sample(s, float3(0, -1, 0))", 160},
        {"cube face +X", TextureKind::Cube, 6, "TextureCube", "t.Sample(s, float3(1, 0, 0))", 40},
        {"volume depth 1", TextureKind::Volume, 4, "Texture3D", "t.Sample(s, float3(0.5, 0.5, 0.375))", 80},
    };
    for (const Case& c : cases) {
        TextureDesc desc;
        desc.kind = c.kind;
        desc.width = desc.height = 2;
        desc.depthOrSlices = c.depth;
        std::vector<uint8_t> bytes;
        // Four texels of four bytes make 16 bytes for each 2 x 2 slice, the step used below to
        // find where a slice starts.
        for (uint32_t i = 0; i < c.depth; ++i)
            for (int p = 0; p < 4; ++p)
                for (uint8_t v : {uint8_t(40 * (i + 1)), uint8_t(0), uint8_t(0), uint8_t(255)})
                    bytes.push_back(v);
        std::vector<SubresourceData> data;
        // A volume level is one subresource with all its depths one after another, while every
        // array slice or cube face needs an entry of its own.
        if (c.kind == TextureKind::Volume)
            data.push_back({bytes.data(), 0, 0});
        else
            for (uint32_t i = 0; i < c.depth; ++i)
                data.push_back({bytes.data() + 16 * i, 0, 0});
        auto t = device().createTexture(desc, data);
        context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
        // Point filtering keeps neighbouring slices, faces and texels out of the result, so the
        // value read belongs to one index.
        SamplerDesc point;
        point.minFilter = point.magFilter = point.mipFilter = Filter::Point;
        context().setSampler(Stage::Pixel, 0, device().createSampler(point));
        const auto got = sampleOnce(std::string(c.declaration) + " t : register(t0); SamplerState s : register(s0);"
                                    "float4 main() : SV_Target { return " + c.lookup + "; }");
        EXPECT_NEAR(got[0] * 255, c.expectedRed, 0.01) << c.name;
    }
}

TEST_F(TextureTest, SampleLevelReadsTheMipAsked)
{
    // The chain for 4 x 4 is 4, 2 and 1 texels wide, which is 64, 16 and 4 bytes and three levels.
    // Each level is filled with its own value, so reading 20 proves that level 1 was used.
    TextureDesc desc;
    desc.width = desc.height = 4;
    desc.levels = 0;
    std::vector<std::vector<uint8_t>> levels{std::vector<uint8_t>(64, 10), std::vector<uint8_t>(16, 20),
                                             std::vector<uint8_t>(4, 30)};
    auto t = texture(desc, levels);
    EXPECT_EQ(t->desc().levels, 3u);
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                "float4 main() : SV_Target { return t.SampleLevel(s, float2(0.5, 0.5), 1); }");
    EXPECT_NEAR(got[0] * 255, 20, 0.01);
}

TEST_F(TextureTest, AddressModesOutsideTheTexture)
{
    TextureDesc desc;
    desc.width = 2;
    auto t = texture(desc, {rgba({kRed, kGreen})});
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    struct Case {
        Address mode;
        float u;
        uint32_t expected;
    };
    // With red at u 0 to 0.5 and green at 0.5 to 1, Wrap takes 1.25 to 0.25 (red) and -0.25 to
    // 0.75 (green). Mirror folds 1.25 back to 0.75 (green) and -0.25 to 0.25 (red). MirrorOnce
    // also reflects -0.25 but clamps 1.25 to the edge.
    const Case cases[] = {
        {Address::Wrap, 1.25f, kRed},        {Address::Wrap, -0.25f, kGreen},   {Address::Mirror, 1.25f, kGreen},
        {Address::Mirror, -0.25f, kRed},     {Address::Clamp, 1.25f, kGreen},   {Address::Clamp, -0.25f, kRed},
        {Address::Border, 1.25f, kBlue},     {Address::MirrorOnce, 1.25f, kGreen}, {Address::MirrorOnce, -0.25f, kRed},
    };
    for (const Case& c : cases) {
        SamplerDesc s;
        s.minFilter = s.magFilter = s.mipFilter = Filter::Point;
        s.addressU = s.addressV = s.addressW = c.mode;
        // This is opaque blue, a colour in neither texel, so the Border case cannot be mistaken
        // for a texel read.
        s.border = {0, 0, 1, 1};
        context().setSampler(Stage::Pixel, 0, device().createSampler(s));
        const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                    "float4 main() : SV_Target { return t.Sample(s, float2(" + std::to_string(c.u) +
                                    ", 0.5)); }");
        // Takes the channels from the lowest byte up, the order in which rgba() wrote them.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[size_t(i)], float((c.expected >> (8 * i)) & 0xFF) / 255.0f) << int(c.mode) << " at " << c.u;
    }
}

TEST_F(TextureTest, SamplerBlocksOfTheSourceBecomeSamplers)
{
    // The block names no AddressW, so the check below that it is Clamp covers the value an unnamed
    // setting receives.
    const auto block = shader::ShaderCompiler::parseSamplerBlock(
        "SamplerState s { Filter = MIN_MAG_MIP_POINT; AddressU = Wrap; AddressV = Mirror; };");
    ASSERT_TRUE(block.ok) << block.message;
    const SamplerDesc desc = samplerDescOf(block.block.description);
    EXPECT_EQ(desc.minFilter, Filter::Point);
    EXPECT_EQ(desc.mipFilter, Filter::Point);
    EXPECT_EQ(desc.addressU, Address::Wrap);
    EXPECT_EQ(desc.addressV, Address::Mirror);
    EXPECT_EQ(desc.addressW, Address::Clamp);
    TextureDesc t;
    t.width = 2;
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(texture(t, {rgba({kRed, kGreen})})));
    context().setSampler(Stage::Pixel, 0, device().createSampler(desc));
    // Wrap takes 1.25 to 0.25, the red texel; clamping would have returned green, with 0 in the
    // red channel.
    const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                "float4 main() : SV_Target { return t.Sample(s, float2(1.25, 0.5)); }");
    EXPECT_EQ(got[0], 1.0f) << "wrapped to the red texel";
}

TEST_F(TextureTest, BorderOfAnyColourAndLinearFilteringBetweenTexels)
{
    TextureDesc desc;
    desc.width = 2;
    auto t = texture(desc, {rgba({kRed, kGreen})});
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    SamplerDesc s;
    s.addressU = s.addressV = Address::Border;
    s.minFilter = s.magFilter = s.mipFilter = Filter::Point;
    // Four different values show that the border is passed on channel by channel and is not
    // limited to black or white. At u = 2 the point sample lies wholly outside, so no texel mixes
    // in.
    s.border = {0.25f, 0.5f, 0.75f, 1.0f};
    context().setSampler(Stage::Pixel, 0, device().createSampler(s));
    auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                          "float4 main() : SV_Target { return t.Sample(s, float2(2, 0.5)); }");
    EXPECT_EQ(got, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    context().setSampler(Stage::Pixel, 0, nullptr); // the default: linear, clamped
    // The texel centres are at u = 0.25 and 0.75, so 0.5 lies halfway and linear filtering takes
    // half of red and half of green. Point filtering would give 0 or 1.
    got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                     "float4 main() : SV_Target { return t.Sample(s, float2(0.5, 0.5)); }");
    EXPECT_NEAR(got[0], 0.5f, 1.0f / 255);
    EXPECT_NEAR(got[1], 0.5f, 1.0f / 255);
}

TEST_F(TextureTest, FloatTexturesFilterAndAnisotropicSamplersSample)
{
    TextureDesc desc;
    desc.width = 2;
    desc.format = Format::RGBA16F;
    // 0.0 and 1.0 in each channel
    auto t = texture(desc, {{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C}});
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    // 0.375 * 2 = 0.75 texels, which is 0.25 past the centre of texel 0 at 0.5. The result is 0.75
    // * 0 + 0.25 * 1 = 0.25.
    const std::string shader = "Texture2D t : register(t0); SamplerState s : register(s0);"
                               "float4 main() : SV_Target { return t.Sample(s, float2(0.375, 0.5)); }";
    // An empty description gives linear filtering, as the quarter blend shows. The tolerance of
    // 1/256 allows for the limited precision of filter weights.
    context().setSampler(Stage::Pixel, 0, device().createSampler({}));
    EXPECT_NEAR(sampleOnce(shader)[0], 0.25f, 1.0f / 256) << "a quarter of the way from texel 0 to texel 1";
    SamplerDesc anisotropic;
    anisotropic.maxAnisotropy = 16;
    context().setSampler(Stage::Pixel, 0, device().createSampler(anisotropic));
    EXPECT_NEAR(sampleOnce(shader)[0], 0.25f, 0.05f) << "anisotropic filtering may widen the footprint a little";
}

// Plain TEST is enough because samplerAnisotropy works from its three arguments and needs no
// device. The result is the ask cut to the limit (32 with limit 16 gives 16, 8 with limit 4 gives
// 4) and at least 1, so asking 0 gives 1. For a processor it is 1 whatever was asked.
TEST(SamplerAnisotropy, ACardKeepsTheAskWithinItsLimitAndAProcessorFiltersTrilinearly)
{
    struct Case {
        uint32_t asked;
        DeviceKind kind;
        float limit;
        uint32_t made;
    } cases[] = {
        {8, DeviceKind::DiscreteCard, 16, 8},   {8, DeviceKind::IntegratedCard, 16, 8},
        {8, DeviceKind::VirtualCard, 16, 8},    {8, DeviceKind::Other, 16, 8},
        {32, DeviceKind::DiscreteCard, 16, 16}, {8, DeviceKind::IntegratedCard, 4, 4},
        {1, DeviceKind::DiscreteCard, 16, 1},   {0, DeviceKind::DiscreteCard, 16, 1},
        {8, DeviceKind::Processor, 16, 1},      {16, DeviceKind::Processor, 16, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(samplerAnisotropy(c.asked, c.kind, c.limit), c.made)
            << "asked " << c.asked << " of kind " << int(c.kind) << " with limit " << c.limit;
}

TEST_F(TextureTest, AnAnisotropicSamplerOnAProcessorSamplesTheTrilinearLevel)
{
    // Each level one grey (level n = 10 * (n + 1)); a footprint 16 texels tall and 1 wide picks level 4 when
    // filtered trilinearly and a finer one with anisotropy 8 (level 1 on a card; the software rasteriser,
    // left to filter anisotropically, reads level 0 across the whole footprint).
    TextureDesc desc;
    desc.width = desc.height = 64;
    desc.levels = 0;
    std::vector<std::vector<uint8_t>> levels;
    // Runs through edges 64, 32, 16, 8, 4, 2 and 1 and stops when 1 / 2 gives 0: seven levels with
    // greys from 10 to 70. As a level is one flat grey, the result tells which level was read and
    // does not depend on where in it.
    for (uint32_t edge = 64, n = 0; edge >= 1; edge /= 2, ++n)
        levels.emplace_back(size_t(edge) * edge * 4, uint8_t(10 * (n + 1)));
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(texture(desc, levels)));
    // One pixel to the right moves 64 / 64 = 1 texel, one pixel down moves 64 / 4 = 16 texels. The
    // long side gives level log2(16) = 4, whose grey is 10 * 5 = 50.
    const std::string grazing = "Texture2D t : register(t0); SamplerState s : register(s0);"
                                "float4 main(float4 p : SV_Position) : SV_Target {"
                                "  return t.Sample(s, float2(p.x / 64.0, p.y / 4.0)); }";
    SamplerDesc trilinear, anisotropic;
    anisotropic.maxAnisotropy = 8;
    context().setSampler(Stage::Pixel, 0, device().createSampler(trilinear));
    // Needs a target larger than one pixel, as the level is chosen from how the coordinates change
    // between neighbouring pixels.
    const float plain = sampleOnce(grazing, 64, 64, 32, 32)[0] * 255;
    EXPECT_NEAR(plain, 50, 0.5) << "trilinear filtering takes the level of the footprint's long side";
    context().setSampler(Stage::Pixel, 0, device().createSampler(anisotropic));
    const float filtered = sampleOnce(grazing, 64, 64, 32, 32)[0] * 255;
    // The bound of 45 lies below the grey 50 of level 4, so a card passes only by reading finer
    // levels. It names no exact level, since cards differ in how they filter anisotropically.
    if (device().kind() == DeviceKind::Processor)
        EXPECT_EQ(filtered, plain) << "on a processor the sampler is made without anisotropy";
    else
        EXPECT_LT(filtered, 45) << "on a card the sampler keeps its anisotropy and samples a finer level";
}

TEST_F(TextureTest, ComparisonSamplerComparesWithTheStoredDepth)
{
    TextureDesc desc;
    desc.format = Format::D32F;
    // The texture is filled through a depth view and then read through a shader view, so it needs
    // both bind flags.
    desc.bind = Bind::DepthStencil | Bind::ShaderResource;
    auto depth = device().createTexture(desc);
    context().clearDepth(*device().createDepthView(depth), true, 0.5f, false, 0);
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(depth));
    SamplerDesc s;
    s.comparison = true;
    // The reference given in the shader stands on the left: 0.4 < 0.5 gives 1 and 0.6 < 0.5 gives
    // 0.
    s.compare = Compare::Less;
    context().setSampler(Stage::Pixel, 0, device().createSampler(s));
    const auto got = sampleOnce(
        "Texture2D t : register(t0); SamplerComparisonState s : register(s0);"
        "float4 main() : SV_Target { return float4(t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.4),"
        " t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.6), 0, 1); }");
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[1], 0.0f);
    // One texture sampled both ways in one shader.
    context().setSampler(Stage::Pixel, 1, device().createSampler({}));
    const auto both = sampleOnce(
        "Texture2D t : register(t0); SamplerComparisonState s : register(s0); SamplerState plain : register(s1);"
        "float4 main() : SV_Target { return float4(t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.4),"
        " t.Sample(plain, float2(0.5, 0.5)).r, 0, 1); }");
    EXPECT_EQ(both[0], 1.0f);
    EXPECT_EQ(both[1], 0.5f);
}

TEST_F(TextureTest, EveryDepthFormatSamplesAndComparesItsDepth)
{
    // Cleared to 0.25: sampled as the depth in red (to the format's precision) and compared on either side.
    for (Format format : {Format::D16, Format::D24S8, Format::D32F}) {
        TextureDesc desc;
        desc.width = desc.height = 2;
        desc.format = format;
        desc.bind = Bind::DepthStencil | Bind::ShaderResource;
        auto depth = device().createTexture(desc);
        // The same call serves all three formats, though only D24S8 has a stencil to set to 7. Red
        // must then show the depth 0.25 and nothing of the stencil.
        context().clearDepth(*device().createDepthView(depth), true, 0.25f, true, 7);
        context().setShaderView(Stage::Pixel, 0, device().createShaderView(depth));
        SamplerDesc compare;
        compare.comparison = true;
        // The references 0.2 and 0.3 keep clear of 0.25 itself, which a 16-bit format can only
        // approximate: 0.25 * 65535 = 16383.75 has to be rounded.
        compare.compare = Compare::LessEqual;
        context().setSampler(Stage::Pixel, 0, device().createSampler(compare));
        SamplerDesc point;
        point.minFilter = point.magFilter = point.mipFilter = Filter::Point;
        context().setSampler(Stage::Pixel, 1, device().createSampler(point));
        const auto got = sampleOnce(
            "Texture2D t : register(t0); SamplerComparisonState s : register(s0); SamplerState p : register(s1);"
            "float4 main() : SV_Target { return float4(t.Sample(p, float2(0.5, 0.5)).r,"
            " t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.2), t.SampleCmpLevelZero(s, float2(0.5, 0.5), 0.3), 1); }");
        // One step of the 16-bit format is allowed, the coarsest of the three.
        EXPECT_NEAR(got[0], 0.25f, 1.0f / 65535) << formatInfo(format).name;
        EXPECT_EQ(got[1], 1.0f) << formatInfo(format).name << " 0.2 <= 0.25";
        EXPECT_EQ(got[2], 0.0f) << formatInfo(format).name << " 0.3 > 0.25";
    }
}

TEST_F(TextureTest, EachFormatSamplesAsItsChannelsSay)
{
    struct Case {
        Format format;
        std::vector<uint8_t> texel;
        std::array<float, 4> expected;
    };
    const float h = 1.0f / 255;
    // Channels a format lacks read as 0 and a lacking alpha as 1, while A8 has only alpha. Values
    // of several bytes are stored lowest byte first: 0xFF, 0x7F is 32767. Signed bytes divide by
    // 127, so 0x81 is -127 and gives -1, and 0xC1 is -63. BGRA8 stores blue first, which makes its
    // first byte the third channel expected.
    const Case cases[] = {
        {Format::RGBA8, {255, 51, 0, 102}, {1, 0.2f, 0, 0.4f}},
        {Format::RGBA8_SRGB, {188, 255, 0, 255}, {0.5028865f, 1, 0, 1}}, // ((188/255 + 0.055) / 1.055)^2.4
        {Format::BGRA8, {255, 51, 0, 102}, {0, 0.2f, 1, 0.4f}},
        {Format::A8, {51}, {0, 0, 0, 0.2f}},
        {Format::R8, {51}, {0.2f, 0, 0, 1}},
        {Format::R8_SNORM, {0x81}, {-1, 0, 0, 1}},
        {Format::RG8, {51, 255}, {0.2f, 1, 0, 1}},
        {Format::RG8_SNORM, {127, 0xC1}, {1, -63.0f / 127, 0, 1}},
        {Format::R16, {0xFF, 0x7F}, {32767.0f / 65535, 0, 0, 1}},
        {Format::R16F, {0x00, 0x3C}, {1, 0, 0, 1}},
        {Format::RG16F, {0x00, 0xC0, 0x00, 0x38}, {-2, 0.5f, 0, 1}},
        {Format::RGBA16F, {0x00, 0x3C, 0x00, 0x40, 0x00, 0x42, 0x00, 0x44}, {1, 2, 3, 4}},
        {Format::R32F, {0x00, 0x00, 0x20, 0x41}, {10, 0, 0, 1}},
        {Format::RG32F, {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}, {1, -2, 0, 1}},
        {Format::RGBA32F, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TextureDesc desc;
        desc.format = c.format;
        auto t = texture(desc, {c.texel});
        context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
        const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                    "float4 main() : SV_Target { return t.Sample(s, float2(0.5, 0.5)); }");
        // Half a step of an 8-bit channel is allowed, which still tells neighbouring 8-bit values
        // apart.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[size_t(i)], c.expected[size_t(i)], h / 2) << formatInfo(c.format).name << " channel " << i;
    }
}

TEST_F(TextureTest, IntegerTexturesLoadTheirValues)
{
    TextureDesc desc;
    desc.format = Format::R8_UINT;
    auto t = texture(desc, {{200}});
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    // Integer formats cannot be filtered, so the shader declares uint and uses Load with a texel
    // position and level instead of a sampler. The value arrives as 200, not as 200 / 255.
    const auto got = sampleOnce("Texture2D<uint> t : register(t0);"
                                "float4 main() : SV_Target { return float4(t.Load(int3(0, 0, 0)), 0, 0, 1); }");
    EXPECT_EQ(got[0], 200.0f);
}

TEST_F(TextureTest, BlockCompressedTexturesDecodeOnTheDevice)
{
    // BC1 colour blocks: colour 0 pure red (0xF800) or white, colour 1 pure blue (0x001F) or black, all indices 2,
    // which is 2/3 of colour 0 and 1/3 of colour 1. sRGB forms decode 170/255 to ((170/255 + 0.055) / 1.055)^2.4.
    const std::vector<uint8_t> redBlue{0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    const std::vector<uint8_t> whiteBlack{0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    const float grey = std::pow((170.0f / 255 + 0.055f) / 1.055f, 2.4f);
    // BC2 and BC3 blocks are 16 bytes, the 8 of alpha before the 8 of colour. The alpha part is
    // taken by value because it is extended and returned.
    auto join = [](std::vector<uint8_t> alpha, const std::vector<uint8_t>& colour) {
        alpha.insert(alpha.end(), colour.begin(), colour.end());
        return alpha;
    };
    // BC2: every alpha nibble 8. BC3: alpha 0 = 255, alpha 1 = 0, every index 2, which is (6 * 255 + 0) / 7.
    const std::vector<uint8_t> nibbles(8, 0x88);
    // The two end values are followed by 16 indices of three bits, packed from the lowest bit:
    // 0x92, 0x24, 0x49 read as 0x492492 is 010 eight times over. Alpha 0 above alpha 1 selects the
    // mode with six steps in between.
    const std::vector<uint8_t> ramp{0xFF, 0x00, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49};
    struct Case {
        Format format;
        std::vector<uint8_t> block;
        std::array<float, 4> expected;
    };
    // The sRGB curve applies to colour only, so alpha is 8/15 and 6/7 in the plain and the sRGB
    // form alike.
    const Case cases[] = {
        {Format::BC1, redBlue, {2.0f / 3, 0, 1.0f / 3, 1}},
        {Format::BC1_SRGB, whiteBlack, {grey, grey, grey, 1}},
        {Format::BC2, join(nibbles, redBlue), {2.0f / 3, 0, 1.0f / 3, 8.0f / 15}},
        {Format::BC2_SRGB, join(nibbles, whiteBlack), {grey, grey, grey, 8.0f / 15}},
        {Format::BC3, join(ramp, redBlue), {2.0f / 3, 0, 1.0f / 3, 6.0f / 7}},
        {Format::BC3_SRGB, join(ramp, whiteBlack), {grey, grey, grey, 6.0f / 7}},
    };
    for (const Case& c : cases) {
        TextureDesc desc;
        desc.width = desc.height = 4;
        desc.format = c.format;
        auto t = texture(desc, {c.block});
        context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
        const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                    "float4 main() : SV_Target { return t.Sample(s, float2(0.5, 0.5)); }");
        // The tolerance of about four 8-bit steps leaves room for devices that interpolate block
        // colours with different precision.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[size_t(i)], c.expected[size_t(i)], 1.0f / 64)
                << formatInfo(c.format).name << " channel " << i;
    }
}

TEST_F(TextureTest, UploadAndReadBackEveryLevelAndSliceTightlyPacked)
{
    const Format formats[] = {Format::RGBA8, Format::BC1, Format::BC3_SRGB, Format::R16F, Format::RG8, Format::A8};
    for (Format format : formats) {
        TextureDesc desc;
        // The kind alone brings six faces, as the depth or slice count is left at its default.
        desc.kind = TextureKind::Cube;
        desc.width = desc.height = 8;
        desc.levels = 0;
        desc.format = format;
        std::vector<std::vector<uint8_t>> data;
        std::vector<SubresourceData> subresources;
        // Slices form the outer loop and levels the inner, giving 6 * 4 = 24 subresources. The
        // same order puts face 2, level 1 at index 2 * 4 + 1 = 9 when the read-back is compared.
        for (uint32_t slice = 0; slice < 6; ++slice)
            for (uint32_t level = 0; level < 4; ++level) {
                const uint32_t side = 8 >> level;
                data.emplace_back(sliceBytes(format, side, side));
                // The slice and level terms give each subresource a different first byte, so two
                // that were swapped on upload or read-back would be noticed.
                for (size_t i = 0; i < data.back().size(); ++i)
                    data.back()[i] = uint8_t(i * 7 + slice * 31 + level * 3);
            }
        for (const auto& d : data)
            subresources.push_back({d.data(), 0, 0});
        auto t = device().createTexture(desc, subresources);
        ASSERT_EQ(t->desc().levels, 4u);
        for (uint32_t slice = 0; slice < 6; ++slice)
            for (uint32_t level = 0; level < 4; ++level)
                EXPECT_EQ(context().readBack(*t, level, slice), data[slice * 4 + level])
                    << formatInfo(format).name << " level " << level << " face " << slice;
    }
}

TEST_F(TextureTest, OddSizesVolumesAndArraysKeepEveryLevel)
{
    struct Case {
        TextureKind kind;
        Format format;
        uint32_t width, height, depthOrSlices;
        uint32_t levels;         // of the full chain: 1 + log2 of the largest side, rounded down
        uint32_t block, bytes;   // block side in texels and bytes in a block
    };
    // A level count comes from the largest side: 5 x 3 goes to 2 x 1 and 1 x 1, three levels. For
    // the volume the depth of 8 is the largest side and gives four. The three array slices do not
    // count towards it.
    const Case cases[] = {
        {TextureKind::Tex2D, Format::RGBA8, 5, 3, 1, 3, 1, 4},
        {TextureKind::Volume, Format::RGBA8, 4, 2, 8, 4, 1, 4},
        {TextureKind::Array, Format::R16F, 6, 6, 3, 3, 1, 2},
        {TextureKind::Tex2D, Format::BC1, 6, 10, 1, 4, 4, 8},
    };
    for (const Case& c : cases) {
        TextureDesc desc;
        desc.kind = c.kind;
        desc.width = c.width;
        desc.height = c.height;
        desc.depthOrSlices = c.depthOrSlices;
        desc.levels = 0;
        desc.format = c.format;
        const bool volume = c.kind == TextureKind::Volume;
        // The depth of a volume lies inside its single slice, whereas an array has separate
        // subresources for each slice.
        const uint32_t slices = volume ? 1 : c.depthOrSlices;
        std::vector<std::vector<uint8_t>> data;
        for (uint32_t slice = 0; slice < slices; ++slice)
            for (uint32_t level = 0; level < c.levels; ++level) {
                // A side that would shift to 0 stays at 1: the height 3 of the first case is 3 >>
                // 2 = 0 at level 2, yet that level is one texel high.
                const uint32_t w = std::max(1u, c.width >> level), h = std::max(1u, c.height >> level);
                // The depth of a volume halves with each level, 8, 4, 2, 1. Arrays keep all their
                // slices at every level.
                const uint32_t d = volume ? std::max(1u, c.depthOrSlices >> level) : 1;
                // Partly filled blocks are stored whole, so the division rounds up. BC1 at 6 x 10
                // takes 2 x 3 blocks, 48 bytes, and its 1 x 1 level still takes one block of 8.
                const uint32_t blocksWide = (w + c.block - 1) / c.block, blocksHigh = (h + c.block - 1) / c.block;
                data.emplace_back(size_t(blocksWide) * blocksHigh * d * c.bytes);
                for (size_t i = 0; i < data.back().size(); ++i)
                    data.back()[i] = uint8_t(i * 13 + slice * 31 + level * 5 + 1);
            }
        std::vector<SubresourceData> subresources;
        for (const auto& d : data)
            subresources.push_back({d.data(), 0, 0});
        auto t = device().createTexture(desc, subresources);
        ASSERT_EQ(t->desc().levels, c.levels) << formatInfo(c.format).name;
        for (uint32_t slice = 0; slice < slices; ++slice)
            for (uint32_t level = 0; level < c.levels; ++level)
                EXPECT_EQ(context().readBack(*t, level, slice), data[slice * c.levels + level])
                    << formatInfo(c.format).name << " " << c.width << " x " << c.height << " level " << level
                    << " slice " << slice;
    }
}

TEST_F(TextureTest, StagingCopiesBoxesAndMapsForReading)
{
    TextureDesc desc;
    desc.width = desc.height = 4;
    // Every byte holds its own index, so a value that is read tells exactly which source byte it
    // came from.
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    const SubresourceData data{bytes.data(), 0, 0};
    auto source = device().createTexture(desc, {&data, 1});
    TextureDesc stagingDesc = desc;
    stagingDesc.usage = Usage::Staging;
    stagingDesc.bind = 0;
    stagingDesc.cpuAccess = CpuAccess::Read;
    auto staging = device().createTexture(stagingDesc);
    // The first three numbers are the start in x, y and z, the last three the end, which is not
    // included: x 1 to 3, y 2 to 4, z 0 to 1.
    const Box box{1, 2, 0, 3, 4, 1}; // 2 x 2 texels from (1, 2)
    context().copyRegion(*staging, 0, 0, 0, 0, 0, *source, 0, 0, &box);
    const Mapped mapped = context().map(*staging, 0, 0, MapMode::Read);
    EXPECT_EQ(mapped.rowPitch, 16u);
    const auto* p = static_cast<const uint8_t*>(mapped.data);
    // Texel (1, 2) of the source lands at (0, 0) of the staging texture: byte (2 * 4 + 1) * 4 = 36
    // becomes byte 0. One row further down is 16 bytes on in the mapping, while byte 8 is the
    // third texel of the row and beyond the two copied.
    EXPECT_EQ(p[0], bytes[(2 * 4 + 1) * 4]);
    EXPECT_EQ(p[4], bytes[(2 * 4 + 2) * 4]);
    EXPECT_EQ(p[16], bytes[(3 * 4 + 1) * 4]);
    EXPECT_EQ(p[8], 0) << "outside the box nothing was written";
    context().unmap(*staging, 0, 0);
    // The full copy overwrites what the box copy left, so all 64 bytes have to match the source.
    context().copy(*staging, *source);
    EXPECT_EQ(context().readBack(*staging), bytes);
}

TEST_F(TextureTest, DynamicTexturesTakeDiscardingMaps)
{
    TextureDesc desc;
    desc.usage = Usage::Dynamic;
    desc.cpuAccess = CpuAccess::Write;
    auto t = device().createTexture(desc);
    // The view is made once, before both maps. It has to show 51 and then 102, so discarding the
    // old contents must not leave the view showing them.
    context().setShaderView(Stage::Pixel, 0, device().createShaderView(t));
    for (uint8_t value : {uint8_t(51), uint8_t(102)}) {
        Mapped m = context().map(*t, 0, 0, MapMode::WriteDiscard);
        std::memset(m.data, value, 4);
        context().unmap(*t, 0, 0);
        const auto got = sampleOnce("Texture2D t : register(t0); SamplerState s : register(s0);"
                                    "float4 main() : SV_Target { return t.Sample(s, float2(0.5, 0.5)); }");
        EXPECT_NEAR(got[0] * 255, value, 0.01);
    }
}

TEST_F(TextureTest, GeneratedMipsAverageTheLevelAbove)
{
    for (Format format : {Format::RGBA8, Format::R8_UINT, Format::BC3}) {
        TextureDesc desc;
        desc.width = desc.height = 8;
        desc.levels = 0;
        desc.format = format;
        desc.bind = Bind::ShaderResource | Bind::RenderTarget;
        // A compressed format cannot be a render target and createTexture refuses that flag, so
        // BC3 asks for shader access only and generateMips has to manage without it.
        if (isCompressed(format))
            desc.bind = Bind::ShaderResource;
        auto t = device().createTexture(desc);
        // Level 0: left half 200, right half 100 in every byte of the pixels (and blocks of a constant).
        std::vector<uint8_t> level0;
        if (format == Format::BC3) {
            // An 8 x 8 level is 2 x 2 blocks, stored row by row, so even block numbers are on the
            // left.
            for (int block = 0; block < 4; ++block) {
                const bool left = block % 2 == 0;
                // alpha block 255,255 then colour block with both colours grey (200 or 100 in 565 roughly)
                const uint16_t c = left ? uint16_t((25 << 11) | (50 << 5) | 25) : uint16_t((12 << 11) | (25 << 5) | 12);
                // Both end values are the same in the alpha and in the colour part, and all
                // indices are 0, so the whole block is one colour. The 16-bit colour goes in low
                // byte first.
                for (uint8_t b : {uint8_t(255), uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0),
                                  uint8_t(0), uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), uint8_t(0),
                                  uint8_t(0), uint8_t(0), uint8_t(0)})
                    level0.push_back(b);
            }
        } else {
            const size_t bpp = formatInfo(format).bytesPerBlock;
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < 8; ++x)
                    for (size_t i = 0; i < bpp; ++i)
                        level0.push_back(x < 4 ? 200 : 100);
        }
        // A null box means the whole level. Level 0 has to be filled before generateMips, which
        // takes the smaller levels from it.
        context().update(*t, 0, 0, nullptr, level0.data());
        context().generateMips(*t);
        const auto level1 = context().readBack(*t, 1);
        const auto level3 = context().readBack(*t, 3);
        if (format == Format::BC3) { // 565 greys 25 and 12 expand to 206 and 99
            // Compressed levels are decoded before comparison because packing the filtered pixels
            // again loses precision, hence the tolerance of 8. Red is compared alone: 25 * 255 /
            // 31 is about 206 and 12 * 255 / 31 about 99.
            const FloatImage image = decode(format, 4, 4, level1);
            EXPECT_NEAR(image.at(0, 0)[0] * 255, 206, 8);
            EXPECT_NEAR(image.at(3, 3)[0] * 255, 99, 8);
            EXPECT_NEAR(decode(format, 1, 1, level3).at(0, 0)[0] * 255, (206 + 99) / 2.0, 8);
            continue;
        }
        // The 2 x 2 groups behind a level 1 texel lie wholly in one half, so the first byte stays
        // 200 and the last stays 100. The halves first meet at level 3, where (200 + 100) / 2 =
        // 150.
        EXPECT_EQ(level1[0], 200) << formatInfo(format).name;
        EXPECT_EQ(level1[level1.size() - 1], 100) << formatInfo(format).name;
        EXPECT_EQ(level3[0], 150) << formatInfo(format).name << " (the 1 x 1 level averages both halves)";
    }
}

TEST_F(TextureTest, MipsFilteredFromAGivenLevelLeaveTheLevelsAboveIt)
{
    for (Format format : {Format::RGBA8, Format::R8_UINT}) {
        TextureDesc desc;
        desc.width = desc.height = 8;
        desc.levels = 0;
        desc.format = format;
        desc.bind = Bind::ShaderResource | Bind::RenderTarget;
        auto t = device().createTexture(desc);
        const size_t bpp = formatInfo(format).bytesPerBlock;
        // Levels 0 and 1 differ on purpose. Filtering that began at level 0 would put 10 in the
        // smaller levels, while filtering from level 1 gives 90.
        const std::vector<uint8_t> level0(8 * 8 * bpp, 10), level1(4 * 4 * bpp, 90);
        context().update(*t, 0, 0, nullptr, level0.data());
        context().update(*t, 1, 0, nullptr, level1.data());
        // The second argument is the level to start from. That level is only read, and levels 2
        // and 3 are written from it.
        context().generateMips(*t, 1);
        EXPECT_EQ(context().readBack(*t, 0), level0) << formatInfo(format).name;
        EXPECT_EQ(context().readBack(*t, 1), level1) << formatInfo(format).name;
        EXPECT_EQ(context().readBack(*t, 2), std::vector<uint8_t>(2 * 2 * bpp, 90)) << formatInfo(format).name;
        EXPECT_EQ(context().readBack(*t, 3), std::vector<uint8_t>(bpp, 90)) << formatInfo(format).name;
    }
}

TEST_F(TextureTest, CubeMipsAreGeneratedFaceByFace)
{
    TextureDesc desc;
    desc.kind = TextureKind::Cube;
    desc.width = desc.height = 4;
    desc.levels = 0;
    desc.bind = Bind::ShaderResource | Bind::RenderTarget;
    auto cube = device().createTexture(desc);
    for (uint32_t face = 0; face < 6; ++face) {
        std::vector<uint8_t> level0(64);
        // i / 4 turns a byte into a texel and % 4 into its column. Face 5 holds 100 on the left
        // and 108 on the right.
        for (size_t i = 0; i < level0.size(); ++i) // columns 0-1 hold 20 * face, columns 2-3 hold 20 * face + 8
            level0[i] = uint8_t(20 * face + ((i / 4) % 4 >= 2 ? 8 : 0));
        context().update(*cube, 0, face, nullptr, level0.data());
    }
    context().generateMips(*cube);
    for (uint32_t face = 0; face < 6; ++face) {
        // Level 1 keeps the left value, as its first texel averages columns 0 and 1 only. Level 2
        // averages both halves, 20 * face + 4, so face 5 gives 104. Faces lie 20 apart, so texels
        // taken from another face would change the result.
        EXPECT_EQ(context().readBack(*cube, 1, face)[0], 20 * face) << "face " << face;
        EXPECT_EQ(context().readBack(*cube, 2, face)[0], 20 * face + 4) << "face " << face;
    }
}

TEST_F(TextureTest, ImpossibleTexturesAreRefusedWithTheirSize)
{
    TextureDesc zero;
    zero.width = 0;
    EXPECT_THROW(device().createTexture(zero), GpuError);
    TextureDesc huge;
    // 1u << 30 is 1073741824, the number looked for in the message, so the error has to name the
    // size asked for and not merely fail.
    huge.width = huge.height = 1u << 30;
    try {
        device().createTexture(huge);
        // Reached only if nothing was thrown; it ends the test there.
        FAIL();
    } catch (const GpuError& e) {
        EXPECT_NE(std::string(e.what()).find("1073741824"), std::string::npos) << e.what();
    }
    // Each side within the device's limits, the whole larger than any memory it has (256 GiB), for the device
    // and for the processor's copy of a staging texture.
    for (Usage usage : {Usage::Default, Usage::Staging}) {
        TextureDesc volume;
        volume.kind = TextureKind::Volume;
        // 4096 * 4096 * 4096 texels of four bytes are the 256 GiB named above.
        volume.width = volume.height = volume.depthOrSlices = 4096;
        volume.usage = usage;
        volume.bind = usage == Usage::Staging ? 0 : Bind::ShaderResource;
        volume.cpuAccess = usage == Usage::Staging ? CpuAccess::Read : 0;
        try {
            device().createTexture(volume);
            FAIL();
        } catch (const GpuError& e) {
            EXPECT_NE(std::string(e.what()).find("4096 x 4096 x 4096"), std::string::npos) << e.what();
        }
    }
    TextureDesc compressedTarget;
    compressedTarget.format = Format::BC1;
    compressedTarget.bind = Bind::RenderTarget;
    EXPECT_THROW(device().createTexture(compressedTarget), GpuError);
    TextureDesc unknown;
    unknown.format = Format::Unknown;
    EXPECT_THROW(device().createTexture(unknown), GpuError);
    // The result counts quality levels, with 0 for a combination that cannot be used: 3 is not a
    // valid sample count, and a compressed format cannot be multisampled. One sample is the
    // ordinary case and has one level.
    EXPECT_EQ(device().multisampleQualityLevels(Format::RGBA8, 1), 1u);
    EXPECT_EQ(device().multisampleQualityLevels(Format::RGBA8, 3), 0u);
    EXPECT_EQ(device().multisampleQualityLevels(Format::BC1, 4), 0u);
}

} // namespace
} // namespace dornel::platform::gpu::testing
