#pragma once
/// A named off-screen colour target with a depth target that the host renders into between `push` and
/// `pop` and reads back (`read`) or paints into a window's pixels (`fillDC`). A target that is not HDR has
/// an anti-aliased companion ("<name>::AA", colour only): on `pop` the current anti-aliasing technique
/// copies the target into it, and reads take it while anti-aliasing is on. Targets survive device loss:
/// they drop their textures on release and make them again on restore (priority 10).
///
/// Pixels of `read` and `fillDC` are 8 bits a channel, blue first, top row first, also for an HDR target.
/// Render thread only; texture references are dropped under the texture-manager lock.

#include "context/DeviceResources.h"
#include "render/MatRenderState.h"

#include <string>

namespace corelib {

class I_RenderBundle;
class I_Texture;

/// The frame renderer's anti-aliasing object, as render targets use it; both null while it does not exist.
struct AntiAliasHooks {
    bool (*isOn)() = nullptr;
    /// Draws the anti-aliased copy of source into the current target with the given state.
    void (*apply)(I_Texture* source, const MatRenderState_t& state) = nullptr;
};
AntiAliasHooks& antiAliasHooks();

class RenderTarget : public accessorContext {
public:
    static constexpr int kPriority = 10;

    RenderTarget(const char* name, int w, int h, bool bHDR, bool bSRGB);
    ~RenderTarget() override;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// Whether a render bundle of that name exists (false for null or without a context).
    static bool exist(const char* name);
    /// False without a created context or without the bundle.
    bool push();
    /// Pops this target's own push only; then copies through anti-aliasing into the companion.
    void pop();
    /// Level 0 of the colour texture (the companion's while anti-aliasing is on), w x h x 4 bytes.
    bool read(void* memory);
    /// The image stretched into wnd_w x wnd_h pixels at hDC (4 bytes each, blue first, top row first).
    bool fillDC(void* hDC, int wnd_w, int wnd_h);
    int w() const { return m_w; }
    int h() const { return m_h; }
    const char* name() const { return m_name.c_str(); }
    const MatRenderState_t& copyState() const { return m_copyState; }

private:
    static void releaseCallback(void* self) { static_cast<RenderTarget*>(self)->release(); }
    static void restoreCallback(void* self) { static_cast<RenderTarget*>(self)->restore(); }
    void restore();
    void release();
    void create(const char* bundleName, bool hdr, bool withDepth);
    I_RenderBundle* readBundle() const;
    bool antiAliasOn() const;

    std::string m_name;
    std::string m_companion;  ///< empty for an HDR target
    MatRenderState_t m_copyState;
    int m_w;
    int m_h;
    bool m_hdr;
    bool m_srgb;
    unsigned m_pushedDepth = 0;  ///< the stack depth right after this target's push, 0 when not pushed
};

}  // namespace corelib
