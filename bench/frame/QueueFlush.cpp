// Queueing and flushing blended immediate geometry: n one-triangle objects queued into the blended bucket and
// flushed far to near, through the engine's buckets and rings, from a thousand objects to a hundred thousand.
// Items per second are objects, so a flat rate means a flat cost an object. The "peer" is the floor of the
// same work written plainly on the graphics platform: the vertices sorted far to near by std::stable_sort,
// copied into one dynamic buffer and drawn with one call. The triangles lie outside the view, so the
// rasteriser adds little to either side. "allocs" counts the operator-new calls of one steady frame (after
// the first frames have grown every buffer); the checksum is the number of triangles of the last frame's draws.
#include "support/AllocationCount.h"

#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    explicit OneMaterial(BlendPass* pass) : m_pass(pass) {}
    DrawPass* currentPass() override { return m_pass; }
    void bindParams(DrawPass&, float) override {}
    void drawPending() override {}
    void clearPending() override {}

private:
    BlendPass* m_pass;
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

}  // namespace

BENCHMARK_CAPTURE(QueueFlushOurs, 1k, 1000)->Name("QueueFlush1k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 1k, 1000)->Name("QueueFlush1k/peer");
BENCHMARK_CAPTURE(QueueFlushOurs, 10k, 10000)->Name("QueueFlush10k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 10k, 10000)->Name("QueueFlush10k/peer");
BENCHMARK_CAPTURE(QueueFlushOurs, 100k, 100000)->Name("QueueFlush100k/ours");
BENCHMARK_CAPTURE(QueueFlushPeer, 100k, 100000)->Name("QueueFlush100k/peer");
