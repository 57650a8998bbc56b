// What the land shaders share: the block vertex and its transform, the per-block values the land texture
// object sets, the type-mask blend of four texture layers, and the surface normal.
//
// A block vertex is block-local (x, y in 0 .. 8192, z the height) with four packed bytes. "BlockShift"
// moves it to the virtual origin's space; "PackedParams" is (1 / block size, index step of the mask,
// mask side with borders); "OverlappedMaskScaleShift" maps the block's 0 .. 1 onto the mask inside its
// borders. Type-mask texels hold 4 x the local texture index (read from alpha); "TypeSel" holds the same
// value for each of the pass's four layers, so a layer's weight is the share of the four nearest texels
// that carry its index, weighted bilinearly. The passes of a block add up to one.
#ifndef DORNEL_LAND_COMMON
#define DORNEL_LAND_COMMON

float4 BlockShift;
float3 PackedParams;
float2 OverlappedMaskScaleShift;
float4 LodRadius;
float3 LightDir;

struct LandVertexOut {
    float4 position : SV_Position;
    float3 virt : TEXCOORD0;   // relative to the virtual origin
    float2 local : TEXCOORD1;  // 0 .. 1 over the block
    float2 mask : TEXCOORD2;   // type-mask coordinate
    float depth : TEXCOORD3;   // view depth
    float detail : TEXCOORD4;  // 1 near, 0 beyond the first level-of-detail radius
};

LandVertexOut landVertex(float3 position, float4 packed) {
    LandVertexOut o;
    const float3 p = position + BlockShift.xyz;
    o.position = mul(tm_virt2proj, float4(p, 1.0));
    o.virt = p;
    o.local = position.xy * PackedParams.x;
    o.mask = o.local * OverlappedMaskScaleShift.x + OverlappedMaskScaleShift.y;
    o.depth = o.position.w;
    const float reach = max(LodRadius.x, 1.0);
    o.detail = saturate(1.5 - length(p - eyePos_virt) / reach) * packed.x * 2.0;
    return o;
}

// The geometric normal of the drawn triangle, upward, in virtual space.
float3 landNormal(float3 virt) {
#ifdef USE_DERIVATES
    float3 n = cross(ddx(virt), ddy(virt));
    n *= n.z < 0.0 ? -1.0 : 1.0;
    return length(n) > 0.0 ? normalize(n) : float3(0, 0, 1);
#else
    return float3(0, 0, 1);
#endif
}

// Bilinear weights of the four texels around a mask coordinate, for the four layers whose selectors are sel.
float4 layerWeights(sampler2D typeMask, float2 maskUV, float4 sel) {
    const float side = PackedParams.z;
    const float2 t = maskUV * side - 0.5;
    const float2 base = floor(t);
    const float2 f = t - base;
    const float4 corner = float4((1 - f.x) * (1 - f.y), f.x * (1 - f.y), (1 - f.x) * f.y, f.x * f.y);
    const float2 offsets[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
    float4 w = 0;
    for (int k = 0; k < 4; ++k) {
        const float v = tex2Dlod(typeMask, float4((base + offsets[k] + 0.5) / side, 0, 0)).a;
        w += corner[k] * float4(abs(v - sel.x) < 0.5 / 255.0, abs(v - sel.y) < 0.5 / 255.0,
                                abs(v - sel.z) < 0.5 / 255.0, abs(v - sel.w) < 0.5 / 255.0);
    }
    return w;
}

#ifdef USE_GROUND_MASK
sampler2D GroundMask;
// False where a ground-mask mesh nearer than the ground cuts the ground away.
bool groundKept(float4 position, float depth) {
    const float2 size = _Viewport_WH.xy;
    const float2 uv = position.xy / max(size, 1.0);
#if defined(FETCH4)
    const float2 texel = 1.0 / max(size, 1.0);
    const float nearest = min(min(tex2Dlod(GroundMask, float4(uv, 0, 0)).r,
                                  tex2Dlod(GroundMask, float4(uv + float2(texel.x, 0), 0, 0)).r),
                              min(tex2Dlod(GroundMask, float4(uv + float2(0, texel.y), 0, 0)).r,
                                  tex2Dlod(GroundMask, float4(uv + texel, 0, 0)).r));
#elif defined(COMPAREZ)
    const float nearest = tex2Dlod(GroundMask, float4(uv, 0, 0)).r;
#else
    const float nearest = tex2Dlod(GroundMask, float4(floor(position.xy) / max(size, 1.0), 0, 0)).r;
#endif
    return depth <= nearest + 0.5;
}
#endif

#endif
