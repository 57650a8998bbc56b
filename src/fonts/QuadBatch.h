#pragma once
/// The quads of text waiting to be drawn: one static batch per font class, with prebuilt indices, handed to
/// the context's triangle batching when the material changes, the batch is full or a drawing call ends.
/// The batch remembers whose quads it holds, so a font that frees its pages can drop them first.

#include "context/Context.h"

#include <cstdint>
#include <vector>

namespace corelib {

class MeshMaterial_t;

class QuadBatch {
public:
    explicit QuadBatch(int capacity);

    /// One glyph quad: (x, y) is its bottom-left corner in the 2D space, (u, v) the page texel of the glyph's
    /// bottom line.
    void Add(MeshMaterial_t* material, const void* owner, uint32_t colour, float x, float y, float w, float h,
             float z, float u, float v, float du, float dv);
    void Flush();
    /// Forgets the quads of `owner` without drawing them.
    void Drop(const void* owner);

    int Quads() const { return m_count; }
    /// Triangle batches handed to the context so far (for tests and statistics).
    int Draws() const { return m_draws; }

private:
    int m_capacity;
    std::vector<ImmediateVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    int m_count = 0;
    int m_draws = 0;
    MeshMaterial_t* m_material = nullptr;
    const void* m_owner = nullptr;
};

}  // namespace corelib
