// The device context's targets: the screen bundle, bundles, viewports, read-back, full screen, the
// render-state value table and command flushing.
#include "context/D3D11context.h"
#include "core/Error.h"
#include "HAL/d3d11/RenderBundle.h"
#include "platform/gpu/GpuError.h"

#include <cstring>

namespace corelib {

namespace gpu = dornel::platform::gpu;

I_RenderBundle* D3D11context::createRenderBundle(const char* name) { return new TRenderBundle_D3D11(name); }

void D3D11context::createScreenBundle(const ContextMode*) {
    if (!m_device || !m_swapChain) {
        return;
    }
    std::shared_ptr<gpu::DepthView> depthView;
    try {
        gpu::TextureDesc desc;
        desc.width = m_swapChain->width();
        desc.height = m_swapChain->height();
        desc.format = gpu::Format::D32F;
        desc.bind = gpu::Bind::DepthStencil;
        m_screenDepth = m_device->createTexture(desc);
        depthView = m_device->createDepthView(m_screenDepth);
    } catch (const gpu::GpuError& error) {
        WARNING("screen depth buffer: %s", error.what());
        m_screenDepth.reset();
        return;
    }
    std::shared_ptr<gpu::TargetView> backBuffer = m_swapChain->backBufferView();
    if (!backBuffer) {
        return;
    }
    auto* bundle = static_cast<TRenderBundle_D3D11*>(createRenderBundle("<screen>"));
    addRenderBundle(bundle);
    m_screenBundle = bundle;
    bundle->SetColorView(std::move(backBuffer));
    bundle->SetDepthView(std::move(depthView));
    pushRenderBundle(bundle);
}

void D3D11context::applyViewport(const ViewportRecord* viewport) {
    if (!m_device) {
        return;
    }
    gpu::Viewport device;
    device.x = static_cast<float>(static_cast<uint32_t>(viewport->x));
    device.y = static_cast<float>(static_cast<uint32_t>(viewport->y));
    device.width = static_cast<float>(static_cast<uint32_t>(viewport->width));
    device.height = static_cast<float>(static_cast<uint32_t>(viewport->height));
    device.minDepth = viewport->minZ;
    device.maxDepth = viewport->maxZ;
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().setViewport(device);
}

void D3D11context::setFullscreen(bool fullScreen) {
    if (m_mode.bChangeScreenRes != 1 || !m_swapChain) {
        return;
    }
    std::string error;
    if (m_swapChain->fullScreen() != fullScreen && !m_swapChain->setFullScreen(fullScreen, error)) {
        WARNING("full screen: %s", error.c_str());
    }
}

void D3D11context::flushCommands() {
    if (m_device) {
        immediate().flush();
    }
}

void D3D11context::setRenderState(int id, unsigned value) {
    if (id < 0 || id >= kRenderStateCount) {
        CoreERROR("HAL Error: %s: %s(%d)", "render state id out of range", "context\\d3d11context", id);
    }
    if (!m_renderStates) {
        m_renderStates = std::make_unique<unsigned[]>(kRenderStateCount);
        std::fill_n(m_renderStates.get(), kRenderStateCount, kRenderStateUnset);
    }
    m_renderStates[id] = value;
}

unsigned D3D11context::getRenderState(int id) {
    if (id < 0 || id >= kRenderStateCount) {
        CoreERROR("HAL Error: %s: %s(%d)", "render state id out of range", "context\\d3d11context", id);
    }
    return m_renderStates ? m_renderStates[id] : kRenderStateUnset;
}

void D3D11context::readRenderTarget(unsigned width, unsigned height, void* dest) {
    auto* bundle = static_cast<TRenderBundle_D3D11*>(getCurrentRenderBundle());
    if (!bundle || !bundle->colorViews[0] || !m_device) {
        WARNING("RT has unknown dimension");
        return;
    }
    const std::shared_ptr<gpu::Texture>& texture = bundle->colorViews[0]->texture();
    const gpu::TextureDesc& desc = texture->desc();
    if (desc.kind != gpu::TextureKind::Tex2D) {
        WARNING("RT has unknown dimension");
        return;
    }
    if (desc.format != gpu::Format::RGBA8 && desc.format != gpu::Format::BGRA8) {
        WARNING("RT has unknown format");
        return;
    }
    if (desc.width != width || desc.height != height) {
        WARNING("RT Size mismatch");
        return;
    }
    std::vector<uint8_t> pixels = immediate().readBack(*texture);
    auto* out = static_cast<uint8_t*>(dest);
    bool swap = desc.format == gpu::Format::RGBA8;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        out[i + 0] = swap ? pixels[i + 2] : pixels[i + 0];
        out[i + 1] = pixels[i + 1];
        out[i + 2] = swap ? pixels[i + 0] : pixels[i + 2];
        out[i + 3] = pixels[i + 3];
    }
}

}  // namespace corelib
