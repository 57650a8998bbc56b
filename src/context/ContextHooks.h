#pragma once
/// Calls the render context makes into parts of the engine that are built beside it or above it: the
/// device-layer managers (textures, vertex arrays, shaders, states), the render manager, the frame renderer
/// and the world. Each owner sets its entries when it starts (never from a static initialiser that another
/// file's initialiser could read); an entry left null is skipped, so the context runs with any subset.
/// The context only calls these on the render thread.

#include <cstdint>

namespace corelib {

class I_Sky;
class Context;
struct HdrCapture;

/// The splash frame of `created`: the shader and texture layers draw it, the context places it.
class I_SplashPainter {
public:
    virtual ~I_SplashPainter() = default;
    /// Makes the "SplashScreen" program current: textured from SplashScreen_vp and null_fp with
    /// "-DTEXTURING", or plain from null_vp and null_fp; activates the default pass state and binds the
    /// screen quad (format 0, stream 0, stride 16, triangle strip).
    virtual void begin(bool textured) = 0;
    /// Loads one image (clamp, linear filters, mips); its size in pixels, or null when it cannot be loaded.
    virtual void* loadImage(const char* path, int* width, int* height) = 0;
    /// Sets "bias" and "offset" on the vertex shader and "Tex" (sampler and view) when the pixel shader
    /// has it, then draws the four vertices.
    virtual void draw(const float bias[4], const float offset[4], void* texture) = 0;
    /// Deletes the program and drops the splash's references on the images.
    virtual void end(void* const* textures, int count) = 0;
};

struct ContextHooks {
    // Device-layer managers.
    void (*createTextureManager)() = nullptr;      ///< `create`: CreateTextureManager into TexMan
    void (*deleteTextureManager)() = nullptr;      ///< device release: delete TexMan, clear it
    void (*textureManagerResize)() = nullptr;      ///< `Resize`: the texture manager's resize operation
    void (*createVertexArrayManager)() = nullptr;  ///< `created`
    void (*deleteVertexArrayManager)() = nullptr;  ///< device release
    void (*resetVertexStreams)() = nullptr;        ///< `SwapBuffers`: primitive type unset, streams unbound
    void (*createShaderManager)() = nullptr;       ///< `created`
    void (*releaseShaderManager)() = nullptr;      ///< device release: releaseAll, delete, clear
    void (*createNullShaders)() = nullptr;         ///< base restore step: the two null pixel shaders
    void (*unbindProgram)() = nullptr;             ///< `SwapBuffers`: unbind the current program, none current
    void (*unbindPixelResources)() = nullptr;      ///< `renderClearStates`
    void (*refreshViewportConstants)() = nullptr;  ///< "_Viewport_WH" and "_viewport01" in "cbGlobal"
    void (*refreshTransformConstants)() = nullptr; ///< the transform-derived globals in "cbGlobal"
    void (*processTextureCache)(int force) = nullptr;  ///< `PostRenders`
    void (*emptyTextureCache)() = nullptr;             ///< device release
    void (*releaseStateCaches)() = nullptr;            ///< device release: state-object caches emptied
    void (*forgetBoundStates)() = nullptr;             ///< device creation and every SwapBuffers
    bool (*debugPrimitivesExist)() = nullptr;          ///< the landscape editor's "Debug render" set
    /// Stands in for the headset start of StereoMode 8682 (tests); null: the context's own start.
    bool (*startVR)(uint32_t* eyeWidth, uint32_t* eyeHeight) = nullptr;
    /// The headset started: HDR::IsVREnabled set, with its vertical field of view (degrees) and eye distance.
    void (*vrStarted)(double verticalFov, double eyeDistance) = nullptr;
    /// A new head pose, in the engine's axis order: orientation (x, y, z, w) and translation.
    void (*vrHeadPose)(const double orientation[4], const double translation[3]) = nullptr;
    I_SplashPainter* splash = nullptr;                 ///< `created` in full screen

    // Render manager and render settings.
    void (*beginFrame)() = nullptr;              ///< `PrePreRenders`
    void (*applyRenderFlags)() = nullptr;        ///< `PostRenders`
    /// One quad over the current viewport: the colour when writeColour, the depth value when writeDepth.
    void (*quadClear)(float r, float g, float b, float a, bool writeColour, bool writeDepth, float depth) = nullptr;
    void (*releaseRenderManager)() = nullptr;    ///< the context listener's release, after the base step
    void (*createDefaultResources)() = nullptr;  ///< last step of the base restore
    uint32_t (*renderFlags)() = nullptr;         ///< the live TexFlags word (null: the cached copy)
    void (*drawStatsOverlay)() = nullptr;
    void (*resetFrameStats)() = nullptr;

    // Frame renderer.
    bool (*hdrExists)() = nullptr;
    int (*hdrColourFormat)() = nullptr;  ///< HALFORMAT of the HDR colour targets
    void (*deleteHDR)() = nullptr;       ///< deletes the HDR object, clears its global
    void (*createHDR)() = nullptr;       ///< constructs the HDR object and its screen targets
    void (*clearVREnabled)() = nullptr;  ///< HDR::IsVREnabled = false
    /// WRenderContext.SetSimpleRender: SSAO off and the shadow map cleared (true), or SSAO back (false).
    void (*setSimpleRender)(bool simple) = nullptr;
    HdrCapture* (*hdrCapture)() = nullptr;               ///< the HDR object's capture fields, or null
    void* (*captureSurface)(int width, int height) = nullptr;  ///< the capture bundle of that size, or null

    // The world.
    I_Sky* (*getSky)() = nullptr;
    /// The main light's direction in the world (`Sun::toMain`); null: straight up.
    void (*mainLightDirection)(float out[3]) = nullptr;
    void (*deleteSkyCube)() = nullptr;
    void (*clearGroundMaskLists)() = nullptr;  ///< hierarchical meshes, then single meshes
};

/// The one table; constant-initialised.
extern ContextHooks g_contextHooks;

/// Calls a hook that is set; skips one that is not.
template <class Hook, class... Args>
void callHook(Hook hook, Args... args) {
    if (hook) {
        hook(args...);
    }
}

/// The TexFlags word (bits `kTex*` of render/RenderSettings.h).
uint32_t renderFlagWord();

}  // namespace corelib
