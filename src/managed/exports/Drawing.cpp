// Immediate drawing, textures and materials for the host (dornel.core.WRenderContext's draw methods and
// getTexture, dornel.core.WMeshMat). Arrays come with the counts the wrappers have checked against their
// lengths; materials are the native objects of WMeshMat wrappers.

#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <cstdint>
#include <cstring>

namespace {

using corelib::Context;
using corelib::MeshMaterial_t;
using dornel::bridge::guarded;

MeshMaterial_t* materialOf(void* obj) {
    return dornel::bridge::gobject<MeshMaterial_t>(obj, "WMeshMat: the native object is no material");
}

// A null handle is allowed here and means drawing with no material, whereas materialOf is given
// every handle that must be a material.
corelib::QueuedMaterial* queuedOf(void* obj) { return obj ? materialOf(obj)->Queued() : nullptr; }

void needContext() {
    // The drawing exports call this first, so a call made before the context exists ends in a
    // clear error and does not reach the static Context functions.
    if (!corelib::context) {
        corelib::CoreERROR("RenderContext NOT created");
    }
}

/// The texture that a material's texture parameter binds, as the host asks for it (no mip request).
corelib::I_Texture* textureOf(void* obj, const uint8_t* name) {
    corelib::MatTexture_t* reference = materialOf(obj)->GetParam_Texture(reinterpret_cast<const char*>(name));
    // A parameter that yields no texture reference gives null, which the callers below turn into
    // an empty name or a size of 0.
    return reference ? corelib::MatTexture_t::getPTex(reference, -1.0f) : nullptr;
}

constexpr int kNameLength = 511;
// One buffer serves both WRenderContext_GetTexture and WMeshMat_GetTextureName, and the host gets
// a pointer into it. The next call of either overwrites the text, so the host must decode it
// before then. The extra byte holds the terminator.
char g_textureName[kNameLength + 1];

/// The held name as the code-page bytes the wrappers decode.
const uint8_t* storedName() {
    return reinterpret_cast<const uint8_t*>(g_textureName);
}

}  // namespace

DORNEL_EXPORT(void) WRenderContext_RenderFlush() {
    guarded([] {
        needContext();
        Context::renderFlush();
    });
}

DORNEL_EXPORT(int) WRenderContext_GetRenderType() {
    return guarded([] {
        needContext();
        return corelib::context->getRenderType();
    });
}

DORNEL_EXPORT(void) WRenderContext_DrawTile(float x, float y, float dx, float dy, float z, void* material,
                                             uint32_t colour, float u, float v, float du, float dv) {
    guarded([&] {
        needContext();
        Context::drawTile(x, y, dx, dy, z, queuedOf(material), colour, u, v, du, dv);
    });
}

DORNEL_EXPORT(void) WRenderContext_DrawTriangleList(void* material, int mode, const float* xyzuv,
                                                     const uint32_t* colours, int count, const uint16_t* indices,
                                                     int triangles) {
    guarded([&] {
        needContext();
        Context::drawTriangleList2(queuedOf(material), mode, xyzuv, colours, count, indices, triangles);
    });
}

DORNEL_EXPORT(void) WRenderContext_DrawLines(void* material, int mode, const float* xyz, int count, float width,
                                              uint32_t colour, int lineMode) {
    guarded([&] {
        needContext();
        // For render type 0 the first and third colour bytes change places, while the second and
        // the top byte stay: 0x80112233 becomes 0x80332211. The parameter is this call's own copy,
        // so the host's value is not touched.
        if (corelib::context->getRenderType() == 0) {
            colour = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
        }
        Context::drawLines(queuedOf(material), mode, xyz, count, width, colour, lineMode);
    });
}

DORNEL_EXPORT(void) WRenderContext_DrawBeginSprites(int mode, void* material) {
    guarded([&] {
        needContext();
        // Mode and material are given once here; WRenderContext_DrawPushSprite passes neither.
        Context::drawBeginSprites(mode, queuedOf(material));
    });
}

/// A square sprite of half-size r over the whole texture.
DORNEL_EXPORT(void) WRenderContext_DrawPushSprite(float x, float y, float z, float r, uint32_t colour, float angle) {
    guarded([&] {
        needContext();
        // The same r is used for both half-sizes, which makes the sprite square, and 0, 0, 1, 1
        // spans the whole texture.
        Context::drawPushSprite(x, y, z, r, r, colour, angle, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr);
    });
}

/// The name of texture n of the texture manager with its size and kind; "" past the last.
DORNEL_EXPORT(const uint8_t*) WRenderContext_GetTexture(int n, DORNEL_OUT int32_t* w, DORNEL_OUT int32_t* h,
                                                     DORNEL_OUT int32_t* d, DORNEL_OUT int32_t* type) {
    return guarded([&]() -> const uint8_t* {
        // The name and all four outputs are cleared first, so each early return below gives an
        // empty name and zeros, never the values of an earlier call.
        g_textureName[0] = 0;
        *w = *h = *d = *type = 0;
        // The negative test comes before the cast to unsigned. With 10 textures, indexes 0 to 9
        // pass and 10 answers the empty name, so a host can count upwards until it gets one.
        if (!corelib::TexMan || n < 0 || static_cast<uint32_t>(n) >= corelib::TexMan->getNumTextures()) {
            return storedName();
        }
        corelib::I_Texture* texture = corelib::TexMan->FindTextureByIdx(n);
        // An index within the count can still yield no texture, so an empty name alone does not
        // prove that the end was reached.
        if (!texture) {
            return storedName();
        }
        *w = static_cast<int32_t>(texture->width);
        *h = static_cast<int32_t>(texture->height);
        *d = static_cast<int32_t>(texture->depth);
        *type = static_cast<int32_t>(texture->GetType());
        std::strncpy(g_textureName, texture->getName().c_str(), kNameLength);
        // strncpy writes no terminator when the source fills the whole length. A name of 600
        // characters keeps its first 511, and this line ends it.
        g_textureName[kNameLength] = 0;
        return storedName();
    });
}

DORNEL_EXPORT(void) WMeshMat_ChangeParam(void* material, const uint8_t* name, const uint8_t* value) {
    guarded([&] {
        materialOf(material)->ChangeParam(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(value),
                                          true);
    });
}

DORNEL_EXPORT(const uint8_t*) WMeshMat_GetTextureName(void* material, const uint8_t* name) {
    return guarded([&]() -> const uint8_t* {
        corelib::I_Texture* texture = textureOf(material, name);
        // With no texture the empty string is copied, which also wipes the name left by an earlier
        // call.
        std::strncpy(g_textureName, texture ? texture->getName().c_str() : "", kNameLength);
        g_textureName[kNameLength] = 0;
        return storedName();
    });
}

DORNEL_EXPORT(int) WMeshMat_GetTextureWidth(void* material, const uint8_t* name) {
    return guarded([&] {
        corelib::I_Texture* texture = textureOf(material, name);
        // 0 stands for a missing texture, so the host needs no separate test.
        return texture ? static_cast<int>(texture->width) : 0;
    });
}

DORNEL_EXPORT(int) WMeshMat_GetTextureHeight(void* material, const uint8_t* name) {
    return guarded([&] {
        corelib::I_Texture* texture = textureOf(material, name);
        return texture ? static_cast<int>(texture->height) : 0;
    });
}

DORNEL_EXPORT(bool) WMeshMat_CacheIsStable() {
    // Without a texture cache the answer is true, so a host that waits for stability does not wait
    // forever. WMeshMat_CacheIsLoaded follows the same rule.
    return guarded([] { return !corelib::g_pTextureCache || corelib::g_pTextureCache->IsStable(); });
}

DORNEL_EXPORT(bool) WMeshMat_CacheIsLoaded() {
    return guarded([] { return !corelib::g_pTextureCache || corelib::g_pTextureCache->IsAllLoaded(); });
}

DORNEL_EXPORT(void) WMeshMat_CacheProcess() {
    guarded([] {
        // No cache means nothing to process, and the call is then a quiet no-op.
        if (corelib::g_pTextureCache) {
            corelib::g_pTextureCache->Process(false);
        }
    });
}
