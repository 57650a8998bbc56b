// Occlusion queries counted exactly, and the bound target read back as packed blue-green-red-alpha bytes
// whatever its format.
#include "StateDrawing.h"

#include "support/LogCapture.h"

#include <cmath>

namespace corelib::testing {
namespace {

// Quads drawn through the base fixture are counted by occlusion queries, and cleared targets are
// copied out to memory. Both results are compared with values worked out on the CPU. A query goes
// through create, begin, draw, end, result and release, in that order.
class QueriesAndReadBackTest : public StateDrawingTest {};

/// Pixels whose centres lie inside a clip-space rectangle of a kW x kH target (y up).
int centresInside(float x0, float y0, float x1, float y1, int w, int h) {
    int count = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float cx = (x + 0.5f) / w * 2 - 1, cy = 1 - (y + 0.5f) / h * 2;
            // The left and top edges count as inside, the right and bottom ones do not, as in the
            // rasterizer's fill rule. On a 32 x 16 target, x from -0.5 to 0.25 takes columns 8 to
            // 19 and y from -0.5 to 0.5 takes rows 4 to 11, which makes 96 pixels.
            count += cx >= x0 && cx < x1 && cy > y0 && cy <= y1;
        }
    }
    return count;
}

TEST_F(QueriesAndReadBackTest, OcclusionCountsAreExact) {
    pushTargets(gpu::Format::RGBA32F);
    struct Case {
        float x0, y0, x1, y1, z;
    };
    const Case cases[] = {{-1, -1, 0, 1, 0.75f}, {-0.5f, -0.5f, 0.25f, 0.5f, 0.75f}, {-1, -1, 1, 1, 0.25f},
                          {-0.3f, -0.9f, 0.7f, 0.1f, 0.6f}};
    MatRenderState_t state;
    // Cull mode 1 draws both windings, so the way a quad faces cannot lower a count.
    state.CullMode = 1;
    void* query = d3d11context.createQuery();
    ASSERT_NE(query, nullptr);
    for (const Case& c : cases) {
        // The quads write depth, so each case needs a fresh 0.5: the last quad, at 0.6, would fail
        // wherever an earlier one had left 0.75.
        clearDepth(0.5f);
        d3d11context.beginQuery(query);
        drawQuad(state, kStateSolid, {1, 1, 1, 1}, c.z, c.x0, c.y0, c.x1, c.y1);
        d3d11context.endQuery(query);
        while (!d3d11context.isQueryReady(query)) {
            d3d11context.immediate().finish();
        }
        // On the reversed range only what lies in front of (above) the cleared 0.5 passes.
        int expected = c.z > 0.5f ? centresInside(c.x0, c.y0, c.x1, c.y1, kW, kH) : 0;
        EXPECT_EQ(d3d11context.getQueryResult(query), static_cast<uint64_t>(expected)) << c.x0 << "," << c.y0;
    }
    d3d11context.releaseQuery(query);
}

TEST_F(QueriesAndReadBackTest, ResultAskedEarlyWaitsForTheDevice) {
    pushTargets(gpu::Format::RGBA32F, gpu::Format::Unknown);
    MatRenderState_t state;
    state.DepthTestEnable = false;
    void* query = d3d11context.createQuery();
    d3d11context.beginQuery(query);
    drawQuad(state, kStateSolid, {1, 1, 1, 1}, 0.5f);
    d3d11context.endQuery(query);
    // No readiness poll comes first, so getQueryResult itself has to wait for the draw. With no
    // depth test a full quad covers 32 * 16 = 512 pixels.
    EXPECT_EQ(d3d11context.getQueryResult(query), static_cast<uint64_t>(kW * kH));
    d3d11context.releaseQuery(query);
    d3d11context.flushCommands();
}

/// The packed byte of a channel value: clamped to 0..1 and rounded to the nearest of 255 steps.
uint8_t byteOf(double v) { return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5)); }

TEST_F(QueriesAndReadBackTest, ReadBackConvertsEveryColourFormatToPackedBytes) {
    // Values the format holds exactly; channels a format lacks read as 0 (colour) and 1 (alpha).
    struct Case {
        gpu::Format format;
        Colour colour;
    };
    // The first case leaves the 0..1 range: 2.0 becomes 255 and -1.0 becomes 0, while 0.25 gives
    // 64 and 0.5 gives 128. In the second, 0.9f lies just under 0.9, so byteOf, working in double,
    // gives 229 and not 230.
    const Case cases[] = {
        {gpu::Format::RGBA16F, {0.25f, 0.5f, 2.0f, -1.0f}},
        {gpu::Format::RGBA32F, {0.1f, 0.9f, 0.333f, 0.75f}},
        {gpu::Format::RG16F, {0.625f, 0.125f, 0, 1}},
        {gpu::Format::R32F, {0.4f, 0, 0, 1}},
        {gpu::Format::RGBA8, {0.2f, 0.4f, 0.6f, 0.8f}},  // 51, 102, 153, 204 of 255
        {gpu::Format::BGRA8, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        pushTargets(c.format, gpu::Format::Unknown);
        clearColour(0, c.colour);
        const Colour& p = c.colour;
        // The four extra bytes stay 0xCD unless the copy runs past the last pixel.
        std::vector<uint8_t> out(kW * kH * 4 + 4, 0xCD);
        d3d11context.readRenderTarget(kW, kH, out.data());
        // Red and blue change places: the first case expects the bytes 255, 128, 64, 0.
        const std::array<uint8_t, 4> want = {byteOf(p[2]), byteOf(p[1]), byteOf(p[0]), byteOf(p[3])};
        for (size_t i = 0; i < size_t(kW) * kH; ++i) {
            ASSERT_EQ((std::array<uint8_t, 4>{out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]}), want)
                << gpu::formatInfo(c.format).name << " pixel " << i;
        }
        EXPECT_EQ(out[kW * kH * 4], 0xCD) << "written past the pixels";
        // Every pass pushes a bundle, so it is popped and released here to keep the stack from
        // growing.
        d3d11context.releaseRenderBundle(d3d11context.popRenderBundle());
    }
}

TEST_F(QueriesAndReadBackTest, ReadBackRefusesOtherSizesAndFormats) {
    dornel::test::LogCapture log(1);
    std::vector<uint8_t> out(kW * kH * 4, 0xCD);
    // Nothing has been pushed yet, so this asks the screen bundle for one column more than it has,
    // and more than the buffer could hold.
    d3d11context.readRenderTarget(kW + 1, kH, out.data());
    EXPECT_TRUE(log.contains("RT Size mismatch"));
    EXPECT_EQ(out[0], 0xCD);
    pushTargets(gpu::Format::R8_UINT, gpu::Format::Unknown);
    // Without this, a message left from the first call could be taken for one from the second.
    log.clear();
    d3d11context.readRenderTarget(kW, kH, out.data());
    EXPECT_TRUE(log.contains("RT has unknown format"));
    EXPECT_EQ(out[0], 0xCD);
}

TEST_F(QueriesAndReadBackTest, MappedStagingTextureKeepsWhatWasWritten) {
    gpu::TextureDesc desc;
    desc.width = 3;
    desc.height = 2;
    desc.format = gpu::Format::RGBA8;
    desc.usage = gpu::Usage::Staging;
    desc.bind = 0;
    desc.cpuAccess = gpu::CpuAccess::Read | gpu::CpuAccess::Write;
    auto texture = d3d11context.device()->createTexture(desc);
    gpu::Mapped mapped = d3d11context.mapResource(*texture, 0, 0, gpu::MapMode::Write);
    ASSERT_NE(mapped.data, nullptr);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t i = 0; i < 12; ++i) {
            // A row holds 3 pixels of 4 bytes, 12 in all, but rows start rowPitch bytes apart,
            // which may be more. The values run 0..11 and 16..27, so swapped or overlapping rows
            // would show.
            static_cast<uint8_t*>(mapped.data)[y * mapped.rowPitch + i] = static_cast<uint8_t>(16 * y + i);
        }
    }
    d3d11context.unmapResource(*texture, 0, 0);
    // The pointer from the first map ends with its unmap, so address and pitch are both taken
    // anew.
    mapped = d3d11context.mapResource(*texture, 0, 0, gpu::MapMode::Read);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t i = 0; i < 12; ++i) {
            EXPECT_EQ(static_cast<const uint8_t*>(mapped.data)[y * mapped.rowPitch + i], 16 * y + i);
        }
    }
    d3d11context.unmapResource(*texture, 0, 0);
}

}  // namespace
}  // namespace corelib::testing
