/*
 * Gathers vertices and indices as raw bytes, turns them into device buffers, and draws ranges of
 * them. The stride and index size set at the start convert counts to bytes in each later step, so
 * they must be known before anything is reserved or appended. `EndVertices` and `EndIndices` hand
 * the bytes to the device and drop the memory copy, so building again after `Release` means
 * appending everything again. Both draws go through `bindStream0`, which turns them into no-ops
 * while the geometry is incomplete.
 */
#include "vegetation/trees/MyGeometryBuffer.h"

#include <cstring>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "platform/trees/CCore.h"
#include "vegetation/trees/InstancingBuffer.h"

namespace SpeedTree {
namespace {

constexpr const char* kBufferName = "SpeedTree:MyGeometryBuffer";
constexpr std::uint32_t kBillboardIndexCount = 6;
constexpr int kVertexStage = 0;

void appendBytes(std::vector<std::uint8_t>& staged, const void* data, std::size_t bytes) {
    // An empty append may come with a null pointer, which `memcpy` must not be given even for zero
    // bytes.
    if (bytes == 0) {
        return;
    }
    const std::size_t at = staged.size();
    staged.resize(at + bytes);
    std::memcpy(staged.data() + at, data, bytes);
}

// Swapping with an empty temporary gives the memory back; `clear` would keep the capacity.
void freeStaging(std::vector<std::uint8_t>& staged) { std::vector<std::uint8_t>().swap(staged); }

}  // namespace

MyGeometryBuffer::~MyGeometryBuffer() { Release(); }

std::uint32_t MyGeometryBuffer::usage() const { return m_dynamic ? corelib::HALUSAGE_DYNAMIC : corelib::HALUSAGE_STATIC; }

bool MyGeometryBuffer::SetVertexDecl(const corelib::HALVERTEXELEMENT* elements, corelib::halShaderProgram2* program,
                                     std::uint32_t stride) {
    // Recorded before the checks, so vertices can still be staged at the right size when no
    // declaration can be made.
    m_vertexStride = stride;
    m_dynamic = false;
    if (!corelib::VAMan || !elements || !program) {
        return false;
    }
    corelib::halShader2* vertexShader = program->shaders[kVertexStage];
    if (!vertexShader) {
        return false;
    }
    // A repeated call replaces the earlier declaration, so the owned one is deleted first; a
    // borrowed one is left alone.
    if (m_declaration && !m_declarationBorrowed) {
        corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
    }
    m_declaration = corelib::VAMan->CreateVertexDeclaration(elements, vertexShader, nullptr);
    m_declarationBorrowed = false;
    return m_declaration != nullptr;
}

bool MyGeometryBuffer::SetIndexFormat(bool indices32) {
    m_indices32 = indices32;
    m_indexSize = indices32 ? 4 : 2;
    return true;
}

bool MyGeometryBuffer::Reserve(std::uint32_t vertexCount, std::uint32_t indexCount) {
    // Computed in `size_t`, so large counts do not wrap at 32 bits. With the stride or index size
    // still 0 this reserves nothing.
    m_vertexBytes.reserve(std::size_t(vertexCount) * m_vertexStride);
    m_indexBytes.reserve(std::size_t(indexCount) * m_indexSize);
    return true;
}

bool MyGeometryBuffer::AppendVertices(const void* data, std::uint32_t count) {
    if (count > 0 && !data) {
        return false;
    }
    appendBytes(m_vertexBytes, data, std::size_t(count) * m_vertexStride);
    m_vertexCount += count;
    return true;
}

bool MyGeometryBuffer::AppendIndices(const void* data, std::uint32_t count) {
    // Without a size, the count would grow while no bytes were staged.
    if (m_indexSize == 0) {
        CCore::SetError("CGeometryBufferRI::AppendIndices, index buffer format must be set first");
        return false;
    }
    if (count > 0 && !data) {
        return false;
    }
    appendBytes(m_indexBytes, data, std::size_t(count) * m_indexSize);
    m_indexCount += count;
    return true;
}

bool MyGeometryBuffer::EndVertices() {
    if (!corelib::VAMan) {
        return false;
    }
    if (!m_vertexBuffer) {
        m_vertexBuffer = corelib::VAMan->CreateVertexBuffer(kBufferName, usage(), corelib::VBF_INSTANCED);
    }
    // On failure the staged bytes are kept, so the call can be repeated once the buffer can be
    // made.
    if (!m_vertexBuffer) {
        return false;
    }
    m_vertexBuffer->Create(m_vertexBytes.data(), static_cast<std::uint32_t>(m_vertexBytes.size()));
    freeStaging(m_vertexBytes);
    return true;
}

bool MyGeometryBuffer::EndIndices() {
    if (m_indexSize == 0 || !corelib::VAMan) {
        return false;
    }
    // Taken from the bytes actually staged: 600 bytes of 2-byte indices give 300.
    m_indexCount = static_cast<std::uint32_t>(m_indexBytes.size() / m_indexSize);
    if (!m_indexBuffer) {
        m_indexBuffer = corelib::VAMan->CreateIndexBuffer(kBufferName, usage(),
                                                          m_indices32 ? corelib::INDEX_32 : corelib::INDEX_16);
    }
    if (!m_indexBuffer) {
        return false;
    }
    m_indexBuffer->Create(m_indexBytes.data(), m_indexCount * m_indexSize, m_indices32 ? 1 : 0);
    freeStaging(m_indexBytes);
    return true;
}

bool MyGeometryBuffer::SetBillboardIndices(const std::uint16_t indices[6]) {
    if (!corelib::VAMan) {
        return false;
    }
    // Sets the format itself and bypasses the staging memory, so neither `SetIndexFormat` nor
    // `EndIndices` is needed for these indices.
    m_indices32 = false;
    m_indexSize = 2;
    if (!m_indexBuffer) {
        m_indexBuffer = corelib::VAMan->CreateIndexBuffer(kBufferName, usage(), corelib::INDEX_16);
    }
    if (!m_indexBuffer) {
        return false;
    }
    m_indexBuffer->Create(indices, kBillboardIndexCount * m_indexSize, 0);
    m_indexCount = kBillboardIndexCount;
    return true;
}

// Refusing an empty vertex count also protects the callers, which compute `m_vertexCount - 1`
// unsigned.
bool MyGeometryBuffer::bindStream0() {
    if (!corelib::VAMan || !m_vertexBuffer || !m_indexBuffer || m_vertexCount == 0) {
        return false;
    }
    // Format 8 binds no standard declaration: the caller has set the kind's own.
    corelib::VAMan->SetStreamSource(0, m_vertexBuffer, 0, m_vertexStride, corelib::VBF_NONE);
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    return true;
}

bool MyGeometryBuffer::DrawIndexed(std::uint32_t firstIndex, std::uint32_t indexCount, std::uint32_t firstVertex,
                                   std::uint32_t vertexCount) {
    if (!bindStream0()) {
        // Drawing nothing counts as success, so the result does not tell whether a draw was
        // issued.
        return true;
    }
    // Both bounds are inclusive: first vertex 100 with 50 vertices gives 100 to 149. A count of 0
    // gives 0 to the last vertex, ignoring `firstVertex`.
    const std::uint32_t highest = vertexCount == 0 ? m_vertexCount - 1 : firstVertex + vertexCount - 1;
    const std::uint32_t lowest = vertexCount == 0 ? 0 : firstVertex;
    corelib::VAMan->DrawIndexed(m_indexBuffer, indexCount, firstIndex, lowest, highest, 0);
    return true;
}

bool MyGeometryBuffer::DrawInstanced(const InstancingBuffer& instances, std::uint32_t firstIndex,
                                     std::uint32_t indexCount) {
    // The instances are checked first, so an empty set leaves the streams unchanged. The count is
    // that of the records in memory, so they must have been uploaded before this call.
    if (!instances.GetVertexBuffer() || instances.GetCount() == 0 || !bindStream0()) {
        return true;
    }
    corelib::VAMan->SetStreamSource(1, instances.GetVertexBuffer(), 0, InstancingBuffer::kStride, corelib::VBF_NONE);
    corelib::VAMan->DrawIndexedInstanced(m_indexBuffer, indexCount, instances.GetCount(), firstIndex, 0,
                                         m_vertexCount - 1, 0);
    return true;
}

void MyGeometryBuffer::Release() {
    if (corelib::VAMan) {
        if (m_vertexBuffer) {
            corelib::VAMan->DeleteVertexBuffer(m_vertexBuffer);
        }
        if (m_indexBuffer) {
            corelib::VAMan->DeleteIndexBuffer(m_indexBuffer);
        }
        if (m_declaration && !m_declarationBorrowed) {
            corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
        }
    }
    // The pointers are dropped even without a manager. The index size returns to 0, so
    // `SetIndexFormat` is needed before indices are appended again, while the vertex stride is
    // kept.
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_declaration = nullptr;
    freeStaging(m_vertexBytes);
    freeStaging(m_indexBytes);
    m_vertexCount = 0;
    m_indexCount = 0;
    m_indexSize = 0;
    m_indices32 = false;
}

}  // namespace SpeedTree
