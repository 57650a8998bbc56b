// Queueing and flushing blended immediate geometry: n one-triangle objects queued into the blended bucket and
// flushed far to near, through the engine's buckets and rings, from a thousand objects to a hundred thousand.
// Items per second are objects, so a flat rate means a flat cost an object. The "peer" is the floor of the
// same work written plainly on the graphics platform: the vertices sorted far to near by std::stable_sort,
// copied into one dynamic buffer and drawn with one call. The triangles lie outside the view, so the
// rasteriser adds little to either side. "allocs" counts the operator-new calls of one steady frame (after
// the first frames have grown every buffer); the checksum is the number of triangles of the last frame's draws.
//
// Pushing sprites into the sprite batch: 10,000 cloud-like sprites (squares over a cell of a 4 x 4 atlas, five
// colours each, turned by the view) in spans of 256, as the clouds push theirs, into the blended bucket, which is
// then emptied without drawing. Items per second are sprites. The "peer" is a plain loop that writes the same
// five vertices a sprite (the view transform, the table's corners, the normal and size, the colours), its
// record and its depth key into arrays of its own. The checksum of each side is a hash of the vertex bytes it
// wrote, so equal checksums mean the same vertices to the bit.
//
// Flushing a pass of sprites: the same 10,000 sprites, pushed once; each frame queues their vertices and keys
// into the blended bucket again (a span's vertices copied whole, then its records) and flushes it far to near,
// as a cloud pass is flushed. Items per second are sprites. The "peer" is the plain rule on the graphics
// platform: the vertices and keys copied into arrays of its own, the order a std::stable_sort of the keys' bits
// taken from the end, the fans' indices written into an index buffer of its own and drawn in runs of 4,096
// sprites. The checksum is a hash of the last draw's indices (the nearest 1,808 sprites: a draw of 4,096 fills
// the engine's index ring, so the draws of a frame do not lie side by side there).
#include "support/AllocationCount.h"

#include "context/Context.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/FastMath.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

namespace gpu = dornel::platform::gpu;
using namespace corelib;

constexpr int kSize = 64;
constexpr int kWarmFrames = 3;

constexpr const char* kVertexShader = R"(
struct Out { float4 position : SV_Position; float4 colour : COLOR0; };
Out main(float3 p : POSITION, float4 c : COLOR0) { Out o; o.position = float4(p, 1); o.colour = c; return o; })";
constexpr const char* kPixelShader = R"(
float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; })";

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
    int16_t extra[4];
};
static_assert(sizeof(Vertex) == 32);

/// A blending pass with plain shaders, its states made once.
class BlendPass : public DrawPass {
public:
    BlendPass() {
        gpu::Device& device = *d3d11context.device();
        m_vertex = dornel::test::compileShader(gpu::Stage::Vertex, kVertexShader, "queueflush.hlsl");
        m_pixel = dornel::test::compileShader(gpu::Stage::Pixel, kPixelShader, "queueflush.hlsl");
        gpu::RasterizerDesc raster;
        raster.cull = gpu::Cull::None;
        gpu::DepthStencilDesc depth;
        depth.depthTest = false;
        depth.depthWrite = false;
        gpu::BlendDesc blend;
        gpu::TargetBlend& t = blend.targets[0];
        t.enable = true;
        t.src = gpu::BlendFactor::SrcAlpha;
        t.dest = gpu::BlendFactor::InvSrcAlpha;
        m_raster = device.createRasterizerState(raster);
        m_depth = device.createDepthStencilState(depth);
        m_blend = device.createBlendState(blend);
    }
    uint32_t sortValue() const override { return 0; }
    int bucketFlag() const override { return 0; }
    bool blends() const override { return true; }
    bool writesDepthOrColour() const override { return true; }
    int vertexFormat() const override { return kAnyVertexFormat; }
    void activate() override {
        gpu::Context& immediate = d3d11context.immediate();
        immediate.setShader(gpu::Stage::Vertex, m_vertex);
        immediate.setShader(gpu::Stage::Pixel, m_pixel);
        immediate.setRasterizerState(m_raster);
        immediate.setDepthStencilState(m_depth);
        immediate.setBlendState(m_blend);
    }
    void markParamsChanged() override {}
    void commitParams() override {}

private:
    std::shared_ptr<gpu::Shader> m_vertex, m_pixel;
    std::shared_ptr<gpu::RasterizerState> m_raster;
    std::shared_ptr<gpu::DepthStencilState> m_depth;
    std::shared_ptr<gpu::BlendState> m_blend;
};

class OneMaterial : public QueuedMaterial {
public:
    explicit OneMaterial(DrawPass* pass) : m_pass(pass) {}
    DrawPass* currentPass() override { return m_pass; }
    void bindParams(DrawPass&, float) override {}
    void drawPending() override {}
    void clearPending() override {}

private:
    DrawPass* m_pass;
};

/// The objects: one triangle each beyond the right edge of the view, at random depths.
std::vector<Vertex> objects(size_t n) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> depth(0.01f, 0.99f), along(-1.0f, 1.0f);
    std::vector<Vertex> v(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const float x = 2.0f + along(random) * 0.5f + 1.0f, y = along(random), z = depth(random);
        v[3 * i] = {x, y, z, {255, 0, 0, 128}, 0, 0, {}};
        v[3 * i + 1] = {x + 0.1f, y, z, {255, 0, 0, 128}, 0, 0, {}};
        v[3 * i + 2] = {x, y + 0.1f, z, {255, 0, 0, 128}, 0, 0, {}};
    }
    return v;
}

/// A created context; one for each benchmark, so that nothing is left for the static destructors.
struct Scene {
    Scene() {
        setenv("LP_NUM_THREADS", "1", 1);
        Context::initStartUp();
        if (const char* error = dornel::test::createOffscreen(u"bench", kSize, kSize)) {
            throw std::runtime_error(error);
        }
        ResetDrawBuckets();
        if (!GetRenderQueue().CreateDynamicBuffers()) {
            throw std::runtime_error("no dynamic buffers");
        }
    }
    ~Scene() {
        ResetDrawBuckets();
        GetRenderQueue().ReleaseDynamicBuffers();
        dornel::test::closeOffscreen();
    }
};

void QueueFlushOurs(benchmark::State& state, size_t n) {
    Scene scene;
    BlendPass pass;
    OneMaterial material(&pass);
    const std::vector<Vertex> source = objects(n);
    DrawBucket& bucket = GetRenderQueue().bucket(kBucketBlended);
    size_t queued = 0;
    const auto frame = [&] {
        for (size_t i = 0; i < n; ++i) {
            auto* v = static_cast<Vertex*>(bucket.BeginBatch(&material, nullptr, 3));
            std::memcpy(v, &source[3 * i], 3 * sizeof(Vertex));
            bucket.AddTriangle(0, 1, 2);
        }
        queued = bucket.records().size();
        FlushDrawBucket(nullptr, kBucketBlended);
    };
    for (int i = 0; i < kWarmFrames; ++i) {
        frame();
    }
    d3d11context.immediate().flush();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = dornel::test::allocationCount();
        
        frame();
        allocations = dornel::test::allocationCount() - before;
        d3d11context.immediate().flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["allocs"] = double(allocations);
    state.counters["checksum"] = double(queued);
}

void QueueFlushPeer(benchmark::State& state, size_t n) {
    Scene scene;
    BlendPass pass;
    const std::vector<Vertex> source = objects(n);
    gpu::Device& device = *d3d11context.device();
    gpu::BufferDesc desc;
    desc.size = uint32_t(source.size() * sizeof(Vertex));
    desc.usage = gpu::Usage::Dynamic;
    desc.bind = gpu::Bind::Vertex;
    desc.cpuAccess = gpu::CpuAccess::Write;
    std::shared_ptr<gpu::Buffer> buffer = device.createBuffer(desc);
    std::vector<uint32_t> order(n);
    std::vector<float> keys(n);
    uint64_t allocations = 0;
    const auto frame = [&] {
        for (size_t i = 0; i < n; ++i) {
            const Vertex* t = &source[3 * i];
            float nearest = 0;
            for (int k = 0; k < 3; ++k) {
                const float d = t[k].x * t[k].x + t[k].y * t[k].y + t[k].z * t[k].z;
                nearest = k == 0 ? d : std::min(nearest, d);
            }
            keys[i] = nearest;
        }
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
        gpu::Context& immediate = d3d11context.immediate();
        gpu::Mapped mapped = immediate.map(*buffer, gpu::MapMode::WriteDiscard);
        auto* out = static_cast<Vertex*>(mapped.data);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(out + 3 * i, &source[3 * size_t(order[i])], 3 * sizeof(Vertex));
        }
        immediate.unmap(*buffer);
        pass.activate();
        GetRenderQueue().SelectVertexFormat(4);
        immediate.setTopology(gpu::Topology::Triangles);
        immediate.setVertexBuffer(0, buffer, sizeof(Vertex), 0);
        immediate.draw(uint32_t(3 * n), 0);
    };
    for (int i = 0; i < kWarmFrames; ++i) {
        frame();
    }
    d3d11context.immediate().flush();
    for (auto _ : state) {
        const uint64_t before = dornel::test::allocationCount();
        frame();
        allocations = dornel::test::allocationCount() - before;
        d3d11context.immediate().flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["allocs"] = double(allocations);
    state.counters["checksum"] = double(n);
}

constexpr size_t kSprites = 10000;
constexpr int kSpan = 256;
/// A view turned about z and moved, as the clouds' sprites are turned by the view alone.
constexpr float kView[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 12, -7, 30, 1};

std::vector<PushedSprite> sprites() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-3000.0f, 3000.0f), radius(40.0f, 400.0f), turn(-3.2f, 3.2f);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFFFFu);
    std::uniform_int_distribution<int> cell(0, 15);
    std::vector<PushedSprite> out(kSprites);
    for (PushedSprite& s : out) {
        const float r = radius(random);
        const int c = cell(random);
        const float u = static_cast<float>(c % 4) * 0.25f, v = static_cast<float>(c / 4) * 0.25f;
        s = {place(random), place(random), place(random), r, r, turn(random), u, v, u + 0.25f, v + 0.25f, {}};
        for (uint32_t& k : s.colours) {
            k = colour(random);
        }
    }
    return out;
}

double hashOf(const void* bytes, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 16777619u;
    }
    return static_cast<double>(h);
}

template <typename Frame>
void timeFrames(benchmark::State& state, Frame frame, const std::function<double()>& checksum) {
    for (int i = 0; i < kWarmFrames; ++i) {
        frame();
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = dornel::test::allocationCount();
        frame();
        allocations = dornel::test::allocationCount() - before;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSprites));
    state.counters["allocs"] = double(allocations);
    state.counters["checksum"] = checksum();
}

void SpritePushOurs(benchmark::State& state) {
    Scene scene;
    d3d11context.SetTransform(HALTS_VIEW, kView);
    BlendPass pass;
    OneMaterial material(&pass);
    const std::vector<PushedSprite> source = sprites();
    DrawBucket& bucket = GetRenderQueue().bucket(kBucketBlended);
    const auto frame = [&] {
        bucket.ClearImmediate();
        Context::drawBeginSprites(Context::kDrawRenderView, &material);
        for (size_t i = 0; i < source.size(); i += kSpan) {
            Context::drawPushSprites(&source[i], static_cast<int>(std::min<size_t>(kSpan, source.size() - i)));
        }
    };
    timeFrames(state, frame, [&] { return hashOf(bucket.vertexBytes().data(), bucket.vertexBytes().size()); });
}

/// The sprite as the plain loop writes it.
float plainSprite(const PushedSprite& s, ImmediateVertex* out) {
    const float* m = kView;
    const float c[3] = {s.x * m[0] + s.y * m[4] + s.z * m[8] + m[12], s.x * m[1] + s.y * m[5] + s.z * m[9] + m[13],
                        s.x * m[2] + s.y * m[6] + s.z * m[10] + m[14]};
    // A square's corners start 45 degrees past its angle and turn by a quarter each; none of these angles
    // passes a turn.
    const float degrees = static_cast<float>(s.angle * 57.29577951308232) + 45.0f;
    double turn = static_cast<double>(degrees) * 11930464.708333334;
    if (turn < 0) {
        turn += 4294967296.0;
    }
    const uint32_t entry = static_cast<uint32_t>(static_cast<uint64_t>(turn)) >> 20;
    float cs = static_cast<float>(SinCosTable4096.cos[entry]), sn = static_cast<float>(SinCosTable4096.sin[entry]);
    const float du = s.uMax - s.uMin, dv = s.vMax - s.vMin;
    const float cornerU[4] = {0, 1, 1, 0}, cornerV[4] = {0, 0, 1, 1};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + 0.05f * 0.05f);
    const float n[3] = {c[0] / length, c[1] / length, 0.05f / length};
    const auto size = static_cast<uint16_t>(std::min(std::max(s.w, 0.01f), 255.0f) * 256.0f);
    out[0] = {c[0], c[1], c[2], s.colours[0], (s.uMin + s.uMax) / 2, (s.vMin + s.vMax) / 2, {}, size};
    for (int k = 0; k < 4; ++k) {
        // The corner's offset about a centre of 0, then moved to the sprite's centre.
        const float ox = 0.0f + s.w * cs, oy = 0.0f + s.w * sn;
        out[k + 1] = {c[0] + ox, c[1] + oy, c[2] + 0.0f, s.colours[k + 1], s.uMin + du * cornerU[k],
                      s.vMin + dv * cornerV[k], {}, size};
        const float turned = -sn;
        sn = cs;
        cs = turned;
    }
    for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < 3; ++i) {
            out[k].normal[i] = static_cast<int16_t>(std::clamp(n[i], -1.0f, 1.0f) * 32767.0f);
        }
    }
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
}

void SpritePushPeer(benchmark::State& state) {
    const std::vector<PushedSprite> source = sprites();
    std::vector<ImmediateVertex> vertices(5 * kSprites);
    std::vector<DrawRecord> records(kSprites);
    std::vector<float> keys(kSprites);
    const auto frame = [&] {
        for (size_t i = 0; i < kSprites; ++i) {
            const auto first = static_cast<uint32_t>(5 * i);
            keys[i] = plainSprite(source[i], &vertices[first]);
            records[i] = {nullptr, nullptr, {DrawRecord::kSpriteMarker, first, 0}};
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(keys.data());
    };
    timeFrames(state, frame, [&] { return hashOf(vertices.data(), vertices.size() * sizeof(ImmediateVertex)); });
}

/// The sprites pushed once into the blended bucket: their vertices and keys.
struct PushedPass {
    std::vector<uint8_t> vertices;
    std::vector<float> keys;

    explicit PushedPass(OneMaterial& material) {
        d3d11context.SetTransform(HALTS_VIEW, kView);
        const std::vector<PushedSprite> source = sprites();
        DrawBucket& bucket = GetRenderQueue().bucket(kBucketBlended);
        bucket.ClearImmediate();
        Context::drawBeginSprites(Context::kDrawRenderView, &material);
        Context::drawPushSprites(source.data(), static_cast<int>(source.size()));
        vertices = bucket.vertexBytes();
        keys = bucket.keys();
        bucket.ClearImmediate();
    }
};

constexpr uint32_t kSpriteIndices = 12;
constexpr size_t kLastDrawIndices = kSprites % DrawBucket::kMaxRunRecords * kSpriteIndices;

/// A hash of the index buffer's last count indices before its offset (bytes), read back from the device.
double hashOfLastIndices(gpu::Buffer& indices, uint32_t size, uint32_t offset, size_t count) {
    gpu::Context& immediate = d3d11context.immediate();
    auto staging = d3d11context.device()->createBuffer({size, gpu::Usage::Staging, 0, gpu::CpuAccess::Read});
    immediate.copy(*staging, indices);
    const gpu::Mapped mapped = immediate.map(*staging, gpu::MapMode::Read);
    const size_t bytes = count * sizeof(uint32_t);
    const double hash = hashOf(static_cast<const uint8_t*>(mapped.data) + offset - bytes, bytes);
    immediate.unmap(*staging);
    return hash;
}

void SpriteFlushOurs(benchmark::State& state) {
    Scene scene;
    BlendPass pass;
    OneMaterial material(&pass);
    const PushedPass pushed(material);
    DrawBucket& bucket = GetRenderQueue().bucket(kBucketBlended);
    const size_t vertexBytes = DrawBucket::kSpriteVertices * sizeof(ImmediateVertex);
    const auto frame = [&] {
        for (size_t i = 0; i < kSprites; i += kSpan) {
            const auto count = static_cast<uint32_t>(std::min<size_t>(kSpan, kSprites - i));
            void* out = bucket.BeginBatch(&material, nullptr, DrawBucket::kSpriteVertices * count);
            std::memcpy(out, &pushed.vertices[i * vertexBytes], count * vertexBytes);
            for (uint32_t k = 0; k < count; ++k) {
                bucket.AddSprite(pushed.keys[i + k], DrawBucket::kSpriteVertices * k);
            }
        }
        FlushDrawBucket(nullptr, kBucketBlended);
        d3d11context.immediate().flush();
    };
    timeFrames(state, frame, [&] {
        DynamicRing& ring = GetRenderQueue().indexRing();
        return hashOfLastIndices(*ring.buffer(), ring.size(), ring.offset(), kLastDrawIndices);
    });
}

void SpriteFlushPeer(benchmark::State& state) {
    Scene scene;
    BlendPass pass;
    OneMaterial material(&pass);
    const PushedPass pushed(material);
    gpu::Device& device = *d3d11context.device();
    const auto vertexBytes = static_cast<uint32_t>(pushed.vertices.size());
    const auto indexBytes = static_cast<uint32_t>(kSprites * kSpriteIndices * sizeof(uint32_t));
    std::shared_ptr<gpu::Buffer> vertexBuffer =
        device.createBuffer({vertexBytes, gpu::Usage::Dynamic, gpu::Bind::Vertex, gpu::CpuAccess::Write});
    std::shared_ptr<gpu::Buffer> indexBuffer =
        device.createBuffer({indexBytes, gpu::Usage::Dynamic, gpu::Bind::Index, gpu::CpuAccess::Write});
    std::vector<uint8_t> vertices;
    std::vector<float> keys;
    std::vector<uint32_t> order(kSprites);
    const auto frame = [&] {
        vertices.assign(pushed.vertices.begin(), pushed.vertices.end());
        keys.assign(pushed.keys.begin(), pushed.keys.end());
        gpu::Context& immediate = d3d11context.immediate();
        gpu::Mapped mapped = immediate.map(*vertexBuffer, gpu::MapMode::WriteDiscard);
        std::memcpy(mapped.data, vertices.data(), vertices.size());
        immediate.unmap(*vertexBuffer);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::bit_cast<uint32_t>(keys[a]) < std::bit_cast<uint32_t>(keys[b]);
        });
        mapped = immediate.map(*indexBuffer, gpu::MapMode::WriteDiscard);
        auto* out = static_cast<uint32_t*>(mapped.data);
        for (size_t k = kSprites; k-- > 0;) {
            const uint32_t c = DrawBucket::kSpriteVertices * order[k];
            const uint32_t fan[kSpriteIndices] = {c, c + 1, c + 2, c, c + 2, c + 3, c, c + 3, c + 4, c, c + 4, c + 1};
            out = std::copy(fan, fan + kSpriteIndices, out);
        }
        immediate.unmap(*indexBuffer);
        pass.activate();
        GetRenderQueue().SelectVertexFormat(4);
        immediate.setTopology(gpu::Topology::Triangles);
        immediate.setVertexBuffer(0, vertexBuffer, sizeof(ImmediateVertex), 0);
        immediate.setIndexBuffer(indexBuffer, true);
        for (size_t first = 0; first < kSprites; first += DrawBucket::kMaxRunRecords) {
            const size_t count = std::min<size_t>(DrawBucket::kMaxRunRecords, kSprites - first);
            immediate.drawIndexed(static_cast<uint32_t>(count * kSpriteIndices),
                                  static_cast<uint32_t>(first * kSpriteIndices), 0);
        }
        immediate.flush();
    };
    timeFrames(state, frame, [&] { return hashOfLastIndices(*indexBuffer, indexBytes, indexBytes, kLastDrawIndices); });
}

}  // namespace

BENCHMARK_CAPTURE(QueueFlushOurs, 1k, 1000)->Name("QueueFlush1k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 1k, 1000)->Name("QueueFlush1k/peer");
BENCHMARK_CAPTURE(QueueFlushOurs, 10k, 10000)->Name("QueueFlush10k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 10k, 10000)->Name("QueueFlush10k/peer");
BENCHMARK_CAPTURE(QueueFlushOurs, 100k, 100000)->Name("QueueFlush100k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 100k, 100000)->Name("QueueFlush100k/peer");
BENCHMARK(SpritePushOurs)->Name("SpritePush10k/ours");
BENCHMARK(SpritePushPeer)->Name("SpritePush10k/peer");
BENCHMARK(SpriteFlushOurs)->Name("SpriteFlush10k/ours");
BENCHMARK(SpriteFlushPeer)->Name("SpriteFlush10k/peer");
