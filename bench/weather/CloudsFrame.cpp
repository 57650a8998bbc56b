// The clouds' visibility query and their pre-render, near the origin and 960 km out.
//
// Visibility: segments through the cloud field of the stock data file, the manager walking only the squares
// that each segment crosses, against a plain sum over every square of the window. Both combine the squares'
// occlusions the same way; the plain sum also meets clouds that overhang into squares the walk does not
// look at, so its checksum is lower (more cloud).
//
// Pre-render: a camera flying east at 250 m/s for 2000 frames, the manager building and lighting the squares
// that come into its window through its queue, a few a frame, against building every square the moment
// it is registered (the whole queue run every frame). The checksum is the number of clouds built.
//
// Pass: 200 frames of one drawing pass each (`prepareRender`: the near collection, the parts animated and
// shaded as they are listed; the pre-render is not timed) over the built window, seen from above as the
// clouds' shadow pass sees it, the view turning a little and the clock moving 33 ms a frame: the walk shared
// out over the task pool against the same walk on one thread. The checksum sums the last pass's part
// colours, the same on both sides.

#include "core/Clock.h"
#include "context/Context.h"
#include "platform/tasks/Tasks.h"
#include "render/Camera.h"
#include "support/TempFolder.h"
#include "weather/CloudNoise.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/CloudsWrapper.h"
#include "weather/facade/FieldCloudModel.h"
#include "weather/wind/WindMan.h"
#include "writers/CloudDataWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

/// The cloud layout repeats every 48 squares; the near field lies wholly east and north of the origin, the far
/// one 240 squares (960 km) beyond it, so both have the same clouds and the same checksums.
constexpr float kNear = 40000.0f;
constexpr float kFarOut = kNear + 240 * 4000.0f;
constexpr int kSegments = 512;
constexpr int kFrames = 2000;
constexpr float kFrameStep = 250.0f / 30.0f;

dornel::test::TempFolder& dataFolder() {
    static dornel::test::TempFolder folder;
    static bool written = false;
    if (!written) {
        folder.write("DATA.cld", writers::writeCloudData(writers::stockCloudData()));
        written = true;
    }
    return folder;
}

void placeCamera(float x, float y, float z) {
    const double p[3] = {x, y, z};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    corelib::Cam.SetPos(p, nose, up, 0, nullptr);
}

/// A manager whose whole window around (origin, origin) is built and lit.
std::unique_ptr<CloudsMan::CCloudsWrapper> builtField(float origin) {
    WindMan::Unload();
    corelib::g_frameCounter = 0;
    rts::SetTime(0, 0);
    placeCamera(origin + 100, origin + 100, 500);
    auto m = std::make_unique<CloudsMan::CCloudsWrapper>(3, 1000.0f, true);
    m->loadMaterials(dataFolder().file("DATA.cld").c_str());
    ++corelib::g_frameCounter;
    m->preRender();
    while (m->queue().pending() > 0) {
        m->runQueue();
    }
    return m;
}

std::vector<float> segments(float origin) {
    std::vector<float> out;
    for (int i = 0; i < kSegments; ++i) {
        const float t = static_cast<float>(i);
        const float a = t * 0.37f;
        out.insert(out.end(), {origin + 20000 * std::cos(a), origin + 20000 * std::sin(a), 200.0f + 3 * t,
                               origin - 15000 * std::cos(a * 1.3f), origin - 15000 * std::sin(a * 0.7f),
                               2500.0f - 2 * t});
    }
    return out;
}

double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

void runVisibilityOurs(benchmark::State& state, float origin) {
    auto m = builtField(origin);
    const std::vector<float> s = segments(origin);
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kSegments; ++i) {
            const float* p = &s[6 * i];
            sum += m->getVisibility(p[0], p[1], p[2], p[3], p[4], p[5]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = rounded(sum);
}

void runVisibilityPeer(benchmark::State& state, float origin) {
    auto m = builtField(origin);
    const std::vector<float> s = segments(origin);
    std::vector<uint32_t> keys;
    for (int dy = -7; dy <= 7; ++dy) {
        for (int dx = -7; dx <= 7; ++dx) {
            keys.push_back(CloudsMan::PackSquareKey(CloudsMan::StepSquareIndex(m->cameraSquareX(), dx),
                                                    CloudsMan::StepSquareIndex(m->cameraSquareY(), dy)));
        }
    }
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kSegments; ++i) {
            const float* p = &s[6 * i];
            float clear = 1;
            for (uint32_t key : keys) {
                clear *= 1 - m->model().occlusion(key, p, p + 3);
                if (1 - clear >= 0.97f) {
                    break;
                }
            }
            sum += clear;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = rounded(sum);
}

int cloudsOf(CloudsMan::CCloudsWrapper& m) {
    return dynamic_cast<CloudsMan::FieldCloudModel&>(m.model()).group().ChildCount();
}

void runFlight(benchmark::State& state, float origin, bool drainQueue) {
    double clouds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = builtField(origin);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            placeCamera(origin + 100 + f * kFrameStep, origin + 100, 500);
            ++corelib::g_frameCounter;
            m->preRender();
            while (drainQueue && m->queue().pending() > 0) {
                m->runQueue();
            }
        }
        state.PauseTiming();
        clouds = cloudsOf(*m);
        m.reset();
        state.ResumeTiming();
    }
    state.counters["checksum"] = clouds;
}

constexpr int kPassFrames = 200;

double colourSum(CloudsMan::CCloudsWrapper& m) {
    double sum = 0;
    for (CloudsMan::CSkyInstance* part : *m.model().visibleParts()) {
        const float* c = part->GetColors();
        for (int i = 0; c && i < 20; ++i) {
            sum += c[i];
        }
    }
    return sum;
}

void runPass(benchmark::State& state, float origin, bool oneThread) {
    WeatherBase::RegisterCloudsSliders();  // the "Clouds" setting, which lets the near collection run
    corelib::Cam.SetViewport(1.0f, 640, 360, 0, 0, 640, 360, 0, 0, 640, 360, 0.0f, 1.0f);
    corelib::Cam.SetProjection_Ortho(40000.0f, 1.0f, 20000.0f);
    auto m = builtField(origin);
    std::optional<dornel::platform::tasks::ThreadLimit> limit;
    if (oneThread) {
        limit.emplace(1);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const double p[3] = {origin + 100, origin + 100, 9000};
        const float a = 0.002f * static_cast<float>(frame);
        const float nose[3] = {0, 0, -1};
        const float up[3] = {std::cos(a), std::sin(a), 0};
        corelib::Cam.SetPos(p, nose, up, 0, nullptr);
        rts::SetTime(1.0 + frame / 30.0, 1.0 + frame / 30.0);
        ++corelib::g_frameCounter;
        state.PauseTiming();  // the pass alone
        m->preRender();
        state.ResumeTiming();
        m->prepareRender();
    }
    state.counters["parts"] = m->model().visibleCount();
    state.counters["checksum"] = rounded(colourSum(*m));
    m.reset();
    WeatherBase::ResetCloudsSliders();
}

void BM_VisibilityNearOurs(benchmark::State& state) { runVisibilityOurs(state, kNear); }
void BM_VisibilityNearPeer(benchmark::State& state) { runVisibilityPeer(state, kNear); }
void BM_VisibilityFarOurs(benchmark::State& state) { runVisibilityOurs(state, kFarOut); }
void BM_VisibilityFarPeer(benchmark::State& state) { runVisibilityPeer(state, kFarOut); }
void BM_PreRenderNearOurs(benchmark::State& state) { runFlight(state, kNear, false); }
void BM_PreRenderNearPeer(benchmark::State& state) { runFlight(state, kNear, true); }
void BM_PreRenderFarOurs(benchmark::State& state) { runFlight(state, kFarOut, false); }
void BM_PreRenderFarPeer(benchmark::State& state) { runFlight(state, kFarOut, true); }
void BM_PassNearOurs(benchmark::State& state) { runPass(state, kNear, false); }
void BM_PassNearPeer(benchmark::State& state) { runPass(state, kNear, true); }

}  // namespace

BENCHMARK(BM_VisibilityNearOurs)->Name("CloudsVisibilityNear/ours");
BENCHMARK(BM_VisibilityNearPeer)->Name("CloudsVisibilityNear/peer");
BENCHMARK(BM_VisibilityFarOurs)->Name("CloudsVisibilityFar/ours");
BENCHMARK(BM_VisibilityFarPeer)->Name("CloudsVisibilityFar/peer");
BENCHMARK(BM_PreRenderNearOurs)->Name("CloudsPreRenderNear/ours")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreRenderNearPeer)->Name("CloudsPreRenderNear/peer")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreRenderFarOurs)->Name("CloudsPreRenderFar/ours")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreRenderFarPeer)->Name("CloudsPreRenderFar/peer")->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassNearOurs)->Name("CloudsPassNear/ours")->Iterations(kPassFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassNearPeer)->Name("CloudsPassNear/peer")->Iterations(kPassFrames)->Unit(benchmark::kMicrosecond);
