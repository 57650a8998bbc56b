// One draw's worth of shader parameters: per-object values set at the temporary level, the effective values
// of a shader's variables copied into a constant-buffer image, and the level cleared, against a plain
// copy of the same values into the same image.
//
// The two sides run interleaved, in one run: turns of a few passes each, ours timed by the benchmark and the
// peer's by hand while its timer is paused, and the row's peer figure comes from those turns ("peer_ns"). A
// processor here changes speed for seconds at a time (work from outside the machine on its other hardware
// thread), so two rows timed one after the other could each meet another state and give a ratio of neither.
// What each side does in a pass is the same as when each had a row of its own.

#include "render/ShaderParamRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using R = corelib::ShaderParamRegistry;

constexpr int kDraws = 4096;
constexpr int kVariables = 12;
constexpr int kOtherShaderParams = 900;

struct Variable {
    int id;
    uint32_t offset;
    uint32_t bytes;
};

/// A registry as a scene fills it, and a shader of 12 variables: a matrix, 8 float4 and 3 floats, at constant-buffer offsets.
std::vector<Variable> shaderVariables() {
    std::vector<Variable> vars;
    char name[32];
    R::RegisterPersonalParams();
    for (int i = 0; i < kOtherShaderParams; ++i) {  // what the other shaders of a scene register
        std::snprintf(name, sizeof name, "other%d", i);
        R::Register(name, SPT_FLOAT4, nullptr, 1);
    }
    uint32_t offset = 0;
    for (int i = 0; i < kVariables; ++i) {
        int type = i == 0 ? SPT_FLOAT4X4 : i < 9 ? SPT_FLOAT4 : SPT_FLOAT;
        std::snprintf(name, sizeof name, "bench%d", i);
        int id = R::Register(name, type, nullptr, 1);
        uint32_t bytes = corelib::ShaderParamBytes(type, 1);
        vars.push_back({id, offset, bytes});
        offset += 16 * ((bytes + 15) / 16);
    }
    return vars;
}

std::vector<float> drawValues() {
    std::vector<float> values(size_t(kDraws) * 16);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = float(i % 97);
    }
    return values;
}

uint64_t checksumOf(const uint8_t* image, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum = sum * 31 + image[i];
    }
    return sum;
}

/// Our side's pass: each draw's values set, copied into the image and the level cleared; the sum of a byte a draw.
uint64_t oursPass(const std::vector<Variable>& vars, const std::vector<float>& values, uint8_t* image) {
    uint64_t sum = 0;
    for (int draw = 0; draw < kDraws; ++draw) {
        const float* source = values.data() + size_t(draw) * 16;
        for (const Variable& v : vars) {
            R::SetValue(R::kTemporaryLevel, v.id, source, 0);
        }
        for (const Variable& v : vars) {  // as a shader fills its constant buffer's image
            R::CopyValueTo(v.id, v.bytes, image + v.offset);
        }
        R::ClearLevel(R::kTemporaryLevel);
        sum += image[draw % 64];
    }
    return sum;
}

/// The peer's pass: the same values copied into the image.
uint64_t peerPass(const std::vector<Variable>& vars, const std::vector<float>& values, uint8_t* image) {
    uint64_t sum = 0;
    for (int draw = 0; draw < kDraws; ++draw) {
        const float* source = values.data() + size_t(draw) * 16;
        for (const Variable& v : vars) {
            std::memcpy(image + v.offset, source, v.bytes);
        }
        sum += image[draw % 64];
    }
    return sum;
}

/// Passes of one side in a row before the other side's turn.
constexpr int kPassesATurn = 8;

/// Our passes timed by the benchmark; the peer's, in turns between them, timed by hand with the benchmark's
/// timer paused and given as the counters "peer_ns" (a pass) and "peer_checksum".
void BM_DrawParameters(benchmark::State& state) {
    R::Destroy();
    const std::vector<Variable> vars = shaderVariables();
    const std::vector<float> values = drawValues();
    uint8_t oursImage[512] = {};
    uint8_t peerImage[512] = {};
    uint64_t oursSum = 0, peerSum = 0;
    std::chrono::steady_clock::duration peerTime{};
    int64_t peerPasses = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        if (passes++ % kPassesATurn == 0) {
            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < kPassesATurn; ++k) {
                peerSum = peerPass(vars, values, peerImage);
                benchmark::DoNotOptimize(peerImage);
            }
            peerTime += std::chrono::steady_clock::now() - start;
            peerPasses += kPassesATurn;
            state.ResumeTiming();
        }
        oursSum = oursPass(vars, values, oursImage);
        benchmark::DoNotOptimize(oursImage);
    }
    state.counters["checksum"] = double(oursSum + checksumOf(oursImage, sizeof oursImage) % 1000003);
    state.counters["peer_checksum"] = double(peerSum + checksumOf(peerImage, sizeof peerImage) % 1000003);
    state.counters["peer_ns"] = std::chrono::duration<double, std::nano>(peerTime).count() / double(peerPasses);
    R::Destroy();
}

}  // namespace

BENCHMARK(BM_DrawParameters)->Name("DrawParameters/ours");
