#pragma once
/// A dynamic, processor-written device buffer used as a ring: vertex data or 32-bit indices are written at
/// the current offset without overwriting what earlier draws of the frame still read, and the ring starts
/// again at offset 0 with a discard (fresh memory; pending draws keep the old) when an allocation would
/// pass its end. An allocation larger than the buffer grows the buffer to at least twice its size, so
/// nothing queued is ever dropped for lack of room.
///
/// The buffer is made on the current device context's device; it is released with the device
/// (`Release`) and made again lazily. Render thread only.

#include <cstdint>
#include <memory>

namespace dornel::platform::gpu {
class Buffer;
class Device;
}  // namespace dornel::platform::gpu

namespace corelib {

class DynamicRing {
public:
    enum class Kind { Vertex, Index };

    /// Makes the buffer on the current context's device; false without a device.
    bool CreateVertexRing(uint32_t bytes);
    bool CreateIndexRing(uint32_t bytes);
    /// Gives the buffer back; the ring is empty afterwards.
    void Release();
    bool exists() const { return m_buffer != nullptr; }

    /// Writable memory for n bytes at the ring's place, or null without a buffer. The caller writes the
    /// bytes, calls Unlock and then Advance.
    void* Alloc(uint32_t bytes);
    /// The same from offset 0, always with a discard.
    void* AllocAtStart(uint32_t bytes);
    void Unlock();
    /// Moves the offset past the last allocation.
    void Advance() { m_offset += m_last; }
    /// Unlocks, binds the vertex ring to a stream at the current offset with the stride (a negative stream
    /// only unlocks) and advances.
    void BindAndAdvance(int stream, uint32_t stride);

    uint32_t offset() const { return m_offset; }
    uint32_t size() const { return m_size; }
    /// How many times the buffer was made larger than it was created.
    uint32_t growCount() const { return m_grown; }
    const std::shared_ptr<dornel::platform::gpu::Buffer>& buffer() const { return m_buffer; }

private:
    bool create(Kind kind, uint32_t bytes);
    void* lock(uint32_t bytes, bool discard);

    Kind m_kind = Kind::Vertex;
    std::shared_ptr<dornel::platform::gpu::Buffer> m_buffer;
    std::weak_ptr<dornel::platform::gpu::Device> m_device;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    uint32_t m_last = 0;
    uint32_t m_grown = 0;
    bool m_locked = false;
};

}  // namespace corelib
