/*
 * Drives the one static device context for tests: creates it at a far-off window position, maps
 * asset folders, reads colour and depth back to the CPU and places the main camera. The
 * createOffscreen overloads do the work and return an error text, which openOffscreen turns into a
 * fatal test failure. Hooks and path roots are set by separate calls, which the fixtures make
 * before opening. The readers need an open context, and the colour ones all go through readBgra.
 */
#include "support/OffscreenContext.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace dornel::test {
namespace {

/// Left and top far off every desktop: the window is centred, and off screen there is none.
constexpr int kCentred = -2000;

/// The current target a pixel a word, 0xAARRGGBB, or 0xRRGGBB without the alpha.
std::vector<uint32_t> readWords(int width, int height, bool withAlpha) {
    const std::vector<uint8_t> bytes = readBgra(width, height);
    std::vector<uint32_t> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        const uint32_t alpha = withAlpha ? uint32_t(p[3]) << 24 : 0u;
        // Bytes 10 20 30 FF (hex; blue, green, red, alpha) become 0xFF302010, or 0x00302010
        // without the alpha.
        out[i] = alpha | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return out;
}

}  // namespace

corelib::ContextMode windowedMode(int width, int height, bool resizable) {
    // Value initialisation zeroes the mode's members that are not set below.
    corelib::ContextMode mode{};
    mode.cx = width;
    mode.cy = height;
    mode.bpp = 32;
    mode.frequency = 60;
    mode.bEnableResize = resizable ? 1 : 0;
    mode.bEnableClose = resizable ? 1 : 0;
    return mode;
}

const char* createOffscreen(const char16_t* title, corelib::ContextMode mode) {
    corelib::ContextCaps caps{};
    // Set before creation and left set when creation fails; closeOffscreen resets it to null.
    corelib::context = &corelib::d3d11context;
    if (const char* error = corelib::d3d11context.create(title, &mode, &caps, kCentred, kCentred)) {
        return error;
    }
    corelib::d3d11context.createdNoSplash();
    return nullptr;
}

const char* createOffscreen(const char16_t* title, int width, int height) {
    return createOffscreen(title, windowedMode(width, height));
}

void openOffscreen(const char16_t* title, corelib::ContextMode mode) {
    const char* error = createOffscreen(title, mode);
    // A fatal assertion returns from this function only, so a caller that goes on must check for
    // the failure itself.
    ASSERT_EQ(error, nullptr) << error;
}

void openOffscreen(const char16_t* title, int width, int height) {
    openOffscreen(title, windowedMode(width, height));
}

void closeOffscreen() {
    corelib::d3d11context.destroy(true);
    corelib::context = nullptr;
}

void installRenderCoreHooks() {
    corelib::InstallShaderHooks();
    corelib::InstallTextureManagerHooks();
    corelib::InstallVertexArrayHooks();
    corelib::TRenderManager::InstallContextHooks();
    corelib::InstallHdrHooks();
}

void mapStockAssets(const char16_t* root) {
    mapFolders(root, {std::filesystem::current_path() / "assets" / std::u16string(root)});
}

void mapFolders(const char16_t* root, const std::vector<std::filesystem::path>& folders) {
    // All strings are built before any pointer is taken, because growing this vector moves its
    // strings and could leave earlier c_str() pointers dangling. The pointers are valid only until
    // this function returns.
    std::vector<std::u16string> names;
    for (const std::filesystem::path& folder : folders) {
        names.push_back(folder.u16string());
    }
    std::vector<const char16_t*> dirs;
    for (const std::u16string& name : names) {
        dirs.push_back(name.c_str());
    }
    SFS_SetPathMap(root, u"", dirs.data(), static_cast<int>(dirs.size()));
}

std::vector<uint8_t> readBgra(int width, int height) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    corelib::d3d11context.readRenderTarget(width, height, bytes.data());
    return bytes;
}

std::vector<uint32_t> readRgb(int width, int height) { return readWords(width, height, false); }

std::vector<uint32_t> readArgb(int width, int height) { return readWords(width, height, true); }

// Reads back the whole depth texture for one value, treating it as tightly packed 32-bit floats.
// At width 64, pixel (3, 2) is texel 131, at byte 524. The pixel must lie inside the target.
float readDepth(int x, int y) {
    auto* top = static_cast<corelib::TRenderBundle_D3D11*>(corelib::d3d11context.getCurrentRenderBundle());
    const std::vector<uint8_t> all = corelib::d3d11context.immediate().readBack(*top->depthView->texture());
    float value = 0;
    std::memcpy(&value, &all[(static_cast<size_t>(y) * top->width + x) * sizeof value], sizeof value);
    return value;
}

// The alpha counts as well: opaque black is 0xFF000000 from readArgb and is counted, but 0 from
// readRgb and is not.
int countNonZero(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) {
        n += p != 0 ? 1 : 0;
    }
    return n;
}

// pixels is row-major, and the rectangle must lie inside the picture. A reversed range, such as x0
// = 5 and x1 = 4, counts nothing.
int countNonZero(const std::vector<uint32_t>& pixels, int width, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            n += pixels[static_cast<size_t>(y) * width + x] != 0 ? 1 : 0;
        }
    }
    return n;
}

void placeCamera(int width, int height, float fov, float zNear, float zFar, const double eye[3], const float nose[3],
                 const float up[3], const float* right) {
    corelib::Camera& cam = corelib::Cam;
    // The same full rectangle is passed for both areas, with a depth range of 0 to 1. Changing the
    // camera here does not reach the context; HdrTest::placeCamera applies it in a separate step.
    cam.SetViewport(1.0f, width, height, 0, 0, width, height, 0, 0, width, height, 0.0f, 1.0f);
    cam.SetProjection_Perspective(fov, zNear, zFar);
    cam.SetPos(eye, nose, up, 0, right);
}

}  // namespace dornel::test
