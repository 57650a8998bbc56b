// What every engine shader shares: the global constant buffer "cbGlobal", the G-buffer encoding of the
// deferred pass and the unpacking of the eight point lights a blended draw receives.
//
// Shaders include it by its name, "Global.hlsl" beside them or "$core/shaders/Global.hlsl" from elsewhere
// (the engine expands every directive of that name, also one inside a comment, so none is written here).
// docs/shaders.md describes every member and function; keep the two in step.
#ifndef DORNEL_GLOBAL_HLSL
#define DORNEL_GLOBAL_HLSL

// ---------------------------------------------------------------------------------------------------------------
// cbGlobal: the registry's provider-backed values that are not textures, in registry order (the seven
// transform products first, then the frame-wide values). The engine refills it from the providers once a
// frame and when a transform, the viewport or the render target changes, never from a material or a draw,
// so a value set per draw does not belong here. Names and types must match the registry exactly: a member
// of another type becomes a new, empty parameter.
cbuffer cbGlobal {
    float4x4 ModelView;
    float4x4 ModelViewInv;
    float4x4 ModelViewProj;
    float4x4 ModelViewProjInv;
    float4x4 tm_virt2view;
    float4x4 tm_virt2proj;
    float4x4 tm_view2proj;

    float4 bDefferedRender;          // x: deferred targets exist, y: shadow debug view
    float4x4 tm_view2virt;
    float3 eyePos_virt;              // eye relative to the virtual origin (orthographic: toward the viewer)
    float3 dirToSun_virt;
    float4 lum_params;
    float4x4 ShadowMatrices[4];
    float3 _ShadowLightDir;
    float4 _ShadowDistances;         // reciprocals of the four cascade distances
    float4 _ViewRange;               // near, far, minimum depth, maximum depth
    float4 g_ShadowRightUp[2];
    float4 g_ShadowTexel_WorldSize[4];
    float4 g_ShadowOffset[8];
    float4x4 _EffShadowProjMatrix;
    float effDistSq;
    float4 _CamPosVirt;
    float4 _CamPos;
    float3 g_CamDir;
    float4 _FogHBounds;
    float4 _FogABAB;
    float4 _Viewport_WH;             // visible width, height
    float4 _viewport01;              // visible rectangle over the render target, 0..1
    float HR;
    float HM;
    float3 betaR;
    float3 betaMEx;
    float mieG;
    float3 betaMSca;
    float3 _DirToSun;
    float3 _DirToMoon;
    float3 _LightDir;
    float _MoonPhase;
    float4 stackOffset[7];           // one per clipmap level
    float4 VirtualTextureData;       // x: 1 clipmap, 2 megatexture
    float4 curCamPos;
    float fGamma;
    float Time;
    float g_DetailDistance;
    bool UseLoResolution;
    bool UseMixedResolution;
};

// ---------------------------------------------------------------------------------------------------------------
// G-buffer of the deferred pass, five colour targets:
//   0 "AlbedoMap"  RGBA8  rgb diffuse colour, a opacity of the surface's own colour (1 for opaque geometry)
//   1 "NormalMap"  RGBA8  rgb unit normal in virtual space as n * 0.5 + 0.5, a gloss (exponent / 255)
//   2 "MiscMap"    RGBA8  r specular intensity, g self-illumination, b sun shadow (1 lit), a ambient occlusion
//   3 linear depth R32F   the view depth: w of the clip position, metres in front of the eye
//   4 "FlagsMap"   R16F   the material's flag word, an integer below 2048
struct GBufferSample {
    float3 albedo;
    float opacity;
    float3 normal;        // unit length, virtual space
    float specularPower;  // 1 to 255
    float specular;
    float selfIllumination;
    float shadow;
    float occlusion;
    float depth;          // view depth
    float flags;
};

struct GBufferTargets {
    float4 albedo : SV_Target0;
    float4 normal : SV_Target1;
    float4 misc : SV_Target2;
    float4 depth : SV_Target3;
    float4 flags : SV_Target4;
};

static const float kGBufferMaxSpecularPower = 255.0;

float4 GBufferEncodeNormal(float3 normal, float specularPower) {
    const float3 unit = normalize(normal);
    return float4(unit * 0.5 + 0.5, saturate(specularPower / kGBufferMaxSpecularPower));
}

float3 GBufferDecodeNormal(float4 stored) {
    return normalize(stored.xyz * 2.0 - 1.0);
}

float GBufferDecodeSpecularPower(float4 stored) {
    return max(stored.w * kGBufferMaxSpecularPower, 1.0);
}

GBufferTargets GBufferEncode(GBufferSample s) {
    GBufferTargets t;
    t.albedo = float4(saturate(s.albedo), saturate(s.opacity));
    t.normal = GBufferEncodeNormal(s.normal, s.specularPower);
    t.misc = saturate(float4(s.specular, s.selfIllumination, s.shadow, s.occlusion));
    t.depth = float4(s.depth, 0, 0, 0);
    t.flags = float4(s.flags, 0, 0, 0);
    return t;
}

GBufferSample GBufferDecode(float4 albedo, float4 normal, float4 misc, float depth, float flags) {
    GBufferSample s;
    s.albedo = albedo.rgb;
    s.opacity = albedo.a;
    s.normal = GBufferDecodeNormal(normal);
    s.specularPower = GBufferDecodeSpecularPower(normal);
    s.specular = misc.r;
    s.selfIllumination = misc.g;
    s.shadow = misc.b;
    s.occlusion = misc.a;
    s.depth = depth;
    s.flags = flags;
    return s;
}

// The view-space point of a pixel from its position in normalised device coordinates (x right, y up, -1..1)
// and its stored view depth, for a perspective tm_view2proj: the clip w of the point is its depth.
float3 GBufferViewPosition(float2 ndc, float depth) {
    const float4x4 P = tm_view2proj;
    // Clip w = P[3] . v and, for a perspective matrix, P[3] = (0, 0, P[3][2], 0).
    const float z = depth / P[3][2];
    const float x = (ndc.x * depth - P[0][2] * z - P[0][3]) / P[0][0];
    const float y = (ndc.y * depth - P[1][2] * z - P[1][3]) / P[1][1];
    return float3(x, y, z);
}

// The same point relative to the virtual origin, where the lights are given.
float3 GBufferVirtualPosition(float2 ndc, float depth) {
    return mul(tm_view2virt, float4(GBufferViewPosition(ndc, depth), 1.0)).xyz;
}

// ---------------------------------------------------------------------------------------------------------------
// Point lights of a blended draw: eight lights, two float4 each, set per draw ("PointLights" lives in the
// shader's own buffer, not in cbGlobal). Light i: PointLights[2i] = (position relative to the virtual
// origin, range), PointLights[2i + 1] = (colour, intensity). A light of intensity 0 (or below) is off; test
// the intensity rather than "HasPointLights".
static const int kPointLightCount = 8;
float4 PointLights[16];

struct PointLight {
    float3 position;
    float range;
    float3 colour;
    float intensity;
};

PointLight UnpackPointLight(int i) {
    PointLight light;
    const float4 place = PointLights[2 * i];
    const float4 emit = PointLights[2 * i + 1];
    light.position = place.xyz;
    light.range = place.w;
    light.colour = emit.rgb;
    light.intensity = emit.w;
    return light;
}

// Falloff with distance: (1 - (d / range)^2)^2, clamped to 0 beyond the range.
float PointLightAttenuation(float distance, float range) {
    const float q = saturate(1.0 - (distance * distance) / max(range * range, 1e-6));
    return q * q;
}

// Diffuse light of one point light at a point with a unit normal, both in virtual space.
float3 PointLightDiffuse(PointLight light, float3 position, float3 normal) {
    if (light.intensity <= 0.0 || light.range <= 0.0) {
        return float3(0, 0, 0);
    }
    const float3 toLight = light.position - position;
    const float distance = length(toLight);
    const float facing = distance > 0.0 ? saturate(dot(normal, toLight / distance)) : 1.0;
    return light.colour * (light.intensity * facing * PointLightAttenuation(distance, light.range));
}

// The sum over the eight lights.
float3 PointLightsDiffuse(float3 position, float3 normal) {
    float3 sum = float3(0, 0, 0);
    for (int i = 0; i < kPointLightCount; ++i) {
        sum += PointLightDiffuse(UnpackPointLight(i), position, normal);
    }
    return sum;
}

#endif  // DORNEL_GLOBAL_HLSL
