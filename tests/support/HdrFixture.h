#pragma once
// The device context opened headless with the whole render core (shader, texture, vertex-array and render
// manager hooks, the HDR chain's hooks) over the stock assets, a perspective camera looking down +y, and
// helpers that fill and read the HDR object's float targets directly.
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace corelib::testing {

using Rgba = std::array<float, 4>;

class HdrTest : public ::testing::Test {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr float kFov = 60.0f;

protected:
    void SetUp() override;
    void TearDown() override;

    /// Creates the context again (after a destroy) and the HDR object with its targets.
    void open(int width = kWidth, int height = kHeight);
    /// Places the current camera at the origin looking along +y with z up and loads it into the context.
    void placeCamera(float fov = kFov);
    /// The global constant buffer refilled from the providers, as the frame pass does before drawing.
    static void refreshGlobals();

    /// Level 0 of a texture as floats, four per texel (RGBA8 as 0..1, R32F and R16F in red).
    static std::vector<Rgba> texels(I_Texture* texture);
    /// Writes texels (four floats each) into a texture of format RGBA8, RGBA16F, R32F or R16F.
    static void fill(I_Texture* texture, const std::vector<Rgba>& values);
    static void fill(I_Texture* texture, const Rgba& value);
    /// The top bundle's colour target as 8-bit RGBA, top row first.
    static std::vector<std::array<uint8_t, 4>> screen();
    /// Writes the current target as a BMP when DORNEL_PICTURES names a folder (for looking at it).
    static void picture(const std::string& name);

    HDR& hdr() { return *getHDR(); }

    ContextHooks m_savedHooks;
    uint64_t m_messagesBefore = 0;
};

/// The HDR object's named bundle, texture and chain accessors by index.
float halfToFloat(uint16_t half);
uint16_t floatToHalf(float value);

}  // namespace corelib::testing
