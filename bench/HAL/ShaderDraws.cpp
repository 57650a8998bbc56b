// 2,000 small draws, each with a new colour and one of four textures, into the screen bundle of a created
// render context, then the frame waited for. "ours" sets the values on the shader's parameters and binds the
// current program through the shader manager (registry look-ups, constant-buffer refill and compare,
// binding caches); "peer" makes the same device calls on the graphics platform by hand: the constant buffer
// updated, the texture view set, the draw. Both draw the same compiled code and read back the same pixel.
// The CPU driver rasterises on one thread on both sides, and a frame's time is the processor time the whole
// process spent on it (recording, the driver's queue and raster threads), so the load of a shared machine
// skews neither side.
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "render/ShaderParamTypes.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

namespace gpu = dornel::platform::gpu;
using namespace corelib;

// Each benchmark builds its own scene, an offscreen context with shaders, four textures and a
// quad, and in every iteration records the draws, waits for them and reports the processor time
// spent. The centre pixel is read back after the clock has stopped and becomes the checksum. The
// scene works through process-wide state (the context, the shader manager, the texture hooks and
// the path map), which its destructor takes down, so two scenes must not be alive at once.
constexpr int kDraws = 2000;
constexpr int kTextures = 4;
constexpr int kSize = 64;
constexpr uint32_t kTextureSize = 8;

// The names color and Tex are the ones both benchmarks look up, so renaming them here means
// changing those strings too.
constexpr const char* kPixel =
    "float4 color;\nsampler2D Tex;\n"
    "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 { return color * tex2D(Tex, uv); }\n";

struct BenchTexture {
    // The view is what the draws sample through; the scene leaves the sampler empty for all its
    // textures.
    std::shared_ptr<gpu::ShaderView> view;
    std::shared_ptr<gpu::Sampler> sampler;
};

// The opaque pointer must be the address of a BenchTexture, as it is cast without a check. The
// result points into that object, so it is valid only while the texture stays in place.
const std::shared_ptr<gpu::ShaderView>* viewOf(void* t) {
    return &static_cast<BenchTexture*>(t)->view;
}
const std::shared_ptr<gpu::Sampler>* samplerOf(void* t) {
    return &static_cast<BenchTexture*>(t)->sampler;
}

// Red changes with every draw, so no two draws in a row have equal constants and a cache that
// compares them cannot skip the refill. The last draw, 1999, gets red 242 / 250 and green 4 / 6.
std::array<float, 4> colourOf(int draw) {
    return {float(draw % 251) / 250.0f, float(draw % 7) / 6.0f, 0.5f, 1.0f};
}

// Sums the processor time of all threads in the process, not elapsed time. Only the difference of
// two calls is of use.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A created context with the shader layer, the bench's shaders and textures, and a small quad.
struct Scene {
    dornel::test::TempFolder folder;
    std::vector<BenchTexture> textures;
    std::shared_ptr<gpu::Buffer> quad;
    std::shared_ptr<gpu::InputLayout> layout;
    halShaderProgram2* program = nullptr;

    Scene() {
        folder.write("core/shaders/bench_fp.cg", kPixel);
        // The core path covers two folders: the temporary one with bench_fp, and assets/core below
        // the working directory for the stock files. The benchmark must therefore be started from
        // the folder that contains assets.
        dornel::test::mapFolders(u"core", {folder.path() / "core", std::filesystem::current_path() / "assets" / "core"});
        dornel::test::mapFolders(u"user", {folder.path() / "user"});
        // llvmpipe reads this variable for its number of raster threads, so it has to be set
        // before the device is created.
        setenv("LP_NUM_THREADS", "1", 1);
        InstallShaderHooks();
        g_shaderTextureHooks = {viewOf, samplerOf, nullptr, nullptr};
        Context::initStartUp();
        // The call gives null on success and a message on failure.
        if (const char* error = dornel::test::createOffscreen(u"bench", kSize, kSize)) {
            throw std::runtime_error(error);
        }
        gpu::Device& device = *d3d11context.device();
        for (int i = 0; i < kTextures; ++i) {
            gpu::TextureDesc desc;
            desc.width = desc.height = kTextureSize;
            // All bytes of a texture are equal, 100, 140, 180 or 220 by index, so the sampled
            // value does not depend on which texel is read. Each holds 8 * 8 * 4 = 256 bytes.
            const std::vector<uint8_t> texels(kTextureSize * kTextureSize * 4, uint8_t(100 + 40 * i));
            const gpu::SubresourceData data{texels.data(), 0, 0};
            textures.push_back({device.createShaderView(device.createTexture(desc, {&data, 1})), nullptr});
        }
        // Four corners of four floats, 16 bytes each, in triangle-strip order. The stride in
        // beginFrame and the Float4 layout below must agree with this.
        const float corners[] = {1, 1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, -1, -1, 0, 1};
        quad = device.createBuffer({sizeof corners, gpu::Usage::Immutable, gpu::Bind::Vertex, 0}, corners);
        layout = device.createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}});
        program = g_ShaderManager->AddProgram("bench", g_ShaderManager->createShader("null_vp", 0, "", 0),
                                              g_ShaderManager->createShader("bench_fp", 1, "", 0), nullptr, nullptr,
                                              nullptr, nullptr, 4);
        // Stopping here keeps a failed shader from turning into a fast but empty measurement,
        // since the draw loop skips a draw whose program does not bind. The null tests come first
        // so that IsCompiled is called on an existing shader.
        if (!program->shaders[0] || !program->shaders[1] || !program->shaders[1]->IsCompiled()) {
            throw std::runtime_error("the bench shaders did not compile");
        }
    }
    ~Scene() {
        // The quad and the layout are device objects, so they are released before the context is
        // closed. The hooks and the path map are cleared so that the next scene starts from its
        // own.
        quad.reset();
        layout.reset();
        dornel::test::closeOffscreen();
        g_shaderTextureHooks = {};
        SFS_ClearPathMap();
    }

    /// Target, viewport, states and the quad, as every frame starts.
    void beginFrame() {
        gpu::Context& immediate = d3d11context.immediate();
        dornel::test::setPlainStates();
        immediate.setViewport({0, 0, float(kSize), float(kSize), 0, 1});
        immediate.setInputLayout(layout);
        immediate.setVertexBuffer(0, quad, 16);
        immediate.setTopology(gpu::Topology::TriangleStrip);
    }

    double checksum() {
        const std::vector<uint8_t> pixels = dornel::test::readBgra(kSize, kSize);
        // For 64 x 64 pixels this is row 32, column 32, at byte (32 * 64 + 32) * 4 = 8320. The
        // quad has to keep covering the centre for the checksum to say anything about the draws.
        const uint8_t* p = &pixels[(size_t(kSize / 2) * kSize + kSize / 2) * 4];
        // Each channel takes three decimal digits, which suffice for 0 to 255. Blue 10, green 20
        // and red 30 give 10020030.
        return p[0] * 1e6 + p[1] * 1e3 + p[2];
    }
};

const float kBias[4] = {0.125f, 0.125f, 1, 1};
const float kOffset[4] = {0, 0, 0, 0};

void BM_ShaderDrawOurs(benchmark::State& state) {
    Scene scene;
    halShader2* vertex = scene.program->shaders[0];
    halShader2* pixel = scene.program->shaders[1];
    double checksum = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        scene.beginFrame();
        g_ShaderManager->setProgram(scene.program);
        // These two values are the same for all draws, so they are set once a frame, outside the
        // draw loop.
        vertex->SetParameter("bias", SPT_FLOAT4, kBias, 0);
        vertex->SetParameter("offset", SPT_FLOAT4, kOffset, 0);
        for (int draw = 0; draw < kDraws; ++draw) {
            const auto colour = colourOf(draw);
            pixel->SetParameter("color", SPT_FLOAT4, colour.data(), 0);
            // The address of the BenchTexture is passed as the value, the kind of pointer that
            // viewOf and samplerOf cast back.
            pixel->SetParameter("Tex", SPT_SAMPLER, &scene.textures[size_t(draw % kTextures)], 0);
            if (BindCurrentProgram()) {
                d3d11context.immediate().draw(4);
            }
        }
        // Recording alone would leave work queued in the driver; waiting inside the timed span
        // charges it to this iteration.
        d3d11context.immediate().finish();
        g_ShaderManager->setProgram(nullptr);
        state.SetIterationTime(processSeconds() - start);
        // The read-back comes after the time is stored, so its cost is not counted.
        checksum = scene.checksum();
    }
    state.counters["checksum"] = checksum;
}

void BM_ShaderDrawPeer(benchmark::State& state) {
    Scene scene;
    auto* vertex = static_cast<halShader_HLSLD3D11*>(scene.program->shaders[0]);
    auto* pixel = static_cast<halShader_HLSLD3D11*>(scene.program->shaders[1]);
    gpu::Device& device = *d3d11context.device();
    gpu::Context& immediate = d3d11context.immediate();
    const uint32_t vertexBytes = vertex->ownBuffer.size;
    const uint32_t pixelBytes = pixel->ownBuffer.size;
    auto vertexConstants = device.createBuffer({vertexBytes, gpu::Usage::Default, gpu::Bind::Constant, 0});
    auto pixelConstants = device.createBuffer({pixelBytes, gpu::Usage::Default, gpu::Bind::Constant, 0});
    // For constants, reg serves as the byte offset in the buffer; for the texture view below it is
    // the slot. The results are used directly, so each name must exist in its shader.
    const uint32_t biasAt = vertex->FindParameter("bias", SPT_FLOAT4)->reg;
    const uint32_t offsetAt = vertex->FindParameter("offset", SPT_FLOAT4)->reg;
    const uint32_t colorAt = pixel->FindParameter("color", SPT_FLOAT4)->reg;
    const uint32_t viewSlot = pixel->FindParameter("Tex", SPT_RESOURCEVIEW)->reg;
    // Both copies start zeroed and are as large as the shader's own buffer, so whole-buffer
    // updates never read past them.
    std::vector<uint8_t> vertexData(vertexBytes), pixelData(pixelBytes);
    std::memcpy(vertexData.data() + biasAt, kBias, 16);
    std::memcpy(vertexData.data() + offsetAt, kOffset, 16);
    double checksum = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        scene.beginFrame();
        immediate.setShader(gpu::Stage::Vertex, vertex->program->shaderObject);
        immediate.setShader(gpu::Stage::Pixel, pixel->program->shaderObject);
        // The vertex constants stay fixed over a frame and are uploaded once; the pixel constants
        // are uploaded again for every draw.
        immediate.update(*vertexConstants, vertexData.data(), 0, vertexBytes);
        immediate.setConstantBuffer(gpu::Stage::Vertex, 0, vertexConstants);
        immediate.setConstantBuffer(gpu::Stage::Pixel, 0, pixelConstants);
        for (int draw = 0; draw < kDraws; ++draw) {
            const auto colour = colourOf(draw);
            // Only the 16 bytes of the colour change, yet the whole buffer is sent.
            std::memcpy(pixelData.data() + colorAt, colour.data(), 16);
            immediate.update(*pixelConstants, pixelData.data(), 0, pixelBytes);
            immediate.setShaderView(gpu::Stage::Pixel, viewSlot, scene.textures[size_t(draw % kTextures)].view);
            immediate.draw(4);
        }
        immediate.finish();
        state.SetIterationTime(processSeconds() - start);
        checksum = scene.checksum();
    }
    state.counters["checksum"] = checksum;
}

}  // namespace

// With manual time the library reports the values given to SetIterationTime. Without it the
// read-back would count too.
BENCHMARK(BM_ShaderDrawOurs)->Name("ShaderDraw/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ShaderDrawPeer)->Name("ShaderDraw/peer")->Unit(benchmark::kMillisecond)->UseManualTime();
