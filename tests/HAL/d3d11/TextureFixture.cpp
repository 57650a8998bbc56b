/*
 * Opens an offscreen render context around each test and gives tests short ways to create, read
 * back and delete textures. SetUp saves the global hooks and the validation message count before
 * it changes anything, and TearDown restores the first and compares the second, so a test that
 * causes new messages fails. Textures go through TexMan, which is expected to exist after SetUp
 * and to be gone once the context closes.
 */
#include "TextureFixture.h"

#include "platform/gpu/Context.h"
#include "support/OffscreenContext.h"

#include <utility>

namespace corelib::testing {

void TextureTest::SetUp() {
    m_savedHooks = g_contextHooks;
    m_messagesBefore = dornel::platform::gpu::Device::validationMessages();
    Context::initStartUp();
    // The hooks must be in place before the context opens, since opening it is what brings up
    // TexMan.
    InstallTextureManagerHooks();
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"texture test", dornel::test::windowedMode(64, 48, true)));
    ASSERT_NE(TexMan, nullptr);
    m_sampler.address = HALTADDRESS_CLAMP;
    m_sampler.mipFilter = HALTMIPFILTER_NEAREST;
}

void TextureTest::TearDown() {
    dornel::test::closeOffscreen();
    EXPECT_EQ(TexMan, nullptr);
    g_contextHooks = m_savedHooks;
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

TTexture_D3D11* TextureTest::make(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height,
                                  uint32_t depth, HALFORMAT format, uint32_t flags, const char* name) {
    I_Texture* texture = TexMan->CreateTexture2(type, levels, width, height, depth, format, flags, m_sampler, name);
    // EXPECT, as this function returns a value. A null passes through the cast unchanged, so
    // callers can still test for it.
    EXPECT_NE(texture, nullptr) << name;
    return static_cast<TTexture_D3D11*>(texture);
}

std::vector<uint8_t> TextureTest::stored(TTexture_D3D11* texture, uint32_t level, uint32_t slice) {
    auto hold = d3d11context.deviceLock();
    return d3d11context.immediate().readBack(*texture->resource, level, slice);
}

void TextureTest::release(TTexture_D3D11*& texture) {
    // DeleteTexture takes the address of a base pointer, hence the copy. The caller's pointer is
    // cleared even if other references keep the texture alive.
    I_Texture* base = texture;
    TexMan->DeleteTexture(&base);
    texture = nullptr;
}

std::vector<uint8_t> pattern(uint32_t width, uint32_t height, uint32_t depth, uint32_t bpp, uint32_t seed) {
    std::vector<uint8_t> out;
    for (uint32_t z = 0; z < depth; ++z) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (uint32_t c = 0; c < bpp; ++c) {
                    out.push_back(patternByte(x, y, z, c, seed));
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> blueFirst(std::vector<uint8_t> pixels) {
    // A trailing group of fewer than four bytes is left as it is.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
    }
    return pixels;
}

}  // namespace corelib::testing
