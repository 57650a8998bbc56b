#pragma once
/// The per-instance records of one species at one level of detail for the current draw, mirrored into a
/// vertex buffer ("SpeedTree::InstancingBuffer", static, vertex format 8) that instanced draws read as
/// stream 1 (stride 32, step rate 1).
///
/// The record storage grows with the largest draw (doubling, never past `kCapacity` records) and is kept
/// from draw to draw, so a steady frame appends without allocating; a record beyond `kCapacity` is
/// dropped. A buffer that never draws holds no storage. `ReleaseVertexBuffer` gives the device buffer
/// back (the device release); `RestoreVertexBuffer`, or the next `Upload`, makes it again, so a restore
/// never leaves a draw without its buffer. Render thread only.

#include <cstddef>
#include <cstdint>

#include "HAL/d3d11/VertexBuffer.h"
#include "platform/trees/CArray.h"

namespace SpeedTree {

/// One instance of an instanced tree draw: texture coordinate 5 holds the position relative to the
/// camera's virtual origin and the scale, texture coordinate 6 the rotation (sine, cosine, fade, level
/// value).
struct MyTreeInstanceVertex {
    float posAndScale[4];
    float rotation[4];
};
static_assert(sizeof(MyTreeInstanceVertex) == 32);

class InstancingBuffer {
public:
    static constexpr std::uint32_t kCapacity = 0x10000;
    static constexpr std::uint32_t kStride = sizeof(MyTreeInstanceVertex);

    InstancingBuffer();
    ~InstancingBuffer();
    InstancingBuffer(const InstancingBuffer&) = delete;
    InstancingBuffer& operator=(const InstancingBuffer&) = delete;

    /// No records; the storage stays. Marks the buffer changed.
    void Clear();
    /// Appends a record, growing the storage when it is full; false (dropped) at `kCapacity` records.
    bool Append(const MyTreeInstanceVertex& record) {
        return (m_records.size() < m_records.capacity() || Grow()) && m_records.push_back(record);
    }
    /// Fills the vertex buffer with the records: false when nothing changed, there are no records, or the
    /// device layer refused them ("SpeedTree::Instancing - too many instances '%i'"; changed stays set).
    bool Upload();

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_records.size()); }
    bool HasChanged() const { return m_changed; }
    const CArray<MyTreeInstanceVertex>& GetRecords() const { return m_records; }
    /// Bytes of record storage held.
    std::size_t StorageBytes() const { return m_records.capacity() * kStride; }
    corelib::I_VertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

    /// Deletes the vertex buffer when the vertex-array manager exists; the pointer becomes null.
    void ReleaseVertexBuffer();
    /// Makes the vertex buffer when there is none and the vertex-array manager exists.
    bool RestoreVertexBuffer();

private:
    /// Doubles the storage, up to `kCapacity` records; false when it is there already.
    bool Grow();

    CArray<MyTreeInstanceVertex> m_records;
    corelib::I_VertexBuffer* m_vertexBuffer = nullptr;
    bool m_changed = false;
};

}  // namespace SpeedTree
