// The post-processing passes of one 1280 x 720 frame, each through the engine: the frame end (quarter-size
// copy, luminance reduction, adaptation, bright pass, bloom and the final composition), ambient occlusion
// with its blur, sixteen deferred lights over the whole G-buffer, the depth compression with the
// low-resolution upsampling, FXAA and SMAA, and the shadow cascades' fit. Each "peer" is the floor of a
// full-screen pass: one plain copy of a 1280 x 720 texture into a target of that size, drawn on the graphics
// platform directly with a two-line shader, so the ratio reads as "this pass costs n plain copies" (the
// fit's peer is the same corner fit written out once, without the cascade's matrices). Checksums are a
// pixel of each side's output and differ by design between the two sides. A frame's time is the processor
// time of the whole process (the CPU driver's threads included), on one raster thread. The frame end's
// frame begins with one such copy, since the frame begin clears the HDR image it reads.
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Clock.h"
#include "frame/aa/AntiAlias.h"
#include "frame/hdr/HDR.h"
#include "frame/hdr/PostPass.h"
#include "frame/shadow/Shadows.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

namespace gpu = dornel::platform::gpu;
using namespace corelib;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLights = 16;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr const char* kCopyVertex =
    "struct O { float4 p : SV_Position; float2 uv : TEXCOORD0; };\n"
    "O main(float4 p : POSITION) { O o; o.p = p; o.uv = float2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); return o; }\n";
constexpr const char* kCopyPixel =
    "Texture2D Source; SamplerState Point;\n"
    "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 { return Source.Sample(Point, uv); }\n";

/// A created 1280 x 720 context with the render core and the HDR object, a G-buffer of a tilted floor; one
/// for each benchmark, so that nothing is left for the static destructors. The context's hooks are put back
/// as they were, so that a later benchmark's bare context loads no stock asset.
struct Scene {
    Scene() : savedHooks(g_contextHooks) {
        setenv("LP_NUM_THREADS", "1", 1);
        static const bool fileSystem = SFS_Init();
        (void)fileSystem;
        dornel::test::installRenderCoreHooks();
        installCameraParamSource();
        dornel::test::mapStockAssets();
        Context::initStartUp();
        if (const char* error = dornel::test::createOffscreen(u"bench", kWidth, kHeight)) {
            throw std::runtime_error(error);
        }
        HDR::Create(true);
        if (!getHDR() || !getHDR()->targetsCreated()) {
            throw std::runtime_error("no HDR targets");
        }
        getHDR()->enableSSAO(true, false);
        placeCamera();
        paintGBuffer();
        makeCopy();
        keepImage();
    }

    /// A copy of the painted HDR image, which each frame begin clears.
    void keepImage() {
        imageCopy = TexMan->CreateTexture2(HALTEXTURE_2D, 1, kWidth, kHeight, 1, HALFMT_A16B16G16R16F,
                                           HALUSAGE_RENDERTARGET, HALTexSamplerState{}, "bench image");
        I_RenderBundle* bundle = d3d11context.addRenderBundle(d3d11context.createRenderBundle("bench image"));
        bundle->SetColorTarget(0, imageCopy, 0, 0);
        static_cast<TRenderBundle*>(bundle)->check();
        d3d11context.pushRenderBundle(bundle);
        copy(getHDR()->GetHDRImageTexture());
        d3d11context.popRenderBundle();
        d3d11context.releaseRenderBundle(bundle);
    }
    ~Scene() {
        TexMan->DeleteTexture(&imageCopy);
        copyVertex.reset();
        copyPixel.reset();
        quad.reset();
        layout.reset();
        pointSampler.reset();
        DestroyGlobalShadowsObject();
        DestroyHDR();
        AntiAlias::Destroy();
        dornel::test::closeOffscreen();
        SFS_ClearPathMap();
        g_contextHooks = savedHooks;
    }

    const ContextHooks savedHooks;

    static void placeCamera() {
        const double position[3] = {0, 0, 2};
        const float nose[3] = {0, 1, 0}, up[3] = {0, 0, 1}, right[3] = {1, 0, 0};
        dornel::test::placeCamera(kWidth, kHeight, 60.0f, 0.5f, 10000.0f, position, nose, up, right);
        Camera::ApplyCurrentToContext();
        halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->GetConstantBuffer("cbGlobal", false));
    }

    /// The floor 2 below the eye up to the horizon, sky above: depth, a normal up and a grey albedo.
    static void paintGBuffer() {
        HDR& hdr = *getHDR();
        const float tanY = std::tan(30.0f * 3.14159265f / 180);
        std::vector<float> depth(size_t(kWidth) * kHeight, 0.0f);
        std::vector<uint16_t> image(size_t(kWidth) * kHeight * 4, 0);
        for (int y = kHeight / 2 + 1; y < kHeight; ++y) {
            const float ndcY = 1 - (y + 0.5f) / kHeight * 2;
            const float d = 2.0f / (-ndcY * tanY);
            for (int x = 0; x < kWidth; ++x) {
                depth[size_t(y) * kWidth + x] = d + 0.3f * float((x / 40 + y / 40) % 2);
            }
        }
        for (size_t i = 0; i < image.size(); i += 4) {
            image[i] = image[i + 1] = image[i + 2] = uint16_t(0x3C00 + (i / 4 % 97) * 16);  // about 1 to 1.8
            image[i + 3] = 0x3C00;
        }
        hdr.texture(HDR::kR32)->SetLevelData(0, depth.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        hdr.GetHDRImageTexture()->SetLevelData(0, image.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        const std::vector<uint32_t> albedo(size_t(kWidth) * kHeight, 0xFF808080u);
        const std::vector<uint32_t> normal(size_t(kWidth) * kHeight, 0x80FF8080u);
        hdr.texture(HDR::kARGB8_2)->SetLevelData(0, albedo.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        hdr.texture(HDR::kARGB8_1)->SetLevelData(0, normal.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
        hdr.texture(HDR::kARGB8_4)->SetLevelData(0, albedo.data(), kWidth, kHeight, 1, 0, HALFMT_UNKNOWN);
    }

    void makeCopy() {
        gpu::Device& device = *d3d11context.device();
        copyVertex = dornel::test::compileShader(gpu::Stage::Vertex, kCopyVertex, "copy.hlsl");
        copyPixel = dornel::test::compileShader(gpu::Stage::Pixel, kCopyPixel, "copy.hlsl");
        const float corners[] = {-1, -1, 0, 1, -1, 1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};
        quad = device.createBuffer({sizeof corners, gpu::Usage::Immutable, gpu::Bind::Vertex, 0}, corners);
        layout = device.createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}});
        pointSampler = device.createSampler(gpu::SamplerDesc{});
    }

    /// One plain copy of a texture into the current target, on the platform.
    void copy(I_Texture* source) {
        gpu::Context& immediate = d3d11context.immediate();
        dornel::test::usePlainShaders(copyVertex, copyPixel);
        immediate.setShaderView(gpu::Stage::Pixel, 0, static_cast<TTexture_D3D11*>(source)->shaderView);
        immediate.setSampler(gpu::Stage::Pixel, 0, pointSampler);
        immediate.setInputLayout(layout);
        immediate.setVertexBuffer(0, quad, 16);
        immediate.setTopology(gpu::Topology::TriangleStrip);
        immediate.draw(4);
    }

    /// A pixel of a texture in the middle of the floor.
    static double checksumOf(I_Texture* texture) {
        std::vector<uint8_t> bytes = d3d11context.immediate().readBack(*static_cast<TTexture_D3D11*>(texture)->resource);
        const size_t texel = bytes.size() / (size_t(texture->width) * texture->height);
        const size_t at = (size_t(texture->height * 3 / 4) * texture->width + texture->width / 2) * texel;
        double sum = 0;
        for (size_t i = 0; i < texel; ++i) {
            sum = sum * 256 + bytes[at + i];
        }
        return sum;
    }

    std::shared_ptr<gpu::Shader> copyVertex, copyPixel;
    std::shared_ptr<gpu::Buffer> quad;
    std::shared_ptr<gpu::InputLayout> layout;
    std::shared_ptr<gpu::Sampler> pointSampler;
    I_Texture* imageCopy = nullptr;
};


/// Times one pass: its draws and the wait for the device.
void timed(benchmark::State& state, const std::function<void()>& pass, const std::function<double()>& checksum) {
    double sum = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        pass();
        d3d11context.immediate().finish();
        state.SetIterationTime(processSeconds() - start);
    }
    sum = checksum();
    state.counters["checksum"] = sum;
}

void peer(benchmark::State& state) {
    Scene s;
    HDR& hdr = *getHDR();
    timed(
        state,
        [&] {
            d3d11context.pushRenderBundle(hdr.bundle(HDR::kAASource));
            s.copy(hdr.GetHDRImageTexture());
            d3d11context.popRenderBundle();
        },
        [&] { return Scene::checksumOf(hdr.texture(HDR::kARGB8_0)); });
}

void FrameEndOurs(benchmark::State& state) {
    Scene s;
    HDR& hdr = *getHDR();
    double seconds = 100;
    timed(
        state,
        [&] {
            objectTime = (seconds += 1.0 / 60);
            hdr.begin();
            d3d11context.pushRenderBundle(hdr.bundle(HDR::kHDRImage));
            s.copy(s.imageCopy);
            d3d11context.popRenderBundle();
            hdr.end(false);
        },
        [&] { return Scene::checksumOf(hdr.bloom(0)->GetColorTexture(0)); });
}

void SsaoOurs(benchmark::State& state) {
    Scene s;
    HDR& hdr = *getHDR();
    timed(state, [&] { hdr.RenderSSAOWithBlur(); }, [&] { return Scene::checksumOf(hdr.gBuffer()->GetColorTexture(0)); });
}

void LightsOurs(benchmark::State& state) {
    Scene s;
    HDR& hdr = *getHDR();
    timed(
        state,
        [&] {
            hdr.BeginRenderStage(5);
            hdr.BeginDeferredLights();
            for (int i = 0; i < kLights; ++i) {
                const float position[3] = {float(i % 4) * 6 - 9, 8 + float(i / 4) * 6, 0};
                const float colour[3] = {1, 0.9f, 0.8f};
                hdr.DrawDeferredLight(position, 12, colour, 2, nullptr, HDR::kPointLightAngle);
            }
            UseProgram(nullptr);
            hdr.SetRenderStage(5);
        },
        [&] { return Scene::checksumOf(hdr.GetHDRImageTexture()); });
}

void MixedResolutionOurs(benchmark::State& state) {
    Scene s;
    HDR& hdr = *getHDR();
    timed(
        state,
        [&] {
            hdr.CompressDepth(12000);
            d3d11context.pushRenderBundle(hdr.bundle(HDR::kHDRImage));
            hdr.UpsampleLowResolution(hdr.bundle(HDR::kLoResParticles), 12000);
            d3d11context.popRenderBundle();
        },
        [&] { return Scene::checksumOf(hdr.texture(HDR::kHalfResDepth)); });
}

void antiAlias(benchmark::State& state, int mode) {
    Scene s;
    HDR& hdr = *getHDR();
    AntiAlias& aa = AntiAlias::GetOrCreate();
    AntiAlias::antiAliasSlider()->setState(mode);
    aa.ChooseTechnique();
    timed(
        state,
        [&] {
            d3d11context.pushRenderBundle(hdr.bundle(HDR::kAASource));
            aa.technique()->Apply(s.imageCopy, &hdr.defaultState());
            d3d11context.popRenderBundle();
        },
        [&] { return Scene::checksumOf(hdr.texture(HDR::kARGB8_0)); });
}

void FxaaOurs(benchmark::State& state) { antiAlias(state, AntiAlias::kFXAA); }
void SmaaOurs(benchmark::State& state) { antiAlias(state, AntiAlias::kSMAA); }

/// The cascades fitted to a camera that turns a little every frame.
Shadows::Frame turningCamera(int frame) {
    Shadows::Frame f;
    f.width = kWidth;
    f.height = kHeight;
    const float a = float(frame % 360) * 0.01745329f;
    f.position = {0, 0, 2};
    f.nose = {std::sin(a), std::cos(a), 0};
    f.right = {std::cos(a), -std::sin(a), 0};
    f.up = {0, 0, 1};
    return f;
}

void ShadowFitOurs(benchmark::State& state) {
    Shadows shadows;
    int frame = 0;
    for (auto _ : state) {
        shadows.Fit(turningCamera(frame++), {0.3f, 0.2f, 0.93f}, false);
        benchmark::DoNotOptimize(shadows.cascade(3).textureMatrix.m[0]);
    }
    state.counters["checksum"] = double(shadows.cascade(3).extent);
}

/// The corner fit alone: the 32 slice corners projected on the light's axes, their ranges kept.
void ShadowFitPeer(benchmark::State& state) {
    const float distances[4][2] = {{0.5f, 40}, {32, 200}, {160, 600}, {480, 3000}};
    int frame = 0;
    float extent = 0;
    for (auto _ : state) {
        const Shadows::Frame f = turningCamera(frame++);
        const float tanY = std::tan(32.0f * 0.01745329f), tanX = tanY * f.width / f.height;
        const float axis[3] = {-0.3f, -0.2f, -0.93f};
        float right[3] = {axis[1] * f.nose.z - axis[2] * f.nose.y, axis[2] * f.nose.x - axis[0] * f.nose.z,
                          axis[0] * f.nose.y - axis[1] * f.nose.x};
        const float rl = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
        for (float& r : right) r /= rl;
        const float up[3] = {right[1] * axis[2] - right[2] * axis[1], right[2] * axis[0] - right[0] * axis[2],
                             right[0] * axis[1] - right[1] * axis[0]};
        for (const auto& d : distances) {
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (const float z : d) {
                for (const float sy : {-1.0f, 1.0f}) {
                    for (const float sx : {-1.0f, 1.0f}) {
                        float c[3];
                        for (int k = 0; k < 3; ++k) {
                            c[k] = (&f.position.x)[k] + (&f.nose.x)[k] * z + (&f.up.x)[k] * z * tanY * sy +
                                   (&f.right.x)[k] * z * tanX * sx;
                        }
                        const float pr = c[0] * right[0] + c[1] * right[1] + c[2] * right[2];
                        const float pu = c[0] * up[0] + c[1] * up[1] + c[2] * up[2];
                        lo[0] = std::min(lo[0], pr), hi[0] = std::max(hi[0], pr);
                        lo[1] = std::min(lo[1], pu), hi[1] = std::max(hi[1], pu);
                    }
                }
            }
            extent = std::min(hi[0] - lo[0], hi[1] - lo[1]) / 2;
        }
        benchmark::DoNotOptimize(extent);
    }
    state.counters["checksum"] = double(extent);
}

}  // namespace

BENCHMARK(ShadowFitOurs)->Name("ShadowFit/ours");
BENCHMARK(ShadowFitPeer)->Name("ShadowFit/peer");

#define PASS_PAIR(name, ours)                                                                                 \
    BENCHMARK(ours)->Name(name "/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);     \
    BENCHMARK(peer)->Name(name "/peer")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)

PASS_PAIR("FrameEnd", FrameEndOurs);
PASS_PAIR("AmbientOcclusion", SsaoOurs);
PASS_PAIR("DeferredLights16", LightsOurs);
PASS_PAIR("MixedResolution", MixedResolutionOurs);
PASS_PAIR("Fxaa", FxaaOurs);
PASS_PAIR("Smaa", SmaaOurs);
