// 2,000 small draws into the screen bundle of a created render context, each from four vertices written
// anew into one dynamic vertex buffer, then the frame waited for. "ours" goes through the vertex-array
// manager: Lock with discard, the stream bound with its standard declaration, Draw (its prologue binds the
// current program and whatever changed). "peer" makes the same device calls on the graphics platform by
// hand: map with discard, the buffer bound, the draw, with the shaders bound once. Both read back the
// same pixel.
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "render/ShaderParamTypes.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

namespace gpu = dornel::platform::gpu;
using namespace corelib;

constexpr int kDraws = 2000;
constexpr int kSize = 64;
constexpr uint32_t kQuadBytes = 4 * 16;

/// The quad of one draw: a small square that walks over the target.
void quadOf(int draw, float out[16]) {
    float x = -1 + 2.0f * float(draw % 16) / 16, y = -1 + 2.0f * float(draw / 16 % 16) / 16, d = 0.125f;
    const float v[16] = {x, y + d, 0.5f, 1, x + d, y + d, 0.5f, 1, x, y, 0.5f, 1, x + d, y, 0.5f, 1};
    std::memcpy(out, v, sizeof v);
}

struct Scene {
    halShaderProgram2* program = nullptr;
    I_VertexBuffer* vertices = nullptr;

    Scene() {
        dornel::test::mapStockAssets();
        InstallShaderHooks();
        InstallVertexArrayHooks();
        Context::initStartUp();
        if (const char* error = dornel::test::createOffscreen(u"bench", kSize, kSize)) {
            throw std::runtime_error(error);
        }
        program = g_ShaderManager->AddProgram("bench", g_ShaderManager->createShader("null_vp", 0, "", 0),
                                              g_ShaderManager->createShader("ConstColor_FP", 1, "", 0), nullptr,
                                              nullptr, nullptr, nullptr, 4);
        if (!program->shaders[0] || !program->shaders[1] || !program->shaders[1]->IsCompiled()) {
            throw std::runtime_error("the bench shaders did not compile");
        }
        g_ShaderManager->setProgram(program);
        const float bias[4] = {1, 1, 1, 1}, offset[4] = {0, 0, 0, 0}, color[4] = {0.25f, 0.5f, 0.75f, 1};
        program->shaders[0]->SetParameter("bias", SPT_FLOAT4, bias, 0);
        program->shaders[0]->SetParameter("offset", SPT_FLOAT4, offset, 0);
        program->shaders[1]->SetParameter("color", SPT_FLOAT4, color, 0);
        vertices = VAMan->CreateVertexBuffer("bench", HALUSAGE_DYNAMIC, VBF_POS4);
        vertices->Create(nullptr, kQuadBytes);
    }
    ~Scene() {
        VAMan->DeleteVertexBuffer(vertices);
        dornel::test::closeOffscreen();
        SFS_ClearPathMap();
    }

    void beginFrame() {
        gpu::Context& immediate = d3d11context.immediate();
        dornel::test::setPlainStates();
        immediate.setViewport({0, 0, float(kSize), float(kSize), 0, 1});
    }

    double checksum() {
        const std::vector<uint8_t> pixels = dornel::test::readBgra(kSize, kSize);
        double sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        }
        return sum;
    }
};

void BM_VertexArrayDrawOurs(benchmark::State& state) {
    Scene scene;
    double checksum = 0;
    for (auto _ : state) {
        scene.beginFrame();
        VAMan->SetPrimitiveType(HALPT_TRIANGLESTRIP);
        for (int draw = 0; draw < kDraws; ++draw) {
            void* p = nullptr;
            scene.vertices->Lock(0, kQuadBytes, &p, HALLOCK_DISCARD);
            quadOf(draw, static_cast<float*>(p));
            scene.vertices->Unlock();
            VAMan->SetStreamSource(0, scene.vertices, 0, 16, VBF_NONE);
            VAMan->Draw(4, 0);
        }
        d3d11context.immediate().finish();
        state.PauseTiming();
        checksum = scene.checksum();
        state.ResumeTiming();
    }
    state.counters["checksum"] = checksum;
}

void BM_VertexArrayDrawPeer(benchmark::State& state) {
    Scene scene;
    auto* buffer = static_cast<TVertexBuffer_D3D11*>(scene.vertices);
    gpu::Context& immediate = d3d11context.immediate();
    auto layout = d3d11context.device()->createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}});
    double checksum = 0;
    for (auto _ : state) {
        scene.beginFrame();
        BindCurrentProgram();
        immediate.setInputLayout(layout);
        immediate.setTopology(gpu::Topology::TriangleStrip);
        for (int draw = 0; draw < kDraws; ++draw) {
            gpu::Mapped mapped = immediate.map(*buffer->deviceBuffer(), gpu::MapMode::WriteDiscard);
            quadOf(draw, static_cast<float*>(mapped.data));
            immediate.unmap(*buffer->deviceBuffer());
            immediate.setVertexBuffer(0, buffer->deviceBuffer(), 16);
            immediate.draw(4);
        }
        immediate.finish();
        state.PauseTiming();
        checksum = scene.checksum();
        state.ResumeTiming();
    }
    state.counters["checksum"] = checksum;
}

}  // namespace

BENCHMARK(BM_VertexArrayDrawOurs)->Name("VertexArrayDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexArrayDrawPeer)->Name("VertexArrayDraw/peer")->Unit(benchmark::kMillisecond);
