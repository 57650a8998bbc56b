/*
 * Gives each sky test an offscreen device, a placed camera and the drawn picture as plain
 * integers. SetUp builds on the file fixture: it saves the global context hooks, installs the
 * render core's, maps the user folder and only then opens the context and clears the target;
 * TearDown goes back in the reverse order. The pixel helpers go through pixels(), which reads the
 * whole screen on each call, so a test that looks at many pixels should fetch the vector once.
 */
#include "SkyDeviceFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace skytest {

using namespace corelib;

void SkyDeviceTest::SetUp() {
    SkyFilesTest::SetUp();
    // Taken before the install below, so that TearDown puts the hooks back as they were before
    // this test.
    m_savedHooks = g_contextHooks;
    dornel::test::installRenderCoreHooks();
    dornel::test::mapFolders(u"user", {m_folder.path() / "user"});
    Context::initStartUp();
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"sky test", kWidth, kHeight));
    ASSERT_TRUE(d3d11context.isCreated());
    setSkyLevel(2);
    clearTarget();
}

void SkyDeviceTest::TearDown() {
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
    SkyFilesTest::TearDown();
}

void SkyDeviceTest::look(const float forward[3], const float up[3], double height, float fov, float zFar) {
    const double position[3] = {0, 0, height};
    dornel::test::placeCamera(kWidth, kHeight, fov, 1.0f, zFar, position, forward, up);
    Camera::ApplyCurrentToContext();
}

void SkyDeviceTest::clearTarget() { d3d11context.clear(true, 0, 0, 0, 0, true, 1.0f, false); }

std::vector<Pixel> SkyDeviceTest::pixels() const {
    const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
    std::vector<Pixel> out(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        out[i] = Pixel{p[2], p[1], p[0], p[3]};  // blue first
    }
    return out;
}

void SkyDeviceTest::savePicture(const char* name) const {
    const char* folder = std::getenv("DORNEL_SKY_PICTURES");
    if (!folder) {
        return;
    }
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    // Binary PPM: a text header with the size and the largest value, then three bytes a pixel;
    // alpha is dropped.
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (const Pixel& p : pixels()) {
        out.put(char(p.r)).put(char(p.g)).put(char(p.b));
    }
}

Pixel SkyDeviceTest::mean(int x0, int y0, int x1, int y1) const {
    const std::vector<Pixel> all = pixels();
    Pixel sum{0, 0, 0, 0};
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Pixel& p = all[size_t(y) * kWidth + x];
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
            sum.a += p.a;
            ++n;
        }
    }
    // The edges x1 and y1 are left out, the division drops the fraction, and an empty rectangle
    // gives zeros instead of dividing by zero.
    return n ? Pixel{sum.r / n, sum.g / n, sum.b / n, sum.a / n} : sum;
}

I_Texture* SkyDeviceTest::screenTexture(HALFORMAT format, const void* texel, size_t bytes, const char* name) {
    std::vector<uint8_t> data(size_t(kWidth) * kHeight * bytes);
    // Steps by whole texels, so bytes must be the texel size of the format: 4 bytes a texel make
    // 64 x 48 x 4 = 12288 bytes.
    for (size_t i = 0; i < data.size(); i += bytes) {
        std::memcpy(&data[i], texel, bytes);
    }
    HALTexSamplerState sampler;
    sampler.mipFilter = HALTMIPFILTER_NONE;
    I_Texture* t = TexMan->CreateTexture2(HALTEXTURE_2D, 1, kWidth, kHeight, 1, format, 0, sampler, name);
    t->SetLevelData(0, data.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
    return t;
}

}  // namespace skytest
