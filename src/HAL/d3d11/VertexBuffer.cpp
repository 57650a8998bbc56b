/*
 * Wraps device buffers for vertices and indices, deriving the device's usage and map mode from HAL
 * flag bits. Create is the entry: it drops a buffer that is too small, makes a new one, or refills
 * the present one, through SetData when it is static and through Lock, memcpy and Unlock when it
 * is dynamic. Helpers in the unnamed namespace do the device work for both classes and catch the
 * device's GpuError exceptions. The range checks compare against m_size, which is set along with
 * m_buffer, so Create with a non-zero size must come before SetData or Lock.
 */
#include "HAL/d3d11/VertexBuffer.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/GpuError.h"
#include "render/RenderStats.h"

#include <cstring>

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

constexpr const char* kHalError = "HAL Error: %s: %s(%d)";
constexpr const char* kVertexSource = "HAL\\d3d11\\TVertexBuffer_D3D11";
constexpr const char* kIndexSource = "HAL\\d3d11\\TIndexBuffer_D3D11";
// These numbers fill the last field of kHalError. They are constants rather than __LINE__, so
// editing this file leaves the reported text unchanged.
constexpr int kVertexCreateLine = 104;
constexpr int kVertexLockLine = 184;
constexpr int kIndexReleaseLine = 41;
constexpr int kIndexCreateLine = 73;
constexpr int kIndexLockLine = 145;

enum MapType : int { kMapRead = 1, kMapWrite = 2, kMapReadWrite = 3, kMapDiscard = 4, kMapNoOverwrite = 5 };

gpu::MapMode asMapMode(int type) {
    switch (type) {
    case kMapRead: return gpu::MapMode::Read;
    case kMapWrite: return gpu::MapMode::Write;
    case kMapReadWrite: return gpu::MapMode::ReadWrite;
    case kMapNoOverwrite: return gpu::MapMode::WriteNoOverwrite;
    // Discard shares the default branch, so kMapDiscard and any unlisted value both give
    // WriteDiscard.
    default: return gpu::MapMode::WriteDiscard;
    }
}

gpu::Device& deviceFor(const char* what, const String_<char, 32>& name) {
    gpu::Device* device = d3d11context.device();
    if (!device) {
        CoreERROR("%s '%s': there is no device", what, name.c_str());
    }
    return *device;
}

/// Refuses a range that leaves the buffer; bytes 0 stands for the rest of the buffer.
void checkRange(const char* what, const String_<char, 32>& name, uint32_t offset, uint32_t bytes, uint32_t size) {
    // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus 0x20 bytes
    // would come out as 0x10 and pass. With bytes 0 only the offset matters, and an offset equal
    // to the size is still accepted.
    uint64_t end = uint64_t(offset) + bytes;
    if (offset > size || end > size) {
        CoreERROR("%s '%s': %u bytes at offset %u lie outside its %u bytes", what, name.c_str(), bytes, offset, size);
    }
}

// Immutable is tested first, so it wins when the static bit is set too. Index buffers pass
// immutableAllowed as false; their immutable bit is then ignored and the static bit alone decides
// between Default and Dynamic. Only a dynamic buffer asks for processor write access, which
// mapping it for writing requires.
gpu::BufferDesc describe(uint32_t bytes, uint32_t bind, uint32_t usage, bool immutableAllowed) {
    gpu::BufferDesc desc;
    desc.size = bytes;
    desc.bind = bind;
    if (immutableAllowed && (usage & HALUSAGE_IMMUTABLE)) {
        desc.usage = gpu::Usage::Immutable;
    } else if (usage & HALUSAGE_STATIC) {
        desc.usage = gpu::Usage::Default;
    } else {
        desc.usage = gpu::Usage::Dynamic;
        desc.cpuAccess = gpu::CpuAccess::Write;
    }
    return desc;
}

void update(gpu::Buffer& buffer, const void* data, uint32_t bytes, uint32_t offset, const char* what,
            const String_<char, 32>& name) {
    try {
        // The immediate context is shared, so the device lock is held for the whole update; it is
        // released on leaving the try block, before the handler reports.
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().update(buffer, data, offset, bytes);
    } catch (const gpu::GpuError& error) {
        CoreERROR("%s '%s': update refused: %s", what, name.c_str(), error.what());
    }
}

/// Maps the buffer; null when the device refuses.
void* map(gpu::Buffer& buffer, uint32_t flags) {
    try {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        return d3d11context.immediate().map(buffer, asMapMode(lockMapType(flags))).data;
    } catch (const gpu::GpuError& error) {
        WARNING("map refused: %s", error.what());
        return nullptr;
    }
}

void unmap(gpu::Buffer* buffer) {
    // Does nothing without a buffer or once the device is gone, since there is then no context to
    // unmap on.
    if (buffer && d3d11context.device()) {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().unmap(*buffer);
    }
}

}  // namespace


// The order of the tests is the priority when several bits are set: HALLOCK_DISCARD with
// HALLOCK_WRITEONLY (0x22000) gives 4, not 2. Flags 0 fall through to discard, which is what both
// Create methods rely on when they refill a dynamic buffer.
int lockMapType(uint32_t flags) {
    if (flags & HALLOCK_NOOVERWRITE) return kMapNoOverwrite;
    if (flags & HALLOCK_DISCARD) return kMapDiscard;
    if (flags & HALLOCK_READWRITE) return kMapReadWrite;
    if (flags & HALLOCK_WRITEONLY) return kMapWrite;
    if (flags & HALLOCK_READONLY) return kMapRead;
    return kMapDiscard;
}

// ---- vertex buffers --------------------------------------------------------------------------------------------

TVertexBuffer_D3D11::TVertexBuffer_D3D11(const String_<char, 32>& name, uint32_t usage, VertexBufferFormat format)
    : m_format(format), m_usage(usage), m_name(name) {}

TVertexBuffer_D3D11::~TVertexBuffer_D3D11() = default;

// Drops only this object's reference. Other holders of the shared pointer keep the old device
// buffer alive, which is logged but allowed: with a use count of 3, the log reports 2 refs. Index
// buffers treat the same case as fatal.
void TVertexBuffer_D3D11::releaseForGrowth() {
    long others = m_buffer.use_count() - 1;
    if (others > 0) {
        LOG("Vertex buffer not deleted, has %i refs", static_cast<int>(others));
    }
    m_buffer.reset();
    // With no buffer the size must be 0 too, until createDeviceBuffer sets both again.
    m_size = 0;
}

void TVertexBuffer_D3D11::createDeviceBuffer(const void* data, uint32_t bytes) {
    gpu::Device& device = deviceFor("Vertex buffer", m_name);
    try {
        // The initial contents go in with the creation call, the one moment an immutable buffer
        // can be filled. Null data leaves the contents unset.
        m_buffer = device.createBuffer(describe(bytes, gpu::Bind::Vertex, m_usage, true), data);
    } catch (const gpu::GpuError& error) {
        WARNING("%s", error.what());
        CoreERROR(kHalError, "Can't create vertex buffer", kVertexSource, kVertexCreateLine);
    }
    m_size = bytes;
}

// Expects bytes to fit in m_size, which Create ensures by releasing a smaller buffer first.
// Besides the creation count, the refill is counted as a SetData or as a Lock, depending on the
// path.
void TVertexBuffer_D3D11::refill(const void* data, uint32_t bytes) {
    if (m_usage & HALUSAGE_STATIC) {
        SetData(data, bytes, 0);
        return;
    }
    void* target = nullptr;
    // Flags 0 map with discard, so the old contents are lost as a whole: refilling 512 bytes of a
    // 1024-byte buffer leaves the other 512 undefined.
    Lock(0, bytes, &target, 0);
    std::memcpy(target, data, bytes);
    Unlock();
}

int TVertexBuffer_D3D11::Create(const void* data, uint32_t bytes) {
    RenderStats::CountVertexCreation(bytes);
    // An immutable buffer cannot be written after creation, so new data forces a new device buffer
    // even when the size would fit. Without data there is nothing to replace and the present
    // buffer stays.
    bool immutableRefill = (m_usage & HALUSAGE_IMMUTABLE) && data && bytes != 0;
    // Buffers grow but never shrink here: with m_size 1024, a request for 2048 releases and
    // recreates, while one for 512 refills in place and leaves m_size at 1024.
    if (m_buffer && bytes != 0 && (bytes > m_size || immutableRefill)) {
        releaseForGrowth();
    }
    // A request for 0 bytes keeps an existing buffer and its contents, and creates none.
    if (bytes == 0) {
        return 0;
    }
    if (!m_buffer) {
        createDeviceBuffer(data, bytes);
    } else if (data) {
        refill(data, bytes);
    }
    return 0;
}

int TVertexBuffer_D3D11::SetData(const void* data, uint32_t bytes, uint32_t offset) {
    RenderStats::CountVertexSetData(bytes);
    if (!m_buffer) {
        CoreERROR("Vertex buffer '%s': SetData before Create", m_name.c_str());
    }
    checkRange("Vertex buffer", m_name, offset, bytes, m_size);
    if (!data || bytes == 0) {
        return 0;
    }
    update(*m_buffer, data, bytes, offset, "Vertex buffer", m_name);
    return 0;
}

int TVertexBuffer_D3D11::Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) {
    // Zero bytes means the whole buffer, so the statistics count its full size.
    uint32_t counted = bytes == 0 ? m_size : bytes;
    RenderStats::CountVertexLock(counted);
    *out = nullptr;
    if (!m_buffer) {
        CoreERROR("Vertex buffer '%s': Lock before Create", m_name.c_str());
    }
    checkRange("Vertex buffer", m_name, offset, bytes, m_size);
    // The whole buffer is mapped whatever range was asked for, so offset is added to the returned
    // base address below.
    void* mapped = map(*m_buffer, flags);
    if (!mapped) {
        CoreERROR(kHalError, "Can't lock vertex buffer", kVertexSource, kVertexLockLine);
    }
    *out = static_cast<uint8_t*>(mapped) + offset;
    return 0;
}

int TVertexBuffer_D3D11::Unlock() {
    // Unmaps whatever m_buffer holds now, so a Lock must be paired with its Unlock before a Create
    // that replaces the buffer.
    unmap(m_buffer.get());
    return 0;
}

// ---- index buffers ---------------------------------------------------------------------------------------------

TIndexBuffer_D3D11::TIndexBuffer_D3D11(const String_<char, 32>& name, uint32_t usage, IndexSize indexSize)
    : m_usage(usage), m_indexSize(indexSize), m_name(name) {}

TIndexBuffer_D3D11::~TIndexBuffer_D3D11() = default;

void TIndexBuffer_D3D11::releaseForGrowth() {
    // The manager is told before the references are counted, so that one it gives up in this call
    // no longer counts. Any other remaining holder makes the growth fatal.
    if (VAMan) {
        VAMan->ForgetIndexBuffer(m_buffer.get());
    }
    if (m_buffer.use_count() > 1) {
        CoreERROR(kHalError, "Can't delete old index buffer", kIndexSource, kIndexReleaseLine);
    }
    m_buffer.reset();
    m_size = 0;
}

void TIndexBuffer_D3D11::createDeviceBuffer(const void* data, uint32_t bytes) {
    gpu::Device& device = deviceFor("Index buffer", m_name);
    try {
        m_buffer = device.createBuffer(describe(bytes, gpu::Bind::Index, m_usage, false), data);
    } catch (const gpu::GpuError& error) {
        WARNING("%s", error.what());
        CoreERROR(kHalError, "Can't create index buffer", kIndexSource, kIndexCreateLine);
    }
    m_size = bytes;
}

int TIndexBuffer_D3D11::Create(const void* data, uint32_t bytes, uint32_t indexSize) {
    if (m_buffer && bytes != 0 && bytes > m_size) {
        releaseForGrowth();
    }
    // The width comes from m_indexSize, fixed at construction: 12 bytes are 6 indices at 16 bits
    // or 3 at 32. It is set before the early return, so a call with 0 bytes sets the count to 0
    // while the device buffer stays.
    m_count = m_indexSize != INDEX_16 ? bytes / 4 : bytes / 2;  // every fill, also in place
    if (bytes == 0) {
        return 0;
    }
    if (!m_buffer) {
        createDeviceBuffer(data, bytes);
    } else if (data) {
        // Static memory cannot be mapped by the processor and goes through SetData; dynamic memory
        // is mapped with discard, as flags 0 select.
        if (m_usage & HALUSAGE_STATIC) {
            SetData(data, bytes, 0);
        } else {
            void* target = nullptr;
            Lock(0, bytes, &target, 0);
            std::memcpy(target, data, bytes);
            Unlock();
        }
    }
    return 0;
}

int TIndexBuffer_D3D11::SetData(const void* data, uint32_t bytes, uint32_t offset) {
    if (!m_buffer) {
        CoreERROR("Index buffer '%s': SetData before Create", m_name.c_str());
    }
    checkRange("Index buffer", m_name, offset, bytes, m_size);
    if (!data || bytes == 0) {
        return 0;
    }
    update(*m_buffer, data, bytes, offset, "Index buffer", m_name);
    return 0;
}

int TIndexBuffer_D3D11::Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) {
    *out = nullptr;
    if (!m_buffer) {
        CoreERROR("Index buffer '%s': Lock before Create", m_name.c_str());
    }
    checkRange("Index buffer", m_name, offset, bytes, m_size);
    void* mapped = map(*m_buffer, flags);
    if (!mapped) {
        CoreERROR(kHalError, "Can't lock index buffer", kIndexSource, kIndexLockLine);
    }
    *out = static_cast<uint8_t*>(mapped) + offset;
    return 0;
}

int TIndexBuffer_D3D11::Unlock() {
    unmap(m_buffer.get());
    return 0;
}

}  // namespace corelib
