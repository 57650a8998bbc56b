// What the tree shaders share: the per-frame, per-species, per-material and per-instance constants the
// forest sets, the instance transform, the wind, the level-of-detail cross-fade and the G-buffer output.
//
// Space: z up, metres, relative to the camera's virtual origin. Vertices are placed with "ModelViewProj"
// of cbGlobal, which maps virtual space to clip space in the main pass and in every shadow split.
//
// The instance: "g_vTreePosAndScale" = (position relative to the virtual origin, scale), "g_vTreeRotation"
// = (sin, cos of the heading, fade of the drawn kind, level-of-detail value). With MY_INSTANCING both come
// per instance as TEXCOORD5 and TEXCOORD6, otherwise they are the uniforms of that name.
//
// Level of detail: the value runs from 1 (nearest) down to -1; below 0 the tree hands over to its
// billboard, so the mesh is dissolved by a screen-space dither with visibility 1 + value, and the
// billboard by the complementary one.
//
// Wind, 23 floats: direction (3); times (trunk, branch, leaf, frond: phases in radians); distances (trunk,
// branch, leaf, frond: metres of sway, strength and gusts included); leaves (tumble, twitch, flutter);
// frond ripple (phase, distance, tiling); gust (factor 0..1, gusting strength, steady sway offset); gust
// hints. Per vertex the wind bytes carry (trunk weight, trunk phase, branch weight, branch phase); the
// level's wind scalar (0 for a level without wind) scales everything.
#ifndef DORNEL_SPEEDTREE_COMMON
#define DORNEL_SPEEDTREE_COMMON

#include "Global.hlsl"
#if defined(SHADOW) && !defined(MY_RENDER_SHADOWMAP)
#include "Shadows.hlsl"
#define SPEEDTREE_LIT_SHADOWS
#endif

float4 g_vTreePosAndScale;
float4 g_vTreeRotation;
float4 g_vLodProfile;
float3 g_vCameraPosition;
float3 g_vCameraDirection;
float2 g_vCameraAngles;
float3 g_vLightDir;
float4x4 g_mCameraFacingMatrix;

float3 g_vWindDir;
float4 g_vWindTimes;
float4 g_vWindDistances;
float3 g_vWindLeaves;
float3 g_vWindFrondRipple;
float3 g_vWindGust;

float4 g_vMaterialAmbient;
float4 g_vMaterialDiffuse;
float4 g_vMaterialSpecular;
float4 g_vMaterialEmissive;
float3 g_vMaterialTransmission;
float4 g_vMaterialExtras;

static const float kAlphaCut = 0.5;
static const float kTwoPi = 6.2831853;

struct TreeInstance {
    float3 position;
    float scale;
    float2 sinCos;
    float fade;
    float lod;
};

TreeInstance treeInstance(float4 posAndScale, float4 rotation) {
    TreeInstance t;
    t.position = posAndScale.xyz;
    t.scale = posAndScale.w;
    t.sinCos = rotation.xy;
    t.fade = rotation.z;
    t.lod = rotation.w;
    return t;
}

// A tree-space vector turned by the instance's heading about z.
float3 treeTurn(TreeInstance t, float3 v) {
    return float3(v.x * t.sinCos.y - v.y * t.sinCos.x, v.x * t.sinCos.x + v.y * t.sinCos.y, v.z);
}

float3 treePlace(TreeInstance t, float3 v) { return t.position + treeTurn(t, v * t.scale); }

// Unsigned normalised bytes back to a signed unit vector.
float3 unpackNormal(float3 b) { return b * 2.0 - 1.0; }

// The bend of the whole tree and the sway of its branches for a tree-space point with its wind bytes.
float3 treeWind(float3 p, float4 windBytes, float scalar, float3 origin) {
    if (scalar <= 0.0) {
        return p;
    }
    const float weight = windBytes.x * windBytes.x;
    const float trunkPhase = g_vWindTimes.x + windBytes.y * kTwoPi + dot(origin.xy, float2(0.013, 0.017));
    const float bend = weight * (g_vWindDistances.x * (0.65 + 0.35 * sin(trunkPhase)) + g_vWindGust.z);
    const float sway = g_vWindDistances.y * windBytes.z * sin(g_vWindTimes.y + windBytes.w * kTwoPi);
    float3 dir = float3(g_vWindDir.xy, 0.0);
    dir = dot(dir, dir) > 0.0 ? normalize(dir) : float3(1, 0, 0);
    const float3 across = float3(-dir.y, dir.x, 0.0);
    float3 moved = p + (dir * bend + (dir * 0.4 + across * 0.6) * sway) * scalar;
    // Keep the height of a bent point roughly where it was, so that trees do not stretch.
    moved.z -= 0.5 * bend * bend * scalar / max(p.z, 1.0);
    return moved;
}

// Leaves flutter along their normal; amplitude is the vertex's signed wind value (-10 .. 10, 0 still).
float3 leafWind(float3 p, float3 normal, float amplitude, float scalar, float phase) {
    if (scalar <= 0.0 || amplitude == 0.0) {
        return p;
    }
    const float flutter = sin(g_vWindTimes.z + phase) + g_vWindLeaves.y * sin(g_vWindTimes.z * 2.3 + phase * 3.1);
    return p + normal * (flutter * amplitude * 0.1 * g_vWindDistances.z * (0.5 + g_vWindLeaves.z) * scalar);
}

float4 treeClip(float3 virt) { return mul(ModelViewProj, float4(virt, 1.0)); }

struct TreeOut {
    float4 position : SV_Position;
    float3 virt : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float3 tangent : TEXCOORD2;
    float4 uv : TEXCOORD3;     // diffuse u, v; detail u, v
    float4 extra : TEXCOORD4;  // ambient occlusion, visibility, view depth, unused
};

#ifdef PIXEL_SHADER
sampler2D samDiffuse;
sampler2D samNormal;
sampler2D samSpecular;
sampler2D samDetailDiffuse;
sampler2D samDetailNormal;

// A 4 x 4 ordered dither in 0 .. 1 for the pixel.
float ditherAt(float4 position) {
    const float4x4 order = float4x4(0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    const int2 at = int2(position.xy) & 3;
    return (order[at.y][at.x] + 0.5) / 16.0;
}

// Drops the pixel when the visibility is not above the pixel's dither.
void dissolve(float visibility, float4 position) {
    if (visibility < 1.0) {
        clip(visibility - ditherAt(position));
    }
}

// The billboard's side of the same dither: where a mesh of visibility 1 - v is dropped, it is kept.
void dissolveComplement(float visibility, float4 position) {
    if (visibility < 1.0) {
        clip(ditherAt(position) - (1.0 - visibility));
    }
}

// A white texture stands for a layer without a map: its normal is the flat one.
float3 sampleTangentNormal(sampler2D map, float2 uv) {
    const float3 t = tex2D(map, uv).xyz;
    return all(t > 0.99) ? float3(0, 0, 1) : unpackNormal(t);
}

float3 surfaceNormal(TreeOut i, float2 uv, bool twoSided, bool frontFace) {
    float3 n = normalize(i.normal);
    float3 t = i.tangent - n * dot(i.tangent, n);
    t = dot(t, t) > 1e-8 ? normalize(t) : float3(1, 0, 0);
    const float3 b = cross(n, t);
    const float3 m = sampleTangentNormal(samNormal, uv);
    n = normalize(t * m.x + b * m.y + n * m.z);
    return twoSided && !frontFace ? -n : n;
}

#ifdef MY_RENDER_SHADOWMAP
float4 treeShadowPixel(TreeOut i) {
    dissolve(i.extra.y, i.position);
    clip(tex2D(samDiffuse, i.uv.xy).a - kAlphaCut);
    return float4(0, 0, 0, 1);
}
#else
GBufferTargets treeGBuffer(TreeOut i, bool twoSided, bool frontFace, float shadowBias) {
    dissolve(i.extra.y, i.position);
    const float4 colour = tex2D(samDiffuse, i.uv.xy);
    clip(colour.a - kAlphaCut);
    const float3 detail = tex2D(samDetailDiffuse, i.uv.zw).rgb;
    GBufferSample g;
    g.albedo = saturate(colour.rgb * detail * g_vMaterialDiffuse.rgb + g_vMaterialEmissive.rgb * 0.05);
    g.opacity = 1.0;
    g.normal = surfaceNormal(i, i.uv.xy, twoSided, frontFace);
    g.specularPower = clamp(g_vMaterialExtras.z, 1.0, 255.0);
    g.specular = saturate(dot(g_vMaterialSpecular.rgb, float3(0.333, 0.333, 0.334)) *
                          tex2D(samSpecular, i.uv.xy).r * 0.25);
    g.selfIllumination = 0.0;
#ifdef SPEEDTREE_LIT_SHADOWS
    g.shadow = SunShadow(i.virt + g.normal * shadowBias, i.extra.z);
#else
    g.shadow = 1.0;
#endif
    g.occlusion = saturate(i.extra.x);
    g.depth = i.extra.z;
    g.flags = 0.0;
    return GBufferEncode(g);
}
#endif
#endif

// The mesh's share of the hand-over to the billboard: 1 down to level 0, then 1 + value.
float meshVisibility(TreeInstance t) { return saturate(1.0 + min(t.lod, 0.0)); }

#endif
