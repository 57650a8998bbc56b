/*
 * Creates a render bundle together with the colour and depth textures it draws to, and releases
 * them as a unit. The textures are held by references of their own, so both the failure path and
 * releaseRenderBundlePair give up the bundle first and the textures after it. Texture deletion
 * goes through dropReference, which takes the texture manager's lock.
 */
#include "context/Context.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/TextureManager.h"
#include "core/Error.h"
#include "render/RenderSettings.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace corelib {
namespace {

constexpr uint32_t kFullSize = 0x8000;
constexpr int kMaxName = 511;

std::string targetName(const char* name, const char* suffix) {
    std::string base = name ? name : "";
    // The six characters are the $$ prefix and the longer suffix, _CLR: 2 + 505 + 4 = 511.
    if (base.size() > kMaxName - 6) {
        base.resize(kMaxName - 6);
    }
    return "$$" + base + suffix;
}

void dropReference(I_Texture* texture) {
    // Null is accepted, so callers can pass on a texture that was not asked for or not created.
    if (!texture || !TexMan) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    TexMan->DeleteTexture(&texture);
}

}  // namespace

I_RenderBundle* Context::createRenderBundlePair(const char* name, uint32_t usage, uint64_t options, int width,
                                                int height, HALFORMAT colourFormat, bool withDepth,
                                                HALFORMAT depthFormat, bool withColour) {
    (void)options;
    if (!TexMan) {
        CoreERROR("RB check failed");
    }
    const int shift = (usage & kFullSize) ? 0 : renderManagerSettings().RenderTargetQualityShift();
    // Each shift step halves the size, with 1 as the floor: 1920 at shift 1 gives 960, and 1 gives
    // 1 rather than 0.
    const auto w = static_cast<uint32_t>(std::max(1, width >> shift));
    const auto h = static_cast<uint32_t>(std::max(1, height >> shift));
    const HALTexSamplerState sampler;
    I_Texture* colour = nullptr;
    I_Texture* depth = nullptr;
    if (withColour) {
        const uint32_t levels = (usage & HALUSAGE_AUTOGENMIPMAP) ? 0 : 1;
        colour = TexMan->CreateTexture2(HALTEXTURE_2D, levels, w, h, 1, colourFormat, usage | HALUSAGE_RENDERTARGET,
                                        sampler, targetName(name, "_CLR").c_str());
    }
    if (withDepth) {
        depth = TexMan->CreateTexture2(HALTEXTURE_2D, 1, w, h, 1, depthFormat,
                                       (usage & ~HALUSAGE_AUTOGENMIPMAP) | HALUSAGE_DEPTHSTENCIL, sampler,
                                       targetName(name, "_DS").c_str());
    }
    I_RenderBundle* bundle = createRenderBundle(name);
    if (bundle) {
        addRenderBundle(bundle);
    }
    // A missing texture counts as a failure only if it was asked for.
    bool fits = bundle && (!withColour || colour) && (!withDepth || depth);
    if (fits) {
        bundle->SetColorTarget(0, colour, 0, kRawViewFace);
        if (depth) {
            bundle->SetDepthTarget(depth, 0, kRawViewFace);
        }
        // Apply can refuse by returning false or by throwing a string; both lead to the cleanup
        // below.
        try {
            fits = bundle->Apply(false);
        } catch (const char*) {
            fits = false;
        }
    }
    if (!fits) {
        releaseRenderBundle(bundle);
        dropReference(colour);
        dropReference(depth);
        CoreERROR("RB check failed");
    }
    return bundle;
}

void Context::releaseRenderBundlePair(I_RenderBundle** bundle) {
    if (!bundle || !*bundle) {
        return;
    }
    // The textures are read while the bundle still exists; after its release they could not be
    // found through it.
    I_Texture* colour = (*bundle)->GetColorTexture(0);
    I_Texture* depth = (*bundle)->GetDepthTexture();
    releaseRenderBundle(*bundle);
    dropReference(colour);
    dropReference(depth);
    *bundle = nullptr;
}

}  // namespace corelib
