// One draw's worth of shader parameters: per-object values set at the temporary level, the effective values
// of a shader's variables copied into a constant-buffer image, and the level cleared, against a plain
// copy of the same values into the same image.

#include "render/ShaderParamRegistry.h"

#include <benchmark/benchmark.h>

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

void BM_DrawParametersOurs(benchmark::State& state) {
    R::Destroy();
    std::vector<Variable> vars = shaderVariables();
    std::vector<float> values = drawValues();
    uint8_t image[512] = {};
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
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
        benchmark::DoNotOptimize(image);
    }
    state.counters["checksum"] = double(sum + checksumOf(image, sizeof image) % 1000003);
    R::Destroy();
}

void BM_DrawParametersPeer(benchmark::State& state) {
    R::Destroy();
    std::vector<Variable> vars = shaderVariables();
    std::vector<float> values = drawValues();
    uint8_t image[512] = {};
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int draw = 0; draw < kDraws; ++draw) {
            const float* source = values.data() + size_t(draw) * 16;
            for (const Variable& v : vars) {
                std::memcpy(image + v.offset, source, v.bytes);
            }
            sum += image[draw % 64];
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["checksum"] = double(sum + checksumOf(image, sizeof image) % 1000003);
    R::Destroy();
}

}  // namespace

BENCHMARK(BM_DrawParametersOurs)->Name("DrawParameters/ours");
BENCHMARK(BM_DrawParametersPeer)->Name("DrawParameters/peer");
