/*
 * Gives each HDR test a freshly opened off-screen context and converts texel data between GPU
 * formats and floats. SetUp installs hooks and asset roots before open, which creates the context,
 * then the HDR object on it, then the camera; TearDown starts with the HDR object, while its
 * context still exists. fill encodes floats into a texture's format and texels decodes the same
 * byte layouts, both using the half-float converters. screen and picture read the current render
 * target instead.
 */
#include "support/HdrFixture.h"
#include "support/OffscreenContext.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "frame/FrameSeams.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;
namespace gpu = dornel::platform::gpu;

// Returned by the renderFlags hook; at file scope the lambda in SetUp can read it without a
// capture.
uint32_t g_flags = 0;

}  // namespace

float halfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h >> 15) << 31;
    const int exponent = h >> 10 & 0x1F;
    const uint32_t mantissa = h & 0x3FF;
    float value;
    // Zero and subnormals have no implied leading one: the mantissa counts steps of 2^-24.
    if (exponent == 0) {
        value = std::ldexp(float(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa ? NAN : INFINITY;
    } else {
        // 0x400 restores the implied leading one, and 25 is the exponent bias 15 plus the 10
        // mantissa bits. For 0x3C00 this gives 1024 * 2^(15 - 25) = 1.
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    }
    // Negating at the end keeps the sign of zero too: 0x8000 becomes -0.0.
    return sign ? -value : value;
}

// Rounds to the nearest half, ties away from zero, after sorting out NaN, large and subnormal
// inputs. The sign bit is taken from the raw bits, so -0.0 keeps it.
uint16_t floatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t(bits >> 16 & 0x8000);
    if (std::isnan(f)) {
        return uint16_t(sign | 0x7E00);
    }
    const float a = std::fabs(f);
    if (a >= 65504.0f) {
        return uint16_t(sign | 0x7C00);
    }
    // Below 2^-14 the result is a count of 2^-24 steps. If it rounds up to 1024, the bits are
    // 0x400, which is exactly the smallest normal half.
    if (a < 6.1035156e-05f) {
        return uint16_t(sign | uint16_t(std::lround(a / 5.9604645e-08f)));
    }
    int exponent;
    const float m = std::frexp(a, &exponent);  // a = m 2^e, m in [0.5, 1)
    // For 1.5, frexp gives m = 0.75 and exponent 1, so the mantissa is 512, e is 15 and the result
    // is 0x3E00.
    long mantissa = std::lround((m * 2.0f - 1.0f) * 1024.0f);
    int e = exponent - 1 + 15;
    // Rounding can carry out of the ten bits: 1.9999 gives 1024, which becomes mantissa 0 with e =
    // 16, that is 2.0.
    if (mantissa == 1024) {
        mantissa = 0;
        ++e;
    }
    return uint16_t(sign | uint16_t(e << 10) | uint16_t(mantissa));
}

void HdrTest::SetUp() {
    // Saved before anything is installed, so that TearDown can put back the hooks as they were.
    m_savedHooks = g_contextHooks;
    m_messagesBefore = gpu::Device::validationMessages();
    dornel::test::installRenderCoreHooks();
    installCameraParamSource();
    InstallFrameSeams();
    g_flags = 0;
    g_contextHooks.renderFlags = [] { return g_flags; };
    dornel::test::mapStockAssets();
    Context::initStartUp();
    open();
}

void HdrTest::TearDown() {
    DestroyHDR();
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
    SFS_ClearPathMap();
    // Compared last, so messages raised while the HDR object and the context are destroyed also
    // fail the test.
    EXPECT_EQ(gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

void HdrTest::open(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"hdr test", width, height));
    ASSERT_NE(g_ShaderManager, nullptr);
    HDR::Create(true);
    ASSERT_NE(getHDR(), nullptr);
    ASSERT_TRUE(getHDR()->targetsCreated());
    placeCamera();
}

void HdrTest::placeCamera(float fov) {
    I_RenderBundle* screen = d3d11context.findRenderBundle("<screen>");
    const double position[3] = {0, 0, 0};
    const float nose[3] = {0, 1, 0}, up[3] = {0, 0, 1}, right[3] = {1, 0, 0};
    dornel::test::placeCamera(int(screen->width), int(screen->height), fov, 0.5f, 10000.0f, position, nose, up, right);
    Camera::ApplyCurrentToContext();
}

void HdrTest::refreshGlobals() {
    halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->GetConstantBuffer("cbGlobal", false));
}

// Offsets assume tightly packed rows. Channels the format lacks stay 0, alpha included, and an
// unsupported format fails the test and yields zeros.
std::vector<Rgba> HdrTest::texels(I_Texture* texture) {
    auto* t = static_cast<TTexture_D3D11*>(texture);
    std::vector<uint8_t> bytes = d3d11context.immediate().readBack(*t->resource);
    const size_t n = size_t(t->width) * t->height;
    std::vector<Rgba> out(n, Rgba{0, 0, 0, 0});
    for (size_t i = 0; i < n; ++i) {
        switch (t->format) {
        case HALFMT_R8G8B8A8:
            for (int c = 0; c < 4; ++c) out[i][c] = bytes[4 * i + c] / 255.0f;
            break;
        case HALFMT_A16B16G16R16F:
            for (int c = 0; c < 4; ++c) {
                uint16_t h;
                std::memcpy(&h, &bytes[8 * i + 2 * c], 2);
                out[i][c] = halfToFloat(h);
            }
            break;
        case HALFMT_R32F:
            std::memcpy(&out[i][0], &bytes[4 * i], 4);
            break;
        case HALFMT_R16F: {
            uint16_t h;
            std::memcpy(&h, &bytes[2 * i], 2);
            out[i][0] = halfToFloat(h);
            break;
        }
        default:
            ADD_FAILURE() << "format " << t->format;
        }
    }
    return out;
}

// values must hold at least width * height entries, row by row. An unsupported format fails the
// test and leaves the texture untouched.
void HdrTest::fill(I_Texture* texture, const std::vector<Rgba>& values) {
    const uint32_t n = texture->width * texture->height;
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < n; ++i) {
        const Rgba& v = values[i];
        switch (texture->format) {
        case HALFMT_R8G8B8A8:
            // Values outside 0..1 are clamped before scaling, as they would not fit a byte; 0.5
            // becomes 127.5 and rounds to 128.
            for (int c = 0; c < 4; ++c) bytes.push_back(uint8_t(std::lround(std::clamp(v[c], 0.0f, 1.0f) * 255)));
            break;
        case HALFMT_A16B16G16R16F:
            for (int c = 0; c < 4; ++c) {
                const uint16_t h = floatToHalf(v[c]);
                // Low byte first, the order in which texels copies the half back on a
                // little-endian machine.
                bytes.push_back(uint8_t(h & 0xFF));
                bytes.push_back(uint8_t(h >> 8));
            }
            break;
        case HALFMT_R32F: {
            uint8_t b[4];
            std::memcpy(b, &v[0], 4);
            bytes.insert(bytes.end(), b, b + 4);
            break;
        }
        case HALFMT_R16F: {
            const uint16_t h = floatToHalf(v[0]);
            bytes.push_back(uint8_t(h & 0xFF));
            bytes.push_back(uint8_t(h >> 8));
            break;
        }
        default:
            ADD_FAILURE() << "format " << texture->format;
            return;
        }
    }
    texture->SetLevelData(0, bytes.data(), texture->width, texture->height, 1, 0, HALFMT_UNKNOWN);
}

void HdrTest::fill(I_Texture* texture, const Rgba& value) {
    fill(texture, std::vector<Rgba>(size_t(texture->width) * texture->height, value));
}

std::vector<std::array<uint8_t, 4>> HdrTest::screen() {
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    const std::vector<uint8_t> bgra = dornel::test::readBgra(int(top->width), int(top->height));
    std::vector<std::array<uint8_t, 4>> out(size_t(top->width) * top->height);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i], bgra[4 * i + 3]};
    }
    return out;
}

void HdrTest::picture(const std::string& name) {
    const char* folder = std::getenv("DORNEL_PICTURES");
    if (!folder) {
        return;
    }
    I_RenderBundle* top = d3d11context.getCurrentRenderBundle();
    const int w = int(top->width), h = int(top->height);
    const std::vector<uint8_t> bgra = dornel::test::readBgra(w, h);
    std::ofstream out(fs::path(folder) / (name + ".bmp"), std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("BM", 2);
    // The pixels start after a 14-byte file header and a 40-byte info header; a 64 x 48 picture
    // makes a file of 54 + 12288 = 12342 bytes. Rows of 32-bit pixels need no padding.
    u32(54 + uint32_t(w * h * 4));
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(-h));  // top row first
    u16(1);
    u16(32);
    // The remaining info header fields; zero for compression means plain uncompressed pixels.
    for (int i = 0; i < 6; ++i) u32(0);
    out.write(reinterpret_cast<const char*>(bgra.data()), std::streamsize(bgra.size()));
}

}  // namespace corelib::testing
