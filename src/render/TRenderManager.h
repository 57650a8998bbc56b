#pragma once
/// The render manager: one global object that begins and ends every frame, clears rectangles with a quad,
/// owns the device objects every pass shares (the quad clear's buffer, programs and states) and starts
/// the render core: its settings on start-up, their device-dependent states when a device is created.
///
/// Frame begin masks the floating-point exceptions of the render thread for the rest of the frame (the
/// crash handler stays installed meanwhile), sets the object clock to the host's real time, caches the
/// TexFlags word and runs the texture cache's per-frame work. Frame end is the render context's
/// `PostRenders`, whose steps reach the render manager through the context's hooks: texture cache, fill
/// mode, clearing of the floating-point status, `g_OnFrameEnd`, the ground-mask lists, the statistics.
///
/// The render core's events are the render context's: `g_OnStartUp` is its start-up event,
/// `g_OnDeviceCreated` its context-created event, `g_OnDeviceReleased` its sky-release event (raised twice
/// per release) and `g_OnFrameEnd` its end-of-frame event. `StateDispatcher` is their static listener.
/// Render thread only.

#include "context/ContextEvents.h"
#include "core/Event.h"
#include "core/Matrix4.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/StateObjects.h"

#include <cstdint>
#include <memory>


namespace corelib {

class halShaderProgram2;
class I_RenderBundle;
class LightedMesh;
class I_Sky;
struct RenderManagerSettings;

inline event<void>& g_OnStartUp = g_StartUpEvent;
inline event<void>& g_OnDeviceCreated = g_ContextCreatedEvent;
inline event<I_Sky*>& g_OnDeviceReleased = g_SkyReleaseEvent;
inline event<void>& g_OnFrameEnd = g_EndFrameEvent;
/// Raised by the dispatcher on device restore with the address of the sky pointer to fill.
extern constinit event<I_Sky**> g_OnDeviceRestored;

class TRenderManager {
public:
    /// Fill mode render state and its values.
    static constexpr int kFillModeState = 8;
    static constexpr unsigned kFillWireframe = 2;
    static constexpr unsigned kFillSolid = 3;
    static constexpr uint32_t kQuadStride = 16;
    static constexpr uint32_t kQuadVertices = 4;

    /// First call: the global full-screen quad, then the settings; later calls renew the settings'
    /// device-dependent states.
    void Init();
    void BeginFrame();
    /// The render context's PostRenders; nothing without a context.
    void EndFrame();
    /// Fill mode from bit 0 of the cached TexFlags word: wireframe or solid.
    void ApplyRenderFlags();
    /// Fills the current viewport with a quad of the colour (and the depth when writeDepth).
    void QuadClear(float r, float g, float b, float a, bool writeDepth, float depth);
    /// The quad buffer, the two clear programs and their states; nothing when the buffer exists.
    void CreateDefaultResources();
    /// Gives back every device object of the manager.
    void ReleaseDeviceResources();
    /// The prepared-texture targets and the atlas pass (render/PreparedTextures.h).
    bool CreatePreparedPool(int pool, int size, int count);
    I_RenderBundle* GetPreparedTexture(LightedMesh* mesh, int pool, float priority);
    void ProcessPreparedTextures();

    /// Sets the render context's entries of the render manager.
    static void InstallContextHooks();

    RenderManagerSettings& settings() const;
    bool firstInit() const { return m_firstInit; }
    bool defaultResourcesExist() const { return m_quadBuffer != nullptr; }

    /// Set by the render world while it draws a frame without the deferred path.
    bool noDeferredFrame = false;
    /// The effect-shadow camera's view-projection matrix.
    Matrix4_<float> _EffShadowProjMatrix{};
    float clearDepth = 0;
    float clearColour[4] = {};

private:
    void createClearPrograms();
    void createClearStates();

    bool m_firstInit = true;
    std::shared_ptr<dornel::platform::gpu::Buffer> m_quadBuffer;  ///< "Simple_Quad_VB"
    halShaderProgram2* m_clearProgram = nullptr;                  ///< "QuadClear": colour only
    halShaderProgram2* m_clearDepthProgram = nullptr;             ///< "QuadClear": colour and depth
    std::shared_ptr<dornel::platform::gpu::RasterizerState> m_clearRaster;
    std::shared_ptr<dornel::platform::gpu::DepthStencilState> m_clearDepthOff;
    std::shared_ptr<dornel::platform::gpu::DepthStencilState> m_clearDepthAlways;
    std::shared_ptr<dornel::platform::gpu::BlendState> m_clearBlend;
    std::shared_ptr<dornel::platform::gpu::BlendState> m_clearNoColour;
};

/// The one render manager.
TRenderManager& GetRenderManager();

/// Under the object lock, calls reLoad of every file object whose name matches the pattern (ignoring
/// case, '*' and '?'), walking the name table from its last bucket to its first; logs "%s Reloaded" for 1
/// and warns "%s NOT Reloaded" for 0. Answers how many objects matched.
int ReloadMatching(const char* pattern);
/// Reloads the shaders and the files made from them after the virtual-texturing mode changed.
void VidRestartReload();

/// The static listener of the render core's events.
class StateDispatcher : public accessor {
public:
    /// Subscribes its start-up and device-created handlers.
    StateDispatcher();
    static void OnStartUp(void* self);
    static void OnDeviceCreated(void* self);
    /// 0: the device objects are released; 1: restored; other phases do nothing.
    static void OnDevice(void* self, int phase);
};

}  // namespace corelib
