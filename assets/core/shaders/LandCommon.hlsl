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

// The ground's colour from the whole-map texture ("GlobalDiffuseMap", as the caller samples it), over a plain
// ground colour where the map has no cover.
static const float3 kGroundColour = float3(0.20, 0.24, 0.13);
float3 wholeMapAlbedo(float4 map) {
    return lerp(kGroundColour, map.rgb, map.a);
}

// Type-mask texels from here up hold no layer's index: 128 / 255 is the selector of a layer record without a
// texture, and the white default texture stands for a missing mask.
static const float kNoLayerMask = 127.5 / 255.0;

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

#ifdef PIXEL_SHADER
// The block's water. "WaterTableTex" holds for each 32-unit cell 0 land, 1 water, or the index + 2 of a
// page of "WaterMap" (the value's low byte in red, its high byte in green); a page is 64 x 64 texels of half
// a unit, stored as one row of 4096, water where its byte (read from alpha) is above a quarter. A page the
// block does not have counts as land.
sampler2D WaterTableTex;
sampler2D WaterMap;
float4 WaterMap_Size;
SamplerState sTile0;
#ifdef USE_TEX_ARRAY
Texture2DArray LayerTex0RV;
#else
sampler3D LayerTex0;
#endif
sampler2D FoamMap;

static const float kWaveTile = 96.0;  // world units a wave frame covers
static const float kWaveFrames = 24.0;
static const float kWaveLoop = 3.0;   // seconds of the 24 frames
// One wave frame alone repeats every kWaveTile units, a grid that shows on the water within a kilometre.
// A second, larger swell of the same frames lies over it, turned and at a scale that is no simple multiple
// of the first, half a loop apart: the sum of the two repeats nowhere the eye can see.
static const float kSwellScale = 2.71;       // the swell's frame covers this many wave frames across
static const float2x2 kSwellTurn = float2x2(0.8, -0.6, 0.6, 0.8);  // about 37 degrees
static const float kSwellFrameShift = 11.0;  // frames between the waves and the swell
static const float kSwellShare = 0.6;        // the swell's slopes and height against the waves'

float landWater(float2 local) {
    const float2 cell = clamp(floor(local * 256.0), 0.0, 255.0);
    const float4 t = tex2Dlod(WaterTableTex, float4((cell + 0.5) / 256.0, 0, 0));
    const float value = floor(t.r * 255.0 + 0.5) + 256.0 * floor(t.g * 255.0 + 0.5);
    if (value < 0.5) {
        return 0.0;
    }
    if (value < 1.5) {
        return 1.0;
    }
    const float page = value - 2.0;
    if (page >= WaterMap_Size.y) {
        return 0.0;
    }
    const float2 texel = clamp(floor(frac(local * 256.0) * 64.0), 0.0, 63.0);
    const float2 uv = float2((texel.y * 64.0 + texel.x + 0.5) / 4096.0, (page + 0.5) / max(WaterMap_Size.y, 1.0));
    return tex2Dlod(WaterMap, float4(uv, 0, 0)).a > 0.25 ? 1.0 : 0.0;
}

// One layer of the animated waves at texture coordinates uv (one frame a unit) and frame index.
float4 waveLayer(float2 uv, float frame) {
#ifdef USE_TEX_ARRAY
    return LayerTex0RV.SampleGrad(sTile0, float3(frac(uv), frame), ddx(uv), ddy(uv));
#else
    return tex3Dgrad(LayerTex0, float3(frac(uv), (frame + 0.5) / kWaveFrames), float3(ddx(uv), 0),
                     float3(ddy(uv), 0));
#endif
}

// The animated waves at a world point: xyz the surface normal, w the wave's height (0.5 the mean). The
// waves and the swell add their slopes and their heights about the mean.
float4 waterWaves(float2 world) {
    const float2 uv = world / kWaveTile;
    const float frame = floor(frac(Time / kWaveLoop) * kWaveFrames);
    const float4 w = waveLayer(uv, frame);
    const float4 swell = waveLayer(mul(kSwellTurn, uv) / kSwellScale, fmod(frame + kSwellFrameShift, kWaveFrames));
    // The swell's slopes lie along its turned axes: turned back into the world's.
    const float2 slope = w.rg * 2.0 - 1.0 + kSwellShare * mul(swell.rg * 2.0 - 1.0, kSwellTurn);
    const float height = saturate(w.a + kSwellShare * (swell.a - 0.5));
    return float4(normalize(float3(slope, max(w.b * 2.0 - 1.0, 0.2))), height);
}

// Foam on the crests: 0 .. 1.
float waterFoam(float2 world, float waveHeight) {
    const float bubbles = tex2D(FoamMap, world / 40.0).a;
    return bubbles * saturate((waveHeight - 0.72) * 6.0);
}
#endif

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
