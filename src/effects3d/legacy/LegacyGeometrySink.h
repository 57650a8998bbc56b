#pragma once
/// Where the older effects put what they draw: sprites and triangle lists in the immediate-vertex layout.
/// `ContextGeometrySink` hands them to the render context's sprite and triangle batches with one material;
/// tests record them instead.

#include "context/Context.h"
#include "core/Vector3.h"

#include <cstdint>

namespace corelib {

class QueuedMaterial;

class LegacyGeometrySink {
public:
    virtual ~LegacyGeometrySink() = default;
    /// Starts a sprite batch: mode 0 takes world positions, -1 view-space positions.
    virtual void beginSprites(int mode) = 0;
    /// One sprite of the sizes the context's sprite call takes, angle in radians.
    virtual void sprite(const Vector3<float>& centre, float w, float h, uint32_t colour, float angle) = 0;
    /// A sprite showing the rectangle (u0, v0, u1, v1) of its texture.
    virtual void spriteRect(const Vector3<float>& centre, float w, float h, uint32_t colour, float angle,
                            const float uv[4]) {
        (void)uv;
        sprite(centre, w, h, colour, angle);
    }
    /// An indexed triangle list of view-space vertices; the sink may keep neither array.
    virtual void triangles(const ImmediateVertex* vertices, int count, const uint16_t* indices, int triangles) = 0;
};

class ContextGeometrySink : public LegacyGeometrySink {
public:
    explicit ContextGeometrySink(QueuedMaterial* material) : m_material(material) {}
    void beginSprites(int mode) override { Context::drawBeginSprites(mode, m_material); }
    void sprite(const Vector3<float>& c, float w, float h, uint32_t colour, float angle) override {
        Context::drawPushSprite(c.x, c.y, c.z, w, h, colour, angle, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr);
    }
    void spriteRect(const Vector3<float>& c, float w, float h, uint32_t colour, float angle,
                    const float uv[4]) override {
        Context::drawPushSprite(c.x, c.y, c.z, w, h, colour, angle, uv[0], uv[1], uv[2], uv[3], nullptr, nullptr);
    }
    void triangles(const ImmediateVertex* vertices, int count, const uint16_t* indices, int n) override {
        Context::batchTriangles(m_material, Context::kDrawNone, vertices, count, indices, n);
    }

private:
    QueuedMaterial* m_material;
};

/// An immediate vertex at p with a colour and texture coordinates; no normal and no size.
ImmediateVertex vertexAt(const Vector3<float>& p, uint32_t colour, float u, float v);
/// Packs four bytes in the render context's order.
uint32_t PackColorBytes(int r, int g, int b, int a);
/// The byte k (0 to 3) of a packed colour.
inline int ColorByte(uint32_t c, int k) { return static_cast<int>((c >> (8 * k)) & 0xffu); }

}  // namespace corelib
