#include "context/ContextCaptureHost.h"

#include "HAL/d3d11/RenderBundle.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "platform/gpu/Texture.h"

namespace corelib {

bool ContextCaptureHost::IsCreated() const { return context && context->isCreated(); }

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

void ContextCaptureHost::Preview(void*, int, int, const uint8_t*) {}

void ContextCaptureHost::ShowError(void*, const char* text) {
    showMessageBox(text, "", BoxButtons::Ok);
}

ContextCaptureHost& contextCaptureHost() {
    static ContextCaptureHost host;
    return host;
}

}  // namespace corelib
