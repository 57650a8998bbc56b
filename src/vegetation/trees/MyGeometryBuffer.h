#pragma once
/// One geometry kind of one tree species on the device: vertices and indices are staged in memory, then
/// made into one static vertex buffer and one index buffer ("SpeedTree:MyGeometryBuffer") through the
/// vertex-array manager, after which the staging memory is freed; it also issues the kind's draws.
///
/// Order of use: `SetVertexDecl`, `SetIndexFormat`, `Reserve`, appends, `EndVertices`, `EndIndices`.
/// Appending indices before the index format is set reports "CGeometryBufferRI::AppendIndices, index
/// buffer format must be set first" to the tree layer's error queue and fails. `Release` gives every
/// device object back and empties the buffer (the device release), so its owner can build it again on
/// the restore. A draw without device buffers draws nothing. Render thread only.

#include <cstdint>
#include <vector>

#include "HAL/d3d11/VertexBuffer.h"
#include "HAL/d3d11/VertexDeclaration.h"

namespace corelib {
class halShaderProgram2;
}

namespace SpeedTree {

class InstancingBuffer;

class MyGeometryBuffer {
public:
    MyGeometryBuffer() = default;
    ~MyGeometryBuffer();
    MyGeometryBuffer(const MyGeometryBuffer&) = delete;
    MyGeometryBuffer& operator=(const MyGeometryBuffer&) = delete;

    /// Makes the declaration from the elements (end marker included) and the program's vertex shader;
    /// records the stride and static use. False when no declaration came back.
    bool SetVertexDecl(const corelib::HALVERTEXELEMENT* elements, corelib::halShaderProgram2* program,
                       std::uint32_t stride);
    /// Index size 4 with the flag, else 2.
    bool SetIndexFormat(bool indices32);
    /// Room for the totals of every level, so the appends do not reallocate.
    bool Reserve(std::uint32_t vertexCount, std::uint32_t indexCount);
    bool AppendVertices(const void* data, std::uint32_t count);
    bool AppendIndices(const void* data, std::uint32_t count);
    /// Makes the vertex buffer from the staged vertices and frees them.
    bool EndVertices();
    /// Makes the index buffer from the staged indices and frees them; false without an index format.
    bool EndIndices();
    /// Makes (once) and fills a 16-bit index buffer of six indices.
    bool SetBillboardIndices(const std::uint16_t indices[6]);

    /// Indexed draw of a range; a vertex count of 0 takes the whole buffer.
    bool DrawIndexed(std::uint32_t firstIndex, std::uint32_t indexCount, std::uint32_t firstVertex,
                     std::uint32_t vertexCount);
    /// One draw of the range for every record of the instancing buffer (stream 1, stride 32).
    bool DrawInstanced(const InstancingBuffer& instances, std::uint32_t firstIndex, std::uint32_t indexCount);
    /// The same, for callers that pass their draw record along (it adds nothing to the draw).
    template <class DrawRecord>
    bool DrawInstanced(const InstancingBuffer& instances, const DrawRecord&, std::uint32_t firstIndex,
                       std::uint32_t indexCount) {
        return DrawInstanced(instances, firstIndex, indexCount);
    }

    /// Deletes the vertex buffer, the index buffer and (unless borrowed) the declaration, frees the staging
    /// memory and goes back to the empty state.
    void Release();

    std::uint32_t GetVertexCount() const { return m_vertexCount; }
    std::uint32_t GetIndexCount() const { return m_indexCount; }
    std::uint32_t GetVertexStride() const { return m_vertexStride; }
    std::uint32_t GetIndexSize() const { return m_indexSize; }
    corelib::halVertexDeclaration* GetVertexDecl() const { return m_declaration; }
    corelib::I_VertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    corelib::I_IndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }
    /// Staged bytes not yet made into device buffers.
    std::size_t StagedVertexBytes() const { return m_vertexBytes.size(); }
    std::size_t StagedIndexBytes() const { return m_indexBytes.size(); }

private:
    std::uint32_t usage() const;
    bool bindStream0();

    corelib::I_VertexBuffer* m_vertexBuffer = nullptr;
    corelib::I_IndexBuffer* m_indexBuffer = nullptr;
    corelib::halVertexDeclaration* m_declaration = nullptr;
    bool m_indices32 = false;
    bool m_dynamic = false;
    bool m_declarationBorrowed = false;
    std::vector<std::uint8_t> m_vertexBytes;
    std::uint32_t m_vertexStride = 0;
    std::uint32_t m_vertexCount = 0;
    std::vector<std::uint8_t> m_indexBytes;
    std::uint32_t m_indexSize = 0;
    std::uint32_t m_indexCount = 0;
};

}  // namespace SpeedTree
