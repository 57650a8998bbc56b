// The start-up frame, the clears and the frame hooks of the device context.
#include "context/ContextEvents.h"
#include "context/ContextHooks.h"
#include "render/RenderSettings.h"
#include "context/D3D11context.h"
#include "context/DeviceResources.h"
#include "context/SplashLayout.h"
#include "core/Error.h"
#include "HAL/d3d11/RenderBundle.h"

#include <cfenv>

namespace corelib {

namespace {

constexpr int kStateFirst = 137;
constexpr int kStateSecond = 22;

}  // namespace

// The order matters: the shader manager's hook runs before the base restore step, which makes the
// null pixel shaders. The splash comes after that step but before `restoreAll`, so in full screen
// a frame is presented before the registered accessors do their restoring.
void D3D11context::created(const char* const* splashImages, int count) {
    m_created = 1;
    setRenderState(kStateFirst, 0);
    setRenderState(kStateSecond, 1);
    callHook(g_contextHooks.createVertexArrayManager);
    callHook(g_contextHooks.createShaderManager);
    restoreBaseDeviceObjects();
    if (m_mode.bChangeScreenRes == 1) {
        drawSplash(splashImages, count);
    }
    accessorContext::restoreAll();
}

void D3D11context::drawSplash(const char* const* splashImages, int count) {
    if (I_SplashPainter* painter = g_contextHooks.splash) {
        // Stays true even when every image then fails to load, so the plain quad below is drawn
        // only when no images were asked for.
        bool textured = splashImages && count > 0;
        painter->begin(textured);
        std::vector<void*> textures;
        std::vector<SplashImageSize> sizes;
        for (int i = 0; textured && i < count; ++i) {
            SplashImageSize size;
            // Texture and size are pushed together, so index i means the same image in both lists.
            // If the second of three images fails, the third takes index 1 in each.
            if (void* texture = painter->loadImage(splashImages[i], &size.width, &size.height)) {
                textures.push_back(texture);  // an image that fails to load is skipped
                sizes.push_back(size);
            }
        }
        if (!textured) {
            const float bias[4] = {1, 1, 1, 1};
            const float offset[4] = {0, 0, 0, 0};
            painter->draw(bias, offset, nullptr);
        } else {
            std::vector<SplashPlacement> placements = splashLayout(sizes, m_mode.cx, m_mode.cy);
            // Placements index straight into `textures`, so `splashLayout` must keep the order of
            // `sizes` and return no more entries than it was given.
            for (size_t i = 0; i < placements.size(); ++i) {
                painter->draw(placements[i].bias, placements[i].offset, textures[i]);
            }
        }
        painter->end(textures.data(), static_cast<int>(textures.size()));
    }
    // Runs without a painter too, so full-screen creation swaps once in either case.
    flushCommands();
    SwapBuffers();
}

// ---- clears ------------------------------------------------------------------------------------------------------

void D3D11context::clear(bool color, float r, float g, float b, float a, bool depth, float z, bool stencil) {
    auto* bundle = static_cast<TRenderBundle_D3D11*>(getCurrentRenderBundle());
    if (!bundle || !m_device) {
        return;
    }
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    if (color && bundle->colorViews[0]) {
        immediate().clearTarget(*bundle->colorViews[0], {r, g, b, a});
    }
    if (depth || stencil) {
        if (bundle->depthView) {
            // Takes the device lock a second time on the same thread, which only a recursive mutex
            // allows.
            std::unique_lock<std::recursive_mutex> again = deviceLock();
            // Depth is stored reversed: a caller's z of 1 clears to 0, and 0.25 clears to 0.75.
            // `clearRectangle` turns its z round the same way, so both clears agree.
            float value = static_cast<float>(1.0 - static_cast<double>(z));
            immediate().clearDepth(*bundle->depthView, depth, value, stencil, 0);
        } else {
            WARNING("m_depthStencilSurface==0");
        }
    }
}

void D3D11context::clearRectangle(float x, float y, float width, float height, bool color, float r, float g, float b,
                                  float a, bool depth, float z, bool stencil) {
    I_RenderBundle* bundle = getCurrentRenderBundle();
    if (!bundle || (!color && !depth)) {
        return;
    }
    float targetHeight = static_cast<float>(bundle->height);
    ViewportRecord saved = m_viewport;
    // The caller's y counts from the bottom edge, the viewport's from the top. On a target 720
    // high, y 100 with height 200 gives a top of 720 - 300 = 420.
    ViewportRecord area{static_cast<int32_t>(x), static_cast<int32_t>(targetHeight - (y + height)),
                        static_cast<int32_t>(width), static_cast<int32_t>(height), 0.0f, 1.0f};
    applyViewport(&area);
    if (g_contextHooks.quadClear) {
        g_contextHooks.quadClear(r, g, b, a, color, depth, static_cast<float>(1.0 - static_cast<double>(z)));
    }
    // Puts back the copy taken before `applyViewport`, so later drawing isn't confined to the
    // rectangle.
    setViewport(&saved);
}

// ---- frame hooks -------------------------------------------------------------------------------------------------

void D3D11context::paintBlack() {
    // Both are needed: the clear goes through the device, and the view it clears belongs to the
    // swap chain.
    if (!m_device || !m_swapChain) {
        return;
    }
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().clearTarget(*m_swapChain->backBufferView(), {0.0f, 0.0f, 0.0f, 1.0f});
    m_swapChain->present(false);
}

void D3D11context::PrePreRenders() { callHook(g_contextHooks.beginFrame); }

// The flag word is read after the end-frame event, so a flag changed by a subscriber can already
// decide this frame's overlay. The overlay is drawn before the statistics are reset; the other way
// round it would show the emptied counts.
void D3D11context::PostRenders() {
    callHook(g_contextHooks.processTextureCache, 0);
    callHook(g_contextHooks.applyRenderFlags);
    std::feclearexcept(FE_ALL_EXCEPT);
    g_EndFrameEvent.raise();
    callHook(g_contextHooks.clearGroundMaskLists);
    if (renderFlagWord() & kTexShowStats) {
        callHook(g_contextHooks.drawStatsOverlay);
    }
    callHook(g_contextHooks.resetFrameStats);
}

void D3D11context::renderClearStates() { callHook(g_contextHooks.unbindPixelResources); }

}  // namespace corelib
