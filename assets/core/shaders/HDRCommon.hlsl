// What the HDR chain's pixel shaders share: luminance weights, the guarded logarithm and the 4 x 4 box
// average over offsets that start two texels before the pixel (a half texel is added to reach centres).
#ifndef DORNEL_HDR_COMMON_HLSL
#define DORNEL_HDR_COMMON_HLSL

static const float3 kLuminanceWeights = float3(0.2125, 0.7154, 0.0721);
static const float kLogDelta = 0.0001;

// A luminance that is never negative nor NaN, so that one bad pixel cannot spoil the adaptation.
float SafeLuminance(float3 colour) {
    const float l = dot(max(colour, float3(0, 0, 0)), kLuminanceWeights);
    return (l >= 0.0 && l < 65504.0) ? l : 0.0;
}

float SafeLog(float luminance) {
    return log(kLogDelta + max(luminance, 0.0));
}

// The 16 taps of a 4 x 4 downscale; offsets[4y + x] = ((x - 2) / w, (y - 2) / h).
float4 BoxAverage16(sampler2D source, float2 uv, float4 offsets[16]) {
    const float2 halfTexel = 0.5 * float2(offsets[1].x - offsets[0].x, offsets[4].y - offsets[0].y);
    float4 sum = float4(0, 0, 0, 0);
    for (int i = 0; i < 16; ++i) {
        sum += tex2Dlod(source, float4(uv + offsets[i].xy + halfTexel, 0, 0));
    }
    return sum / 16.0;
}

#endif  // DORNEL_HDR_COMMON_HLSL
