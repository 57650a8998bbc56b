// The particles' wind query (level of detail 2) along a flight path, near the origin and 1000 km out,
// against a plain evaluation of the same answer: every flow sampled at every point, without the height
// bands and the cache, with the same front lookup. The checksums agree when both give the same winds; the
// "allocations" counter counts heap allocations made by the measured queries.

#include "weather/CloudsWind.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontMan.h"
#include "weather/wind/fronts/FrontSystem.h"
#include "weather/wind/FrontFlow.h"

#include "support/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPoints = 4096;
constexpr float kStep = 50.0f;  // farther apart than the query's cache reaches
constexpr float kFarOut = 1.0e6f;

class StandInClouds : public CloudsMan::CCloudsWind {
public:
    float cloudHeight() override { return 1000; }
    float layerThickness() override { return 400; }
    CloudsMan::ShadeSource* cellGrid() override { return nullptr; }
    float baseShiftX() override { return 0; }
    float baseShiftY() override { return 0; }
};

StandInClouds g_clouds;

/// Four gusty layers, two of them overlapping, and a thunderstorm beside the path.
void buildField(float origin) {
    FrontMan::DeleteAllSystems();
    WindMan::Unload();
    WindMan::SetCloudsWind(&g_clouds);
    WindMan::AddLineFlow(6, 2, 0, 0, 800, 0.4f, 0.3f);
    WindMan::AddLineFlow(9, -1, 0, 600, 2000, 0.6f, -0.2f);
    WindMan::AddLineFlow(14, 3, 0, 2500, 6000, 0.5f, 0.1f);
    WindMan::AddLineFlow(20, 0, 0, 7000, 12000, 0.3f, 0.0f);
    WindMan::FinalizeLineFlows();
    WindMan::SetLandTemp(20);
    WindMan::SetStartGameTime(12);
    FrontMan::EllipticGeometry g;
    g.centerX = origin + 60000, g.centerY = origin, g.a = 20000, g.b = 10000, g.flatLayers = 1, g.layers = 4;
    FrontMan::FrontDefinition d;
    d.generatorType = FrontMan::kThunderGenerator;
    d.baseHeight = 1500;
    d.thickness = 6000;
    d.thunder = true;
    d.geometry = &g;
    FrontMan::ActivateElliptic(d);
}

std::vector<float> flightPath(float origin) {
    std::vector<float> points;
    for (int i = 0; i < kPoints; ++i) {
        float t = static_cast<float>(i);
        points.push_back(origin + t * kStep);
        points.push_back(origin + 300.0f * std::sin(t * 0.01f));
        points.push_back(100.0f + 40.0f * static_cast<float>(i % 200));
    }
    return points;
}

/// The same wind, computed the plain way.
void plainWind(const float* p, float out[3]) {
    WindMan::QueryContext context;
    context.ground = WindMan::GroundHeight(p[0], p[1]);
    float sample[WindMan::kSampleValues];
    out[0] = out[1] = out[2] = 0;
    // Every band that holds p must be asked whether it is time-varying; the plain way asks them all.
    const WindMan::CHeightBands& bands = WindMan::Bands();
    for (int b = 0; b < bands.BandCount(); ++b) {
        const auto& band = bands.At(b);
        if (band.lower <= p[2] && p[2] < band.upper) {
            context.bandTimeVarying = band.timeVarying;
        }
    }
    for (int i = 0; i < WindMan::FlowCount(); ++i) {
        WindMan::CWindFlow* flow = WindMan::FlowAt(i);
        float bottom = 0, top = 0;
        if (!flow->IsBanded() || !flow->GetVerticalBounds(&bottom, &top)) {
            continue;
        }
        if (flow->Sample(p, context, sample)) {
            out[0] += sample[0], out[1] += sample[1], out[2] += sample[2];
        }
    }
    FrontMan::FrontHit hit;
    if (FrontMan::FindFrontAtPoint(p, &hit)) {
        WindMan::CFrontFlow* front = FrontMan::SystemAt(hit.index)->GetWindFlow();
        front->SetDetailLevel(2);
        if (front->Sample(p, context, sample)) {
            out[0] += sample[0], out[1] += sample[1], out[2] += sample[2];
        }
    }
    float f = WindMan::SmoothProfile(p[2] - std::max(context.ground, 0.0f));
    out[0] *= f, out[1] *= f, out[2] *= f;
}

double checksumOf(double sum) { return std::round(sum * 1000.0) / 1000.0; }

void runOurs(benchmark::State& state, float origin) {
    buildField(origin);
    std::vector<float> path = flightPath(origin);
    double sum = 0;
    long allocations = 0;
    for (auto _ : state) {
        sum = 0;
        const uint64_t before = dornel::test::allocationCount();
        for (int i = 0; i < kPoints; ++i) {
            float r[WindMan::kSampleValues];
            WindMan::GetWindInPointLOD2(&path[3 * i], r);
            sum += r[0] + r[1] + r[2];
        }
        allocations = long(dornel::test::allocationCount() - before);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = checksumOf(sum);
    state.counters["allocations"] = static_cast<double>(allocations);
}

void runPeer(benchmark::State& state, float origin) {
    buildField(origin);
    std::vector<float> path = flightPath(origin);
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            float r[3];
            plainWind(&path[3 * i], r);
            sum += r[0] + r[1] + r[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["checksum"] = checksumOf(sum);
}

void BM_WindQueryNearOurs(benchmark::State& state) { runOurs(state, 0); }
void BM_WindQueryNearPeer(benchmark::State& state) { runPeer(state, 0); }
void BM_WindQueryFarOurs(benchmark::State& state) { runOurs(state, kFarOut); }
void BM_WindQueryFarPeer(benchmark::State& state) { runPeer(state, kFarOut); }

}  // namespace

BENCHMARK(BM_WindQueryNearOurs)->Name("WindQueryNear/ours");
BENCHMARK(BM_WindQueryNearPeer)->Name("WindQueryNear/peer");
BENCHMARK(BM_WindQueryFarOurs)->Name("WindQueryFar/ours");
BENCHMARK(BM_WindQueryFarPeer)->Name("WindQueryFar/peer");
