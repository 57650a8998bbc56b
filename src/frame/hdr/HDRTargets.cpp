// Making and releasing the HDR object's targets, programs, states, quad, light sphere and random texture.
#include "frame/hdr/HDR.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "frame/hdr/PostPass.h"
#include "render/RenderSettings.h"

#include <cmath>
#include <mutex>

namespace corelib {

namespace {

// Shared by every program made here except the copy, SSAO, SSAO blur and light programs, which
// name their own vertex shaders.
constexpr const char* kMainVS = "$core/shaders/HDRMainVS";
constexpr const char* kOverloadTexture = "$core\\Effects\\overload.dds";
// Both adapted-luminance targets are filled with this so that the first adaptation step reads a
// defined value. They are R32F, so just the first component is kept.
constexpr float kLuminanceStart[4] = {0.5f, 0.5f, 0.5f, 0.5f};
// Seventeen rings, both poles included, enclose sixteen bands. That gives 17 * 32 = 544 vertices
// and 16 * 32 * 6 = 3072 indices, and the array sizes declared in HDR have to agree with these.
constexpr int kSphereRings = 17;
constexpr int kSphereSegments = 32;
constexpr int kSphereBands = 16;

struct QuadVertex {
    float position[4];
    float uv[2];
};
// Corners are already in clip space, in the order top left, bottom left, bottom right, top right.
// The v coordinate grows downwards, so y = 1 pairs with v = 0.
constexpr QuadVertex kQuadVertices[4] = {
    {{-1, 1, 0, 1}, {0, 0}},
    {{-1, -1, 0, 1}, {0, 1}},
    {{1, -1, 0, 1}, {1, 1}},
    {{1, 1, 0, 1}, {1, 0}},
};
// Two triangles share the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Returns null when there is no vertex-array manager, so the quad and sphere buffers can stay null
// after creation.
I_VertexBuffer* makeVertexBuffer(const char* name, const void* data, uint32_t bytes) {
    if (!VAMan) {
        return nullptr;
    }
    // Format 8 brings no declaration of its own: the passes choose the layout when they bind it.
    I_VertexBuffer* buffer = VAMan->CreateVertexBuffer(name, HALUSAGE_IMMUTABLE, VBF_INSTANCED);
    buffer->Create(data, bytes);
    return buffer;
}

I_IndexBuffer* makeIndexBuffer(const char* name, const uint16_t* indices, uint32_t bytes) {
    if (!VAMan) {
        return nullptr;
    }
    I_IndexBuffer* buffer = VAMan->CreateIndexBuffer(name, HALUSAGE_STATIC, INDEX_16);
    buffer->Create(indices, bytes, sizeof(uint16_t));
    return buffer;
}

// A true half asks for the divided screen size, and linear picks LinearSampling over
// PointSampling.
struct TextureSpec {
    const char* name;
    bool half;
    HALFORMAT format;
    bool linear;
};
// Rows are matched to HDR::TextureIndex by position alone, so a new index needs its row at the
// same place.
constexpr TextureSpec kTextureSpecs[HDR::kTextureCount] = {
    {"HDR::ARGB8_0", false, HALFMT_R8G8B8A8, true},  {"HDR::ARGB8_1", false, HALFMT_R8G8B8A8, true},
    {"HDR::ARGB8_2", false, HALFMT_R8G8B8A8, false}, {"HDR::ARGB8_3", false, HALFMT_R8G8B8A8, false},
    {"HDR::ARGB8_4", false, HALFMT_R8G8B8A8, false}, {"HDR::ARGB160", false, HALFMT_A16B16G16R16F, false},
    {"HDR::R322", false, HALFMT_R32F, false},        {"HDR::R32", false, HALFMT_R32F, false},
    {"HDR::FLAGS", false, HALFMT_R16F, false},       {"HDR::ARGB8_half_res", true, HALFMT_A16B16G16R16F, false},
    {"HDR::R32_hr", true, HALFMT_R32F, false},
};

using TI = HDR::TextureIndex;
// The position in attachments is the colour slot the texture is bound to. Entries past count are
// zero-filled and would still read as a texture index, so loops must stop at count.
struct BundleSpec {
    const char* name;
    int count;
    TI attachments[5];
};
// Applies to the first rows of the table below, GroundMask through HDRImageD. Moving a row across
// this boundary changes whether it uses the screen's depth target.
constexpr int kSharedDepthBundles = 7;
// Rows follow the HDR bundle indices by position. Several bundles view the same texture, so
// drawing into one changes what the others hold: AATemp writes kARGB8_2, which is also slot 0 of
// Deffered, and kR32 appears in five rows.
constexpr BundleSpec kBundleSpecs[HDR::kBundleCount] = {
    {"HDR::GroundMask", 1, {HDR::kR322}},
    {"HDR::LandAlbedo", 3, {HDR::kARGB8_0, HDR::kARGB8_4, HDR::kR32}},
    {"HDR::Deffered", 5, {HDR::kARGB8_2, HDR::kARGB8_1, HDR::kARGB8_3, HDR::kR32, HDR::kFLAGS}},
    {"HDR::Defferedl", 3, {HDR::kARGB8_2, HDR::kARGB8_1, HDR::kFLAGS}},
    {"HDR::DefferedlZ", 4, {HDR::kARGB8_2, HDR::kARGB8_1, HDR::kR32, HDR::kFLAGS}},
    {"HDR::HDRImage", 1, {HDR::kARGB160}},
    {"HDR::HDRImageD", 2, {HDR::kARGB160, HDR::kR32}},
    {"HDR::AASource", 1, {HDR::kARGB8_0}},
    {"HDR::AAEdge", 1, {HDR::kARGB8_1}},
    {"HDR::AATemp", 1, {HDR::kARGB8_2}},
    {"HDR::AADist", 1, {HDR::kARGB8_3}},
    {"HDR::Depth", 1, {HDR::kR32}},
    {"HDR::B4", 1, {HDR::kARGB8_4}},
    {"HDR::Flags", 1, {HDR::kFLAGS}},
    {"HDR::HalfResDEPTH_max", 1, {HDR::kHalfResDepth}},
    {"HDR::LoResParticles", 1, {HDR::kHalfResColour}},
};

}  // namespace

void (*g_invalidateGroundMask)() = nullptr;

// Sixteen texels, exactly the 4 by 4 texture that createRandomTexture makes from them.
const uint32_t kSsaoRandomTexels[16] = {
    0xFFA4F663, 0xFF7F0361, 0xFF967BFE, 0xFF9BB10E, 0xFF20394F, 0xFF028E8F, 0xFF3653DD, 0xFF31A020,
    0xFF46C4DA, 0xFFB2D8CB, 0xFF39E873, 0xFFF1A452, 0xFF9019CB, 0xFFE958BD, 0xFFE13855, 0xFF75490C,
};

// Builds a unit sphere ring by ring with y as the polar axis. Each pole ring is 32 vertices at
// practically one point, which keeps the index arithmetic the same for every band.
void MakeLightSphereVertices(float out[HDR::kSphereVertices][4]) {
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < kSphereRings; ++i) {
        // The factor 0.0625 is 1/16, one step per band: ring 0 lies at -90 degrees, ring 8 on the
        // equator and ring 16 at +90 degrees. Changing the ring count means changing this factor
        // too.
        const float a = float((i * 0.0625 - 0.5) * kPi);
        for (int j = 0; j < kSphereSegments; ++j) {
            // The last segment stops one step short of a full turn, so no seam vertex is
            // duplicated; the index builder closes the ring by wrapping.
            const float b = float(j * 2.0 * kPi / kSphereSegments);
            float* v = out[kSphereSegments * i + j];
            v[0] = std::cos(b) * std::cos(a);
            v[1] = std::sin(a);
            v[2] = std::sin(b) * std::cos(a);
            v[3] = 0;
        }
    }
}

// Joins each ring to the next with two triangles per segment. The largest index is 32 * 15 + 31 +
// 32 = 543, well within 16 bits.
void MakeLightSphereIndices(uint16_t out[HDR::kSphereIndices]) {
    for (int r = 0; r < kSphereBands; ++r) {
        for (int j = 0; j < kSphereSegments; ++j) {
            const int a = kSphereSegments * r + j;
            // The modulo joins segment 31 back to segment 0 of the same ring.
            const int b = kSphereSegments * r + (j + 1) % kSphereSegments;
            // Indices are grouped by segment, not by band: 16 bands of 6 indices make 96 per
            // segment. Segment 1, band 2 starts at 96 + 12 = 108, and the final group starts at
            // 2976 + 90 = 3066, ending exactly at 3071.
            uint16_t* at = out + 96 * j + 6 * r;
            // Adding 32 moves to the same segment on the next ring. At the poles one triangle of
            // each pair collapses to no area.
            const int six[6] = {a, a + 32, b + 32, a, b + 32, b};
            for (int k = 0; k < 6; ++k) {
                at[k] = uint16_t(six[k]);
            }
        }
    }
}

// Uses the context without a check, so it may run only after CreateTargets has found one. The
// macros passed are those the context holds at this moment.
void HDR::makeProgram(ProgramIndex index, const char* name, const char* vertex, const char* pixel, bool anew) {
    m_programs[index] = FindOrCreateProgram(name, vertex, pixel, context->getShaderMacros(), anew);
}

void HDR::createQuad() {
    m_quadVB = makeVertexBuffer("HDRQuadVB", kQuadVertices, sizeof kQuadVertices);
    m_quadIB = makeIndexBuffer("HDRQuadIB", kQuadIndices, sizeof kQuadIndices);
}

// The pointers are cleared even when the manager is already gone, so a later release cannot touch
// buffers that went with it.
void HDR::releaseBuffers() {
    if (VAMan) {
        VAMan->DeleteVertexBuffer(m_quadVB);
        VAMan->DeleteIndexBuffer(m_quadIB);
        VAMan->DeleteVertexBuffer(m_sphereVB);
        VAMan->DeleteIndexBuffer(m_sphereIB);
    }
    m_quadVB = m_sphereVB = nullptr;
    m_quadIB = m_sphereIB = nullptr;
}

// Both arrays come from the same ring and segment constants; the indices are meaningless with any
// other vertex layout.
void HDR::createSphere() {
    float vertices[kSphereVertices][4];
    uint16_t indices[kSphereIndices];
    MakeLightSphereVertices(vertices);
    MakeLightSphereIndices(indices);
    m_sphereVB = makeVertexBuffer("OmniLVB", vertices, sizeof vertices);
    m_sphereIB = makeIndexBuffer("OmniLIB", indices, sizeof indices);
}

void HDR::createRandomTexture() {
    if (!TexMan) {
        return;
    }
    HALTexSamplerState sampler;
    // Wrapping lets the 4 by 4 pattern repeat over a larger area, and nearest filtering keeps
    // neighbouring texels from being averaged together.
    sampler.address = HALTADDRESS_WRAP;
    sampler.magFilter = sampler.minFilter = HALTFILTER_NEAREST;
    sampler.mipFilter = HALTMIPFILTER_NEAREST;
    m_pRandSampleTexture = TexMan->CreateTextureWithData(kSsaoRandomTexels, HALFMT_R8G8B8A8, 0, sampler, 4, 4, 1,
                                                         "HDR::m_pRandSampleTexture", 1);
}

void HDR::createTextures() {
    m_halfDepthLinear = false;
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureSpec& spec = kTextureSpecs[i];
        int w = m_screenW, h = m_screenH;
        // The division is done in float and truncated, so with a divisor of 2 a width of 1921
        // would become 960.
        if (spec.half) {
            m_halfResDivisor = kHalfResDivisor;
            w = int(float(m_screenW) / m_halfResDivisor);
            h = int(float(m_screenH) / m_halfResDivisor);
        }
        // Sizes are raised to at least 1, because a tiny or zero-sized screen would otherwise ask
        // for an empty texture.
        m_textures[i] = TexMan->CreateTexture2(HALTEXTURE_2D, 1, uint32_t(w > 0 ? w : 1), uint32_t(h > 0 ? h : 1), 1,
                                               spec.format, HALUSAGE_RENDERTARGET,
                                               spec.linear ? LinearSampling() : PointSampling(), spec.name);
    }
}

// Needs createTextures to have run: the bundles only attach textures from m_textures and own none
// of them. That is why ReleaseTargets frees the two arrays separately.
void HDR::createBundles(I_RenderBundle* screen) {
    for (int i = 0; i < kBundleCount; ++i) {
        const BundleSpec& spec = kBundleSpecs[i];
        I_RenderBundle* bundle = context->addRenderBundle(context->createRenderBundle(spec.name));
        m_bundles[i] = bundle;
        if (i < kSharedDepthBundles) {
            bundle->ShareDepthTarget(screen);
        }
        for (int slot = 0; slot < spec.count; ++slot) {
            // A texture that could not be made leaves its slot unbound, while the later ones keep
            // their slot numbers.
            if (I_Texture* texture = m_textures[spec.attachments[slot]]) {
                bundle->SetColorTarget(uint32_t(slot), texture, 0, 0);
            }
        }
        static_cast<TRenderBundle*>(bundle)->check();
    }
}

// Sizes derive from the screen by integer division: 1920x1080 gives 480x270 for the quarter-size
// targets and 240x135 for the eighth-size ones. A result of zero is raised to 1 in
// CreateBundlePair.
void HDR::createChainBundles() {
    const HALFORMAT hdr = HALFORMAT(m_colourFormat);
    const int w = m_screenW, h = m_screenH;
    m_pScaledRT = CreateBundlePair("HDR::m_pScaledRT", w / 4, h / 4, hdr, PointSampling());
    m_pHDRAdaptedLuminanceCur = CreateBundlePair("HDR::m_pHDRAdaptedLuminanceCur", 1, 1, HALFMT_R32F, PointSampling());
    // Current and last are both filled, so whichever one the first frame reads as history has a
    // valid value.
    FillTarget(m_pHDRAdaptedLuminanceCur, kLuminanceStart, false);
    m_pHDRAdaptedLuminanceLast =
        CreateBundlePair("HDR::m_pHDRAdaptedLuminanceLast", 1, 1, HALFMT_R32F, PointSampling());
    FillTarget(m_pHDRAdaptedLuminanceLast, kLuminanceStart, false);
    m_pHDRBrightPassFilter = CreateBundlePair("HDR::m_pHDRBrightPassFilter", w / 4, h / 4, hdr, PointSampling());
    m_pHDRBloomSource = CreateBundlePair("HDR::m_pHDRBloomSource", w / 8, h / 8, hdr, PointSampling());
    for (int i = 0; i < kBloomCount; ++i) {
        // Only the first bloom target is sampled linearly.
        m_pHDRBloom[i] = CreateBundlePair("HDR::m_pHDRBloom", w / 8, h / 8, hdr, i == 0 ? LinearSampling() : PointSampling());
    }
    for (int i = 0; i < kToneMapCount; ++i) {
        // Each level is four times as wide as the one before: 1, 4, 16, 64 and so on, which leaves
        // a single texel at index 0.
        const int size = 1 << (2 * i);
        m_pHDRToneMaps[i] = CreateBundlePair("HDR::m_pHDRToneMaps", size, size, HALFMT_R32F, PointSampling());
    }
}

void HDR::setUpStates() {
    m_defaultState.SetDefaults();
    m_defaultState.EnableZTest(false);
    m_defaultState.SetDepthMask(false);
    m_defaultState.SetCullMode(kCullNone);
    // One and zero as factors overwrite the target, so the pass output replaces whatever was
    // there.
    m_defaultState.SetBlendFunc(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    m_defaultState.SetNoWire();

    m_additiveState.SetDefaults();
    m_additiveState.EnableZTest(false);
    m_additiveState.SetDepthMask(false);
    m_additiveState.SetCullMode(kCullNone);
    // Colour is summed with the target, while the second pair of factors replaces alpha.
    m_additiveState.SetBlendFunc(kBlendOne, kBlendOne, kBlendOne, kBlendZero);

    m_alphaOnlyState.SetDefaults();
    m_alphaOnlyState.EnableZTest(false);
    m_alphaOnlyState.SetDepthMask(false);
    m_alphaOnlyState.SetCullMode(kCullNone);
    m_alphaOnlyState.SetBlendFunc(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    // In Direct3D 11 write-mask bits, 8 is alpha alone, so colour already in the target survives.
    m_alphaOnlyState.SetColorWriteMask(8);
}

// Builds everything for the given screen, and can be called again after a size change because it
// releases the old set first. The order matters: size and format come before the textures and
// chain, and textures before the bundles that attach them.
void HDR::CreateTargets(I_RenderBundle* screen) {
    // Set ahead of the null checks and left alone by ReleaseTargets, so it records that creation
    // was requested, not that each target exists.
    m_targetsCreated = true;
    ReleaseTargets();
    if (!context || !TexMan || !screen) {
        return;
    }
    // Comes before the first makeProgram, since each program is made with the context's macros as
    // they stand at that point.
    addDepthDefine();
    makeProgram(kClearProgram, "HDRClear", kMainVS, "$core/shaders/HDRClearPS", false);
    m_screenW = int(screen->width);
    m_screenH = int(screen->height);
    m_colourFormat = HALFMT_A16B16G16R16F;
    createQuad();
    setUpStates();
    makeProgram(kAviProgram, "renderAVI", kMainVS, "$core/shaders/renderAVI", false);
    makeProgram(kFinalProgram, "HDRFinal", kMainVS, "$core/shaders/HDRFinalPS", false);
    makeProgram(kScaleProgram, "HDRScale", kMainVS, "$core/shaders/HDRScalePS", false);
    makeProgram(kSampleLumProgram, "HDRSampleAvgLum", kMainVS, "$core/shaders/HDRSampleAvgLumPS", false);
    makeProgram(kResampleLumProgram, "HDRResampleAvgLum", kMainVS, "$core/shaders/HDRReSampleAvgLumPS", false);
    makeProgram(kResampleLumExpProgram, "HDRResampleAvgLumExp", kMainVS, "$core/shaders/HDRResampleAvgLumExpPS", false);
    makeProgram(kAdaptProgram, "HDRCalculateAdaptedLum", kMainVS, "$core/shaders/HDRCalculateAdaptedLumPS", false);
    makeProgram(kBrightPassProgram, "HDRBrightPassFilter", kMainVS, "$core/shaders/HDRBrightPassFilterPS", false);
    makeProgram(kBloomProgram, "HDRBloomBlur", kMainVS, "$core/shaders/HDRBloomBlurPS", false);
    makeProgram(kUpsampleProgram, "StretchTex_BilateralUpsampling", kMainVS,
                "$core/shaders/StretchTexPS_BilateralUpsampling", false);
    m_depthThreshold = kBilateralThreshold;
    m_compositeState.SetDefaults();
    m_compositeState.EnableZTest(false);
    m_compositeState.SetDepthMask(false);
    m_compositeState.SetCullMode(kCullNone);
    // The target is multiplied by the source alpha before the source is added: an alpha of 0.25
    // keeps a quarter of the background, and 1 keeps all of it. Write mask 7 then leaves the
    // target's own alpha unchanged.
    m_compositeState.SetBlendFunc(kBlendOne, kBlendSrcAlpha, kBlendOne, kBlendZero);
    m_compositeState.SetColorWriteMask(7);
    if (!m_programs[kCompressDepthProgram]) {
        makeProgram(kCompressDepthProgram, "CompressDepthTex", kMainVS, "$core/shaders/CompressDepthTex", false);
    }
    // This program and the light program are made anew rather than looked up by name, and they are
    // the two that ReleaseTargets deletes explicitly.
    makeProgram(kCopyProgram, "HDRCopy", "$core/shaders/HDRCopyVS", "$core/shaders/VerticalObjectFP", true);
    createTextures();
    createBundles(screen);
    // SSAO stays on only if it was already enabled and its bit is set in the render flags.
    enableSSAO(m_ssaoEnabled && (renderFlagWord() & kTexSSAO) != 0, false);
    createChainBundles();
    makeProgram(kSsaoProgram, "SSAO", "$core/shaders/SSAO_VS", "$core/shaders/SSAO_PS", false);
    makeProgram(kSsaoBlurProgram, "SSAO_Blur", "$core/shaders/SSAO_Blur_VS", "$core/shaders/SSAO_Blur_PS", false);
    createRandomTexture();
    createSphere();
    makeProgram(kLightProgram, "DLSP", "$core/shaders/OmniLight", "$core/shaders/OmniLight", true);
    m_lightState.SetDefaults();
    m_lightState.EnableZTest(true);
    // The depth comparison passes everywhere and front faces are culled, so the far side of the
    // sphere is drawn. A light therefore still covers its pixels when the camera is inside the
    // sphere, and each pixel is shaded once per light.
    m_lightState.SetDepthFunc(kCompareAlways);
    m_lightState.SetDepthMask(false);
    m_lightState.SetCullMode(kCullFront);
    // Additive colour lets overlapping lights accumulate in any drawing order.
    m_lightState.SetBlendFunc(kBlendOne, kBlendOne, kBlendOne, kBlendZero);
    HALTexSamplerState overload;
    overload.address = HALTADDRESS_WRAP;
    overload.magFilter = overload.minFilter = HALTFILTER_LINEAR;
    overload.mipFilter = HALTMIPFILTER_LINEAR;
    m_overload = TexMan->LoadTextureFile(kOverloadTexture, overload, false, nullptr);
    // Leaves no program current once setup is done.
    UseProgram(nullptr);
}

// Can run on a partly built or empty object: each manager is tested before use and the pointers
// are nulled regardless, so a second call finds nothing left to free.
void HDR::ReleaseTargets() {
    if (TexMan) {
        TexMan->DeleteTexture(&m_overload);
    }
    m_overload = nullptr;
    releaseBuffers();
    // Bundles go before the textures they attach. Iterating by reference is what allows the
    // members themselves to be cleared.
    for (I_RenderBundle*& bundle : m_bundles) {
        if (bundle && context) {
            context->releaseRenderBundle(bundle);
        }
        bundle = nullptr;
    }
    for (I_Texture*& texture : m_textures) {
        if (TexMan) {
            TexMan->DeleteTexture(&texture);
        }
        texture = nullptr;
    }
    // Unlike m_bundles, these chain targets own their textures, so ReleaseBundlePair frees bundle
    // and texture together.
    ReleaseBundlePair(m_pScaledRT);
    ReleaseBundlePair(m_pHDRAdaptedLuminanceCur);
    ReleaseBundlePair(m_pHDRAdaptedLuminanceLast);
    ReleaseBundlePair(m_pHDRBrightPassFilter);
    ReleaseBundlePair(m_pHDRBloomSource);
    for (I_RenderBundle*& bloom : m_pHDRBloom) {
        ReleaseBundlePair(bloom);
    }
    for (I_RenderBundle*& toneMap : m_pHDRToneMaps) {
        ReleaseBundlePair(toneMap);
    }
    if (TexMan) {
        // The texture manager's lock is held for this one deletion and dropped at the end of the
        // block.
        std::lock_guard hold(TextureManagerLock());
        TexMan->DeleteTexture(&m_pRandSampleTexture);
    }
    m_pRandSampleTexture = nullptr;
    // These were created with anew set, so no later lookup would reuse them; leaving them would
    // add another pair at each rebuild.
    DeleteProgram(m_programs[kLightProgram]);
    DeleteProgram(m_programs[kCopyProgram]);
    releaseSsaoBundles();
    // Programs belong to the shader manager, which may go with the device: the next creation finds or
    // makes them again by name.
    for (halShaderProgram2*& program : m_programs) {
        program = nullptr;
    }
    // Called last, when the ground-mask bundle and its texture are already gone.
    callHook(g_invalidateGroundMask);
}

}  // namespace corelib
