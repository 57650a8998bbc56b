#pragma once
/// Vertex and index buffers: device-neutral `I_VertexBuffer` / `I_IndexBuffer` and their implementations on
/// the graphics device. Buffers are made and deleted only through the vertex-array manager
/// (VertexArrayManager.h), which lists every live one for its leak report. Constructing a buffer allocates
/// no device memory; `Create` does, grows the buffer when asked for more than it has, and otherwise refills
/// it in place (an immutable buffer is made anew, since it cannot be written).
///
/// Usage, fixed at construction: `HALUSAGE_IMMUTABLE` (vertex buffers only) filled once by Create;
/// `HALUSAGE_STATIC` device memory without processor access, written by SetData; neither: dynamic, written
/// through Lock / Unlock. Lock flags map to the device's map modes, the first match winning: no-overwrite,
/// discard, read-write, write, read; no flag discards. A range outside the buffer is refused with a fatal
/// error naming it. Failures are fatal (corelib::CoreERROR). Render thread; every use of the immediate
/// context holds the device lock.

#include "core/String.h"
#include "platform/gpu/Buffer.h"

#include <cstdint>
#include <memory>

namespace corelib {

inline constexpr uint32_t HALUSAGE_DYNAMIC = 0x200;
inline constexpr uint32_t HALUSAGE_STATIC = 0x200000;
inline constexpr uint32_t HALUSAGE_IMMUTABLE = 0x1000000;

inline constexpr uint32_t HALLOCK_NOOVERWRITE = 0x1000;
inline constexpr uint32_t HALLOCK_DISCARD = 0x2000;
inline constexpr uint32_t HALLOCK_READONLY = 0x10000;
inline constexpr uint32_t HALLOCK_WRITEONLY = 0x20000;
inline constexpr uint32_t HALLOCK_READWRITE = 0x40000;

/// The ten standard vertex formats (declarations and strides in VertexDeclaration.h); 10 is none.
enum VertexBufferFormat : int {
    VBF_POS4 = 0,
    VBF_POS4_UV = 1,
    VBF_POS3_COLOR = 2,
    VBF_POS3_COLOR_UV = 3,
    VBF_POS3_COLOR_UV_SHORT4 = 4,
    VBF_POS3_NORMAL_UV = 5,
    VBF_POS3_NORMAL_UV4_T3_T3 = 6,
    VBF_MESH_PACKED = 7,
    VBF_INSTANCED = 8,
    VBF_INSTANCED_WIDE = 9,
    VBF_NONE = 10,
};
using VertexShaderDecl = VertexBufferFormat;
inline constexpr int kStandardVertexFormats = 10;

/// 0: 16-bit indices; any other value: 32-bit.
enum IndexSize : int { INDEX_16 = 0, INDEX_32 = 1 };

class I_VertexBuffer {
public:
    virtual ~I_VertexBuffer() = default;
    virtual void setName(const String_<char, 32>& name) = 0;
    virtual const String_<char, 32>& getName() const = 0;
    /// Memory for `bytes` (grown when larger than the buffer), filled from data when not null.
    virtual int Create(const void* data, uint32_t bytes) = 0;
    virtual int SetData(const void* data, uint32_t bytes, uint32_t offset) = 0;
    /// Maps the buffer; *out is the address of offset. bytes 0: the whole buffer.
    virtual int Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) = 0;
    virtual int Unlock() = 0;
    virtual uint32_t getSize() = 0;
};

class I_IndexBuffer {
public:
    virtual ~I_IndexBuffer() = default;
    virtual void setName(const String_<char, 32>& name) = 0;
    virtual const String_<char, 32>& getName() const = 0;
    /// Memory for `bytes`, filled from data when not null; every call sets the index count from bytes.
    virtual int Create(const void* data, uint32_t bytes, uint32_t indexSize) = 0;
    virtual int SetData(const void* data, uint32_t bytes, uint32_t offset) = 0;
    virtual int Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) = 0;
    virtual int Unlock() = 0;
    /// The device buffer, null before the first Create with bytes.
    virtual dornel::platform::gpu::Buffer* getBuffer() = 0;
    virtual uint32_t getCount() = 0;
    virtual IndexSize getIndexSize() = 0;
};

/// The device's map type for lock flags, in Direct3D's numbering: 5 write without overwrite, 4 write with
/// discard, 3 read and write, 2 write, 1 read.
int lockMapType(uint32_t flags);

class TVertexBuffer_D3D11 : public I_VertexBuffer {
public:
    using Buffer = dornel::platform::gpu::Buffer;

    TVertexBuffer_D3D11(const String_<char, 32>& name, uint32_t usage, VertexBufferFormat format);
    ~TVertexBuffer_D3D11() override;

    void setName(const String_<char, 32>& name) override { m_name = name; }
    const String_<char, 32>& getName() const override { return m_name; }
    int Create(const void* data, uint32_t bytes) override;
    int SetData(const void* data, uint32_t bytes, uint32_t offset) override;
    int Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) override;
    int Unlock() override;
    uint32_t getSize() override { return m_size; }

    VertexBufferFormat format() const { return m_format; }
    uint32_t usage() const { return m_usage; }
    /// The device buffer (changes when the buffer grows or an immutable one is refilled).
    const std::shared_ptr<Buffer>& deviceBuffer() const { return m_buffer; }

private:
    void releaseForGrowth();
    void createDeviceBuffer(const void* data, uint32_t bytes);
    void refill(const void* data, uint32_t bytes);

    VertexBufferFormat m_format;
    void* m_hookHandle = nullptr;  ///< the manager's creation hook; none on this device
    std::shared_ptr<Buffer> m_buffer;
    uint32_t m_size = 0;
    uint32_t m_usage;
    String_<char, 32> m_name;
};

class TIndexBuffer_D3D11 : public I_IndexBuffer {
public:
    using Buffer = dornel::platform::gpu::Buffer;

    TIndexBuffer_D3D11(const String_<char, 32>& name, uint32_t usage, IndexSize indexSize);
    ~TIndexBuffer_D3D11() override;

    void setName(const String_<char, 32>& name) override { m_name = name; }
    const String_<char, 32>& getName() const override { return m_name; }
    int Create(const void* data, uint32_t bytes, uint32_t indexSize) override;
    int SetData(const void* data, uint32_t bytes, uint32_t offset) override;
    int Lock(uint32_t offset, uint32_t bytes, void** out, uint32_t flags) override;
    int Unlock() override;
    Buffer* getBuffer() override { return m_buffer.get(); }
    uint32_t getCount() override { return m_count; }
    IndexSize getIndexSize() override { return m_indexSize; }

    uint32_t getSize() const { return m_size; }
    const std::shared_ptr<Buffer>& deviceBuffer() const { return m_buffer; }

private:
    void releaseForGrowth();
    void createDeviceBuffer(const void* data, uint32_t bytes);

    void* m_hookHandle = nullptr;
    std::shared_ptr<Buffer> m_buffer;
    uint32_t m_usage;
    uint32_t m_size = 0;
    uint32_t m_count = 0;
    IndexSize m_indexSize;
    String_<char, 32> m_name;
};

}  // namespace corelib
