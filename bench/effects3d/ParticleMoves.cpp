// Particle moves. Every iteration is one frame of 100,000 live particles, held by effects of N particles
// each (N from 1,000 to 100,000), so that a flat time across N is a flat time per particle.
// - particleMove/ours/N: the particle effects' PreRender (emission, sub-stepped motion under gravity and gas
//   resistance, boxes, counts); peer: a plain loop over arrays doing the same emission and motion.
// - parallelMoves/ours/N: 16 effects of N particles (6,250 and 25,000) moved on the workers; peer: the same
//   moved inline. The ratio is the gain of parallel moves.
// - clockJump/ours/S: the frame after the engine clock jumped S seconds, for an effect of 20,000 particles that
//   live 300 s (the longest life); peer: an ordinary frame of the same effect. The ratio is how many ordinary
//   frames the frame after a jump costs.
// The "allocations" counter is the allocation count of one steady frame.

#include "support/AllocationCount.h"

#include "core/Clock.h"
#include "core/Ref.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystem.h"
#include "render/RenderSettings.h"
#include "render/TFlagStates.h"
#include "context/Context.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

using corelib::Ref;
using corelib::TEffect3D;
using corelib::TParticleSystem;

constexpr int kTotal = 100000;
constexpr double kStep = 1.0 / 60.0;
constexpr int kWarmFrames = 75;  // past one particle life: the count is steady
constexpr int kParallelEffects = 16;
constexpr int kEffectOfMany = 25000;  // 400,000 particles in all
constexpr int kAsyncLoadFlag = 2;
constexpr float kGravity = -9.8f;
constexpr float kDrag = 0.2f;

/// A particle file whose one system keeps n particles alive: n a second, each living one second.
std::string particleFile(int n) {
    return "[ClassInfo]\nClassName TParticleSystemParams\n[General]\nA\n[A]\nParticlesPerSec " + std::to_string(n) +
           "\nnParticles " + std::to_string(n) + "\nLife 1\nSpeed 10\nTheta 30\nSize 0.5 2\nGravity " +
           std::to_string(kGravity) + "\nGasResist 0 " + std::to_string(kDrag) + "\nDistMinMax 0 100000\n";
}

class World {
public:
    World() {
        SFS_Init();
        // The stock assets, so that the particle files find the atlas list; the benchmarks run in the build folder.
        dornel::test::mapStockAssets();
        corelib::renderManagerSettings().InitSliders();
        rts::SetTime(100.0, 100.0);
        corelib::SyncObjectTime();
    }
    ~World() {
        SFS_ClearPathMap();
        SFS_Done();
    }

    /// The effects of n particles each that hold `total` particles, warmed to their steady count.
    std::vector<Ref<TEffect3D>> make(int n, int total) {
        const std::string path = "$bench/fx" + std::to_string(n) + ".eff";
        const std::string text = particleFile(n);
        if (void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(text.size()))) {
            std::memcpy(data, text.data(), text.size());
        }
        std::vector<Ref<TEffect3D>> effects;
        for (int i = 0; i < total / n; ++i) {
            corelib::TEffect3DInit::SetPos(10.0 * i, 0, 100);
            effects.push_back(Ref<TEffect3D>::adopt(corelib::TEffect3DInit::Load(path.c_str())));
        }
        for (int f = 0; f < kWarmFrames; ++f) {
            frame(effects);
        }
        return effects;
    }

    static void frame(std::vector<Ref<TEffect3D>>& effects) {
        ++corelib::g_frameCounter;
        rts::SetTime(rts::GetGameTime() + kStep, rts::GetRealTime() + kStep);
        for (auto& e : effects) {
            e->PreRender();
        }
        TParticleSystem::waitAllMoves();
    }

    static long long live(std::vector<Ref<TEffect3D>>& effects) {
        long long sum = 0;
        for (auto& e : effects) {
            auto* p = static_cast<TParticleSystem*>(e.get());
            p->GetVisibilityRadius();  // waits for its move
            sum += p->node(0).liveCount;
        }
        return sum;
    }

};

World& world() {
    static World w;
    return w;
}

void moveInParallel(bool on) {
    world();
    corelib::renderManagerSettings().TexFlags->SetFlag(kAsyncLoadFlag, on ? 1 : 0);
}

void countAllocations(benchmark::State& state, std::vector<Ref<TEffect3D>>& effects) {
    const uint64_t before = dornel::test::allocationCount();
    World::frame(effects);
    state.counters["allocations"] = static_cast<double>(dornel::test::allocationCount() - before);
}

void ParticleMoveOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    moveInParallel(false);
    std::vector<Ref<TEffect3D>> effects = world().make(n, kTotal);
    for (auto _ : state) {
        World::frame(effects);
    }
    countAllocations(state, effects);
    state.counters["checksum"] = std::round(static_cast<double>(World::live(effects)) / 10000.0);
}

/// The peer's particles: the same emission (n a second, one second of life) and the same motion (gravity,
/// drag proportional to the speed, sub-steps of at most 1/30), in plain arrays.
struct PlainParticles {
    std::vector<float> pos, vel, age;
    int next = 0;
    float owed = 0.0f;
    long long alive = 0;

    explicit PlainParticles(int n) : pos(3 * size_t(n)), vel(3 * size_t(n)), age(size_t(n), -1.0f) {}

    void step(float dt, int rate, uint32_t& seed) {
        owed += dt * static_cast<float>(rate);
        int born = static_cast<int>(owed);
        owed -= static_cast<float>(born);
        const int n = static_cast<int>(age.size());
        alive = 0;
        for (int i = 0; i < n; ++i) {
            if (age[size_t(i)] < 0.0f && born > 0) {
                --born;
                seed = seed * 1664525u + 1013904223u;
                const float a = static_cast<float>(seed >> 8) * (6.2831853f / 16777216.0f);
                age[size_t(i)] = 0.0f;
                pos[3 * size_t(i)] = pos[3 * size_t(i) + 1] = pos[3 * size_t(i) + 2] = 0.0f;
                vel[3 * size_t(i)] = 10.0f * 0.866f;
                vel[3 * size_t(i) + 1] = 5.0f * std::cos(a);
                vel[3 * size_t(i) + 2] = 5.0f * std::sin(a);
            }
            float& t = age[size_t(i)];
            if (t < 0.0f) {
                continue;
            }
            t += dt;
            if (t >= 1.0f) {
                t = -1.0f;
                continue;
            }
            float* p = &pos[3 * size_t(i)];
            float* v = &vel[3 * size_t(i)];
            const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const float k = kDrag * speed;
            p[0] += dt * v[0], p[1] += dt * v[1], p[2] += dt * v[2];
            v[0] -= dt * k * v[0], v[1] -= dt * k * v[1], v[2] += dt * (kGravity - k * v[2]);
            ++alive;
        }
    }
};

void ParticleMovePeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<PlainParticles> systems(size_t(kTotal / n), PlainParticles(n));
    uint32_t seed = 1;
    for (int f = 0; f < kWarmFrames; ++f) {
        for (PlainParticles& s : systems) {
            s.step(static_cast<float>(kStep), n, seed);
        }
    }
    for (auto _ : state) {
        for (PlainParticles& s : systems) {
            s.step(static_cast<float>(kStep), n, seed);
        }
    }
    long long live = 0;
    for (PlainParticles& s : systems) {
        live += s.alive;
    }
    state.counters["checksum"] = std::round(static_cast<double>(live) / 10000.0);
}

void parallelMoves(benchmark::State& state, bool parallel) {
    moveInParallel(parallel);
    const int n = static_cast<int>(state.range(0));
    std::vector<Ref<TEffect3D>> effects = world().make(n, kParallelEffects * n);
    for (auto _ : state) {
        World::frame(effects);
    }
    countAllocations(state, effects);
    state.counters["checksum"] = std::round(static_cast<double>(World::live(effects)) / 10000.0);
    moveInParallel(false);
}

constexpr int kLongLived = 20000;

void jumpFrame(std::vector<Ref<TEffect3D>>& effects, double seconds);

/// One effect of kLongLived particles living 300 s, filled in long frames, then stepped at 60 frames a second.
Ref<TEffect3D> longLived() {
    world();
    moveInParallel(false);
    const std::string path = "$bench/long.eff";
    const std::string text = "[ClassInfo]\nClassName TParticleSystemParams\n[General]\nA\n[A]\nParticlesPerSec 70\nnParticles " +
                             std::to_string(kLongLived) +
                             "\nLife 300\nSpeed 10\nTheta 30\nSize 0.5 2\nGravity -9.8\nGasResist 0 0.2\n"
                             "DistMinMax 0 100000\n";
    if (void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(text.size()))) {
        std::memcpy(data, text.data(), text.size());
    }
    corelib::TEffect3DInit::SetPos(0, 0, 100);
    std::vector<Ref<TEffect3D>> effects;
    effects.push_back(Ref<TEffect3D>::adopt(corelib::TEffect3DInit::Load(path.c_str())));
    for (int f = 0; f < 40; ++f) {
        jumpFrame(effects, 10.0);
    }
    for (int f = 0; f < kWarmFrames; ++f) {
        World::frame(effects);
    }
    return effects.front();
}

void jumpFrame(std::vector<Ref<TEffect3D>>& effects, double seconds) {
    ++corelib::g_frameCounter;
    rts::SetTime(rts::GetGameTime() + seconds, rts::GetRealTime() + seconds);
    for (auto& e : effects) {
        e->PreRender();
    }
}

void ClockJumpOurs(benchmark::State& state) {
    std::vector<Ref<TEffect3D>> effects{longLived()};
    for (auto _ : state) {
        jumpFrame(effects, static_cast<double>(state.range(0)));
    }
    state.counters["checksum"] = std::round(static_cast<double>(World::live(effects)) / 1000.0);
}

void ClockJumpPeer(benchmark::State& state) {
    std::vector<Ref<TEffect3D>> effects{longLived()};
    for (auto _ : state) {
        World::frame(effects);
    }
    state.counters["checksum"] = std::round(static_cast<double>(World::live(effects)) / 1000.0);
}

void ParallelMovesOurs(benchmark::State& state) { parallelMoves(state, true); }
void ParallelMovesPeer(benchmark::State& state) { parallelMoves(state, false); }

}  // namespace

BENCHMARK(ParticleMoveOurs)->Name("particleMove/ours")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParticleMovePeer)->Name("particleMove/peer")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParallelMovesOurs)->Name("parallelMoves/ours")->Arg(kTotal / kParallelEffects)->Arg(kEffectOfMany)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParallelMovesPeer)->Name("parallelMoves/peer")->Arg(kTotal / kParallelEffects)->Arg(kEffectOfMany)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClockJumpOurs)->Name("clockJump/ours")->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(ClockJumpPeer)->Name("clockJump/peer")->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);
