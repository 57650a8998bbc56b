// The sample's flight, frame by frame: each scene (noon, sunset, night and storm at the usual 300 m, and noon
// at 150 m and at 3000 m) flown by the sample itself, headless, for its usual 40 frames at 1280 x 720 and at
// 640 x 360, each frame's wall time written by the sample (--frame-times). Every flight gives two rows: the
// median frame and the worst one, so that a frame that stands out from the rest shows. The "peer" is the floor
// of any frame of that size: one plain full-screen copy of a texture into a target of the same size, drawn on
// the graphics platform directly and waited for, as many times as the flight has frames, in the same run and
// so under the same load; the ratio reads "this frame costs n plain copies". Checksums are the byte sums of
// the flight's last picture and of the last copy's target, and differ by design. A flight that fails, or
// leaves no picture or no times, fails its rows with the sample's status.
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"
#include "support/ShellCommand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace gpu = dornel::platform::gpu;
namespace shader = dornel::platform::shader;

constexpr int kFrames = 40;  // the sample's own count without a display

struct Scene {
    const char* name;
    const char* options;
};
constexpr Scene kScenes[] = {
    {"noon", "--scene noon"},   {"sunset", "--scene sunset"},           {"night", "--scene night"},
    {"storm", "--scene storm"}, {"low", "--scene noon --altitude 150"}, {"high", "--scene noon --altitude 3000"},
};

struct Size {
    uint32_t width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {640, 360}};

/// What one flight or one series of copies measured: each frame's seconds and the checksum of its last picture.
struct Frames {
    std::vector<double> seconds;
    double checksum = 0;
    std::string error;

    double median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double worst() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

double byteSum(const std::vector<uint8_t>& bytes, size_t from = 0) {
    uint64_t sum = 0;
    for (size_t i = from; i < bytes.size(); ++i) {
        sum += bytes[i];
    }
    return double(sum);
}

fs::path binFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string sizeText(const Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

Frames fly(const Scene& scene, const Size& size) {
    Frames frames;
    const fs::path folder = binFolder().parent_path() / "bench-flight";
    fs::create_directories(folder);
    const std::string stem = std::string(scene.name) + "-" + sizeText(size);
    const fs::path picture = folder / (stem + ".bmp"), times = folder / (stem + ".txt"), log = folder / (stem + ".log");
    fs::remove(picture);
    fs::remove(times);
    using dornel::test::shellQuote;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY mono " +
                                shellQuote((binFolder() / "sample.exe").string()) + " " + scene.options + " --size " +
                                sizeText(size) + " --frames " + std::to_string(kFrames) + " --screenshot " +
                                shellQuote(picture.string()) + " --frame-times " + shellQuote(times.string()) + " >" +
                                shellQuote(log.string()) + " 2>&1";
    if (!dornel::test::runQuietly(command)) {
        frames.error = "the sample failed (" + log.string() + ")";
        return frames;
    }
    std::ifstream text(times);
    for (double ms; text >> ms;) {
        frames.seconds.push_back(ms / 1000.0);
    }
    std::ifstream bmp(picture, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(bmp), std::istreambuf_iterator<char>()};
    constexpr size_t kBmpHeader = 54;
    if (int(frames.seconds.size()) != kFrames || bytes.size() <= kBmpHeader) {
        frames.error = "the sample left no picture or not every frame's time (" + log.string() + ")";
        return frames;
    }
    frames.checksum = byteSum(bytes, kBmpHeader);
    return frames;
}

shader::ShaderCode compiled(shader::Stage stage, const char* source) {
    shader::ShaderCompiler compiler;
    auto result = compiler.compile(source, "bench.hlsl", stage);
    if (!result.ok) {
        throw std::runtime_error(result.messages);
    }
    return result.code;
}

constexpr const char* kCopyVertex = R"(
    struct O { float4 p : SV_Position; float2 uv : TEXCOORD0; };
    O main(uint id : SV_VertexID) {
        O o; o.uv = float2((id << 1) & 2, id & 2); o.p = float4(o.uv * float2(2, -2) + float2(-1, 1), 0.5, 1);
        return o;
    })";
constexpr const char* kCopyPixel = R"(
    Texture2D Source : register(t0); SamplerState Point : register(s0);
    float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 { return Source.Sample(Point, uv); })";

/// kFrames plain copies of a texture into a target of the same size, each waited for, after one that is not timed.
Frames copies(const Size& size) {
    Frames frames;
    auto device = gpu::Device::create();
    gpu::Context& context = device->context();
    gpu::TextureDesc desc;
    desc.width = size.width;
    desc.height = size.height;
    std::vector<uint8_t> texels(size_t(size.width) * size.height * 4);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = uint8_t(i * 7 + i / 4099);
    }
    const gpu::SubresourceData data{texels.data(), 0, 0};
    auto source = device->createTexture(desc, {&data, 1});
    desc.bind = gpu::Bind::RenderTarget | gpu::Bind::ShaderResource;
    auto target = device->createTargetView(device->createTexture(desc));
    gpu::SamplerDesc point;
    point.minFilter = point.magFilter = point.mipFilter = gpu::Filter::Point;
    {
        auto hold = context.lock();
        std::shared_ptr<gpu::TargetView> colours[] = {target};
        context.setTargets(colours, nullptr);
        context.setViewport({0, 0, float(size.width), float(size.height), 0, 1});
        context.setShader(gpu::Stage::Vertex, device->createShader(compiled(shader::Stage::Vertex, kCopyVertex)));
        context.setShader(gpu::Stage::Pixel, device->createShader(compiled(shader::Stage::Pixel, kCopyPixel)));
        context.setShaderView(gpu::Stage::Pixel, 0, device->createShaderView(source));
        context.setSampler(gpu::Stage::Pixel, 0, device->createSampler(point));
    }
    for (int frame = -1; frame < kFrames; ++frame) {  // the first, untimed, makes the pipeline
        const auto start = std::chrono::steady_clock::now();
        {
            auto hold = context.lock();
            context.draw(3);
            context.finish();
        }
        if (frame >= 0) {
            frames.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    frames.checksum = byteSum(context.readBack(*target->texture()));
    return frames;
}

/// Each flight and each size's copies are measured once, by the first of their two rows.
const Frames& measured(const std::string& key, const std::function<Frames()>& measure) {
    static std::map<std::string, Frames> done;
    auto found = done.find(key);
    if (found == done.end()) {
        found = done.emplace(key, measure()).first;
    }
    return found->second;
}

enum class Statistic { Median, Worst };

void report(benchmark::State& state, const Frames& frames, Statistic statistic) {
    for (auto _ : state) {
        if (!frames.error.empty()) {
            state.SkipWithError(frames.error.c_str());
            return;
        }
        state.SetIterationTime(statistic == Statistic::Median ? frames.median() : frames.worst());
    }
    state.counters["checksum"] = frames.checksum;
    state.counters["frames"] = double(frames.seconds.size());
    if (!frames.seconds.empty()) {
        state.counters["worst_over_median"] = frames.worst() / frames.median();
    }
}

const bool registered = [] {
    for (const Size& size : kSizes) {
        for (const Scene& scene : kScenes) {
            for (Statistic statistic : {Statistic::Median, Statistic::Worst}) {
                const std::string row = std::string("FlightFrame/") + scene.name + "/" + sizeText(size);
                const std::string suffix = statistic == Statistic::Median ? "/median" : "/worst";
                benchmark::RegisterBenchmark((row + "/ours" + suffix).c_str(),
                                             [=](benchmark::State& state) {
                                                 report(state, measured(row, [=] { return fly(scene, size); }),
                                                        statistic);
                                             })
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(
                    (row + "/peer" + suffix).c_str(),
                    [=](benchmark::State& state) {
                        report(state, measured("copies " + sizeText(size), [=] { return copies(size); }), statistic);
                    })
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

}  // namespace
