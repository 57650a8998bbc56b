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

#include <cstring>

namespace corelib {

namespace {

constexpr uint16_t kTileIndices[6] = {0, 3, 1, 0, 2, 3};
constexpr int kLineStrip = 0x2;
constexpr int kLineLoop = 0x4;
constexpr int kFlushOrder[] = {kBucketLand, kBucketOpaque, kBucketDecal, kBucketUnlit, kBucketBlended, kBucketGui};

ImmediateVertex g_scratch[Context::kScratchVertices];

constexpr float kNoOffset = 9999.0f;
constexpr float kOffsetValidBelow = 9998.0f;
constexpr float kSpriteNormalZ = 0.05f;
constexpr float kTextureSpriteU = 1.001f;
constexpr float kMinSpriteSize = 0.01f, kMaxSpriteSize = 255.0f, kSizeOne = 256.0f;
constexpr float kNormalScale = 32767.0f;
constexpr double kRadiansToDegrees = 57.29577951308232;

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
    if (mode == Context::kDrawNone || !context) {
        return nullptr;
    }
    if (mode == Context::kDrawWorldView) {
        return Cam.GetMatrix_Real().m;
    }
    context->GetTransform(HALTS_VIEW, storage);
    return storage;
}

/// p becomes p . m (row vectors, translation in elements 12 to 14).
void transform(float* p, const float* m) {
    const float x = p[0], y = p[1], z = p[2];
    p[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    p[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    p[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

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
    if (count < 0 || triangles < 0) {
        CoreERROR("batchTriangles: %d vertices, %d triangles", count, triangles);
    }
    for (int i = 0; i < 3 * triangles; ++i) {
        if (indices[i] >= count) {
            CoreERROR("batchTriangles: index %u of triangle %d is beyond the batch of %d vertices", indices[i], i / 3,
                      count);
        }
    }
    float atlasScale[2] = {1.0f, 1.0f}, atlasOffset[2] = {0.0f, 0.0f};
    QueuedMaterial* atlas = material ? material->atlasOf(atlasScale, atlasOffset) : nullptr;
    if (atlas) {
        material = atlas;  // a sub-image draws with its atlas, its coordinates mapped into it
    }
    int b = bucketOf(material, "batchTriangles");
    if (b < 0 || b == kBucketDecal || b == kBucketLand) {
        return;
    }
    ImmediateVertex* out = openBatch(b, material, static_cast<uint32_t>(count), "batchTriangles");
    if (!out) {
        return;
    }
    std::memcpy(out, vertices, sizeof(ImmediateVertex) * static_cast<size_t>(count));
    if (atlas) {
        for (int i = 0; i < count; ++i) {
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
    if (nativeIsBlueFirst()) {
        colour = swapRedBlue(colour);
        x -= 0.5f;
        y -= 0.5f;
    }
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
    if (count > kScratchVertices) {
        WARNING("drawTriangleList : too many vertices!");
        return;
    }
    const bool swap = nativeIsBlueFirst();
    for (int i = 0; i < count; ++i) {
        ImmediateVertex& out = g_scratch[i];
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
        out[count] = out[0];
    }
    DrawBucket& bucket = GetRenderQueue().bucket(b);
    if (lineMode & (kLineStrip | kLineLoop)) {
        for (int k = 0; k + 1 < n; ++k) {
            bucket.AddLine(static_cast<uint32_t>(k));
        }
    } else {
        for (int k = 0; k + 1 < n; k += 2) {
            bucket.AddLine(static_cast<uint32_t>(k));
        }
    }
}

float Context::pendingSpriteOffset[3] = {kNoOffset, 0.0f, 0.0f};

void Context::drawBeginSprites(int mode, QueuedMaterial* material) {
    g_sprites.mode = mode;
    g_sprites.atlasScale[0] = g_sprites.atlasScale[1] = 1.0f;
    g_sprites.atlasOffset[0] = g_sprites.atlasOffset[1] = 0.0f;
    if (QueuedMaterial* atlas = material ? material->atlasOf(g_sprites.atlasScale, g_sprites.atlasOffset) : nullptr) {
        material = atlas;  // sprites of a sub-image draw with its atlas
    }
    g_sprites.material = material;
    DrawPass* pass = material ? material->currentPass() : nullptr;
    g_sprites.bucket = pass ? pass->GetDrawBucket() : -1;
    const float* m = Cam.GetMatrix_Real().m;
    for (int i = 0; i < 3; ++i) {
        g_sprites.rows[0][i] = m[i];
        g_sprites.rows[1][i] = m[4 + i];
    }
}

namespace {

/// The sprite's normal: out from the centre for untextured sprites, else the main light in view space.
void spriteNormal(const ImmediateVertex& centre, int16_t out[3]) {
    float n[3];
    if (centre.u <= kTextureSpriteU) {
        const float length = std::sqrt(centre.x * centre.x + centre.y * centre.y + kSpriteNormalZ * kSpriteNormalZ);
        n[0] = centre.x / length, n[1] = centre.y / length, n[2] = kSpriteNormalZ / length;
    } else {
        float light[3] = {0.0f, 0.0f, 1.0f};
        callHook(g_contextHooks.mainLightDirection, light);
        float view[16];
        context->GetTransform(HALTS_VIEW, view);
        for (int i = 0; i < 3; ++i) {
            n[i] = light[0] * view[i] + light[1] * view[4 + i] + light[2] * view[8 + i];
        }
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<int16_t>(std::clamp(n[i], -1.0f, 1.0f) * kNormalScale);
    }
}

/// The sine-table entry of an angle in degrees: the top 12 bits of its 32-bit turn fraction (0 when the
/// angle is not finite).
uint32_t tableEntryOf(float degrees) {
    constexpr double kTurn = 4294967296.0;
    // A product within one turn is its own remainder: only larger ones pay for the division.
    double turn = static_cast<double>(degrees) * RotatedSpriteCorners::kTurnPerDegree;
    if (!(std::fabs(turn) < kTurn)) {
        turn = std::fmod(turn, kTurn);
    }
    if (!std::isfinite(turn)) {
        return 0;
    }
    if (turn < 0) {
        turn += kTurn;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(turn) & 0xFFFFFFFFu) >> 20;
}

/// The pending offset's distance, used once; 0 when none is pending.
float takeSpriteOffset() {
    float* offset = Context::pendingSpriteOffset;
    if (offset[0] > kOffsetValidBelow) {
        return 0.0f;
    }
    offset[0] = kNoOffset;
    return offset[1];
}

}  // namespace

void Context::drawPushSprite(float x, float y, float z, float w, float h, uint32_t colour, float angle, float uMin,
                             float vMin, float uMax, float vMax, const void*, const uint32_t* colours) {
    constexpr uint32_t kSpriteVertices = 5;
    if (g_sprites.bucket < 0) {
        WARNING("drawPushSprite: %s; nothing drawn", "the sprite material has no pass for the current technique");
        return;
    }
    RenderStats::CountSprite();
    uMin = uMin * g_sprites.atlasScale[0] + g_sprites.atlasOffset[0];
    uMax = uMax * g_sprites.atlasScale[0] + g_sprites.atlasOffset[0];
    vMin = vMin * g_sprites.atlasScale[1] + g_sprites.atlasOffset[1];
    vMax = vMax * g_sprites.atlasScale[1] + g_sprites.atlasOffset[1];
    const float d = takeSpriteOffset();
    ImmediateVertex* out = openBatch(g_sprites.bucket, g_sprites.material, kSpriteVertices, "drawPushSprite");
    if (!out) {
        return;
    }
    float c[3] = {x, y, z};
    if (g_sprites.mode == kDrawWorldView) {
        Vector3<float> eye;
        Cam.GetPos_Float(eye);
        c[0] -= eye.x, c[1] -= eye.y, c[2] -= eye.z;
    }
    float storage[16];
    if (g_sprites.mode != kDrawNone && context) {
        context->GetTransform(HALTS_VIEW, storage);
        transform(c, storage);
    }
    const float degrees = static_cast<float>(angle * kRadiansToDegrees);
    const uint32_t entry = tableEntryOf(degrees);
    c[0] += d * static_cast<float>(SinCosTable4096.sin[entry]);
    c[1] -= d * static_cast<float>(SinCosTable4096.cos[entry]);

    ImmediateVertex& centre = out[0];
    centre.x = c[0], centre.y = c[1], centre.z = c[2];
    centre.u = (uMin + uMax) / 2, centre.v = (vMin + vMax) / 2;
    RotatedSpriteCorners corners;
    RotatedSpriteCorners::Init(corners, 0, 0, 0, degrees, std::fabs(w), uMin, vMin, uMax, vMax, h);
    const bool flat = g_sprites.mode != kDrawNone && w < 0;
    for (uint32_t i = 1; i < kSpriteVertices; ++i) {
        float offset[3], uv[2];
        RotatedSpriteCorners::Next(corners, offset, uv);
        float o[3] = {offset[0], offset[1], 0.0f};
        if (flat) {
            for (int k = 0; k < 3; ++k) {
                o[k] = offset[0] * g_sprites.rows[0][k] + offset[1] * g_sprites.rows[1][k];
            }
        }
        out[i].x = c[0] + o[0], out[i].y = c[1] + o[1], out[i].z = c[2] + o[2];
        out[i].u = uv[0], out[i].v = uv[1];
    }
    int16_t normal[3];
    spriteNormal(centre, normal);
    const auto size = static_cast<uint16_t>(std::min(std::max(std::fabs(w), kMinSpriteSize), kMaxSpriteSize) * kSizeOne);
    for (uint32_t i = 0; i < kSpriteVertices; ++i) {
        std::copy(normal, normal + 3, out[i].normal);
        out[i].size = size;
        out[i].colour = colours ? colours[i] : colour;
    }
    GetRenderQueue().bucket(g_sprites.bucket).AddSprite(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

void Context::renderFlush() {
    for (int b : kFlushOrder) {
        FlushDrawBucket(context, b);
    }
    ResetDrawBuckets();
}

}  // namespace corelib
