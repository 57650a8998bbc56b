// Immediate drawing: tiles, triangle lists and lines queued as vertices and records in the draw buckets,
// drawn when the buckets are flushed.
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "frame/RenderQueue.h"

#include <cstring>

namespace corelib {

namespace {

constexpr uint16_t kTileIndices[6] = {0, 3, 1, 0, 2, 3};
constexpr int kLineStrip = 0x2;
constexpr int kLineLoop = 0x4;
constexpr int kFlushOrder[] = {kBucketLand, kBucketOpaque, kBucketDecal, kBucketUnlit, kBucketBlended, kBucketGui};

ImmediateVertex g_scratch[Context::kScratchVertices];

/// The matrix a draw mode selects, or null for none.
const float* matrixOf(int mode, float storage[16]) {
    if (mode == Context::kDrawNone || !context) {
        return nullptr;
    }
    if (mode == Context::kDrawWorldView && g_contextHooks.cameraWorldView) {
        return g_contextHooks.cameraWorldView();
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
    int b = bucketOf(material, "batchTriangles");
    if (b < 0 || b == kBucketDecal || b == kBucketLand) {
        return;
    }
    ImmediateVertex* out = openBatch(b, material, static_cast<uint32_t>(count), "batchTriangles");
    if (!out) {
        return;
    }
    std::memcpy(out, vertices, sizeof(ImmediateVertex) * static_cast<size_t>(count));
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

void Context::renderFlush() {
    for (int b : kFlushOrder) {
        FlushDrawBucket(context, b);
    }
    ResetDrawBuckets();
}

}  // namespace corelib
