// The render manager's default textures, its two targets of its own (the effect-shadow map and the
// reflection target) and the hooks through which texture references, the built-in shader parameters and
// the render world reach them.

#include "render/TRenderManager.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "file/File.h"
#include "frame/FrameHooks.h"
#include "frame/RenderQueue.h"
#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/ShaderParamSources.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace corelib {
namespace {

constexpr uint32_t kDefaultSide = 4;
constexpr uint32_t kBlackSlices = 2;
constexpr uint32_t kTexelBytes = 4;
constexpr uint32_t kAllSlices = 0xFFFFFFFFu;
constexpr int kTextureArrayCapability = 31;
constexpr const char* kBlackArrayFile = "$core/textures/null_LUM.dds";

constexpr const char* kEffShadowsName = "EffShadowsTex";
constexpr int kEffShadowsSide = 2048;
constexpr uint64_t kEffShadowsOption = 0x200000;
constexpr int kEffShadowsBucket = 3;
// Half of the square's side: the map spans 48000 units over 2048 texels, about 23.4 units per
// texel.
constexpr float kEffShadowsHalfWidth = 24000.0f;
constexpr float kEffShadowsDepth = 100000.0f;
constexpr float kEffShadowsClear[4] = {0.0f, -32000.0f, -32000.0f, 1.0f};

constexpr const char* kReflectName = "ReflectRB";
constexpr int kReflectSide = 512;
constexpr uint64_t kReflectOption = 1024;
constexpr float kReflectAnisotropy = 4.0f;

/// One texture of kDefaultSide x kDefaultSide texels, each four bytes of the pattern.
I_Texture* makeFilledTexture(const char* name, const uint8_t texel[kTexelBytes]) {
    // Holds 4 x 4 texels of 4 bytes, 64 bytes in all, with the pattern copied 16 times.
    uint8_t texels[kDefaultSide * kDefaultSide * kTexelBytes];
    for (uint32_t i = 0; i < kDefaultSide * kDefaultSide; ++i) {
        std::memcpy(texels + i * kTexelBytes, texel, kTexelBytes);
    }
    return TexMan->CreateTextureWithData(texels, HALFMT_R8G8B8A8, 0, HALTexSamplerState{}, kDefaultSide,
                                         kDefaultSide, 1, name, 1);
}

/// "$$Black2dArray" from its file where the device has texture arrays, else the zero volume "$$Black3d".
/// Both start as zeros, so a missing file (no stock assets mounted) still leaves a black array.
I_Texture* makeBlackVolume() {
    const HALTexSamplerState sampler;
    // Without a context the device counts as having no texture arrays, and the volume is made.
    const bool arrays = context && context->CheckSupport(kTextureArrayCapability);
    I_Texture* texture = TexMan->CreateTexture2(arrays ? HALTEXTURE_ARRAY : HALTEXTURE_3D, 1, kDefaultSide,
                                                kDefaultSide, kBlackSlices, HALFMT_R8G8B8A8, 0, sampler,
                                                arrays ? "$$Black2dArray" : "$$Black3d");
    if (!texture) {
        return nullptr;
    }
    const uint8_t zeros[kDefaultSide * kDefaultSide * kBlackSlices * kTexelBytes] = {};
    // The zeros cover 4 x 4 x 2 texels of 4 bytes, 128 bytes. The slice count is 2 for an array
    // and 0 for a volume, whose two layers are its depth.
    texture->SetLevelData(0, zeros, kDefaultSide, kDefaultSide, kBlackSlices, arrays ? kBlackSlices : 0,
                          HALFMT_UNKNOWN);
    if (arrays) {
        if (File::Exists(kBlackArrayFile)) {
            texture->LoadSliceFromFile(kBlackArrayFile, kAllSlices);
        } else {
            WARNING("%s not found: the black texture array stays zero", kBlackArrayFile);
        }
    }
    return texture;
}

// Takes the field itself by reference and sets it to null even when the texture manager is already
// gone, so no stale pointer stays behind.
void dropTexture(I_Texture*& texture) {
    if (texture && TexMan) {
        TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

void* colourTexture(I_RenderBundle* bundle) { return bundle ? bundle->GetColorTexture(0) : nullptr; }

void setSampler(I_RenderBundle* bundle, const HALTexSamplerState& sampler) {
    // Tolerates a missing bundle or colour texture, so callers can pass on the result of a failed
    // creation unchecked.
    if (I_Texture* texture = bundle ? bundle->GetColorTexture(0) : nullptr) {
        texture->CreateSamplerState(sampler);
    }
}

Vector3<float> normalized(const Vector3<float>& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of being divided by zero, and callers test for
    // exactly that. For example, (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    return length > 0 ? Vector3<float>{v.x / length, v.y / length, v.z / length} : v;
}

Vector3<float> cross(const Vector3<float>& a, const Vector3<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The direction the sun's (or the moon's) light travels; straight down without a sky.
Vector3<float> lightDirection() {
    const ShaderParamSources& sources = shaderParamSources();
    // The source is optional and may itself answer null; both cases end in the straight-down
    // default.
    const SunParamView* sun = sources.sun ? sources.sun() : nullptr;
    if (!sun) {
        return {0, 0, -1};
    }
    const Vector3<float> d = normalized({sun->lightDir[0], sun->lightDir[1], sun->lightDir[2]});
    // A zero light direction passes through normalized as zero and is replaced here too, so
    // callers get a usable direction in every case.
    return d.x == 0 && d.y == 0 && d.z == 0 ? Vector3<float>{0, 0, -1} : d;
}

const RenderManagerParamView* managerView() {
    // One static view is refilled on each call and its address handed out, so values read through
    // an earlier pointer change with the next call.
    static RenderManagerParamView view;
    const TRenderManager& manager = GetRenderManager();
    view.defaultTexture = manager.GetWhiteTexture();
    view.secondDefaultTexture = manager.GetBlackTexture();
    // Passes false so that reading shader parameters never creates the reflection target; until
    // the render world has asked for it, the entry is null.
    view.reflect0 = colourTexture(GetRenderManager().GetReflectRB(false));
    view.effShadow0 = colourTexture(manager.effShadowsBundle());
    std::memcpy(view.effShadowProjection, &manager._EffShadowProjMatrix, sizeof view.effShadowProjection);
    view.noDeferredFrame = manager.noDeferredFrame;
    view.showCabin = RenderWorld::_showCabin;
    return &view;
}

I_Texture* referencedBlank() {
    I_Texture* blank = GetRenderManager().GetBlankTexture();
    if (blank) {
        // The count is raised under the texture manager's lock, and the caller receives a
        // reference of its own to give back. The peek hook installed below returns the same
        // texture without one.
        std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
        ++static_cast<TTexture_D3D11*>(blank)->refCount;
    }
    return blank;
}

}  // namespace

void TRenderManager::createDefaultTextures() {
    // The white texture stands for all four: while it exists, a repeated call does nothing, and
    // releaseDefaultTextures sets it back to null.
    if (m_white) {
        return;
    }
    if (!TexMan) {
        INTERNAL_ERROR("White&Blank textures can't be created!! TexMan is NULL.");
    }
    const uint8_t white[kTexelBytes] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t blank[kTexelBytes] = {0x60, 0x60, 0x60, 0x00};
    const uint8_t black[kTexelBytes] = {0, 0, 0, 0};
    m_white = makeFilledTexture("$$WhiteTexture", white);
    m_blank = makeFilledTexture("$$BlankTexture", blank);
    m_black = makeFilledTexture("$$BlackTexture", black);
    m_blackVolume = makeBlackVolume();
}

void TRenderManager::releaseDefaultTextures() {
    // One hold of the lock covers all four deletions; it is the same lock under which
    // referencedBlank raises the count.
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    dropTexture(m_white);
    dropTexture(m_blank);
    dropTexture(m_black);
    dropTexture(m_blackVolume);
}

void TRenderManager::releaseTargets() {
    // Bundles are given back through the context, so without one the pointers can only be
    // forgotten.
    if (!context) {
        m_effShadows = m_reflect = nullptr;
        return;
    }
    context->releaseRenderBundlePair(&m_effShadows);
    context->releaseRenderBundlePair(&m_reflect);
}

void TRenderManager::BeginEffShadows() {
    if (!context) {
        return;
    }
    // The target is made on the first pass and kept for later ones until releaseTargets gives it
    // back.
    if (!m_effShadows) {
        m_effShadows = context->createRenderBundlePair(kEffShadowsName, 0, kEffShadowsOption, kEffShadowsSide,
                                                       kEffShadowsSide, HALFMT_A16B16G16R16F, false, HALFMT_D16,
                                                       true);
        HALTexSamplerState sampler;
        // Outside the map, sampling yields the border colour of 1 in every channel rather than
        // repeating the edge texels.
        sampler.address = HALTADDRESS_CLAMPTOBORDER;
        for (float& c : sampler.borderColor) {
            c = 1.0f;
        }
        sampler.magFilter = sampler.minFilter = HALTFILTER_LINEAR;
        sampler.mipFilter = HALTMIPFILTER_NONE;
        sampler.maxAnisotropy = 1;
        setSampler(m_effShadows, sampler);
    }
    // The target is bound only for the clear, and the previous one is back before the camera
    // moves. EndEffShadows binds it again to draw the collected bucket.
    context->pushRenderBundle(m_effShadows);
    context->clear(true, kEffShadowsClear[0], kEffShadowsClear[1], kEffShadowsClear[2], kEffShadowsClear[3], false,
                   0, false);
    context->popRenderBundle();
    // The snapshot has to come before SetPos, as EndEffShadows restores the scene's camera from
    // it. The two calls therefore belong together as a pair.
    m_savedCamera = SnapshotCamera(Cam);
    const Vector3<float> direction = lightDirection();
    // Crossing with the z axis gives a horizontal right vector. For light along (0.707, 0,
    // -0.707), right becomes (0, -1, 0) and up (0.707, 0, 0.707).
    Vector3<float> right = normalized(cross(direction, {0, 0, 1}));
    if (right.x == 0 && right.y == 0 && right.z == 0) {
        right = {1, 0, 0};  // light straight along z: any horizontal right will do
    }
    // With the fallback above and light straight down, (1, 0, 0) crossed with (0, 0, -1) gives up
    // as (0, 1, 0).
    const Vector3<float> up = normalized(cross(right, direction));
    const double position[3] = {Cam.posFloat.x, Cam.posFloat.y, Cam.posFloat.z};
    const float nose[3] = {direction.x, direction.y, direction.z};
    const float upAxis[3] = {up.x, up.y, up.z};
    const float rightAxis[3] = {right.x, right.y, right.z};
    Cam.SetPos(position, nose, upAxis, 0, rightAxis);
    // Read after SetPos, so the box is centred on the position just set. With at.x = 1000 it
    // starts at -23000 and ends at 25000.
    const Vector3<float>& at = Cam.posVirt;
    Cam.SetProjection_Ortho2D(at.x - kEffShadowsHalfWidth, at.y - kEffShadowsHalfWidth, 2 * kEffShadowsHalfWidth,
                              2 * kEffShadowsHalfWidth, at.z - kEffShadowsDepth, at.z + kEffShadowsDepth,
                              PROJECTION_ORTHO);
    // Has to follow both SetPos and the projection call, since it multiplies the matrices they
    // leave in Cam. managerView copies the product out for the shaders.
    _EffShadowProjMatrix.mul(Cam.GetProjection(), Cam.GetMatrix());
}

void TRenderManager::EndEffShadows() {
    if (!context) {
        return;
    }
    if (m_effShadows) {
        context->pushRenderBundle(m_effShadows);
        // Draws the bucket while the light's camera is still active, then resets the buckets.
        FlushDrawBucket(context, kEffShadowsBucket);
        ResetDrawBuckets();
        context->popRenderBundle();
    }
    // Runs even when the target could not be made, because BeginEffShadows moves the camera in
    // that case too.
    RestoreCamera(Cam, m_savedCamera);
}

I_RenderBundle* TRenderManager::GetReflectRB(bool create) {
    // An existing target is returned whatever create says. If creation below fails, the pointer
    // stays null and the next call with create tries again.
    if (m_reflect || !create || !context) {
        return m_reflect;
    }
    // The usage flag asks for generated mipmaps, which the linear mip filter set below reads; the
    // effect-shadow target has its mip filter switched off instead.
    m_reflect = context->createRenderBundlePair(kReflectName, HALUSAGE_AUTOGENMIPMAP, kReflectOption, kReflectSide,
                                                kReflectSide, HALFMT_R8G8B8A8, true, HALFMT_D16, true);
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_CLAMP;
    sampler.magFilter = sampler.minFilter = HALTFILTER_LINEAR;
    sampler.mipFilter = HALTMIPFILTER_LINEAR;
    sampler.maxAnisotropy = kReflectAnisotropy;
    setSampler(m_reflect, sampler);
    return m_reflect;
}

void TRenderManager::InstallResourceHooks() {
    MatTextureHooks& textures = matTextureHooks();
    // This entry hands out a counted reference, while peekBlankTexture gives the bare pointer, so
    // users of the two must not treat the result alike.
    textures.blankTexture = referencedBlank;
    textures.peekBlankTexture = [] { return GetRenderManager().GetBlankTexture(); };
    textures.frameCounter = [] { return static_cast<int>(g_frameCounter); };
    shaderParamSources().renderManager = managerView;
    FrameHooks& frame = frameHooks();
    frame.beginEffectShadows = [] { GetRenderManager().BeginEffShadows(); };
    frame.endEffectShadows = [] { GetRenderManager().EndEffShadows(); };
    // Passes true, so the render world's first request is what creates the target.
    frame.reflectionBundle = [] { return GetRenderManager().GetReflectRB(true); };
}

}  // namespace corelib
