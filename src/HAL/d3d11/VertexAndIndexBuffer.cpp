/*
 * Makes, fills, draws and deletes vertex and index buffers by passing each request to the global
 * manager, so every entry point first checks that `VAMan` exists. The pair hands out empty buffers
 * and forwards its draw ranges unchanged. The set fills an index buffer per chunk at once, and
 * later draws that chunk by its number. Streams must be bound before a draw.
 */
#include "HAL/d3d11/VertexAndIndexBuffer.h"

#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"

#include <algorithm>
#include <cstring>

namespace corelib {

namespace {

String_<char, 32> suffixed(const String_<char, 32>& name, const char* suffix) {
    String_<char, 32> out(name);
    out += suffix;
    return out;
}

// Seeds both ends with the first index, then widens them: 7, 3, 9 gives 3 and 9. An empty list
// leaves both at 0. The memcpy lets the source bytes have any alignment.
template <class Index>
void indexRange(const void* indices, uint32_t count, uint32_t* smallest, uint32_t* largest) {
    *smallest = *largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Index value;
        std::memcpy(&value, static_cast<const uint8_t*>(indices) + size_t(i) * sizeof(Index), sizeof(Index));
        *smallest = i == 0 ? value : std::min<uint32_t>(*smallest, value);
        *largest = i == 0 ? value : std::max<uint32_t>(*largest, value);
    }
}

}  // namespace

// ---- the pair ----------------------------------------------------------------------------------------------------

bool TVertexAndIndexBuffer::Create(const String_<char, 32>& name, uint32_t usage, VertexBufferFormat format,
                                   IndexSize indexSize) {
    if (!VAMan) {
        return false;
    }
    m_vb = VAMan->CreateVertexBuffer(suffixed(name, ":VB"), usage, format);
    m_ib = VAMan->CreateIndexBuffer(suffixed(name, ":IB"), usage, indexSize);
    // If only one buffer was made it stays in its member, and `Release` still deletes it. Call
    // `Release` before a second `Create`, which overwrites both pointers.
    return m_vb && m_ib;
}

void TVertexAndIndexBuffer::Render(uint32_t indexCount, uint32_t startIndex, uint32_t minVertex,
                                   uint32_t vertexCount) {
    if (VAMan) {
        VAMan->DrawIndexed(m_ib, indexCount, startIndex, minVertex, vertexCount, 0);
    }
}

void TVertexAndIndexBuffer::Release() {
    // An empty pair leaves here, so a destructor that runs after an explicit `Release` needs no
    // manager and gives no warning.
    if (!m_vb && !m_ib) {
        return;
    }
    if (!VAMan) {
        WARNING("TVertexAndIndexBuffer::~TVertexAndIndexBuffer : VAMan == NULL!!!");
        return;
    }
    VAMan->DeleteVertexBuffer(m_vb);
    VAMan->DeleteIndexBuffer(m_ib);
    m_vb = nullptr;
    m_ib = nullptr;
}

// ---- the set -----------------------------------------------------------------------------------------------------

TVertexAndIndexBufferSet::TVertexAndIndexBufferSet(int streamLimit, int reserved, const String_<char, 32>& name,
                                                   uint32_t vbUsage, uint32_t ibUsage, IndexSize indexSize)
    : m_streamLimit(streamLimit), m_name(name), m_indexSize(indexSize), m_vbUsage(vbUsage), m_ibUsage(ibUsage) {
    if (!VAMan) {
        CoreERROR("TVertexAndIndexBufferSet '%s': there is no vertex-array manager", name.c_str());
    }
    m_vertexBuffers[0] = VAMan->CreateVertexBuffer(suffixed(name, "::VB"), vbUsage, VBF_INSTANCED);
}

TVertexAndIndexBufferSet::~TVertexAndIndexBufferSet() {
    if (!VAMan) {
        WARNING("TVertexAndIndexBufferSet '%s': VAMan == NULL", m_name.c_str());
        // Only the chunk records belong to the set itself; the buffers can be deleted only through
        // the manager.
        for (Chunk* chunk : m_chunks) {
            delete chunk;
        }
        return;
    }
    VAMan->DeleteVertexBuffer(m_vertexBuffers[0]);
    m_vertexBuffers[0] = nullptr;
    for (Chunk* chunk : m_chunks) {
        VAMan->DeleteIndexBuffer(chunk->buffer);
        delete chunk;
    }
    m_chunks.clear();
}

int TVertexAndIndexBufferSet::AddIndices(const void* indices, uint32_t bytes, uint32_t baseVertex) {
    if (!VAMan) {
        CoreERROR("TVertexAndIndexBufferSet '%s': there is no vertex-array manager", m_name.c_str());
    }
    I_IndexBuffer* buffer = VAMan->CreateIndexBuffer(suffixed(m_name, "::IB"), m_ibUsage, m_indexSize);
    buffer->Create(indices, bytes, m_indexSize);
    auto* chunk = new Chunk();
    chunk->buffer = buffer;
    // The count is read back from the buffer, so this must follow its `Create`; the range scan
    // below relies on it.
    chunk->count = buffer->getCount();
    chunk->baseVertex = baseVertex;
    if (indices) {
        if (m_indexSize != INDEX_16) {
            indexRange<uint32_t>(indices, chunk->count, &chunk->minIndex, &chunk->maxIndex);
        } else {
            indexRange<uint16_t>(indices, chunk->count, &chunk->minIndex, &chunk->maxIndex);
        }
    }
    m_chunks.push_back(chunk);
    // Chunks are only ever appended, so a number stays valid for the life of the set.
    return static_cast<int>(m_chunks.count) - 1;
}

// The unnamed parameters are ignored: the draw runs from index 0 over the chunk's full count.
void TVertexAndIndexBufferSet::DrawChunk(int chunk, uint32_t, uint32_t, uint32_t, uint32_t vertexCount) {
    if (chunk < 0 || static_cast<unsigned>(chunk) >= m_chunks.count || !VAMan) {
        return;
    }
    const Chunk& c = *m_chunks[static_cast<unsigned>(chunk)];
    VAMan->DrawIndexed(c.buffer, c.count, 0, 0, vertexCount, 0);
}

void TVertexAndIndexBufferSet::SetStream(uint32_t stream, uint32_t stride) {
    // With a limit of 2, streams 0 and 1 pass. A limit above `kVertexStreams` would let a stream
    // through to the manager's fatal check.
    if (stream < static_cast<uint32_t>(m_streamLimit) && VAMan) {
        VAMan->SetStreamSource(stream, m_vertexBuffers[0], 0, stride, VBF_NONE);
    }
}

}  // namespace corelib
