#pragma once
/// The one device implementation of the render context, on the platform's graphics device. It owns the
/// device, the swap chain of the render window (its own back buffer when there is no display) and the
/// screen depth texture, and implements every virtual operation of `Context`.
///
/// create: adapter and display modes, window, device and swap chain, capability table, context-created
/// event, texture manager, per-object shader parameters. A failed create undoes what it made and leaves
/// no current context. created: managers, base restore step (the
/// context listener, device event 1, screen bundle, null shaders, render-manager resources), the splash
/// frame in full screen, every holder's restore. destroy: every device object released (also when the
/// created flag is clear), window, swap chain and device gone, no current context.
///
/// The device lock is the platform context's re-entrant lock (`deviceLock`); every use of the immediate
/// context takes it, device-object creation does not.

#include "context/Context.h"
#include "context/StateObjectCache.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SwapChain.h"
#include "platform/vr/Headset.h"
#include "platform/window/DisplayModes.h"

#include <memory>
#include <mutex>
#include <vector>

namespace corelib {

class TRenderBundle_D3D11;

/// The head pose of the last present to the headset: the decomposition of its head matrix.
struct HeadPose {
    float scale[4] = {1, 1, 1, 0};
    float rotation[4] = {0, 0, 0, 1};  ///< quaternion x, y, z, w
    float translation[4] = {0, 0, 0, 0};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  ///< translation in the bottom row
};

/// Splits a matrix with rows as axes and the translation in the bottom row into scale, rotation and
/// translation; false (the rotation left as it was) when the axes are not a rotation within 1e-4.
bool DecomposeHeadMatrix(const float matrix[16], HeadPose& pose);

class D3D11context : public Context {
public:
    using Device = dornel::platform::gpu::Device;
    using SwapChain = dornel::platform::gpu::SwapChain;
    using Texture = dornel::platform::gpu::Texture;

    static constexpr int kRenderType = 2;
    static constexpr int kPresentedFrame = 4096;
    /// Render-state ids 0..254, in the older device's numbering; never-written ids read as unset.
    static constexpr int kRenderStateCount = 255;
    static constexpr unsigned kRenderStateUnset = 0x7FFFFFFFu;
    /// The depth-bias id: a non-zero value is stored scaled by 2^-24.
    static constexpr int kRenderStateDepthBias = 195;
    static constexpr int kLastCapability = 36;

    D3D11context();
    ~D3D11context();

    int getRenderType() override { return kRenderType; }
    void enumAdapters() override;
    bool enumDisplayMode(int index, ContextMode* out) override;
    const char* create(const char16_t* title, ContextMode* mode, ContextCaps* caps, int left, int top) override;
    void created(const char* const* splashImages, int count) override;
    void createdNoSplash() override { created(nullptr, 0); }
    void destroy(bool restoreMode) override;
    int SwapBuffers() override;
    void FinishedDrawing() override {}
    bool Resize() override;
    void clear(bool color, float r, float g, float b, float a, bool depth, float z, bool stencil) override;
    void clearRectangle(float x, float y, float width, float height, bool color, float r, float g, float b,
                        float a, bool depth, float z, bool stencil) override;
    void PrePreRenders() override;
    void PostPreRenders() override {}
    void PostRenders() override;
    void renderPrepareStates() override {}
    void renderClearStates() override;
    bool isDepthRangeZeroToOne() override { return true; }
    uint32_t colorNative(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    int CheckSupport(int query) override;
    unsigned getMultisampleQuality(unsigned samples) override;
    void readRenderTarget(unsigned width, unsigned height, void* dest) override;
    void reserved22() override {}
    void reserved23() override {}
    void flushCommands() override;
    void* createQuery() override;
    void beginQuery(void* query) override;
    void endQuery(void* query) override;
    bool isQueryReady(void* query) override;
    uint64_t getQueryResult(void* query) override;
    void releaseQuery(void* query) override;
    void setFullscreen(bool fullScreen) override;
    I_RenderBundle* createRenderBundle(const char* name) override;
    void createScreenBundle(const ContextMode* unused) override;
    void setRenderState(int id, unsigned value) override;
    unsigned getRenderState(int id) override;
    I_RSData* createStateBlock(const MatRenderState_t* state) override;
    void applyViewport(const ViewportRecord* viewport) override;
    void releaseDeviceObjects() override;
    bool isVRActive() override { return m_vrActive; }
    /// Eye 0 or 1: the back buffer is copied into that eye's texture; 3: both eyes go to the headset and the
    /// next head pose is waited for. Nothing without a headset.
    void submitVRFrame(unsigned step) override;
    int getVRRenderWidth() override { return static_cast<int>(m_vrWidth); }
    int getVRRenderHeight() override { return static_cast<int>(m_vrHeight); }

    /// The device and its immediate context; null device before create and after destroy.
    Device* device() const { return m_device.get(); }
    std::shared_ptr<Device> deviceHandle() const { return m_device; }
    dornel::platform::gpu::Context& immediate() const { return m_device->context(); }
    std::unique_lock<std::recursive_mutex> deviceLock() const { return m_device->context().lock(); }
    SwapChain* swapChain() const { return m_swapChain.get(); }
    /// Maps one subresource of a texture under the device lock (staging textures for any mode, dynamic ones
    /// for WriteDiscard); unmapResource ends it under the lock. A map the device refuses throws GpuError.
    dornel::platform::gpu::Mapped mapResource(Texture& texture, uint32_t level, uint32_t slice,
                                              dornel::platform::gpu::MapMode mode);
    void unmapResource(Texture& texture, uint32_t level, uint32_t slice);
    /// The process's state-object caches and the state objects bound last.
    StateObjectCache& stateCaches() { return m_stateCaches; }
    /// The host's invalidate callback, called by every device release.
    static void setInvalidateCallback(void (*callback)());

    /// Where the closest-mode search and the buffers put the size (tests read it).
    const std::vector<dornel::platform::window::DisplayMode>& displayModes() const { return m_displayModes; }

    /// Starts the headset: its per-eye size, field of view and eye distance; false when there is none.
    bool startVR();
    /// The two eye textures of the per-eye size (made with the device while a headset is active).
    void createEyeTargets();
    /// The eye textures, for tests; null when not made.
    const std::shared_ptr<Texture>& eyeTexture(int eye) const { return m_eyes[eye & 1]; }

private:
    void paintBlack() override;
    const char* createWindow(const char16_t* title, ContextMode* mode, int left, int top);
    bool createDeviceAndSwapChain(ContextMode* mode, ContextCaps* caps);
    void undoCreate();
    dornel::platform::window::DisplayMode asClosest(const ContextMode& mode) const;
    void releaseSwapChainAndDevice();
    bool resizeBuffers(int width, int height);
    void drawSplash(const char* const* splashImages, int count);

    int m_driverType = 0;
    std::shared_ptr<Device> m_device;
    std::vector<dornel::platform::window::DisplayMode> m_displayModes;
    std::unique_ptr<SwapChain> m_swapChain;
    std::shared_ptr<Texture> m_screenDepth;
    std::unique_ptr<unsigned[]> m_renderStates;
    StateObjectCache m_stateCaches;
    bool m_vrActive = false;
    uint32_t m_vrWidth = 0;
    uint32_t m_vrHeight = 0;
    dornel::platform::vr::Headset* m_headset = nullptr;
    std::shared_ptr<Texture> m_eyes[2];
    std::shared_ptr<dornel::platform::gpu::TargetView> m_eyeViews[2];
    HeadPose m_headPose;
};

/// The static context that WRenderContext.create makes current.
extern D3D11context d3d11context;

}  // namespace corelib
