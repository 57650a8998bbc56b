// What the editor's tool programs share: the vertex they draw (a position in the context's view, so world
// coordinates after the camera was activated) and the colour it carries to the pixel stage.
#ifndef DORNEL_TOOL_COMMON
#define DORNEL_TOOL_COMMON

#include "Global.hlsl"

struct ToolVertexOut {
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

float4 toolPosition(float3 position) {
    return mul(ModelViewProj, float4(position, 1.0));
}

#endif
