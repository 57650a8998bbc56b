// The device context's targets: the screen bundle, bundles, viewports, read-back, full screen, the
// render-state value table and command flushing.
#include "context/D3D11context.h"
#include "core/Error.h"
#include "HAL/d3d11/RenderBundle.h"
#include "context/RSData11.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/TextureCodec.h"

#include <cstring>
#include <optional>

namespace corelib {

namespace gpu = dornel::platform::gpu;

I_RenderBundle* D3D11context::createRenderBundle(const char* name) { return new TRenderBundle_D3D11(name); }

// The depth texture is made before the back buffer is asked for, so a refused depth buffer leaves
// no screen bundle behind, only a warning. Both views have the swap chain's size, which means a
// caller that changes the swap chain must build the bundle again, as Resize does.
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
    // The downcast holds because createRenderBundle in this class returns a new
    // TRenderBundle_D3D11. The views are attached before the push, so the bundle is complete when
    // it goes on the stack.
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
    // Each value passes through uint32_t before it becomes a float, so a signed integer field
    // holding -1 would reach the device as about 4.29e9, not as -1.
    device.x = static_cast<float>(static_cast<uint32_t>(viewport->x));
    device.y = static_cast<float>(static_cast<uint32_t>(viewport->y));
    device.width = static_cast<float>(static_cast<uint32_t>(viewport->width));
    device.height = static_cast<float>(static_cast<uint32_t>(viewport->height));
    device.minDepth = viewport->minZ;
    device.maxDepth = viewport->maxZ;
    // deviceLock and immediate both dereference m_device, which is why the null test comes first.
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().setViewport(device);
}

void D3D11context::setFullscreen(bool fullScreen) {
    // Only a mode that changes the screen resolution may switch. Windowed modes ignore the call,
    // whatever fullScreen says.
    if (m_mode.bChangeScreenRes != 1 || !m_swapChain) {
        return;
    }
    std::string error;
    // The swap chain is asked to switch only when its state differs from the request, so a
    // repeated call does nothing. A failed switch is logged and m_mode is left alone.
    if (m_swapChain->fullScreen() != fullScreen && !m_swapChain->setFullScreen(fullScreen, error)) {
        WARNING("full screen: %s", error.c_str());
    }
}

void D3D11context::flushCommands() {
    if (m_device) {
        immediate().flush();
    }
}

namespace {

void checkRenderStateId(int id) {
    // Setter and getter share this test, so both accept 0..254 and report 255 or -1.
    if (id < 0 || id >= D3D11context::kRenderStateCount) {
        CoreERROR("render state id %d is outside 0..%d", id, D3D11context::kRenderStateCount - 1);
    }
}

/// The depth bias as stored: the value's bits as a float, times 2^-24, back to bits.
unsigned scaledDepthBias(unsigned value) {
    constexpr double kDepthBiasScale = 5.960464477539063e-8;
    float bias = 0;
    // The bits are copied, not converted: 0x3F800000 is read as 1.0f, scaled to 2^-24 and returned
    // as 0x33800000. A plain cast would take the integer's numeric value instead.
    std::memcpy(&bias, &value, sizeof bias);
    float scaled = static_cast<float>(static_cast<double>(bias) * kDepthBiasScale);
    unsigned bits = 0;
    std::memcpy(&bits, &scaled, sizeof bits);
    return bits;
}

/// A caller's query handle.
struct QueryHandle {
    // The void* given to callers points to this heap struct, whose reference keeps the device
    // query alive until releaseQuery.
    std::shared_ptr<gpu::Query> query;
};

// Only null is detected here. Any other pointer must come from createQuery and not yet have been
// released, since the cast cannot check it.
gpu::Query& queryOf(void* handle) {
    if (!handle) {
        CoreERROR("query: %s", "null query");
    }
    return *static_cast<QueryHandle*>(handle)->query;
}

/// Bound colour target pixels as blue, green, red, alpha bytes: 8-bit formats are copied, every other
/// colour format is converted (clamped to 0..1, rounded to the nearest step).
void packBgra8(gpu::Format format, unsigned width, unsigned height, const std::vector<uint8_t>& pixels,
               uint8_t* out) {
    // Widened before multiplying: 65536 x 65536 in 32 bits would wrap to 0.
    const size_t count = size_t(width) * height;
    if (format == gpu::Format::RGBA8 || format == gpu::Format::RGBA8_SRGB || format == gpu::Format::BGRA8) {
        // Red and blue trade places for the RGBA layouts, so bytes 10, 20, 30, 40 come out as 30,
        // 20, 10, 40. sRGB bytes are copied as stored, without conversion to linear.
        bool swap = format != gpu::Format::BGRA8;
        for (size_t i = 0; i < count * 4; i += 4) {
            out[i + 0] = swap ? pixels[i + 2] : pixels[i + 0];
            out[i + 1] = pixels[i + 1];
            out[i + 2] = swap ? pixels[i + 0] : pixels[i + 2];
            out[i + 3] = pixels[i + 3];
        }
        return;
    }
    gpu::FloatImage image = gpu::decode(format, width, height, pixels);
    auto byteOf = [](float v) {
        double clamped = v > 0.0f ? (v < 1.0f ? v : 1.0) : 0.0;  // NaN becomes 0
        // Adding 0.5 before the cast truncates gives rounding: 0.5 becomes 128.0 and stores 128,
        // while 1.0 becomes 255.5 and stores 255, so the result fits a byte.
        return static_cast<uint8_t>(clamped * 255.0 + 0.5);   // in double: 0.9f stays below 229.5
    };
    for (size_t i = 0; i < count; ++i) {
        const gpu::Rgba& p = image.pixels[i];
        out[4 * i + 0] = byteOf(p[2]);
        out[4 * i + 1] = byteOf(p[1]);
        out[4 * i + 2] = byteOf(p[0]);
        out[4 * i + 3] = byteOf(p[3]);
    }
}

}  // namespace

void D3D11context::setRenderState(int id, unsigned value) {
    checkRenderStateId(id);
    // The table is allocated on the first write and filled with the unset value, so ids nobody
    // wrote read the same before and after that point.
    if (!m_renderStates) {
        m_renderStates = std::make_unique<unsigned[]>(kRenderStateCount);
        std::fill_n(m_renderStates.get(), kRenderStateCount, kRenderStateUnset);
    }
    // For the depth bias, getRenderState returns the scaled bits and not the value passed in.
    // Writing back what was read would therefore scale it a second time.
    m_renderStates[id] = id == kRenderStateDepthBias && value != 0 ? scaledDepthBias(value) : value;
}

unsigned D3D11context::getRenderState(int id) {
    checkRenderStateId(id);
    return m_renderStates ? m_renderStates[id] : kRenderStateUnset;
}

I_RSData* D3D11context::createStateBlock(const MatRenderState_t* state) {
    // The unique_ptr frees the block if build throws. After release the caller holds the raw
    // pointer.
    auto block = std::make_unique<RSData11>();
    block->build(state);
    return block.release();
}

// ---- queries -------------------------------------------------------------------------------------------------------

void* D3D11context::createQuery() {
    if (!m_device) {
        return nullptr;
    }
    auto handle = std::make_unique<QueryHandle>();
    try {
        handle->query = m_device->createQuery();
    } catch (const gpu::GpuError& error) {
        WARNING("occlusion query: %s", error.what());
        return nullptr;
    }
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    // An empty begin and end pair issues the query at once, so asking for a result before the
    // first beginQuery still refers to a query that has ended.
    immediate().begin(*handle->query);
    immediate().end(*handle->query);
    return handle.release();
}

void D3D11context::beginQuery(void* query) {
    gpu::Query& q = queryOf(query);
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().begin(q);
}

void D3D11context::endQuery(void* query) {
    gpu::Query& q = queryOf(query);
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().end(q);
}

bool D3D11context::isQueryReady(void* query) {
    gpu::Query& q = queryOf(query);
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    // Only polls: unlike getQueryResult, it never waits for the device.
    return immediate().queryResult(q).has_value();
}

uint64_t D3D11context::getQueryResult(void* query) {
    gpu::Query& q = queryOf(query);
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    std::optional<uint64_t> result = immediate().queryResult(q);
    if (!result) {
        immediate().finish();  // asked early: wait for the device rather than spin
        result = immediate().queryResult(q);
    }
    // The 0 returned here looks the same as a real count of zero. Only the warning tells them
    // apart.
    if (!result) {
        WARNING("occlusion query: %s", "no result after the device finished");
        return 0;
    }
    return *result;
}

// Null is accepted here, because deleting a null pointer does nothing, whereas the other query
// calls report it.
void D3D11context::releaseQuery(void* query) { delete static_cast<QueryHandle*>(query); }

gpu::Mapped D3D11context::mapResource(Texture& texture, uint32_t level, uint32_t slice, gpu::MapMode mode) {
    // The lock covers the map call alone and is released on return, not held until unmapResource.
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    return immediate().map(texture, level, slice, mode);
}

void D3D11context::unmapResource(Texture& texture, uint32_t level, uint32_t slice) {
    std::unique_lock<std::recursive_mutex> hold = deviceLock();
    immediate().unmap(texture, level, slice);
}

// ---- read-back -------------------------------------------------------------------------------------------------------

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
    const gpu::FormatInfo& info = gpu::formatInfo(desc.format);
    // Depth, integer and compressed formats are turned away here because packBgra8 handles only
    // plain colour formats.
    if (desc.format == gpu::Format::Unknown || info.depth || info.integer || gpu::isCompressed(desc.format)) {
        WARNING("RT has unknown format");
        return;
    }
    // The size must match exactly, as nothing is scaled or cropped. dest has to hold width *
    // height * 4 bytes, for example 8294400 for 1920 x 1080.
    if (desc.width != width || desc.height != height) {
        WARNING("RT Size mismatch");
        return;
    }
    std::vector<uint8_t> pixels;
    try {
        // The lock lasts only for the copy from the device. The conversion below works on the
        // local vector after it is released.
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        pixels = immediate().readBack(*texture);
    } catch (const gpu::GpuError& error) {
        WARNING("readRenderTarget: %s", error.what());  // no copy to read from: dest stays as it was
        return;
    }
    packBgra8(desc.format, width, height, pixels, static_cast<uint8_t*>(dest));
}

}  // namespace corelib
