// DDS files: classic and DX10 headers read from bytes laid out here by hand, files written and read back,
// loading into another size and format, and damaged files refused.
#include "GpuFixture.h"

#include "platform/gpu/Dds.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

namespace dornel::platform::gpu::testing {
namespace {

/// A classic header: magic, 124-byte header with the pixel format given, then the data.
std::vector<uint8_t> classicFile(uint32_t width, uint32_t height, uint32_t levels, uint32_t pfFlags, uint32_t fourCC,
                                 uint32_t bits, std::array<uint32_t, 4> masks, uint32_t caps2,
                                 const std::vector<uint8_t>& data)
{
    // Height comes before width in the header. These eight words, eleven zeros and the thirteen
    // words below make 32 words, or 128 bytes: the magic and the 124 bytes the header gives as its
    // own size.
    std::vector<uint32_t> words{0x20534444, 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000, height, width, 0, 0, levels};
    words.resize(words.size() + 11, 0);
    for (uint32_t w : {32u, pfFlags, fourCC, bits, masks[0], masks[1], masks[2], masks[3], 0x1000u, caps2, 0u, 0u, 0u})
        words.push_back(w);
    std::vector<uint8_t> file(words.size() * 4);
    // The words are copied in the host's byte order, which matches the file's only on a
    // little-endian machine.
    std::memcpy(file.data(), words.data(), file.size());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class DdsTest : public GpuTest {};

TEST_F(DdsTest, ClassicRgbFilesLoadAsRgba)
{
    // 24-bit blue, green, red: two pixels.
    const auto file = classicFile(2, 1, 1, 0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0, {1, 2, 3, 4, 5, 6});
    // The red mask 0xFF0000 picks the third byte of a pixel, so 1, 2, 3 loads as 3, 2, 1. With no
    // alpha mask, alpha becomes 255. The six data bytes are one row without padding.
    auto texture = loadDds(device(), file);
    EXPECT_EQ(texture->desc().format, Format::RGBA8);
    EXPECT_EQ(context().readBack(*texture), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    // 8-bit alpha, and luminance.
    EXPECT_EQ(readDds(classicFile(1, 1, 1, 0x2, 0, 8, {0, 0, 0, 0xFF}, 0, {9})).format, Format::A8);
    EXPECT_EQ(readDds(classicFile(1, 1, 1, 0x20000, 0, 8, {0xFF, 0, 0, 0}, 0, {9})).format, Format::R8);
}

TEST_F(DdsTest, CubesWithMipsSurviveSavingAndLoading)
{
    TextureDesc desc;
    desc.kind = TextureKind::Cube;
    desc.width = desc.height = 8;
    // Zero levels asks for the whole chain, which for 8 x 8 is the four levels 8, 4, 2 and 1.
    desc.levels = 0;
    desc.format = Format::BC1;
    std::vector<std::vector<uint8_t>> data;
    std::vector<SubresourceData> subresources;
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level) {
            // BC1 stores 4 x 4 blocks of 8 bytes: 32 bytes for the 8 x 8 level, and still one
            // whole block for each smaller level.
            data.emplace_back(sliceBytes(Format::BC1, 8 >> level, 8 >> level));
            // Each face and level starts with a different byte, and the largest value, 5 * 40 + 31
            // = 231, fits without wrapping, so swapped subresources would show.
            for (size_t i = 0; i < data.back().size(); ++i)
                data.back()[i] = uint8_t(face * 40 + level * 7 + i);
        }
    // Subresources go face by face with the levels inside, so a face's level sits at face * 4 +
    // level, as the read-back below expects.
    for (const auto& d : data)
        subresources.push_back({d.data(), 0, 0});
    auto texture = device().createTexture(desc, subresources);
    const auto file = saveDds(context(), *texture);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    const DdsImage image = readDds(file);
    EXPECT_EQ(image.kind, TextureKind::Cube);
    EXPECT_EQ(image.levels, 4u);
    EXPECT_EQ(image.subresources, data);
    auto loaded = loadDds(device(), file);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level)
            EXPECT_EQ(context().readBack(*loaded, level, face), data[face * 4 + level]);

    // A format without a classic code goes through the DX10 header.
    desc.kind = TextureKind::Array;
    desc.depthOrSlices = 3;
    desc.format = Format::RG8_SNORM;
    desc.levels = 1;
    // Made without data, so only the description is compared after the round trip.
    auto array = device().createTexture(desc);
    const DdsImage arrayImage = readDds(saveDds(context(), *array));
    EXPECT_EQ(arrayImage.kind, TextureKind::Array);
    EXPECT_EQ(arrayImage.format, Format::RG8_SNORM);
    EXPECT_EQ(arrayImage.depthOrSlices, 3u);
}

TEST_F(DdsTest, LoadingIntoAnotherSizeAndFormatFiltersEveryLevel)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (uint8_t v : {uint8_t(x < 2 ? 200 : 100), uint8_t(50), uint8_t(0), uint8_t(255)})
                pixels.push_back(v);
    const auto file = classicFile(4, 4, 1, 0x41, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, pixels);
    DdsLoad load;
    load.width = load.height = 2;
    // The file has one level, yet the 2 x 2 result gets two. Each texel of level 0 covers four
    // equal source pixels, keeping 200 and 100; level 1 averages them to 150.
    auto small = loadDds(device(), file, load);
    EXPECT_EQ(small->desc().levels, 2u);
    EXPECT_EQ(context().readBack(*small, 0), (std::vector<uint8_t>{200, 50, 0, 255, 100, 50, 0, 255, 200, 50, 0, 255, 100, 50, 0, 255}));
    EXPECT_EQ(context().readBack(*small, 1), (std::vector<uint8_t>{150, 50, 0, 255}));
    load.format = Format::BC3;
    auto compressed = loadDds(device(), file, load);
    // A 2 x 2 image still fills one BC3 block. Its end colours keep five bits of red, so 200 may
    // return as about 197, hence the tolerance.
    const FloatImage decoded = decode(Format::BC3, 2, 2, context().readBack(*compressed, 0));
    EXPECT_NEAR(decoded.at(0, 0)[0] * 255, 200, 8);
    EXPECT_NEAR(decoded.at(1, 0)[0] * 255, 100, 8);
}

TEST_F(DdsTest, DamagedFilesAreRefusedWithAReason)
{
    // Levels of 4, 2 and 1 pixels take one 8-byte block each, so the file ends exactly with its
    // last level and any shorter prefix lacks something.
    const auto good = classicFile(4, 4, 3, 0x4, 0x31545844 /* DXT1 */, 0, {}, 0, std::vector<uint8_t>(8 * 3, 7));
    EXPECT_NO_THROW(readDds(good));
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_THROW(readDds(std::span(good).first(length)), GpuError) << "cut at " << length;
    // These sides would need 2^59 bytes of BC1 data and the file has none. The refusal must be a
    // GpuError naming the side, 2^30 = 1073741824; another exception type would escape the catch
    // and fail the test.
    auto huge = classicFile(1u << 30, 1u << 30, 1, 0x4, 0x31545844, 0, {}, 0, {});
    try {
        readDds(huge);
        FAIL();
    } catch (const GpuError& e) {
        EXPECT_NE(std::string(e.what()).find("1073741824"), std::string::npos) << e.what();
    }
    auto notDds = good;
    notDds[0] = 'X';
    EXPECT_THROW(readDds(notDds), GpuError);
    // Header and data length agree here, two bytes for one 16-bit pixel, which leaves the 5-6-5
    // masks as the reason for refusal.
    auto unknownFormat = classicFile(1, 1, 1, 0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, 0, {0, 0});
    EXPECT_THROW(readDds(unknownFormat), GpuError);
}

} // namespace
} // namespace dornel::platform::gpu::testing
