/*
 * Holds one HLSL text per shader stage, each with `main` as its entry point. A vertex passes from
 * the vertex source through hull, domain and geometry to the pixel source with position, colour
 * and coordinate kept by value, joined by semantic alone. The compute source stands apart and
 * scales a buffer in place.
 */
#pragma once
/// HLSL sources of every stage, shared by the compiler tests: a pass-through pipeline with tessellation and a
/// geometry stage, whose interfaces are declared in different orders on the two sides of each stage boundary.

namespace dornel::platform::shader::test {

// The position arrives as three floats and gets w = 1, so the perspective divide leaves it as it
// is.
inline constexpr const char* kVertexSource = R"(
struct VSIn { float2 uv : TEXCOORD0; float4 colour : COLOR0; float3 pos : POSITION; };
struct VSOut { float4 pos : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
    VSOut o;
    o.pos = float4(i.pos, 1);
    o.colour = i.colour;
    o.uv = i.uv;
    return o;
}
)";

// `main` runs per control point and patchMain once per patch; factors of 1 leave the triangle
// undivided.
inline constexpr const char* kHullSource = R"(
struct VSOut { float2 uv : TEXCOORD0; float4 pos : SV_Position; float4 colour : COLOR0; };
struct HSOut { float4 colour : COLOR0; float4 pos : SV_Position; float2 uv : TEXCOORD0; };
struct Factors { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
Factors patchMain(InputPatch<VSOut, 3> patch) {
    Factors f;
    f.edges[0] = f.edges[1] = f.edges[2] = 1;
    f.inside = 1;
    return f;
}
[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("patchMain")]
HSOut main(InputPatch<VSOut, 3> patch, uint id : SV_OutputControlPointID) {
    HSOut o;
    o.pos = patch[id].pos;
    o.colour = patch[id].colour;
    o.uv = patch[id].uv;
    return o;
}
)";

// HSOut repeats the hull's output by semantic, not by order, so a member added there is needed
// here too.
inline constexpr const char* kDomainSource = R"(
struct HSOut { float2 uv : TEXCOORD0; float4 colour : COLOR0; float4 pos : SV_Position; };
struct Factors { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
struct DSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
[domain("tri")]
DSOut main(Factors f, float3 bary : SV_DomainLocation, const OutputPatch<HSOut, 3> patch) {
    DSOut o;
    o.pos = patch[0].pos * bary.x + patch[1].pos * bary.y + patch[2].pos * bary.z;
    o.colour = patch[0].colour * bary.x + patch[1].colour * bary.y + patch[2].colour * bary.z;
    o.uv = patch[0].uv * bary.x + patch[1].uv * bary.y + patch[2].uv * bary.z;
    return o;
}
)";

// Input and output are separate types of different order, hence the copy member by member.
inline constexpr const char* kGeometrySource = R"(
struct GSIn { float4 colour : COLOR0; float2 uv : TEXCOORD0; float4 pos : SV_Position; };
struct GSOut { float2 uv : TEXCOORD0; float4 pos : SV_Position; float4 colour : COLOR0; };
[maxvertexcount(3)]
void main(triangle GSIn v[3], inout TriangleStream<GSOut> stream) {
    for (int i = 0; i < 3; ++i) {
        GSOut o;
        o.pos = v[i].pos;
        o.colour = v[i].colour;
        o.uv = v[i].uv;
        stream.Append(o);
    }
}
)";

// Texture and sampler have different register numbers, 1 and 2, so bindings that mix them up do
// not match.
inline constexpr const char* kPixelSource = R"(
Texture2D tex : register(t1);
SamplerState samp : register(s2);
struct PSIn { float2 uv : TEXCOORD0; float4 pos : SV_Position; float4 colour : COLOR0; };
float4 main(PSIn i) : SV_Target {
    return i.colour * tex.Sample(samp, i.uv);
}
)";

// Each thread touches only its own element: thread 3 of group 1 scales values[1 * 8 + 3], which is
// values[11].
inline constexpr const char* kComputeSource = R"(
cbuffer cbParams : register(b0) { float scale; };
RWStructuredBuffer<float> values : register(u0);
[numthreads(8, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    values[id.x] = values[id.x] * scale;
}
)";

}  // namespace dornel::platform::shader::test
