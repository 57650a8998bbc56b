// A pass's cloud sprites: 6,000 parts (the clouds' shadow pass at noon draws about 5,900), plain, flat and
// animated ones over the sixteen cells of the atlas, pushed into the sprite batch of the blended bucket, which is
// then emptied without drawing. "ours" is the field model's pass, whose sprites are made in shares over the task
// pool into one batch; the "peer" is the plain walk over twin parts on the calling thread, pushing them a span at
// a time. Items per second are sprites. The checksum of each side is a hash of the vertex bytes it queued, so
// equal checksums mean the same vertices to the bit.
#include "support/AllocationCount.h"
#include "support/CloudParts.h"

#include "context/Context.h"
#include "context/D3D11context.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "support/OffscreenContext.h"
#include "support/QueuedStandIns.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudSprites.h"
#include "weather/facade/FieldCloudModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using namespace corelib;

constexpr int kParts = 6000;
constexpr int kWarmFrames = 3;
constexpr int kSize = 64;
constexpr float kView[16] = {0.6f, 0, -0.8f, 0, 0, 1, 0, 0, 0.8f, 0, 0.6f, 0, 0, 0, 0, 1};

/// A created context and the clouds' frame values; one for each benchmark.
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
        d3d11context.SetTransform(HALTS_VIEW, kView);
        CloudsMan::SCloudFrame& frame = CloudsMan::CloudFrame();
        frame.camera[0] = 1500, frame.camera[1] = -700, frame.camera[2] = 900;
        frame.azimuth = 0x2345678u;
        const float sun[3] = {0.6f, 0.0f, 0.8f};
        CloudsMan::SetSunDirection(sun);
    }
    ~Scene() {
        ResetDrawBuckets();
        GetRenderQueue().ReleaseDynamicBuffers();
        CloudsMan::ResetCloudFrame();
        CloudsMan::ResetCloudLight();
        dornel::test::closeOffscreen();
    }
};

/// The parts, none of them fading in: every frame of either side draws the same sprites.
dornel::test::CloudParts settledParts() {
    dornel::test::CloudParts parts(kParts);
    for (auto& part : parts.owned) {
        part->SetFadeInCounter(CloudsMan::CCloudPart::kFadeInDone);
    }
    return parts;
}

double hashOf(const std::vector<uint8_t>& bytes) {
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) {
        h = (h ^ b) * 16777619u;
    }
    return static_cast<double>(h);
}

template <typename Pass>
void timePasses(benchmark::State& state, Pass pass) {
    dornel::test::StandInPass queued;
    dornel::test::StandInMaterial material(&queued);
    DrawBucket& bucket = GetRenderQueue().bucket(kBucketBlended);
    const auto frame = [&] {
        bucket.ClearImmediate();
        Context::drawBeginSprites(Context::kDrawRenderView, &material);
        pass();
    };
    for (int i = 0; i < kWarmFrames; ++i) {
        frame();
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = dornel::test::allocationCount();
        frame();
        allocations = dornel::test::allocationCount() - before;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParts));
    state.counters["allocs"] = double(allocations);
    state.counters["checksum"] = hashOf(bucket.vertexBytes());
}

void CloudSpritesOurs(benchmark::State& state) {
    Scene scene;
    dornel::test::CloudParts parts = settledParts();
    CloudsMan::FieldCloudModel model;
    model.collectVisible(nullptr, 0);
    *model.visibleParts() = parts.list;
    timePasses(state, [&] {
        if (!model.drawSharedSprites()) {
            throw std::runtime_error("the pass's sprites were not shared out");
        }
    });
}

void CloudSpritesPeer(benchmark::State& state) {
    Scene scene;
    dornel::test::CloudParts parts = settledParts();
    timePasses(state, [&] {
        CloudsMan::DirectSpriteSpan span;
        for (int i = kParts - 1; i >= 0; --i) {
            parts.list[static_cast<size_t>(i)]->DrawSprite(nullptr, 0, 0);
        }
    });
}

}  // namespace

BENCHMARK(CloudSpritesOurs)->Name("CloudSprites6k/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CloudSpritesPeer)->Name("CloudSprites6k/peer")->Unit(benchmark::kMicrosecond);
