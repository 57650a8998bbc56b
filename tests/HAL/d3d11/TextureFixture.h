#pragma once
// A headless render context with the texture manager hooked in, and small helpers for texture tests.
#include "HAL/d3d11/TextureManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corelib::testing {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A texture of the manager, failing the test when it is refused.
    TTexture_D3D11* make(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height, uint32_t depth,
                         HALFORMAT format, uint32_t flags = 0, const char* name = "test");
    /// Packed stored bytes of one subresource, as the device holds them.
    std::vector<uint8_t> stored(TTexture_D3D11* texture, uint32_t level = 0, uint32_t slice = 0);
    void release(TTexture_D3D11*& texture);

    HALTexSamplerState m_sampler;
    ContextHooks m_savedHooks;
    uint64_t m_messagesBefore = 0;
};

/// Pixels of a closed-form pattern: byte c of pixel (x, y, z) of a level.
inline uint8_t patternByte(uint32_t x, uint32_t y, uint32_t z, uint32_t c, uint32_t seed = 0) {
    return static_cast<uint8_t>(x * 37 + y * 11 + z * 59 + c * 73 + seed * 13 + 5);
}
std::vector<uint8_t> pattern(uint32_t width, uint32_t height, uint32_t depth, uint32_t bytesPerPixel,
                             uint32_t seed = 0);
/// Red-first pixels with the first and third byte of each exchanged.
std::vector<uint8_t> blueFirst(std::vector<uint8_t> pixels);

}  // namespace corelib::testing
