/*
 * Keeps a named off-screen target as a render bundle in the context and finds it again by name on
 * each use instead of holding a pointer to it. The constructor registers release and restore
 * callbacks and builds the textures at once if a device exists; otherwise the restore callback can
 * build them later. Drawing goes between `push` and `pop`, and `pop` fills the anti-aliased
 * companion when the hooks say so. `read` and `fillDC` then copy pixels out of whichever bundle
 * `readBundle` picks. The recorded stack depth ties a `pop` to this target's own `push`.
 */
#include "render/RenderTarget.h"

#include "context/Context.h"
#include "core/Error.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/ContextHooks.h"

#include <mutex>
#include <vector>

namespace corelib {

namespace {

constexpr uint32_t kCreateHdrBit = 1u << 3;
constexpr int kBytesPerPixel = 4;

// Every path that touches bundles or textures goes through this test first, because the device,
// its context and the texture manager may be missing at startup or after a loss.
bool created() { return context != nullptr && context->isCreated() && TexMan != nullptr; }

/// Drops one reference of a texture under the manager's lock, deleting it at 0.
void dropTexture(I_Texture* texture) {
    // DeleteTexture gets the address of the local parameter, so the caller's own pointer keeps its
    // old value and must not be used afterwards.
    if (texture && TexMan) {
        std::lock_guard<std::recursive_mutex> guard(TextureManagerLock());
        TexMan->DeleteTexture(&texture);
    }
}

// Does nothing when no bundle has this name, so releasing a target whose bundle was not made is
// harmless.
void releaseBundle(const std::string& name, bool withDepth) {
    I_RenderBundle* bundle = context->findRenderBundle(name.c_str());
    if (!bundle) {
        return;
    }
    // The texture pointers are taken out first, because the bundle may be gone once the context
    // has released it. The textures are dropped last, when the bundle no longer refers to them.
    I_Texture* colour = bundle->GetColorTexture(0);
    I_Texture* depth = withDepth ? bundle->GetDepthTexture() : nullptr;
    context->releaseRenderBundle(bundle);
    dropTexture(colour);
    dropTexture(depth);
}

}  // namespace

AntiAliasHooks& antiAliasHooks() {
    static AntiAliasHooks hooks;
    return hooks;
}

RenderTarget::RenderTarget(const char* name, int w, int h, bool bHDR, bool bSRGB)
    : accessorContext(kPriority), m_name(name ? name : ""), m_w(w), m_h(h), m_hdr(bHDR), m_srgb(bSRGB) {
    // An HDR target gets neither a companion nor a copy state. For any other, the name "scene"
    // gives the companion "scene::AA". The copy state replaces the companion's pixels outright:
    // source times one plus destination times zero, no depth test or depth write, no culling, all
    // channels.
    if (!m_hdr) {
        m_companion = m_name + "::AA";
        m_copyState.EnableZTest(false);
        m_copyState.SetDepthMask(false);
        m_copyState.SetCullMode(kCullNone);
        for (MatBlendTarget_t& target : m_copyState.blend) {
            target.SrcBlend = kBlendOne;
            target.DestBlend = kBlendZero;
        }
        m_copyState.SetColorWriteMask(MatRenderState_t::kAllChannels);
        m_copyState.SetNoWire();
    }
    // The node is filled in before `Register`, so a callback can find its target from the moment
    // the context knows it. The direct `restore` covers a device that already exists, and without
    // one it returns early.
    node().target = this;
    node().release = &RenderTarget::releaseCallback;
    node().restore = &RenderTarget::restoreCallback;
    Register();
    restore();
}

// The bundles go while the object is still whole; after `Unregister` no callback may reach it.
RenderTarget::~RenderTarget() {
    release();
    Unregister();
}

bool RenderTarget::exist(const char* name) {
    return name != nullptr && context != nullptr && context->findRenderBundle(name) != nullptr;
}

// Makes one bundle with a colour texture of the target's size and, if asked, a depth texture named
// "<bundle>_DS". The bundle joins the context before its textures exist, so the failure path has
// to take it out again.
void RenderTarget::create(const char* bundleName, bool hdr, bool withDepth) {
    I_RenderBundle* bundle = context->addRenderBundle(context->createRenderBundle(bundleName));
    // The float format needs both the caller's wish and the bit in the render flag word; with
    // either missing the colour texture has 8 bits a channel.
    const bool hdrFormat = hdr && (renderFlagWord() & kCreateHdrBit) != 0;
    const HALFORMAT format = hdrFormat ? HALFMT_A16B16G16R16F : HALFMT_R8G8B8A8;
    const HALTexSamplerState sampler{};
    I_Texture* colour = TexMan->CreateTexture2(HALTEXTURE_2D, 1, uint32_t(m_w), uint32_t(m_h), 1, format,
                                              HALUSAGE_RENDERTARGET, sampler, bundleName);
    I_Texture* depth = nullptr;
    if (withDepth) {
        const std::string depthName = std::string(bundleName) + "_DS";
        depth = TexMan->CreateTexture2(HALTEXTURE_2D, 1, uint32_t(m_w), uint32_t(m_h), 1, HALFMT_D32C,
                                       HALUSAGE_DEPTHSTENCIL, sampler, depthName.c_str());
    }
    bool fits = colour != nullptr && (!withDepth || depth != nullptr);
    if (fits) {
        // An exception from attaching the textures or from the check is turned into a plain false,
        // so that it shares the cleanup below with a texture that could not be created.
        try {
            bundle->SetColorTarget(0, colour, 0, 0);
            if (depth) {
                bundle->SetDepthTarget(depth, 0, 0);
            }
            static_cast<TRenderBundle*>(bundle)->check();
        } catch (...) {
            fits = false;
        }
    }
    if (!fits) {
        // Nothing is left behind: the bundle leaves the context and the textures are dropped.
        context->releaseRenderBundle(bundle);
        dropTexture(colour);
        dropTexture(depth);
        // Reported last, because CoreERROR is fatal and cleanup placed after it might not run.
        CoreERROR("RenderTarget check failed");
    }
}

// Serves both the constructor and the device's restore callback. A bundle that already has the
// name is left as it is, with a warning, and the companion is still looked at.
void RenderTarget::restore() {
    if (m_name.empty() || !created()) {
        return;
    }
    if (context->findRenderBundle(m_name.c_str())) {
        WARNING("RenderTarget already exist : '%s'", m_name.c_str());
    } else {
        create(m_name.c_str(), m_hdr, true);
    }
    if (m_companion.empty()) {
        return;
    }
    if (context->findRenderBundle(m_companion.c_str())) {
        WARNING("RenderTarget already exist : '%s'", m_name.c_str());
        return;
    }
    // The companion just receives a full copy of the colour, so it needs neither depth nor the
    // float format.
    create(m_companion.c_str(), false, false);
}

void RenderTarget::release() {
    // Cleared even when there is no device, so a `pop` that comes after a device loss finds no
    // push to undo.
    m_pushedDepth = 0;
    if (!created()) {
        return;
    }
    releaseBundle(m_name, true);
    if (!m_companion.empty()) {
        releaseBundle(m_companion, false);
    }
}

bool RenderTarget::push() {
    if (!created()) {
        return false;
    }
    I_RenderBundle* bundle = context->findRenderBundle(m_name.c_str());
    if (!bundle) {
        return false;
    }
    context->pushRenderBundle(bundle);
    // Read after the push, so it counts this target's own entry: a stack that was 1 deep gives 2.
    // The value 0 stays free to mean "not pushed".
    m_pushedDepth = context->bundleStackDepth();
    return true;
}

bool RenderTarget::antiAliasOn() const {
    const AntiAliasHooks& aa = antiAliasHooks();
    return aa.isOn && aa.apply && aa.isOn();
}

void RenderTarget::pop() {
    if (!created() || m_pushedDepth == 0) {
        return;
    }
    I_RenderBundle* own = context->findRenderBundle(m_name.c_str());
    // Both tests are needed, since depth alone would accept another bundle at the same height. If
    // this target was pushed at depth 2 and another lies above it at depth 3, nothing is popped
    // and the mark stays, so a later `pop` can still succeed once the other is gone.
    if (m_pushedDepth != context->bundleStackDepth() || context->getCurrentRenderBundle() != own) {
        return;  // the top is not this target's own push
    }
    m_pushedDepth = 0;
    I_RenderBundle* popped = context->popRenderBundle();
    if (m_companion.empty() || !antiAliasOn()) {
        return;
    }
    I_RenderBundle* companion = context->findRenderBundle(m_companion.c_str());
    if (!companion) {
        return;
    }
    // The target has left the stack by now, so its colour texture can be read as the source while
    // the companion is the one drawn into. The second pop brings back what was current before this
    // target's push.
    context->pushRenderBundle(companion);
    antiAliasHooks().apply(popped->GetColorTexture(0), m_copyState);
    context->popRenderBundle();
}

// Falls back to the target's own bundle when the companion is missing, so the caller gets null
// just when neither exists.
I_RenderBundle* RenderTarget::readBundle() const {
    if (!m_companion.empty() && antiAliasOn()) {
        if (I_RenderBundle* companion = context->findRenderBundle(m_companion.c_str())) {
            return companion;
        }
    }
    return context->findRenderBundle(m_name.c_str());
}

bool RenderTarget::read(void* memory) {
    if (!created() || !memory) {
        return false;
    }
    I_RenderBundle* bundle = readBundle();
    I_Texture* colour = bundle ? bundle->GetColorTexture(0) : nullptr;
    if (!colour) {
        return false;
    }
    colour->GetDataCopy(0, memory);
    return true;
}

// hDC is used as a plain pointer to pixel memory, which must hold wnd_w * wnd_h * 4 bytes with no
// padding between rows.
bool RenderTarget::fillDC(void* hDC, int wnd_w, int wnd_h) {
    if (!hDC || wnd_w < 1 || wnd_h < 1 || !created()) {
        return false;
    }
    I_RenderBundle* bundle = readBundle();
    I_Texture* colour = bundle ? bundle->GetColorTexture(0) : nullptr;
    if (!colour) {
        return false;
    }
    const int tw = int(colour->GetWidth()), th = int(colour->GetHeight());
    // Sized from the texture itself, not from m_w and m_h, so that the buffer matches what is
    // copied from level 0.
    std::vector<uint8_t> image(size_t(tw) * size_t(th) * kBytesPerPixel);
    colour->GetDataCopy(0, image.data());
    // Nearest-pixel stretch of the whole image onto the window, top row first.
    auto* out = static_cast<uint8_t*>(hDC);
    for (int y = 0; y < wnd_h; ++y) {
        // The product is formed in 64 bits so that large sizes cannot overflow, and y < wnd_h
        // keeps the result below th. A 600-row image in a 300-row window takes row 598 for y =
        // 299; a 300-row image in a 600-row window takes row 299 for y = 599.
        const int sy = int(int64_t(y) * th / wnd_h);
        for (int x = 0; x < wnd_w; ++x) {
            const int sx = int(int64_t(x) * tw / wnd_w);
            const uint8_t* from = &image[(size_t(sy) * tw + sx) * kBytesPerPixel];
            uint8_t* to = out + (size_t(y) * wnd_w + x) * kBytesPerPixel;
            for (int c = 0; c < kBytesPerPixel; ++c) {
                to[c] = from[c];
            }
        }
    }
    return true;
}

}  // namespace corelib
