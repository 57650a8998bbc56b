/*
 * Collects glyph quads that share a material and draws them in one call. Add writes four vertices
 * per quad and calls Flush itself when the material changes or the batch is full; the caller must
 * Flush what is left at the end. The index list is built once, because each quad's corners lie in
 * the same order.
 */
#include "fonts/QuadBatch.h"

#include "render/MeshMaterial.h"

namespace corelib {
namespace {

constexpr int kRenderTypeSwapped = 0;
constexpr float kHalfPixel = 0.5f;

// Keeps the second and fourth bytes and exchanges the others: 0xFF112233 becomes 0xFF332211.
uint32_t swapFirstAndThirdBytes(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

}  // namespace

QuadBatch::QuadBatch(int capacity)
    : m_capacity(capacity), m_vertices(static_cast<std::size_t>(capacity) * 4),
      m_indices(static_cast<std::size_t>(capacity) * 6) {
    for (int i = 0; i < capacity; ++i) {
        // Indices are 16 bits wide, so capacity must not exceed 16384 quads. Quad 1 has base 4 and
        // gets the triangles 4, 5, 7 and 4, 7, 6.
        const auto base = static_cast<uint16_t>(4 * i);
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                  base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
        for (int k = 0; k < 6; ++k) {
            m_indices[static_cast<std::size_t>(6 * i + k)] = quad[k];
        }
    }
}

void QuadBatch::Add(MeshMaterial_t* material, const void* owner, uint32_t colour, float x, float y, float w,
                    float h, float z, float u, float v, float du, float dv) {
    // Must run before m_material is replaced, since Flush draws the waiting quads with the old
    // one.
    if ((m_count > 0 && material != m_material) || m_count == m_capacity) {
        Flush();
    }
    if (context && context->getRenderType() == kRenderTypeSwapped) {
        colour = swapFirstAndThirdBytes(colour);
        x -= kHalfPixel;
        y -= kHalfPixel;
    }
    m_material = material;
    m_owner = owner;
    ImmediateVertex* quad = &m_vertices[static_cast<std::size_t>(4 * m_count)];
    const float xs[4] = {x, x + w, x, x + w};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {u, u + du, u, u + du};
    const float vs[4] = {v, v, v + dv, v + dv};
    for (int k = 0; k < 4; ++k) {
        quad[k].x = xs[k];
        quad[k].y = ys[k];
        quad[k].z = z;
        quad[k].colour = colour;
        quad[k].u = us[k];
        quad[k].v = vs[k];
    }
    ++m_count;
}

void QuadBatch::Flush() {
    if (m_count == 0) {
        return;
    }
    const int count = m_count;
    m_count = 0;
    ++m_draws;
    // Counts triangles, not indices: 3 quads pass 12 vertices and 6 triangles.
    Context::batchTriangles(m_material->Queued(), Context::kDrawNone, m_vertices.data(), 4 * count, m_indices.data(),
                            2 * count);
}

void QuadBatch::Drop(const void* owner) {
    if (m_owner == owner) {
        m_count = 0;
        m_material = nullptr;
        m_owner = nullptr;
    }
}

}  // namespace corelib
