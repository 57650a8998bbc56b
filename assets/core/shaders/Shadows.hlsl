// The sun's shadow for any shader: the four cascades of the shadow atlas, looked up with a comparison
// sampler and filtered over the eight jittered offsets of "g_ShadowOffset". Include it after Global.hlsl.
//
// SunShadow(p, viewDepth): 1 lit, 0 in shadow, for a point p relative to the virtual origin at view depth
// viewDepth. The cascade is the first whose far distance lies beyond the depth (the reciprocals of the far
// distances are "_ShadowDistances"); outside every cascade, or before any shadow pass, the point is lit.
// The atlas depth is not reversed: smaller is nearer the sun, and the shadow matrices already move the
// point half a texel towards the sun, so a lit surface does not shadow itself.
#ifndef DORNEL_SHADOWS_HLSL
#define DORNEL_SHADOWS_HLSL

Texture2D _ShadowMap_RV;
SamplerComparisonState _ShadowMap;

int ShadowCascade(float viewDepth) {
    for (int i = 0; i < 4; ++i) {
        if (viewDepth * _ShadowDistances[i] < 1.0) {
            return i;
        }
    }
    return 4;
}

float SunShadow(float3 p, float viewDepth) {
    const int cascade = ShadowCascade(viewDepth);
    if (cascade > 3) {
        return 1.0;
    }
    const float4 t = mul(ShadowMatrices[cascade], float4(p, 1.0));
    if (t.w <= 0.0) {
        return 1.0;  // no shadow pass has set the matrices
    }
    const float3 at = t.xyz / t.w;
    if (at.z >= 1.0) {
        return 1.0;
    }
    // Keep the filter inside the cascade's quadrant of the atlas.
    const float2 corner = float2(cascade % 2, cascade / 2) * 0.5;
    const float margin = 3.0 * g_ShadowOffset[5].z;
    float lit = 0.0;
    for (int k = 0; k < 8; ++k) {
        const float4 o = g_ShadowOffset[k];
        const float2 uv = clamp(at.xy + o.xy * o.z, corner + margin, corner + 0.5 - margin);
        lit += o.w * _ShadowMap_RV.SampleCmpLevelZero(_ShadowMap, uv, at.z);
    }
    return lit;
}

#endif  // DORNEL_SHADOWS_HLSL
