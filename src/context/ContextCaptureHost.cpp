/*
 * Answers the capture code's questions about the frame from the current context, its bound render
 * bundle and the hook table, and draws a captured picture into one of the program's windows.
 * Reading pixels and asking for a capture surface need a created context, while the HDR query
 * needs only its hook. A request that can't be met gives false, null or a zero size.
 */
#include "context/ContextCaptureHost.h"

#include "HAL/d3d11/RenderBundle.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "platform/gpu/Texture.h"
#include "platform/window/Window.h"

#include <string>
#include <vector>

namespace corelib {

bool ContextCaptureHost::IsCreated() const { return context && context->isCreated(); }

// Tests only that a context exists, not that it is created, so a context not yet created still
// reports the size in its mode.
void ContextCaptureHost::DisplaySize(int* width, int* height) const {
    *width = context ? context->mode().cx : 0;
    *height = context ? context->mode().cy : 0;
}

bool ContextCaptureHost::ReadBack(int width, int height, uint8_t* pixels) {
    namespace gpu = dornel::platform::gpu;
    if (!IsCreated() || width < 1 || height < 1) {
        return false;
    }
    auto* bundle = static_cast<TRenderBundle_D3D11*>(context->getCurrentRenderBundle());
    if (!bundle || !bundle->colorViews[0]) {
        return false;
    }
    const gpu::TextureDesc& desc = bundle->colorViews[0]->texture()->desc();
    // The size must match exactly: asking for 1920 x 1080 while a 1280 x 720 target is bound
    // returns false and leaves `pixels` untouched. The casts can't wrap, because sizes below 1
    // were refused above.
    bool plain = desc.format == gpu::Format::RGBA8 || desc.format == gpu::Format::BGRA8;
    if (!plain || desc.kind != gpu::TextureKind::Tex2D || desc.width != static_cast<uint32_t>(width) ||
        desc.height != static_cast<uint32_t>(height)) {
        return false;
    }
    context->readRenderTarget(static_cast<unsigned>(width), static_cast<unsigned>(height), pixels);
    return true;
}

void* ContextCaptureHost::CaptureSurface(int width, int height) {
    return IsCreated() && g_contextHooks.captureSurface ? g_contextHooks.captureSurface(width, height) : nullptr;
}

HdrCapture* ContextCaptureHost::Hdr() { return g_contextHooks.hdrCapture ? g_contextHooks.hdrCapture() : nullptr; }

void ContextCaptureHost::Preview(void* window, int width, int height, const uint8_t* bottomFirst) {
    namespace platformWindow = dornel::platform::window;
    static void* s_refused = nullptr;  // a handle refused once is not reported again
    platformWindow::Window* target = platformWindow::Window::fromNative(window);
    if (!target) {
        // `s_refused` starts null, so a null handle that resolves to no window is dropped without
        // a warning.
        if (window != s_refused) {
            WARNING("Capture: the preview window %p is no window of this program", window);
            s_refused = window;
        }
        return;
    }
    if (width < 1 || height < 1 || !bottomFirst) {
        return;
    }
    // The capture's rows run from the bottom, blue first; the window takes top rows first, red first.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> rgba(row * size_t(height));
    for (int y = 0; y < height; ++y) {
        // With height 3, output row 0 reads source row 2, row 1 reads row 1 and row 2 reads row 0.
        const uint8_t* from = bottomFirst + size_t(height - 1 - y) * row;
        uint8_t* to = rgba.data() + size_t(y) * row;
        for (size_t x = 0; x < row; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }
    std::string error;
    // The draw is tried on every call; only the repeated warning is held back, which is why the
    // handle is compared last.
    if (!target->presentPixels(rgba, width, height, error, false) && window != s_refused) {
        WARNING("Capture: can't draw the preview: %s", error.c_str());
        s_refused = window;
    }
}

void ContextCaptureHost::ShowError(void*, const char* text) {
    showMessageBox(text, "", BoxButtons::Ok);
}

ContextCaptureHost& contextCaptureHost() {
    // Built on the first call, so the host doesn't depend on the order of static initialisers.
    static ContextCaptureHost host;
    return host;
}

}  // namespace corelib
