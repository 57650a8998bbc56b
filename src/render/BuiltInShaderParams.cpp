// The built-in shader parameters: the per-object, view-matrix and land-tile ones (ids 0 to 37) and the
// global ones (ids 38 to 107), with their providers.
#include "core/Error.h"
#include "core/Matrix4.h"
#include "render/I_VirtualTexture.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamSources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace corelib {

// Defined outside the unnamed namespace so that other files can set it. pAgingKoef hands out its
// address, so a new value takes effect without registering anything again.
float g_agingKoef = 0.0f;

namespace {

// Hooks filled through shaderParamSources(). Providers ask them when they run and keep no view
// pointer, so a hook may give a different view from one call to the next.
ShaderParamSources g_sources;
float g_lumParams[4] = {};

constexpr int kDefaultClipmapLevels = 7;
constexpr int kMaxClipmapLevels = 64;
constexpr float kDetailWidthMin = 400.0f;
constexpr float kDetailWidthMax = 1600.0f;
constexpr float kCabinEffDistSq = 2.25f;
constexpr int kPointLights = 8;

using Mat = Matrix4_<float>;

template <class View>
const View* viewOf(const View* (*hook)()) {
    // An unset hook and a hook without a view both come out as null, so a provider has one case to
    // test.
    return hook ? hook() : nullptr;
}
const CameraParamView* cam() { return viewOf(g_sources.camera); }
const ContextParamView* ctx() { return viewOf(g_sources.context); }
const SunParamView* sun() { return viewOf(g_sources.sun); }
const SkyParamView* sky() { return viewOf(g_sources.sky); }
const ShadowParamView* shadows() { return viewOf(g_sources.shadows); }
const HdrParamView* hdr() { return viewOf(g_sources.hdr); }
const LandParamView* land() { return viewOf(g_sources.land); }
const RenderManagerParamView* manager() { return viewOf(g_sources.renderManager); }

void* defaultTexture() {
    const RenderManagerParamView* m = manager();
    // The fallback can itself be null: without a render manager there is no default texture
    // either.
    return m ? m->defaultTexture : nullptr;
}
void* secondDefaultTexture() {
    const RenderManagerParamView* m = manager();
    return m ? m->secondDefaultTexture : nullptr;
}

/// Copies n floats into a provider's own storage and hands that out.
template <int N>
const void* copied(float (&storage)[N], const float* source) {
    // storage is a reference to an array, so sizeof covers all N floats; source must hold at least
    // that many.
    std::memcpy(storage, source, sizeof storage);
    return storage;
}

/// Inverse of a general 4x4 matrix by cofactors, in double precision; false when it is singular.
bool invertExact(const float in[16], float out[16]) {
    // m is a full copy of the input, so in and out may be the same array.
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = in[i];
    }
    // inv gets the transposed cofactors first and is divided by the determinant at the end. For a
    // diagonal of 2, 2, 2, 1, inv[0] is 2 * 2 * 1 = 4, the determinant 2 * 4 = 8 and out[0] 4 / 8
    // = 0.5.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A NaN differs from itself, so the second test catches a NaN determinant. Only an exact zero
    // counts as singular, and out is left untouched on failure.
    if (det == 0.0 || !(det == det)) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<float>(inv[i] / det);
    }
    return true;
}

/// a followed by b for row vectors: a x b.
void product(const float a[16], const float b[16], float out[16]) {
    Mat ma, mb, r;
    std::memcpy(ma.m, a, sizeof ma.m);
    std::memcpy(mb.m, b, sizeof mb.m);
    // mul is given the operands swapped to yield a x b; the order matters because matrix products
    // don't commute. The result goes through r, so out may be a or b.
    r.mul(mb, ma);
    std::memcpy(out, r.m, sizeof r.m);
}

int megaState() {
    // A missing slider counts as the state in which nothing was created, so virtualTexture gives
    // null for the clipmap and the MegaTexture alike.
    return g_MegaTextureSlider ? g_MegaTextureSlider->getState() : kMegaDontCreated;
}

/// The landscape's virtual texture when the MegaTexture slider is in the family's state.
I_VirtualTexture* virtualTexture(int family) {
    if (megaState() != family) {
        return nullptr;
    }
    // Starts null because the answer arrives through the pointer: with no handler to write it, the
    // caller sees no texture.
    I_VirtualTexture* current = nullptr;
    g_GetVirtualTexture.raise(&current);
    return current;
}

// ----- per-object, view-matrix and land-tile parameters -----

const void* pAgingKoef() { return &g_agingKoef; }
// Providers return a pointer and not a value, so the numbers they point at have to outlive the
// call; hence the static storage here and below. uv_offset and uv_offset2 share this one.
const void* pUvOffset() { static const float v[2] = {0, 0}; return v; }
const void* pMultiplyColor() { static const float v[3] = {1, 1, 1}; return v; }
const void* pOverlayColor() { static const float v[3] = {0.5f, 0.5f, 0.5f}; return v; }
const void* pGlassParams() { static const float v[4] = {1, 0, 0, 0}; return v; }
const void* pScale() { static const float v[3] = {1, 1, 1}; return v; }

// The matrix is copied out of the view, so the pointer handed out stays good after the context's
// view goes away, until the next call rewrites it.
const void* pModelView() {
    static float v[16];
    const ContextParamView* c = ctx();
    return c ? copied(v, c->view) : nullptr;
}
// Null has two causes here: no context, or a view matrix that has no inverse.
const void* pModelViewInv() {
    static float v[16];
    const ContextParamView* c = ctx();
    return c && invertExact(c->view, v) ? v : nullptr;
}
const void* pModelViewProj() {
    static float v[16];
    const ContextParamView* c = ctx();
    if (!c) return nullptr;
    product(c->view, c->projection, v);
    return v;
}
const void* pModelViewProjInv() {
    static float v[16];
    const ContextParamView* c = ctx();
    float mvp[16];
    if (!c) return nullptr;
    product(c->view, c->projection, mvp);
    return invertExact(mvp, v) ? v : nullptr;
}
const void* pVirtToView() {
    static float v[16];
    const CameraParamView* c = cam();
    return c ? copied(v, c->virtView) : nullptr;
}
// Takes both matrices from the camera, while pViewToProj below uses the context's projection; the
// two agree only as long as the context holds the camera's.
const void* pVirtToProj() {
    static float v[16];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    product(c->virtView, c->projection, v);
    return v;
}
const void* pViewToProj() {
    static float v[16];
    const ContextParamView* c = ctx();
    return c ? copied(v, c->projection) : nullptr;
}

// ----- global parameters -----

const void* pDeferredRender() {
    static float v[4];
    const HdrParamView* h = hdr();
    v[0] = h && h->targetsCreated ? 1.0f : 0.0f;
    v[1] = v[2] = v[3] = 0.0f;  // the shadow debug view is never on
    return v;
}
const void* pViewToVirt() {
    static float v[16];
    const CameraParamView* c = cam();
    return c ? copied(v, c->viewToVirt) : nullptr;
}
const void* pEyePosVirt() {
    static float v[3];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    const float* m = c->virtView;
    for (int i = 0; i < 3; ++i) {
        // The translation in m[12..14] is rotated back and negated, which undoes the view as long
        // as its 3x3 part is a pure rotation. With no rotation and a translation of (0, 0, -5) the
        // eye is at (0, 0, 5). Without perspective there is no single eye point, so the third
        // column goes out instead: the view's depth axis, a direction.
        v[i] = c->perspective ? -(m[i * 4 + 0] * m[12] + m[i * 4 + 1] * m[13] + m[i * 4 + 2] * m[14]) : m[i * 4 + 2];
    }
    return v;
}
const void* pDirToSunVirt() {
    static float v[3];
    const SunParamView* s = sun();
    return s ? copied(v, s->toMain) : nullptr;
}
const void* pLumParams() { return g_lumParams; }
// Four 4x4 matrices lie back to back in the view, so 64 floats are read from the first element;
// the count of 4 in kGlobal must match.
const void* pShadowMatrices() {
    static float v[64];
    const ShadowParamView* s = shadows();
    return s ? copied(v, &s->matrices[0][0]) : nullptr;
}
const void* pLightDir() {
    static float v[3];
    const SunParamView* s = sun();
    return s ? copied(v, s->lightDir) : nullptr;
}
const void* pShadowDistances() {
    static float v[4];
    const ShadowParamView* s = shadows();
    if (!s) return nullptr;
    for (int i = 0; i < 4; ++i) {
        // A distance of 50 goes out as 0.02. The test makes a distance of zero go out as 0 and not
        // as infinity.
        v[i] = s->distances[i] != 0.0f ? 1.0f / s->distances[i] : 0.0f;
    }
    return v;
}
const void* pViewRange() {
    static float v[4];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    v[0] = c->nearZ;
    v[1] = c->farZ;
    v[2] = c->minZ;
    v[3] = c->maxZ;
    return v;
}
// For textures the returned pointer is the object itself and not the address of a value. The
// sampler row and the resource view row share this provider.
const void* pShadowMap() {
    const ShadowParamView* s = shadows();
    return s ? s->shadowMap : nullptr;
}
const void* pPenumbra() {
    const SkyParamView* s = sky();
    // The texture comes from the sky view, but it is given only while there is a shadow view too.
    return shadows() && s ? s->penumbra : nullptr;
}
// Keeps g_DebugShadowMap registered, and its id taken, while giving no texture.
const void* pNull() { return nullptr; }
const void* pShadowRightUp() {
    static float v[8];
    const ShadowParamView* s = shadows();
    if (!s) return nullptr;
    // The spare fourth components carry two scalars: the constant 0.75 and a quarter of
    // fourCascadeWidth, which is 1024 for a width of 4096.
    v[0] = s->right[0], v[1] = s->right[1], v[2] = s->right[2], v[3] = 0.75f;
    v[4] = s->up[0], v[5] = s->up[1], v[6] = s->up[2], v[7] = float(s->fourCascadeWidth / 4);
    return v;
}
const void* pShadowTexel() {
    static float v[16];
    const ShadowParamView* s = shadows();
    return s ? copied(v, &s->texelWorldSize[0][0]) : nullptr;
}
const void* pShadowOffset() {
    static float v[32];
    const ShadowParamView* s = shadows();
    if (s) return copied(v, &s->offsets[0][0]);
    // Unlike the other shadow providers, this one gives zeros and not null when there is no shadow
    // view.
    std::memset(v, 0, sizeof v);
    return v;
}
const void* pEffShadowProj() {
    static float v[16];
    const RenderManagerParamView* m = manager();
    return m ? copied(v, m->effShadowProjection) : nullptr;
}
const void* pEffShadowsTex() {
    const RenderManagerParamView* m = manager();
    return m && m->effShadow0 ? m->effShadow0 : defaultTexture();
}
const void* pEffDistSq() {
    static float v = 0.0f;
    const RenderManagerParamView* m = manager();
    if (m && m->showCabin) {
        v = kCabinEffDistSq;
    }
    return &v;
}
const void* pCamPosVirt() {
    static float v[4];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    v[0] = c->posVirt[0], v[1] = c->posVirt[1], v[2] = c->posVirt[2], v[3] = 1.0f;
    return v;
}
const void* pCamPos() {
    static float v[4];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    v[0] = c->pos[0], v[1] = c->pos[1], v[2] = c->pos[2], v[3] = 1.0f;
    return v;
}
const void* pCamDir() {
    static float v[3];
    const CameraParamView* c = cam();
    return c ? copied(v, c->nose) : nullptr;
}
const void* pFogBounds() {
    static float v[4];
    const LandParamView* l = land();
    return l ? copied(v, l->fogBounds) : nullptr;
}
const void* pFogCoefficients() {
    static float v[4];
    const LandParamView* l = land();
    return l ? copied(v, l->fogCoefficients) : nullptr;
}
const void* pPointLights() {
    // Reads no source: the table is constant, zeros apart from a 1 in the fourth float of each
    // 8-float light. Eight such lights fill the 16 FLOAT4 values registered for PointLights.
    static float v[kPointLights * 8] = {};
    for (int i = 0; i < kPointLights; ++i) {
        v[i * 8 + 3] = 1.0f;
        v[i * 8 + 7] = 0.0f;
    }
    return v;
}
const void* pHasPointLights() {
    // int32_t rather than bool, since a shader BOOL takes four bytes. Each call logs the warning
    // and answers that there are no lights.
    static int32_t v = 0;
    WARNING("unexpected PointLights");
    v = 0;
    return &v;
}
const void* pGBuffer() {
    const HdrParamView* h = hdr();
    // The real buffer is given only while ssao is set. In that case a null gBuffer0 goes out as
    // null, without the default.
    return h && h->ssao ? h->gBuffer0 : defaultTexture();
}
const void* pViewportWH() {
    static float v[4];
    const CameraParamView* c = cam();
    if (!c) return nullptr;
    v[0] = float(c->visibleW), v[1] = float(c->visibleH), v[2] = v[3] = 0.0f;
    return v;
}
const void* pViewport01() {
    static float v[4];
    const CameraParamView* c = cam();
    const ContextParamView* x = ctx();
    // The size test comes before the divisions, so a target of zero size gives null instead of
    // infinities. A 1280 x 720 area at (0, 0) on a 2560 x 1440 target gives (0, 0, 0.5, 0.5).
    if (!c || !x || x->targetW <= 0 || x->targetH <= 0) return nullptr;
    v[0] = float(c->visibleX) / float(x->targetW);
    v[1] = float(c->visibleY) / float(x->targetH);
    v[2] = float(c->visibleW) / float(x->targetW);
    v[3] = float(c->visibleH) / float(x->targetH);
    return v;
}
const void* pDepthTex() {
    const HdrParamView* h = hdr();
    // Same texture as pDepthSampler, but without an HDR view this one falls back to the default
    // texture and that one gives null.
    return h ? h->mainDepth3 : defaultTexture();
}
const void* pIrradiance() { const SkyParamView* s = sky(); return s ? s->irradiance : nullptr; }
const void* pInscatter() { const SkyParamView* s = sky(); return s ? s->inscatter : nullptr; }
const void* pTransmittance() { const SkyParamView* s = sky(); return s ? s->transmittance : nullptr; }
const void* pHR() { static float v; const SkyParamView* s = sky(); return s ? (v = s->hr, &v) : nullptr; }
const void* pHM() { static float v; const SkyParamView* s = sky(); return s ? (v = s->hm, &v) : nullptr; }
const void* pMieG() { static float v; const SkyParamView* s = sky(); return s ? (v = s->mieG, &v) : nullptr; }
const void* pBetaR() { static float v[3]; const SkyParamView* s = sky(); return s ? copied(v, s->betaR) : nullptr; }
const void* pBetaMEx() { static float v[3]; const SkyParamView* s = sky(); return s ? copied(v, s->betaMEx) : nullptr; }
const void* pBetaMSca() { static float v[3]; const SkyParamView* s = sky(); return s ? copied(v, s->betaMSca) : nullptr; }
const void* pDirToSun() { static float v[3]; const SunParamView* s = sun(); return s ? copied(v, s->toSun) : nullptr; }
const void* pDirToMoon() { static float v[3]; const SunParamView* s = sun(); return s ? copied(v, s->toMoon) : nullptr; }
const void* pMoonPhase() { static float v; const SunParamView* s = sun(); return s ? (v = s->moonPhase, &v) : nullptr; }

// Room for the highest level count, though only the first g_stackLevels entries are in use.
// g_stackLevels is set at registration and has to equal the count registered for stackOffset.
float g_stackOffset[kMaxClipmapLevels * 4];
int g_stackLevels = kDefaultClipmapLevels;
const void* pStackOffset() {
    I_VirtualTexture* vt = virtualTexture(kMegaClipMap);
    // Clearing comes first so that levels the texture lacks read as zero and not as the previous
    // call's offsets. With 7 registered, a texture of 5 levels leaves the last two at zero.
    std::memset(g_stackOffset, 0, sizeof(float) * 4 * unsigned(g_stackLevels));
    int levels = 0;
    const float* offsets = vt ? vt->GetLevelOffsets(&levels) : nullptr;
    if (offsets) {
        // The texture may report more levels than were registered: with 7 registered, 9 are cut to
        // 7. A negative count becomes 0, which keeps the unsigned cast below from turning it into
        // a huge size.
        levels = std::clamp(levels, 0, g_stackLevels);
        std::memcpy(g_stackOffset, offsets, sizeof(float) * 4 * unsigned(levels));
    }
    return g_stackOffset;
}
// Without a clipmap the second default texture stands in, while the MegaTexture providers further
// down give null.
const void* pClipMap() {
    I_VirtualTexture* vt = virtualTexture(kMegaClipMap);
    return vt ? vt->GetDiffuseTexture() : secondDefaultTexture();
}
const void* pClipNormals() {
    I_VirtualTexture* vt = virtualTexture(kMegaClipMap);
    return vt ? vt->GetNormalTexture() : secondDefaultTexture();
}
const void* pVirtualTextureData() {
    static float v[4] = {};
    int state = megaState();
    if (state == kMegaClipMap) v[0] = 1.0f;
    if (state == kMegaMegaTexture) v[0] = 2.0f;
    v[1] = v[2] = v[3] = 0.0f;
    return v;
}
// The default stands in only when there is no land view; a land view with a null map passes that
// null on.
const void* pGlobalDiffuse() { const LandParamView* l = land(); return l ? l->globalDiffuse : defaultTexture(); }
const void* pGlobalNormal() { const LandParamView* l = land(); return l ? l->globalNormal : defaultTexture(); }
const void* pMegaIndir() { auto* vt = virtualTexture(kMegaMegaTexture); return vt ? vt->GetIndirectionTexture() : nullptr; }
const void* pMegaLowRes() { auto* vt = virtualTexture(kMegaMegaTexture); return vt ? vt->GetLowResTexture() : nullptr; }
const void* pMegaLowResNormals() {
    auto* vt = virtualTexture(kMegaMegaTexture);
    return vt ? vt->GetLowResNormalTexture() : nullptr;
}
const void* pMegaCache() { auto* vt = virtualTexture(kMegaMegaTexture); return vt ? vt->GetDiffuseTexture() : nullptr; }
const void* pMegaNormals() { auto* vt = virtualTexture(kMegaMegaTexture); return vt ? vt->GetNormalTexture() : nullptr; }
// Despite the parameter name curCamPos, the four floats are the region reported by the
// MegaTexture, not the camera position.
const void* pCurCamPos() {
    static float v[4];
    auto* vt = virtualTexture(kMegaMegaTexture);
    if (!vt) return nullptr;
    vt->GetRegion(v);
    return v;
}
const void* pEnvMap() { const SkyParamView* s = sky(); return s ? s->envMap : nullptr; }
const void* pReflectTex() {
    const RenderManagerParamView* m = manager();
    return m && m->reflect0 ? m->reflect0 : secondDefaultTexture();
}
const void* pGroundMask() { const HdrParamView* h = hdr(); return h ? h->groundMask0 : nullptr; }
const void* pGamma() { static float v; const HdrParamView* h = hdr(); return h ? (v = h->gamma, &v) : nullptr; }
const void* pTime() {
    static float v;
    v = g_sources.gameTime ? float(g_sources.gameTime()) : 0.0f;
    return &v;
}
const void* pDetailDistance() {
    static float v = 0.0f;
    // Worked out once and then kept, so a later change of render width has no effect; while there
    // is no camera it gives null and tries again on the next call. A width of 1280 gives
    // 0.00078125, and 3840 is cut to 1600 and gives 0.000625.
    static bool computed = false;
    if (!computed) {
        const CameraParamView* c = cam();
        if (!c) return nullptr;
        v = 1.0f / std::clamp(float(c->renderWidth), kDetailWidthMin, kDetailWidthMax);
        computed = true;
    }
    return &v;
}
const void* pDetailTex() { const LandParamView* l = land(); return l ? l->detail : nullptr; }
const void* pDepthSampler() { const HdrParamView* h = hdr(); return h ? h->mainDepth3 : nullptr; }
const void* pCompressedDepth() { const HdrParamView* h = hdr(); return h ? h->compressedDepth0 : nullptr; }
const void* pFalse() { static const int32_t v = 0; return &v; }
const void* pUseMixedResolution() {
    static int32_t v;
    const RenderManagerParamView* m = manager();
    TSliderStatesUpd* effects = renderManagerSettings().Effects;
    // The order sets the priority: noDeferredFrame beats the flag, and the flag beats the Effects
    // slider. With neither of the first two, slider states below 2 give 1, while higher ones or a
    // missing slider give 0.
    if (m && m->noDeferredFrame) {
        v = 0;
    } else if (g_EffFlags && g_EffFlags->GetFlag(kEffUseMixedResolution)) {
        v = 1;
    } else {
        v = effects && effects->getState() < 2 ? 1 : 0;
    }
    return &v;
}

// One row of the tables below. A null provider is allowed: such a row registers just its name,
// type and count.
struct BuiltIn {
    const char* name;
    int type;
    unsigned count;
    ShaderParamProvider provider;
};

// Ids follow the order of registration, so moving or inserting a row would shift those after it.
// These 20 take ids 0 to 19 and registerTiles adds 18 more, ending at 37.
constexpr BuiltIn kPersonal[] = {
    {"agingKoef", SPT_FLOAT, 1, pAgingKoef},
    {"uv_offset", SPT_FLOAT2, 1, pUvOffset},
    {"uv_offset2", SPT_FLOAT2, 1, pUvOffset},
    {"multiplyColor", SPT_FLOAT3, 1, pMultiplyColor},
    {"overlayColor", SPT_FLOAT3, 1, pOverlayColor},
    {"GlassParams", SPT_FLOAT4, 1, pGlassParams},
    {"preparedDiffuseTex", SPT_RESOURCEVIEW, 1, nullptr},
    {"scale", SPT_FLOAT3, 1, pScale},
    {"boneInfoArray", SPT_FLOAT4X4, 32, nullptr},
    {"skinBoneArray", SPT_FLOAT4, 160, nullptr},
    {"tm_vert2view", SPT_FLOAT4X4, 1, nullptr},
    {"tm_vert2virt", SPT_FLOAT4X4, 1, nullptr},
    {"tm_vert2proj", SPT_FLOAT4X4, 1, nullptr},
    {"ModelView", SPT_FLOAT4X4, 1, pModelView},
    {"ModelViewInv", SPT_FLOAT4X4, 1, pModelViewInv},
    {"ModelViewProj", SPT_FLOAT4X4, 1, pModelViewProj},
    {"ModelViewProjInv", SPT_FLOAT4X4, 1, pModelViewProjInv},
    {"tm_virt2view", SPT_FLOAT4X4, 1, pVirtToView},
    {"tm_virt2proj", SPT_FLOAT4X4, 1, pVirtToProj},
    {"tm_view2proj", SPT_FLOAT4X4, 1, pViewToProj},
};

// 70 rows for ids 38 to 107, with the same rule about order. A count is in units of the type:
// ShadowMatrices is 4 matrices or 64 floats, and the provider's array must be as large.
constexpr BuiltIn kGlobal[] = {
    {"bDefferedRender", SPT_FLOAT4, 1, pDeferredRender},
    {"tm_view2virt", SPT_FLOAT4X4, 1, pViewToVirt},
    {"eyePos_virt", SPT_FLOAT3, 1, pEyePosVirt},
    {"dirToSun_virt", SPT_FLOAT3, 1, pDirToSunVirt},
    {"lum_params", SPT_FLOAT4, 1, pLumParams},
    {"ShadowMatrices", SPT_FLOAT4X4, 4, pShadowMatrices},
    {"_ShadowLightDir", SPT_FLOAT3, 1, pLightDir},
    {"_ShadowDistances", SPT_FLOAT4, 1, pShadowDistances},
    {"_ViewRange", SPT_FLOAT4, 1, pViewRange},
    {"_ShadowMap", SPT_SAMPLER, 1, pShadowMap},
    {"_PenumbraMapSampler", SPT_SAMPLER, 1, pPenumbra},
    {"_ShadowMap_RV", SPT_RESOURCEVIEW, 1, pShadowMap},
    {"g_DebugShadowMap", SPT_SAMPLER, 1, pNull},
    {"g_ShadowRightUp", SPT_FLOAT4, 2, pShadowRightUp},
    {"g_ShadowTexel_WorldSize", SPT_FLOAT4, 4, pShadowTexel},
    {"g_ShadowOffset", SPT_FLOAT4, 8, pShadowOffset},
    {"_EffShadowProjMatrix", SPT_FLOAT4X4, 1, pEffShadowProj},
    {"_EffShadowsTex", SPT_SAMPLER, 1, pEffShadowsTex},
    {"effDistSq", SPT_FLOAT, 1, pEffDistSq},
    {"_CamPosVirt", SPT_FLOAT4, 1, pCamPosVirt},
    {"_CamPos", SPT_FLOAT4, 1, pCamPos},
    {"g_CamDir", SPT_FLOAT3, 1, pCamDir},
    {"_FogHBounds", SPT_FLOAT4, 1, pFogBounds},
    {"_FogABAB", SPT_FLOAT4, 1, pFogCoefficients},
    {"PointLights", SPT_FLOAT4, 16, pPointLights},
    {"HasPointLights", SPT_BOOL, 1, pHasPointLights},
    {"_GBuffer", SPT_SAMPLER, 1, pGBuffer},
    {"_Viewport_WH", SPT_FLOAT4, 1, pViewportWH},
    {"_viewport01", SPT_FLOAT4, 1, pViewport01},
    {"_DepthTex", SPT_SAMPLER, 1, pDepthTex},
    {"irradianceSampler", SPT_SAMPLER, 1, pIrradiance},
    {"inscatterSampler", SPT_SAMPLER, 1, pInscatter},
    {"transmittanceSampler", SPT_SAMPLER, 1, pTransmittance},
    {"HR", SPT_FLOAT, 1, pHR},
    {"HM", SPT_FLOAT, 1, pHM},
    {"betaR", SPT_FLOAT3, 1, pBetaR},
    {"betaMEx", SPT_FLOAT3, 1, pBetaMEx},
    {"mieG", SPT_FLOAT, 1, pMieG},
    {"betaMSca", SPT_FLOAT3, 1, pBetaMSca},
    {"_DirToSun", SPT_FLOAT3, 1, pDirToSun},
    {"_DirToMoon", SPT_FLOAT3, 1, pDirToMoon},
    {"_LightDir", SPT_FLOAT3, 1, pLightDir},
    {"_MoonPhase", SPT_FLOAT, 1, pMoonPhase},
    {"stackOffset", SPT_FLOAT4, 0, pStackOffset},  // count: the clipmap level count at registration
    {"clipMap", SPT_SAMPLER, 1, pClipMap},
    {"clipNormals", SPT_SAMPLER, 1, pClipNormals},
    {"VirtualTextureData", SPT_FLOAT4, 1, pVirtualTextureData},
    {"GlobalDiffuseMap", SPT_SAMPLER, 1, pGlobalDiffuse},
    {"GlobalNormalMap", SPT_SAMPLER, 1, pGlobalNormal},
    {"megaIndir", SPT_SAMPLER, 1, pMegaIndir},
    {"megaLowRes", SPT_SAMPLER, 1, pMegaLowRes},
    {"megaLowResNormals", SPT_SAMPLER, 1, pMegaLowResNormals},
    {"megaCache", SPT_SAMPLER, 1, pMegaCache},
    {"megaNormals", SPT_SAMPLER, 1, pMegaNormals},
    {"curCamPos", SPT_FLOAT4, 1, pCurCamPos},
    {"_EnvMap", SPT_SAMPLER, 1, pEnvMap},
    {"_EnvMap_RV", SPT_RESOURCEVIEW, 1, pEnvMap},
    {"_ReflectTex", SPT_SAMPLER, 1, pReflectTex},
    {"_ReflectTex_RV", SPT_RESOURCEVIEW, 1, pReflectTex},
    {"_GroundMask", SPT_SAMPLER, 1, pGroundMask},
    {"_GroundMask_RV", SPT_RESOURCEVIEW, 1, pGroundMask},
    {"fGamma", SPT_FLOAT, 1, pGamma},
    {"Time", SPT_FLOAT, 1, pTime},
    {"g_DetailDistance", SPT_FLOAT, 1, pDetailDistance},
    {"DetailTexRV", SPT_SAMPLER, 1, pDetailTex},
    {"DetailTex", SPT_SAMPLER, 1, pDetailTex},
    {"depthSampler", SPT_SAMPLER, 1, pDepthSampler},
    {"CompressedDepthSampler", SPT_SAMPLER, 1, pCompressedDepth},
    {"UseLoResolution", SPT_BOOL, 1, pFalse},
    {"UseMixedResolution", SPT_BOOL, 1, pUseMixedResolution},
};

constexpr int kTileTextures = 8;
constexpr unsigned kTileScaleShiftCount = 8;
constexpr unsigned kTypeSelCount = 2;

void registerAll(const BuiltIn* rows, int n) {
    for (int i = 0; i < n; ++i) {
        ShaderParamRegistry::Register(rows[i].name, rows[i].type, rows[i].provider, rows[i].count);
    }
}

// The Tile names all come before the BumpMap names, which gives ids 20 to 27 and 28 to 35; the
// last two parameters take 36 and 37. None of them has a provider.
void registerTiles() {
    char name[32];
    for (int i = 0; i < kTileTextures; ++i) {
        std::snprintf(name, sizeof name, "Tile%dRV", i);
        ShaderParamRegistry::Register(name, SPT_RESOURCEVIEW, nullptr, 1);
    }
    for (int i = 0; i < kTileTextures; ++i) {
        std::snprintf(name, sizeof name, "BumpMap%dRV", i);
        ShaderParamRegistry::Register(name, SPT_RESOURCEVIEW, nullptr, 1);
    }
    ShaderParamRegistry::Register("TileScaleShift", SPT_FLOAT4, nullptr, kTileScaleShiftCount);
    ShaderParamRegistry::Register("TypeSel", SPT_FLOAT4, nullptr, kTypeSelCount);
}

// A hook answer of 0 becomes 1 and one of 100 becomes 64, so stackOffset has at least one entry
// and fits its buffer.
int clipmapLevels() {
    int levels = g_sources.clipmapLevels ? g_sources.clipmapLevels() : kDefaultClipmapLevels;
    return std::clamp(levels, 1, kMaxClipmapLevels);
}

}  // namespace

// constinit makes the event ready before other files' dynamic initialisers run, so these can
// already use it.
constinit event<I_VirtualTexture**> g_GetVirtualTexture;

// Hands out the live struct for the caller to fill. clipmapLevels has to be set before
// RegisterPersonalParams, which reads it once; the other hooks can be set later, because they are
// read when a provider runs.
ShaderParamSources& shaderParamSources() {
    return g_sources;
}

void setLumParams(float x, float y, float z, float k) {
    g_lumParams[0] = x, g_lumParams[1] = y, g_lumParams[2] = z, g_lumParams[3] = k;
}

void ShaderParamRegistry::RegisterPersonalParams() {
    if (HasBuiltIns()) {
        return;
    }
    // Parameters registered earlier would shift the built-in ids, which are fixed by position.
    if (GetCount() != 0) {
        INTERNAL_ERROR("ShaderParamRegistry: built-in parameters after %i others", GetCount());
    }
    registerAll(kPersonal, int(std::size(kPersonal)));
    registerTiles();
    // Must run before the loop, which registers this count for stackOffset; pStackOffset clears
    // and copies by the same number.
    g_stackLevels = clipmapLevels();
    for (const BuiltIn& row : kGlobal) {
        // The row is recognised by its provider, and its count of 0 in the table never reaches the
        // registry.
        unsigned count = row.provider == pStackOffset ? unsigned(g_stackLevels) : row.count;
        Register(row.name, row.type, row.provider, count);
    }
    // Comes last, so that the set is marked as registered only once the last row is in.
    MarkBuiltInsRegistered();
}

}  // namespace corelib
