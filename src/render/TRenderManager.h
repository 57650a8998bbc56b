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

#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "context/ContextEvents.h"
#include "core/Event.h"
#include "core/Matrix4.h"
#include "render/Camera.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/StateObjects.h"

#include <cstdint>
#include <memory>


namespace corelib {

class halShaderProgram2;
class I_RenderBundle;
class I_Texture;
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
    /// The prepared-texture pools, "Simple_Quad_VB", the two clear programs and their states, then the
    /// default textures; nothing when the quad exists. Fatal without a texture manager.
    void CreateDefaultResources();
    /// Gives back every device object of the manager.
    void ReleaseDeviceResources();
    /// The prepared-texture targets and the atlas pass (render/PreparedTextures.h).
    bool CreatePreparedPool(int pool, int size, int count);
    I_RenderBundle* GetPreparedTexture(LightedMesh* mesh, int pool, float priority);
    void ProcessPreparedTextures();

    /// The default textures: null between a release and the next creation.
    I_Texture* GetWhiteTexture() const { return m_white; }
    I_Texture* GetBlackTexture() const { return m_black; }
    I_Texture* GetBlankTexture() const { return m_blank; }
    /// "$$Black2dArray" when the device has texture arrays, else "$$Black3d".
    I_Texture* GetBlackVolume() const { return m_blackVolume; }

    /// Brackets the effect-shadow pass: the 2048 x 2048 "EffShadowsTex" target, a camera looking along the
    /// sun's light over 48 km around the viewer, and `_EffShadowProjMatrix`. The end draws bucket 3 into the
    /// target and restores the camera; a saved two-dimensional camera is fatal.
    void BeginEffShadows();
    void EndEffShadows();
    /// The 512 x 512 reflection target "ReflectRB"; made on the first call with create, null before it.
    I_RenderBundle* GetReflectRB(bool create);
    /// "EffShadowsTex", null before the first effect-shadow pass.
    I_RenderBundle* effShadowsBundle() const { return m_effShadows; }

    /// Sets the render context's entries of the render manager.
    static void InstallContextHooks();
    /// Points texture references at the blank texture and the frame counter, the built-in shader parameters
    /// at the manager's textures and targets, and the render world at the effect-shadow pass and the
    /// reflection target.
    static void InstallResourceHooks();

    RenderManagerSettings& settings() const;
    bool firstInit() const { return m_firstInit; }
    bool defaultResourcesExist() const { return m_quad.exists(); }
    /// The shared screen quad "Simple_Quad_VB": corners (+-1, +-1, 0, 1), six 16-bit indices.
    TVertexAndIndexBuffer& sharedQuad() { return m_quad; }

    /// Set by the render world while it draws a frame without the deferred path.
    bool noDeferredFrame = false;
    /// The effect-shadow camera's view-projection matrix.
    Matrix4_<float> _EffShadowProjMatrix{};
    float clearDepth = 0;
    float clearColour[4] = {};

private:
    bool createQuad();
    void createClearPrograms();
    void createClearStates();
    void createDefaultTextures();
    void releaseDefaultTextures();
    void releaseTargets();

    bool m_firstInit = true;
    TVertexAndIndexBuffer m_quad;  ///< "Simple_Quad_VB"
    halShaderProgram2* m_clearProgram = nullptr;                  ///< "QuadClear": colour only
    halShaderProgram2* m_clearDepthProgram = nullptr;             ///< "QuadClear": colour and depth
    std::shared_ptr<dornel::platform::gpu::RasterizerState> m_clearRaster;
    std::shared_ptr<dornel::platform::gpu::DepthStencilState> m_clearDepthOff;
    std::shared_ptr<dornel::platform::gpu::DepthStencilState> m_clearDepthAlways;
    std::shared_ptr<dornel::platform::gpu::BlendState> m_clearBlend;
    std::shared_ptr<dornel::platform::gpu::BlendState> m_clearNoColour;
    I_Texture* m_white = nullptr;
    I_Texture* m_black = nullptr;
    I_Texture* m_blank = nullptr;
    I_Texture* m_blackVolume = nullptr;
    I_RenderBundle* m_effShadows = nullptr;  ///< "EffShadowsTex"
    I_RenderBundle* m_reflect = nullptr;     ///< "ReflectRB"
    CameraSnapshot m_savedCamera;  ///< the scene's camera during the effect-shadow pass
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
