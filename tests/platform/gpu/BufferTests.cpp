// Buffers: discarding maps many times in a frame, ranged updates, no-overwrite maps, staging read-back.
#include "GpuFixture.h"

#include "platform/gpu/GpuError.h"

namespace dornel::platform::gpu::testing {
namespace {

// Tests of buffer contents, made visible by drawing: the colour is whatever constant buffer slot 0
// holds at the time of the draw, so a wrong or late buffer version shows up as a wrong pixel.
class BufferTest : public GpuTest {
protected:
    // Sets up a full quad that is filled with the constant in b0. The caller still has to bind
    // that buffer, and picks the pixels to fill through the viewport.
    void useColumnShader()
    {
        usePositions();
        context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b0) { float4 colour; };"
                                                                "float4 main() : SV_Target { return colour; }"));
        context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    }
};

TEST_F(BufferTest, EveryDrawKeepsTheBytesOfItsDiscardingMap)
{
    // Many maps of one buffer with no read-back in between, so that the draws are still pending
    // while the buffer is refilled.
    constexpr uint32_t kColumns = 200;
    auto view = target(kColumns, 1, Format::R32F);
    useColumnShader();
    BufferDesc desc{16, Usage::Dynamic, Bind::Constant, CpuAccess::Write};
    auto buffer = device().createBuffer(desc);
    context().setConstantBuffer(Stage::Pixel, 0, buffer);
    for (uint32_t x = 0; x < kColumns; ++x) {
        const Mapped m = context().map(*buffer, MapMode::WriteDiscard);
        const float value = float(x) + 0.5f;
        // Only the first of the four floats is written. The other three are undefined after a
        // discarding map, which does no harm because the R32F target keeps red alone.
        std::memcpy(m.data, &value, 4);
        context().unmap(*buffer);
        context().setViewport({float(x), 0, 1, 1, 0, 1});
        context().draw(6);
    }
    const auto bytes = pixels(*view);
    for (uint32_t x = 0; x < kColumns; ++x) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * x, 4);
        // Column 7 must hold 7.5. If the maps shared one piece of memory, early columns would show
        // the value of a later map, up to 199.5.
        EXPECT_EQ(value, float(x) + 0.5f) << "column " << x;
    }
}

TEST_F(BufferTest, RangedUpdatesAndNoOverwriteMapsBetweenDraws)
{
    auto view = target(3, 1, Format::RGBA32F);
    useColumnShader();
    const float start[4] = {1, 2, 3, 4};
    auto buffer = constants(start, 16);
    context().setConstantBuffer(Stage::Pixel, 0, buffer);
    context().setViewport({0, 0, 1, 1, 0, 1});
    context().draw(6);
    const float second = 20;
    context().update(*buffer, &second, 4, 4); // only the second float
    context().setViewport({1, 0, 1, 1, 0, 1});
    context().draw(6);
    // Read after the update, yet the first pixel still has 2 in green: the update may affect later
    // draws only, not the one already recorded.
    EXPECT_EQ(pixelF(*view, 0, 0), (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(pixelF(*view, 1, 0), (std::array<float, 4>{1, 20, 3, 4}));

    // A dynamic vertex buffer filled with no-overwrite maps: the second quad goes after the first.
    BufferDesc desc{2 * 6 * 16, Usage::Dynamic, Bind::Vertex, CpuAccess::Write};
    auto stream = device().createBuffer(desc);
    context().setVertexBuffer(0, stream, 16);
    context().setViewport({0, 0, 3, 1, 0, 1});
    // Across three pixels, -1 to -1/3 covers exactly pixel 0, and 1/3 to 1 covers pixel 2.
    auto first = quad(-1, -1, -1.0f / 3, 1);
    std::memcpy(context().map(*stream, MapMode::WriteDiscard).data, first.data(), first.size() * 4);
    context().unmap(*stream);
    auto next = quad(1.0f / 3, -1, 1, 1);
    // Six vertices of 16 bytes make 96, so the second quad starts right behind the first. A
    // no-overwrite map keeps the earlier bytes, and the caller must not touch the ones in use.
    std::memcpy(static_cast<uint8_t*>(context().map(*stream, MapMode::WriteNoOverwrite).data) + 96, next.data(), 96);
    context().unmap(*stream);
    const float blue[4] = {0, 0, 1, 1};
    context().setConstantBuffer(Stage::Pixel, 0, constants(blue, 16));
    context().draw(6, 0);
    // Starts at vertex 6, the first one written by the no-overwrite map.
    context().draw(6, 6);
    EXPECT_EQ(pixelF(*view, 0, 0)[2], 1.0f);
    EXPECT_EQ(pixelF(*view, 1, 0), (std::array<float, 4>{1, 20, 3, 4})) << "between the two quads";
    EXPECT_EQ(pixelF(*view, 2, 0)[2], 1.0f);
}

TEST_F(BufferTest, ReadsPastTheEndAreSafeAndMisuseIsRefused)
{
    auto view = target(1, 1, Format::RGBA32F);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b0) { float4 v[64]; };"
                                                            "float4 main() : SV_Target { return v[40]; }"));
    const float small[4] = {1, 1, 1, 1};
    // `v[40]` starts at byte 640, far outside the 16 bytes bound. The check accepts 0 or the
    // buffer's own 1, but no other value.
    context().setConstantBuffer(Stage::Pixel, 0, constants(small, 16)); // 16 bytes where the shader wants 1024
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().draw(6);
    const auto got = pixelF(*view, 0, 0);
    for (float f : got)
        EXPECT_TRUE(f == 0.0f || f == 1.0f) << f;
    // Vertices past the end of the stream read zeros or the stream's own bytes, never beyond it.
    context().draw(600);
    // An index buffer too short for the draw draws what it has.
    const uint16_t indices[] = {0, 1, 2};
    // Six bytes hold three 16-bit indices, while the draw below asks for 600.
    context().setIndexBuffer(device().createBuffer({6, Usage::Immutable, Bind::Index, 0}, indices), false);
    context().drawIndexed(600);

    auto fixed = device().createBuffer({16, Usage::Immutable, Bind::Constant, 0}, small);
    EXPECT_THROW(context().map(*fixed, MapMode::WriteDiscard), GpuError);
    EXPECT_THROW(context().update(*fixed, small, 0, 16), GpuError);
    auto def = constants(small, 16);
    // Offset 8 plus 16 bytes ends at 24, past the end of the 16-byte buffer.
    EXPECT_THROW(context().update(*def, small, 8, 16), GpuError);
    EXPECT_THROW(device().createBuffer({0, Usage::Default, Bind::Vertex, 0}), GpuError);
    // Slot 5 is the last constant buffer slot, so 6 is the first one refused.
    EXPECT_THROW(context().setConstantBuffer(Stage::Pixel, 6, def), GpuError);
}

TEST_F(BufferTest, StagingBuffersReadWhatACopyWrote)
{
    const uint32_t words[4] = {1, 2, 3, 0xDEADBEEF};
    auto source = device().createBuffer({16, Usage::Default, Bind::Vertex, 0}, words);
    // The source has no CPU access, so its bytes are read through a staging buffer of the same
    // size.
    auto staging = device().createBuffer({16, Usage::Staging, 0, CpuAccess::Read});
    context().copy(*staging, *source);
    // The map has to wait until the copy is done, or the comparison would see old bytes.
    const Mapped m = context().map(*staging, MapMode::Read);
    EXPECT_EQ(std::memcmp(m.data, words, 16), 0);
    context().unmap(*staging);
}

} // namespace
} // namespace dornel::platform::gpu::testing
