// Pixel decoding and encoding on the processor: block formats from their closed forms, encoders bounded in
// error and checked against the device's own decoder, halves and resizing.
#include "GpuFixture.h"

#include "platform/gpu/TextureCodec.h"

#include <cmath>

namespace dornel::platform::gpu::testing {
namespace {

float byte(float channel) { return channel * 255.0f; }

TEST(Codec, Bc1BlocksDecodeToTheirPalette)
{
    // Colour 0 pure red, colour 1 pure blue; pixel i takes index i % 4.
    const std::vector<uint8_t> fourColours{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    FloatImage image = decode(Format::BC1, 4, 4, fourColours);
    EXPECT_EQ(image.at(0, 0), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(image.at(1, 0), (Rgba{0, 0, 1, 1}));
    EXPECT_NEAR(byte(image.at(2, 0)[0]), 170, 1e-3);
    EXPECT_NEAR(byte(image.at(2, 0)[2]), 85, 1e-3);
    EXPECT_NEAR(byte(image.at(3, 0)[0]), 85, 1e-3);
    // With colour 0 not above colour 1: three colours and transparent black.
    const std::vector<uint8_t> threeColours{0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    image = decode(Format::BC1, 4, 4, threeColours);
    EXPECT_NEAR(byte(image.at(2, 0)[0]), 127.5, 1e-3);
    EXPECT_EQ(image.at(3, 0), (Rgba{0, 0, 0, 0}));
}

TEST(Codec, Bc3AlphaBlocksInterpolateEightOrSixValues)
{
    std::vector<uint8_t> block(16, 0);
    block[0] = 255; // alpha 0 above alpha 1: eight values
    block[1] = 0;
    block[2] = 0b010'001'000; // pixel 0 index 0, pixel 1 index 1, pixel 2 index 2
    block[3] = 0;
    FloatImage image = decode(Format::BC3, 4, 4, block);
    EXPECT_EQ(image.at(0, 0)[3], 1.0f);
    EXPECT_EQ(image.at(1, 0)[3], 0.0f);
    EXPECT_NEAR(byte(image.at(2, 0)[3]), 6 * 255 / 7.0, 1e-3);
    block[0] = 0; // six values and the ends 0 and 255
    block[1] = 255;
    block[2] = uint8_t(6 | (7 << 3));
    image = decode(Format::BC3, 4, 4, block);
    EXPECT_EQ(image.at(0, 0)[3], 0.0f);
    EXPECT_EQ(image.at(1, 0)[3], 1.0f);
}

/// Colours along one line in row order, so each block's colours lie on a line as block encoders assume.
FloatImage gradient(uint32_t width, uint32_t height)
{
    FloatImage image{width, height, std::vector<Rgba>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const float t = float(y * width + x) / float(width * height - 1);
            image.at(x, y) = {t, 1 - t, 0.25f + 0.5f * t, t};
        }
    return image;
}

TEST(Codec, EncodersStayWithinTheirFormatsError)
{
    const FloatImage source = gradient(16, 12);
    struct Case {
        Format format;
        float colour, alpha; // largest error allowed, in 8-bit steps
    };
    // A block spans a quarter of the line: four palette entries leave at most a sixth of that, plus 565 steps.
    for (const Case& c : {Case{Format::BC1, 16, 0}, Case{Format::BC3, 16, 6}, Case{Format::BC2, 16, 9},
                          Case{Format::RGBA8, 0.51f, 0.51f}, Case{Format::RGBA16F, 0.5f, 0.5f}}) {
        const auto encoded = encode(c.format, source);
        ASSERT_EQ(encoded.size(), sliceBytes(c.format, 16, 12));
        const FloatImage back = decode(c.format, 16, 12, encoded);
        float colour = 0, alpha = 0;
        for (size_t i = 0; i < source.pixels.size(); ++i) {
            const bool opaque = source.pixels[i][3] >= 0.5f;
            if (c.format == Format::BC1) { // one bit of alpha: transparent pixels keep no colour
                EXPECT_EQ(back.pixels[i][3], opaque ? 1.0f : 0.0f) << i;
                if (!opaque)
                    continue;
            } else
                alpha = std::max(alpha, std::fabs(byte(back.pixels[i][3] - source.pixels[i][3])));
            for (int ch = 0; ch < 3; ++ch)
                colour = std::max(colour, std::fabs(byte(back.pixels[i][size_t(ch)] - source.pixels[i][size_t(ch)])));
        }
        EXPECT_LE(colour, c.colour) << formatInfo(c.format).name;
        EXPECT_LE(alpha, c.alpha) << formatInfo(c.format).name;
    }
}

TEST(Codec, Bc1KeepsTransparentPixelsTransparent)
{
    FloatImage image{4, 4, std::vector<Rgba>(16, Rgba{0.5f, 0.25f, 1, 1})};
    image.at(1, 1) = {0, 0, 0, 0};
    const FloatImage back = decode(Format::BC1, 4, 4, encode(Format::BC1, image));
    EXPECT_EQ(back.at(1, 1)[3], 0.0f);
    EXPECT_EQ(back.at(0, 0)[3], 1.0f);
    EXPECT_NEAR(byte(back.at(0, 0)[0]), 127.5f, 5);
}

TEST(Codec, HalvesAndResizing)
{
    FloatImage image{4, 1, {{1, 0, 0, 1}, {3, 0, 0, 1}, {-2, 0, 0, 1}, {65504, 0, 0, 1}}};
    const FloatImage back = decode(Format::RGBA16F, 4, 1, encode(Format::RGBA16F, image));
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(back.at(x, 0)[0], image.at(x, 0)[0]);
    const FloatImage half = resize(FloatImage{4, 1, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}}, 2, 1);
    EXPECT_EQ(half.at(0, 0)[0], 0.5f);
    EXPECT_EQ(half.at(1, 0)[0], 3.0f);
    const FloatImage third = resize(FloatImage{3, 1, {{0, 0, 0, 0}, {3, 0, 0, 0}, {6, 0, 0, 0}}}, 2, 1);
    EXPECT_FLOAT_EQ(third.at(0, 0)[0], 1.0f); // (0 + 0.5 * 3) / 1.5
    EXPECT_FLOAT_EQ(third.at(1, 0)[0], 5.0f);
    EXPECT_EQ(resize(third, 5, 1, true).at(4, 0)[0], 5.0f);
}

class CodecOnDevice : public GpuTest {};

TEST_F(CodecOnDevice, OurEncodingDecodesTheSameOnTheDevice)
{
    for (Format format : {Format::BC1, Format::BC3}) {
        const FloatImage source = gradient(8, 8);
        const auto encoded = encode(format, source);
        TextureDesc desc;
        desc.width = desc.height = 8;
        desc.format = format;
        const SubresourceData data{encoded.data(), 0, 0};
        auto texture = device().createTexture(desc, {&data, 1});
        TextureDesc floatDesc;
        floatDesc.width = floatDesc.height = 8;
        floatDesc.format = Format::RGBA32F;
        auto asFloat = device().createTexture(floatDesc);
        // The device's decoder reads it through a draw; our converter writes the same texels.
        auto view = target(8, 8, Format::RGBA32F);
        usePositions();
        context().setShaderView(Stage::Pixel, 0, device().createShaderView(texture));
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "Texture2D t : register(t0);"
                                                                "float4 main(float4 p : SV_Position) : SV_Target { return t.Load(int3(p.xy, 0)); }"));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
        context().draw(6);
        copyConverted(context(), *asFloat, 0, 0, *texture, 0, 0);
        const auto drawn = pixels(*view);
        const auto converted = context().readBack(*asFloat);
        ASSERT_EQ(drawn.size(), converted.size());
        for (size_t i = 0; i < drawn.size(); i += 4) {
            float a, b;
            std::memcpy(&a, &drawn[i], 4);
            std::memcpy(&b, &converted[i], 4);
            EXPECT_NEAR(a, b, 1.0f / 255) << formatInfo(format).name << " float " << i / 4;
        }
    }
}

} // namespace
} // namespace dornel::platform::gpu::testing
