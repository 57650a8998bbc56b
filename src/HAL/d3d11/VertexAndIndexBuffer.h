#pragma once
/// Two small owners of buffers that many subsystems embed, both making and deleting their buffers through
/// the global vertex-array manager (`VAMan`):
/// - `TVertexAndIndexBuffer`: one vertex and one index buffer made together, named name + ":VB" and
///   name + ":IB"; the owner fills them with their Create and binds the stream itself before `Render`.
/// - `TVertexAndIndexBufferSet`: one vertex buffer (name + "::VB", format 8, so that binding it selects no
///   standard declaration) and any number of index chunks, each with its own buffer (name + "::IB") and
///   drawn on its own.
/// Both are device objects: an owner that survives a device release deletes and remakes them in its
/// release and restore callbacks; a pair or set still holding buffers when the manager goes is named in
/// its leak report. Render thread only.

#include "HAL/d3d11/VertexBuffer.h"
#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

namespace corelib {

class TVertexAndIndexBuffer {
public:
    TVertexAndIndexBuffer() = default;
    ~TVertexAndIndexBuffer() { Release(); }
    TVertexAndIndexBuffer(const TVertexAndIndexBuffer&) = delete;
    TVertexAndIndexBuffer& operator=(const TVertexAndIndexBuffer&) = delete;

    /// Makes both (empty) buffers; true when both exist.
    bool Create(const String_<char, 32>& name, uint32_t usage, VertexBufferFormat format, IndexSize indexSize);
    /// An indexed draw of the index buffer with what the caller has bound.
    void Render(uint32_t indexCount, uint32_t startIndex, uint32_t minVertex, uint32_t vertexCount);
    /// Deletes both buffers; with no manager only warns and leaves them to its leak report.
    void Release();

    I_VertexBuffer*& getVertexBuffer() { return m_vb; }
    bool exists() const { return m_vb != nullptr; }
    I_IndexBuffer*& getIndexBuffer() { return m_ib; }

private:
    I_VertexBuffer* m_vb = nullptr;
    I_IndexBuffer* m_ib = nullptr;
};

class TVertexAndIndexBufferSet {
public:
    static constexpr int kVertexBufferRoom = 32;

    struct Chunk {
        I_IndexBuffer* buffer = nullptr;
        uint32_t count = 0;
        uint32_t minIndex = 0;
        uint32_t maxIndex = 0;
        uint32_t baseVertex = 0;  ///< as given to AddIndices; chunks are drawn with base vertex 0
    };

    TVertexAndIndexBufferSet(int streamLimit, int reserved, const String_<char, 32>& name, uint32_t vbUsage,
                             uint32_t ibUsage, IndexSize indexSize);
    ~TVertexAndIndexBufferSet();
    TVertexAndIndexBufferSet(const TVertexAndIndexBufferSet&) = delete;
    TVertexAndIndexBufferSet& operator=(const TVertexAndIndexBufferSet&) = delete;

    /// A new chunk of its own index buffer filled with the indices; its number.
    int AddIndices(const void* indices, uint32_t bytes, uint32_t baseVertex);
    /// Draws a whole chunk with what the caller has bound; a number outside the chunks draws nothing.
    void DrawChunk(int chunk, uint32_t, uint32_t, uint32_t, uint32_t vertexCount);
    /// Binds the vertex buffer on a stream below the limit (declaration 10); others are ignored.
    void SetStream(uint32_t stream, uint32_t stride);

    I_VertexBuffer* vertexBuffer() { return m_vertexBuffers[0]; }
    unsigned chunkCount() const { return m_chunks.count; }
    const Chunk& chunk(unsigned i) const { return *m_chunks[i]; }

private:
    int m_streamLimit;
    int m_vertexBufferCount = 1;
    String_<char, 32> m_name;
    IndexSize m_indexSize;
    I_VertexBuffer* m_vertexBuffers[kVertexBufferRoom] = {};
    ArrayDynamic<Chunk*> m_chunks;
    uint32_t m_vbUsage;
    uint32_t m_ibUsage;
};

}  // namespace corelib
