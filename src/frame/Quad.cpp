/*
 * Keeps one vertex and one index buffer for a quad covering clip space and draws it with whatever
 * shader is bound. The buffers follow the device: construction registers the object with release
 * and restore callbacks, and Restore rebuilds both from the constant tables below. Draw does
 * nothing until they exist.
 */
#include "frame/Quad.h"

#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"

namespace corelib {
namespace gpu = dornel::platform::gpu;

namespace {

struct QuadVertex {
    float position[4];
    float uv[2];
};
// Clip-space y points up while v points down, so the top-left corner (-1, 1) gets texture
// coordinate (0, 0). Each vertex is six floats, which must stay equal to kStride, 24 bytes.
constexpr QuadVertex kVertices[4] = {
    {{-1, 1, 0, 1}, {0, 0}},
    {{-1, -1, 0, 1}, {0, 1}},
    {{1, -1, 0, 1}, {1, 1}},
    {{1, 1, 0, 1}, {1, 0}},
};
constexpr uint16_t kIndices[Quad::kIndexCount] = {0, 1, 2, 0, 2, 3};

std::unique_ptr<Quad>& globalQuad() {
    static std::unique_ptr<Quad> quad;
    return quad;
}

std::shared_ptr<gpu::Buffer> makeBuffer(gpu::Device& device, uint32_t bind, const void* data, uint32_t bytes) {
    gpu::BufferDesc desc;
    desc.size = bytes;
    desc.bind = bind;
    desc.usage = gpu::Usage::Default;
    return device.createBuffer(desc, data);
}

}  // namespace

Quad::Quad() : accessorContext(kPriority) {
    Register();
    node().target = this;
    node().release = [](void* quad) { static_cast<Quad*>(quad)->Release(); };
    node().restore = [](void* quad) { static_cast<Quad*>(quad)->Restore(); };
    // With a device already present the buffers are made at once; otherwise they wait for the
    // restore callback.
    if (d3d11context.device()) {
        Restore();
    }
}

Quad::~Quad() {
    Release();
    Unregister();
}

bool Quad::Restore() {
    // Dropping the old buffers first means a failed restore leaves none from an earlier device.
    Release();
    gpu::Device* device = d3d11context.device();
    if (!device) {
        return false;
    }
    m_vb = makeBuffer(*device, gpu::Bind::Vertex, kVertices, sizeof kVertices);
    m_ib = makeBuffer(*device, gpu::Bind::Index, kIndices, sizeof kIndices);
    return exists();
}

void Quad::Release() {
    m_vb.reset();
    m_ib.reset();
}

void Quad::Draw(DrawPass* state) {
    if (!exists() || !d3d11context.device()) {
        return;
    }
    if (state) {
        state->activate();
    }
    GetRenderQueue().SelectVertexFormat(kVertexFormat);
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setVertexBuffer(0, m_vb, kStride, 0);
    // The false flag selects 16-bit indices, matching the uint16_t table.
    immediate.setIndexBuffer(m_ib, false);
    immediate.setTopology(gpu::Topology::Triangles);
    immediate.drawIndexed(kIndexCount, 0, 0);
}

Quad& Quad::GetOrCreate() {
    std::unique_ptr<Quad>& quad = globalQuad();
    if (!quad) {
        quad = std::make_unique<Quad>();
    }
    return *quad;
}

Quad* Quad::Get() { return globalQuad().get(); }

void Quad::Destroy() { globalQuad().reset(); }

}  // namespace corelib
