// Immediate drawing: tiles, triangle lists and lines queued as vertices and records in the draw buckets,
// drawn when the buckets are flushed.
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "core/FastMath.h"
#include "frame/RenderQueue.h"
#include "frame/RotatedSpriteCorners.h"
#include "render/Camera.h"
#include "render/RenderStats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <emmintrin.h>

namespace corelib {

namespace {

// Corners are numbered 0 and 1 along the first edge, 2 and 3 along the opposite one. The two
// triangles share the diagonal from 0 to 3 and turn the same way, so culling treats both alike.
constexpr uint16_t kTileIndices[6] = {0, 3, 1, 0, 2, 3};
// With neither bit set, drawLines takes the points two at a time as separate lines. The loop bit
// also implies the strip's joining of neighbours.
constexpr int kLineStrip = 0x2;
constexpr int kLineLoop = 0x4;
constexpr int kFlushOrder[] = {kBucketLand, kBucketOpaque, kBucketDecal, kBucketUnlit, kBucketBlended, kBucketGui};

ImmediateVertex g_scratch[Context::kScratchVertices];

// The first element of the pending offset doubles as its flag: a value above 9998 means nothing is
// pending, and 9999 is what gets stored to say so.
constexpr float kNoOffset = 9999.0f;
constexpr float kOffsetValidBelow = 9998.0f;
// A fixed depth for the normals of untextured sprites. It keeps the length above zero: a sprite
// centred at x = y = 0 has length 0.05 and gets the normal (0, 0, 1) instead of a division by
// zero.
constexpr float kSpriteNormalZ = 0.05f;
constexpr float kTextureSpriteU = 1.001f;
// A sprite's size is stored as 16-bit fixed point with 256 as one. The limits keep it in range:
// 0.01 becomes 2 and 255 becomes 65280, which still fits a uint16_t.
constexpr float kMinSpriteSize = 0.01f, kMaxSpriteSize = 255.0f, kSizeOne = 256.0f;
constexpr float kNormalScale = 32767.0f;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Set by drawBeginSprites and read by every later push until the next begin. A bucket of -1 means
// that there is no material or that it has no current pass.
struct SpriteState {
    int mode = Context::kDrawNone;
    QueuedMaterial* material = nullptr;
    int bucket = -1;
    float rows[2][3] = {};  ///< the first two rows of the camera's world view matrix
    float atlasScale[2] = {1.0f, 1.0f};  ///< a sub-image's place in its atlas
    float atlasOffset[2] = {0.0f, 0.0f};
};
SpriteState g_sprites;

/// The matrix a draw mode selects, or null for none.
const float* matrixOf(int mode, float storage[16]) {
    // Null tells the caller to leave the vertices as they are, which is also the outcome when
    // there is no context.
    if (mode == Context::kDrawNone || !context) {
        return nullptr;
    }
    if (mode == Context::kDrawWorldView) {
        return Cam.GetMatrix_Real().m;
    }
    // The result points into the caller's array here, so storage must live as long as the returned
    // pointer is used.
    context->GetTransform(HALTS_VIEW, storage);
    return storage;
}

/// p becomes p . m (row vectors, translation in elements 12 to 14).
[[gnu::always_inline]] inline void transform(float* p, const float* m) {
    // The three inputs are copied first because p is overwritten element by element and each later
    // row still needs the old values.
    const float x = p[0], y = p[1], z = p[2];
    p[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    p[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    p[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

// Exchanges bits 0 to 7 with bits 16 to 23 and leaves the other two bytes alone: 0xFF112233
// becomes 0xFF332211. Applying it twice gives the input back.
uint32_t swapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

bool nativeIsBlueFirst() { return context && context->getRenderType() == 0; }

/// The bucket of the material's current pass, or -1 (warned) when it has none.
int bucketOf(QueuedMaterial* material, const char* caller) {
    DrawPass* pass = material ? material->currentPass() : nullptr;
    if (!pass) {
        WARNING("%s: the material has no pass for the current technique; nothing drawn", caller);
        return -1;
    }
    return pass->GetDrawBucket();
}

/// A new batch of count vertices in bucket b, made current; null (warned) when the bucket refuses it.
ImmediateVertex* openBatch(int b, QueuedMaterial* material, uint32_t count, const char* caller) {
    RenderQueue& queue = GetRenderQueue();
    // The batch memory is filled as an array of ImmediateVertex, so a bucket with another vertex
    // size would be written with the wrong stride.
    if (queue.bucket(b).vertexSize() != sizeof(ImmediateVertex)) {
        WARNING("%s: draw bucket %d takes no immediate vertices (vertex size %u); nothing drawn", caller, b,
                queue.bucket(b).vertexSize());
        return nullptr;
    }
    void* memory = queue.bucket(b).BeginBatch(material, nullptr, count);
    if (!memory) {
        WARNING("%s: draw bucket %d refused a batch of %u vertices; nothing drawn", caller, b, count);
        return nullptr;
    }
    queue.currentBatchBucket = b;
    return static_cast<ImmediateVertex*>(memory);
}

}  // namespace

ImmediateVertex* Context::scratchVertices() { return g_scratch; }

void Context::batchTriangles(QueuedMaterial* material, int mode, const ImmediateVertex* vertices, int count,
                             const uint16_t* indices, int triangles) {
    // The counts are cast to unsigned further down, where a negative one would turn into a huge
    // batch.
    if (count < 0 || triangles < 0) {
        CoreERROR("batchTriangles: %d vertices, %d triangles", count, triangles);
    }
    // Indices count from the first vertex of this batch, so with 4 vertices the valid ones are 0
    // to 3. They are checked before anything is queued.
    for (int i = 0; i < 3 * triangles; ++i) {
        if (indices[i] >= count) {
            CoreERROR("batchTriangles: index %u of triangle %d is beyond the batch of %d vertices", indices[i], i / 3,
                      count);
        }
    }
    float atlasScale[2] = {1.0f, 1.0f}, atlasOffset[2] = {0.0f, 0.0f};
    // The atlas must replace the material before the bucket is looked up, since the pass, the
    // bucket and the batch all have to belong to the material that is really drawn.
    QueuedMaterial* atlas = material ? material->atlasOf(atlasScale, atlasOffset) : nullptr;
    if (atlas) {
        material = atlas;  // a sub-image draws with its atlas, its coordinates mapped into it
    }
    int b = bucketOf(material, "batchTriangles");
    // A missing pass was already warned about in bucketOf; the decal and land buckets are turned
    // away without a message.
    if (b < 0 || b == kBucketDecal || b == kBucketLand) {
        return;
    }
    ImmediateVertex* out = openBatch(b, material, static_cast<uint32_t>(count), "batchTriangles");
    if (!out) {
        return;
    }
    // Mapping and transforming work on the queued copy, so the caller's vertices stay unchanged
    // and may be drawn again with another mode or material.
    std::memcpy(out, vertices, sizeof(ImmediateVertex) * static_cast<size_t>(count));
    if (atlas) {
        for (int i = 0; i < count; ++i) {
            // With a scale of 0.25 and an offset of 0.5, u from 0 to 1 lands on 0.5 to 0.75, the
            // sub-image's strip of the atlas.
            out[i].u = out[i].u * atlasScale[0] + atlasOffset[0];
            out[i].v = out[i].v * atlasScale[1] + atlasOffset[1];
        }
    }
    float storage[16];
    if (const float* m = matrixOf(mode, storage)) {
        for (int i = 0; i < count; ++i) {
            transform(&out[i].x, m);
        }
    }
    DrawBucket& bucket = GetRenderQueue().bucket(b);
    for (int t = 0; t < triangles; ++t) {
        bucket.AddTriangle(indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
    }
}

void Context::drawTile(float x, float y, float dx, float dy, float z, QueuedMaterial* material, uint32_t colour,
                       float u, float v, float du, float dv) {
    // Render type 0 takes colours with red and blue exchanged, and the tile is moved by half a
    // unit in x and y. The shift happens before the corners are formed, so the tile keeps its
    // size.
    if (nativeIsBlueFirst()) {
        colour = swapRedBlue(colour);
        x -= 0.5f;
        y -= 0.5f;
    }
    // For x = 10, dx = 20, y = 5, dy = 8 the corners are (10, 5), (30, 5), (10, 13) and (30, 13),
    // the order that kTileIndices relies on.
    const float xs[4] = {x, x + dx, x, x + dx}, ys[4] = {y, y, y + dy, y + dy};
    const float us[4] = {u, u + du, u, u + du}, vs[4] = {v, v, v + dv, v + dv};
    for (int i = 0; i < 4; ++i) {
        ImmediateVertex& out = g_scratch[i];
        out.x = xs[i], out.y = ys[i], out.z = z;
        out.colour = colour;
        out.u = us[i], out.v = vs[i];
    }
    batchTriangles(material, kDrawNone, g_scratch, 4, kTileIndices, 2);
}

void Context::drawTriangleList2(QueuedMaterial* material, int mode, const float* xyzuv, const uint32_t* colours,
                                int count, const uint16_t* indices, int triangles) {
    // The vertices are assembled in the scratch array, so a longer list would run past its end. A
    // list of exactly kScratchVertices still fits.
    if (count > kScratchVertices) {
        WARNING("drawTriangleList : too many vertices!");
        return;
    }
    const bool swap = nativeIsBlueFirst();
    for (int i = 0; i < count; ++i) {
        ImmediateVertex& out = g_scratch[i];
        // The input is packed as five floats per vertex: x, y, z, u, v. Colours come in pairs, of
        // which the first is used, so vertex 3 reads floats 15 to 19 and colour 6.
        const float* in = xyzuv + 5 * i;
        out.x = in[0], out.y = in[1], out.z = in[2];
        out.u = in[3], out.v = in[4];
        out.colour = swap ? swapRedBlue(colours[2 * i]) : colours[2 * i];
        out.normal[0] = out.normal[1] = out.normal[2] = 0;
    }
    batchTriangles(material, mode, g_scratch, count, indices, triangles);
}

void Context::drawLines(QueuedMaterial* material, int mode, const float* xyz, int count, float, uint32_t colour,
                        int lineMode) {
    if (count <= 0) {
        return;
    }
    int b = bucketOf(material, "drawLines");
    if (b < 0) {
        return;
    }
    if (b != kBucketUnlit) {
        CoreERROR("drawLines: the material's pass draws into bucket %d; lines need bucket %d", b, kBucketUnlit);
    }
    const bool loop = (lineMode & kLineLoop) != 0;
    // A loop needs one more vertex because a line joins a vertex to the one stored after it. Four
    // points give five vertices and lines starting at 0, 1, 2 and 3, the last one closing the
    // figure.
    const int n = loop ? count + 1 : count;
    ImmediateVertex* out = openBatch(b, material, static_cast<uint32_t>(n), "drawLines");
    if (!out) {
        return;
    }
    float storage[16];
    const float* m = matrixOf(mode, storage);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&out[i].x, xyz + 3 * i, 3 * sizeof(float));
        if (m) {
            transform(&out[i].x, m);
        }
        out[i].colour = colour;
    }
    if (loop) {
        // Copied after the loop above, so the closing vertex already carries the transformed
        // position and the colour.
        out[count] = out[0];
    }
    DrawBucket& bucket = GetRenderQueue().bucket(b);
    if (lineMode & (kLineStrip | kLineLoop)) {
        for (int k = 0; k + 1 < n; ++k) {
            bucket.AddLine(static_cast<uint32_t>(k));
        }
    } else {
        // Separate lines start at every second vertex. With five points they start at 0 and 2, and
        // the odd last point gets no line.
        for (int k = 0; k + 1 < n; k += 2) {
            bucket.AddLine(static_cast<uint32_t>(k));
        }
    }
}

// Element 0 is the flag and element 1 the distance. The value serves the first sprite of the next
// push that gets as far as taking it, and is then marked as used.
float Context::pendingSpriteOffset[3] = {kNoOffset, 0.0f, 0.0f};

void Context::drawBeginSprites(int mode, QueuedMaterial* material) {
    g_sprites.mode = mode;
    // Back to the identity first, so that a material without an atlas does not inherit the mapping
    // of the previous begin.
    g_sprites.atlasScale[0] = g_sprites.atlasScale[1] = 1.0f;
    g_sprites.atlasOffset[0] = g_sprites.atlasOffset[1] = 0.0f;
    if (QueuedMaterial* atlas = material ? material->atlasOf(g_sprites.atlasScale, g_sprites.atlasOffset) : nullptr) {
        material = atlas;  // sprites of a sub-image draw with its atlas
    }
    g_sprites.material = material;
    DrawPass* pass = material ? material->currentPass() : nullptr;
    g_sprites.bucket = pass ? pass->GetDrawBucket() : -1;
    // The rows are taken at begin, while the view matrix is read again by each push. Flat sprites
    // therefore keep the orientation the camera had here until the next begin.
    const float* m = Cam.GetMatrix_Real().m;
    for (int i = 0; i < 3; ++i) {
        g_sprites.rows[0][i] = m[i];
        g_sprites.rows[1][i] = m[4 + i];
    }
}

namespace {

/// What every sprite of one push reads: the mode's camera offset and matrix, the flat sprites' rows and the
/// textured sprites' normal (the main light in view space, looked up at the first such sprite).
class SpriteView {
public:
    SpriteView() {
        const int mode = g_sprites.mode;
        if (mode == Context::kDrawWorldView) {
            Cam.GetPos_Float(m_eye);
        }
        if (mode != Context::kDrawNone && context) {
            context->GetTransform(HALTS_VIEW, m_matrix);
            m_transformed = true;
        }
        m_flatAllowed = mode != Context::kDrawNone;
    }

    /// The sprite's centre in view space, before its offset.
    void centre(const PushedSprite& s, float c[3]) const {
        c[0] = s.x, c[1] = s.y, c[2] = s.z;
        // The camera position has to come off before the view matrix is applied, as both work on
        // the same three values.
        if (g_sprites.mode == Context::kDrawWorldView) {
            c[0] -= m_eye.x, c[1] -= m_eye.y, c[2] -= m_eye.z;
        }
        if (m_transformed) {
            transform(c, m_matrix);
        }
    }

    /// A negative width with a mode other than -1 lays the sprite in the world's horizontal plane.
    bool flat(float w) const { return m_flatAllowed && w < 0; }

    /// The sprite's normal: out from the centre for untextured sprites, else the main light in view space.
    void normal(const ImmediateVertex& centre, int16_t out[3]) {
        // The u tested is the middle of the sprite's range after atlas mapping. A range of 0 to 1
        // gives 0.5 and the outward normal; a range of 2 to 3 gives 2.5 and the light.
        if (centre.u <= kTextureSpriteU) {
            const float length =
                std::sqrt(centre.x * centre.x + centre.y * centre.y + kSpriteNormalZ * kSpriteNormalZ);
            // The three quotients in one division of lanes, each rounded as its own division is.
            const __m128 n = _mm_div_ps(_mm_setr_ps(centre.x, centre.y, kSpriteNormalZ, 0.0f), _mm_set1_ps(length));
            packNormal(n, out);
            return;
        }
        resolveLight();
        std::copy(m_light, m_light + 3, out);
    }

    /// Looks the main light up in view space, if not yet done: the textured sprites' normal.
    void resolveLight() {
        if (!m_lightKnown) {
            // This direction stands if the hook leaves the array untouched.
            float light[3] = {0.0f, 0.0f, 1.0f};
            callHook(g_contextHooks.mainLightDirection, light);
            float view[16];
            context->GetTransform(HALTS_VIEW, view);
            float n[3];
            for (int i = 0; i < 3; ++i) {
                // The translation in elements 12 to 14 is left out, because a direction must turn
                // with the view but not move with it.
                n[i] = light[0] * view[i] + light[1] * view[4 + i] + light[2] * view[8 + i];
            }
            packNormal(_mm_setr_ps(n[0], n[1], n[2], 0.0f), m_light);
            m_lightKnown = true;
        }
    }

private:
    /// Each of the first three lanes clamped to [-1, 1] (NaN stays NaN, as std::clamp leaves it), times
    /// 32767, truncated, its low 16 bits kept.
    static void packNormal(__m128 n, int16_t out[3]) {
        const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
        // The SSE maximum returns its second operand for a NaN, which would turn it into -1, so
        // the mask puts the NaN back. Its conversion gives 0x80000000, whose low 16 bits are 0. An
        // ordinary 0.5 becomes 16383.
        const __m128 nan = _mm_cmpunord_ps(n, n);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(n, lo), hi);
        const __m128 kept = _mm_or_ps(_mm_and_ps(nan, n), _mm_andnot_ps(nan, clamped));
        alignas(16) int32_t whole[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(whole), _mm_cvttps_epi32(_mm_mul_ps(kept, _mm_set1_ps(kNormalScale))));
        for (int i = 0; i < 3; ++i) {
            out[i] = static_cast<int16_t>(whole[i]);
        }
    }

    Vector3<float> m_eye;
    float m_matrix[16] = {};
    bool m_transformed = false;
    bool m_flatAllowed = false;
    int16_t m_light[3] = {};
    bool m_lightKnown = false;
};

/// The pending offset's distance, used once; 0 when none is pending.
float takeSpriteOffset() {
    float* offset = Context::pendingSpriteOffset;
    if (offset[0] > kOffsetValidBelow) {
        return 0.0f;
    }
    // Marks the offset as used; the distance in element 1 stays but is not read again until a new
    // one is flagged.
    offset[0] = kNoOffset;
    return offset[1];
}

/// Moves the centre by d along the sprite's angle. With d of 0 the sum is the centre itself unless a
/// coordinate is zero (a zero of either sign added can change its sign) or NaN (the sum makes it quiet), so
/// only then is it formed.
void offsetCentre(float c[2], float d, float degrees) {
    if (d == 0 && std::fabs(c[0]) > 0 && std::fabs(c[1]) > 0) {
        return;
    }
    const int entry = RotatedSpriteCorners::TableEntry(degrees);
    c[0] += d * static_cast<float>(SinCosTable4096.sin[entry]);
    c[1] -= d * static_cast<float>(SinCosTable4096.cos[entry]);
}

/// The five vertices of one sprite, made in place and then stored whole; its depth key.
float writeSprite(const PushedSprite& s, float d, SpriteView& view, ImmediateVertex* queued) {
    constexpr uint32_t kSpriteVertices = DrawBucket::kSpriteVertices;
    const float uMin = s.uMin * g_sprites.atlasScale[0] + g_sprites.atlasOffset[0];
    const float uMax = s.uMax * g_sprites.atlasScale[0] + g_sprites.atlasOffset[0];
    const float vMin = s.vMin * g_sprites.atlasScale[1] + g_sprites.atlasOffset[1];
    const float vMax = s.vMax * g_sprites.atlasScale[1] + g_sprites.atlasOffset[1];
    float c[3];
    view.centre(s, c);
    // The sprite's angle is in radians, while the corner and table helpers are given degrees.
    const float degrees = static_cast<float>(s.angle * kRadiansToDegrees);
    offsetCentre(c, d, degrees);

    ImmediateVertex out[kSpriteVertices];
    ImmediateVertex& centre = out[0];
    centre.x = c[0], centre.y = c[1], centre.z = c[2];
    centre.u = (uMin + uMax) / 2, centre.v = (vMin + vMax) / 2;
    RotatedSpriteCorners corners;
    // The corners are built around zero rather than around the centre, so that a flat sprite's
    // offsets can be turned into its plane first. The width goes in without its sign, which serves
    // as the flat flag.
    RotatedSpriteCorners::Init(corners, 0, 0, 0, degrees, std::fabs(s.w), uMin, vMin, uMax, vMax, s.h);
    const bool flat = view.flat(s.w);
    for (uint32_t i = 1; i < kSpriteVertices; ++i) {
        float offset[3], uv[2];
        RotatedSpriteCorners::Next(corners, offset, uv);
        float o[3] = {offset[0], offset[1], 0.0f};
        if (flat) {
            for (int k = 0; k < 3; ++k) {
                // The offset's x runs along the first matrix row and its y along the second, which
                // may give the corner a depth different from the centre's.
                o[k] = offset[0] * g_sprites.rows[0][k] + offset[1] * g_sprites.rows[1][k];
            }
        }
        out[i].x = c[0] + o[0], out[i].y = c[1] + o[1], out[i].z = c[2] + o[2];
        out[i].u = uv[0], out[i].v = uv[1];
    }
    int16_t normal[3];
    view.normal(centre, normal);
    // Taken from the width alone, without its sign: a width of 1.5 or -1.5 is stored as 384.
    const auto size =
        static_cast<uint16_t>(std::min(std::max(std::fabs(s.w), kMinSpriteSize), kMaxSpriteSize) * kSizeOne);
    for (uint32_t i = 0; i < kSpriteVertices; ++i) {
        std::copy(normal, normal + 3, out[i].normal);
        out[i].size = size;
        out[i].colour = s.colours[i];
    }
    std::memcpy(queued, out, sizeof out);
    // The squared distance from the view's origin orders sprites as the distance would, without a
    // square root: (3, 4, 12) gives 169.
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
}

/// The batch of `openSharedSprites` while it is open. Its view is read once, the main light included, so
/// that the threads writing slots only read it.
struct SharedSprites {
    bool open = false;
    int capacity = 0;
    ImmediateVertex* out = nullptr;
    std::vector<float> keys;  ///< each slot's depth key, kept from pass to pass
    std::optional<SpriteView> view;

    void checkRange(const char* caller, int first, int count) const {
        // Comparing with capacity - count avoids the overflow that first + count could have. For a
        // capacity of 100 and 10 slots, first may be at most 90.
        if (!open || first < 0 || count < 0 || first > capacity - count) {
            INTERNAL_ERROR("%s: slots %d to %d of a shared batch of %d (%s)", caller, first, first + count - 1,
                           capacity, open ? "open" : "not open");
        }
    }
};
SharedSprites g_shared;

}  // namespace

void Context::drawPushSprite(float x, float y, float z, float w, float h, uint32_t colour, float angle, float uMin,
                             float vMin, float uMax, float vMax, const void*, const uint32_t* colours) {
    // The single colour fills the centre and the four corners; an array, when given, replaces all
    // five.
    PushedSprite s{x, y, z, w, h, angle, uMin, vMin, uMax, vMax, {colour, colour, colour, colour, colour}};
    if (colours) {
        std::copy(colours, colours + DrawBucket::kSpriteVertices, s.colours);
    }
    drawPushSprites(&s, 1);
}

void Context::drawPushSprites(const PushedSprite* sprites, int count) {
    constexpr uint32_t kSpriteVertices = DrawBucket::kSpriteVertices;
    // Runs only when there is no bucket, and then warns once per sprite, as separate pushes would.
    for (int i = 0; i < count && g_sprites.bucket < 0; ++i) {
        WARNING("drawPushSprite: %s; nothing drawn", "the sprite material has no pass for the current technique");
    }
    if (count <= 0 || g_sprites.bucket < 0) {
        return;
    }
    RenderStats::CountSprites(static_cast<uint32_t>(count));
    // Taken after the early return, so an empty push or one without a pass leaves the offset
    // pending for the next.
    const float d = takeSpriteOffset();
    ImmediateVertex* out =
        openBatch(g_sprites.bucket, g_sprites.material, kSpriteVertices * static_cast<uint32_t>(count), "drawPushSprite");
    if (!out) {
        for (int i = 1; i < count; ++i) {
            openBatch(g_sprites.bucket, g_sprites.material, kSpriteVertices, "drawPushSprite");  // warns as each would
        }
        return;
    }
    SpriteView view;
    DrawBucket& bucket = GetRenderQueue().bucket(g_sprites.bucket);
    for (int i = 0; i < count; ++i) {
        // The offset belongs to the first sprite alone; the others get 0, just as if they had been
        // pushed one by one.
        const float key = writeSprite(sprites[i], i == 0 ? d : 0.0f, view, out + kSpriteVertices * i);
        bucket.AddSprite(key, kSpriteVertices * static_cast<uint32_t>(i));
    }
}

bool Context::openSharedSprites(int capacity) {
    constexpr uint32_t kSpriteVertices = DrawBucket::kSpriteVertices;
    if (g_shared.open) {
        INTERNAL_ERROR("openSharedSprites: %s", "a shared batch is already open");
    }
    // Written as the negation of the test in takeSpriteOffset so that both agree on every value.
    // Shared sprites are written with a distance of 0, so a pending offset rules the shared batch
    // out.
    const bool offsetPending = !(pendingSpriteOffset[0] > kOffsetValidBelow);
    // The product is formed in 64 bits, since five vertices per sprite pass the 32-bit limit above
    // a capacity of 858993459. The other conditions are tested up front, so these cases return
    // false without a warning from openBatch.
    if (capacity <= 0 || static_cast<uint64_t>(capacity) * kSpriteVertices > UINT32_MAX || offsetPending || !context ||
        g_sprites.bucket < 0 || !g_sprites.material || !g_sprites.material->currentPass() ||
        GetRenderQueue().bucket(g_sprites.bucket).vertexSize() != sizeof(ImmediateVertex)) {
        return false;
    }
    ImmediateVertex* out = openBatch(g_sprites.bucket, g_sprites.material,
                                     kSpriteVertices * static_cast<uint32_t>(capacity), "drawPushSprite");
    if (!out) {
        return false;
    }
    g_shared.out = out;
    g_shared.capacity = capacity;
    // The keys get their full size here because growing the vector while threads write their slots
    // would move it under them.
    g_shared.keys.resize(static_cast<size_t>(capacity));
    g_shared.view.emplace();
    // Otherwise the first textured sprite would store the light during a write, possibly while
    // another thread reads it.
    g_shared.view->resolveLight();
    g_shared.open = true;
    return true;
}

void Context::writeSharedSprite(const PushedSprite& sprite, int slot) {
    g_shared.checkRange("writeSharedSprite", slot, 1);
    // A slot owns its five vertices and its key, so different slots can be written at the same
    // time: slot 3 covers vertices 15 to 19. Two writers must not share a slot.
    g_shared.keys[static_cast<size_t>(slot)] = writeSprite(
        sprite, 0.0f, *g_shared.view, g_shared.out + DrawBucket::kSpriteVertices * static_cast<size_t>(slot));
}

void Context::moveSharedSprites(int from, int to, int count) {
    g_shared.checkRange("moveSharedSprites", from, count);
    g_shared.checkRange("moveSharedSprites", to, count);
    constexpr size_t kSpriteVertices = DrawBucket::kSpriteVertices;
    // The ranges may overlap, hence memmove. Vertices and keys must move together, or a sprite
    // would be sorted by another's depth.
    std::memmove(g_shared.out + kSpriteVertices * static_cast<size_t>(to),
                 g_shared.out + kSpriteVertices * static_cast<size_t>(from),
                 sizeof(ImmediateVertex) * kSpriteVertices * static_cast<size_t>(count));
    std::memmove(g_shared.keys.data() + to, g_shared.keys.data() + from, sizeof(float) * static_cast<size_t>(count));
}

void Context::closeSharedSprites(int count) {
    constexpr uint32_t kSpriteVertices = DrawBucket::kSpriteVertices;
    g_shared.checkRange("closeSharedSprites", 0, count);
    DrawBucket& bucket = GetRenderQueue().bucket(g_sprites.bucket);
    // Cuts the batch from its capacity down to the slots in use. The sprites kept are slots 0 to
    // count - 1, so they must have been written or moved there before the close.
    bucket.EndBatch(kSpriteVertices * static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        bucket.AddSprite(g_shared.keys[static_cast<size_t>(i)], kSpriteVertices * static_cast<uint32_t>(i));
    }
    if (count > 0) {
        RenderStats::CountSprites(static_cast<uint32_t>(count));
    }
    // The view is dropped so that the next open reads the camera and light afresh; the key vector
    // keeps its memory.
    g_shared.view.reset();
    g_shared.out = nullptr;
    g_shared.open = false;
}

void Context::renderFlush() {
    for (int b : kFlushOrder) {
        FlushDrawBucket(context, b);
    }
    // The buckets are emptied after all of them have been flushed, so the next frame's batches
    // start from nothing.
    ResetDrawBuckets();
}

}  // namespace corelib
