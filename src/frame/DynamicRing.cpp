/*
 * Hands out stretches of one dynamic GPU buffer for per-frame writing. Alloc picks the place and
 * map mode, and lock maps the buffer and notes the size. The offset stays at the start of that
 * stretch until Advance, so a caller that needs it must read it first.
 */
#include "frame/DynamicRing.h"

#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"

#include <algorithm>

namespace corelib {
namespace gpu = dornel::platform::gpu;

bool DynamicRing::CreateVertexRing(uint32_t bytes) { return create(Kind::Vertex, bytes); }

bool DynamicRing::CreateIndexRing(uint32_t bytes) { return create(Kind::Index, bytes); }

bool DynamicRing::create(Kind kind, uint32_t bytes) {
    gpu::Device* device = d3d11context.device();
    if (!device || bytes == 0) {
        return false;
    }
    gpu::BufferDesc desc;
    desc.size = bytes;
    desc.usage = gpu::Usage::Dynamic;
    desc.bind = kind == Kind::Vertex ? gpu::Bind::Vertex : gpu::Bind::Index;
    desc.cpuAccess = gpu::CpuAccess::Write;
    m_buffer = device->createBuffer(desc);
    if (!m_buffer) {
        return false;
    }
    m_kind = kind;
    m_device = d3d11context.deviceHandle();
    m_size = bytes;
    m_offset = 0;
    m_last = 0;
    m_locked = false;
    return true;
}

void DynamicRing::Release() {
    // An expired handle means the device is gone, so there is nothing left to unmap on.
    if (m_locked && m_buffer && !m_device.expired()) {
        d3d11context.immediate().unmap(*m_buffer);
    }
    m_buffer.reset();
    m_device.reset();
    m_size = m_offset = m_last = 0;
    m_locked = false;
}

void* DynamicRing::lock(uint32_t bytes, bool discard) {
    gpu::Mapped mapped =
        d3d11context.immediate().map(*m_buffer, discard ? gpu::MapMode::WriteDiscard : gpu::MapMode::WriteNoOverwrite);
    if (!mapped.data) {
        CoreERROR("Can't lock vertex buffer");
    }
    m_locked = true;
    m_last = bytes;
    return static_cast<uint8_t*>(mapped.data) + m_offset;
}

void* DynamicRing::Alloc(uint32_t bytes) {
    // A buffer made on another device cannot be used with the current context, so it counts as
    // absent.
    if (!m_buffer || m_device.lock() != d3d11context.deviceHandle()) {
        return nullptr;
    }
    if (bytes > m_size) {
        // A 1000-byte ring asked for 1500 grows to 2000, asked for 5000 to 5000; the doubling
        // saturates instead of wrapping.
        const uint32_t grown = std::max(bytes, m_size > UINT32_MAX / 2 ? UINT32_MAX : m_size * 2);
        const uint32_t grownCount = m_grown + 1;
        if (!create(m_kind, grown)) {
            return nullptr;
        }
        m_grown = grownCount;
    }
    bool discard = m_offset == 0;
    // Subtracting avoids overflow in offset plus bytes. With size 1000 and offset 900, a request
    // for 200 finds 100 left and restarts at 0.
    if (m_size - m_offset < bytes) {
        m_offset = 0;
        discard = true;
    }
    return lock(bytes, discard);
}

void* DynamicRing::AllocAtStart(uint32_t bytes) {
    if (!m_buffer || bytes > m_size) {
        return nullptr;
    }
    m_offset = 0;
    return lock(bytes, true);
}

void DynamicRing::Unlock() {
    if (m_locked) {
        d3d11context.immediate().unmap(*m_buffer);
        m_locked = false;
    }
}

void DynamicRing::BindAndAdvance(int stream, uint32_t stride) {
    Unlock();
    if (stream >= 0 && m_buffer) {
        // Binding must precede Advance, while m_offset still points at the data just written.
        d3d11context.immediate().setVertexBuffer(static_cast<uint32_t>(stream), m_buffer, stride, m_offset);
    }
    Advance();
}

}  // namespace corelib
