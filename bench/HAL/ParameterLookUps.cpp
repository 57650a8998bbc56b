// A frame's parameter look-ups by name on the shaders of a tree pass: 26 names set on the vertex and the
// pixel shader of a program, each shader holding some of them (the others are not found), 64 draws.
// "ours" is halShader2::FindParameter; "peer" walks the same records in their order, comparing kinds
// and then names without regard to case, as a plain look-up does.
#include "HAL/d3d11/Shader.h"
#include "sfs/StrSafe.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace corelib;

constexpr int kDraws = 64;

struct Named {
    const char* name;
    halShaderParameterType2 kind;
};

constexpr Named kNames[] = {
    {"g_av360TexCoords", SPT_FLOAT4},     {"g_avBillboardTangents", SPT_FLOAT4}, {"g_fFarClip", SPT_FLOAT},
    {"g_fHorzBillboardFade", SPT_FLOAT},  {"g_fNum360Images", SPT_FLOAT},        {"g_mCameraFacingMatrix", SPT_FLOAT4X4},
    {"g_mModelViewProj", SPT_FLOAT4X4},   {"g_sHorzBB_avCoords_z", SPT_FLOAT4},  {"g_vCameraAngles", SPT_FLOAT4},
    {"g_vCameraAzimuthTrig", SPT_FLOAT4}, {"g_vCameraDirection", SPT_FLOAT4},    {"g_vCameraPosition", SPT_FLOAT4},
    {"g_vFogColor", SPT_FLOAT4},          {"g_vFogParams", SPT_FLOAT4},          {"g_vHorzBillboardTexCoords", SPT_FLOAT4},
    {"g_vLightDir", SPT_FLOAT4},          {"g_vLodProfile", SPT_FLOAT4},         {"g_vMaterialAmbient", SPT_FLOAT4},
    {"g_vMaterialDiffuse", SPT_FLOAT4},   {"g_vMaterialEmissive", SPT_FLOAT4},   {"g_vMaterialExtras", SPT_FLOAT4},
    {"g_vMaterialSpecular", SPT_FLOAT4},  {"g_vMaterialTransmission", SPT_FLOAT4}, {"g_vSkyColor", SPT_FLOAT4},
    {"g_vTreePosAndScale", SPT_FLOAT4},   {"g_vTreeRotation", SPT_FLOAT4}};
constexpr int kNameCount = int(std::size(kNames));

/// A shader holding every name whose index has `parity` (vertex: even, pixel: odd) and a few textures.
std::unique_ptr<halShader2> shaderOf(int parity) {
    auto shader = std::make_unique<halShader2>();
    for (int i = 0; i < kNameCount; ++i) {
        if (i % 2 == parity || i % 5 == 0) {
            auto p = std::make_unique<halShaderParameter2>();
            p->name = kNames[i].name;
            p->kind = kNames[i].kind;
            shader->ownBuffer.variables.push_back(std::move(p));
        }
    }
    for (const char* name : {"DiffuseMap", "NormalMap", "ShadowMap"}) {
        for (auto kind : {SPT_RESOURCEVIEW, SPT_SAMPLER}) {
            auto p = std::make_unique<halShaderParameter2>();
            p->name = name;
            p->kind = kind;
            shader->resources.push_back(std::move(p));
        }
    }
    return shader;
}

halShaderParameter2* walkFor(halShader2& shader, const char* name, int kind) {
    const auto& list = kind >= SPT_SAMPLER ? shader.resources : shader.ownBuffer.variables;
    for (const auto& p : list) {
        if (p->kind == kind && Str_SameNoCase(p->name.c_str(), name)) {
            return p.get();
        }
    }
    return nullptr;
}

template <class LookUp>
void lookUps(benchmark::State& state, LookUp lookUp) {
    auto vertex = shaderOf(0), pixel = shaderOf(1);
    double checksum = 0;
    for (auto _ : state) {
        uint64_t found = 0;
        for (int draw = 0; draw < kDraws; ++draw) {
            for (int i = 0; i < kNameCount; ++i) {
                for (halShader2* shader : {vertex.get(), pixel.get()}) {
                    if (halShaderParameter2* p = lookUp(*shader, kNames[i].name, kNames[i].kind)) {
                        found += uint64_t(i + 1) * (p->name.c_str()[2] & 0x1f);
                    }
                }
            }
            for (halShader2* shader : {vertex.get(), pixel.get()}) {
                found += lookUp(*shader, "shadowmap", SPT_SAMPLER) != nullptr;
            }
        }
        benchmark::DoNotOptimize(found);
        checksum = double(found);
    }
    state.counters["checksum"] = checksum;
}

void BM_ParameterLookUpOurs(benchmark::State& state) {
    lookUps(state, [](halShader2& s, const char* name, int kind) { return s.FindParameter(name, kind); });
}

void BM_ParameterLookUpPeer(benchmark::State& state) { lookUps(state, walkFor); }

}  // namespace

BENCHMARK(BM_ParameterLookUpOurs)->Name("ParameterLookUp/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParameterLookUpPeer)->Name("ParameterLookUp/peer")->Unit(benchmark::kMicrosecond);
