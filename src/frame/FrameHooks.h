#pragma once
/// What the render world's frame needs of the parts drawn inside it: the HDR chain and the shadow cascades
/// (built beside the render world, as interfaces), and the sky, sky cube, landscape, trees, weather, effects,
/// fonts and static meshes of the world row above (as hook functions). Each owner sets its entries when it
/// starts and clears them when it stops (never from a static initialiser). Every entry may be null: the
/// frame then skips the step, answers false or draws nothing, so the render world runs with any subset.
/// Render thread only.

#include <cstdint>

namespace corelib {

class GObj;
class I_Clipper;
class I_RenderBundle;
class LightedMesh;
struct RenderStaticMeshObj;

/// The HDR object as the frame pass drives it: render stages (2 "HDR::Deffered", 5 "HDR::HDRImage",
/// 6 "HDR::HDRImageD"), depth compression with the low-resolution layer, the alpha fill and the deferred
/// lights. "HDR::LoResParticles" is pushed by the frame through the context.
class I_FrameHDR {
public:
    /// Whether the screen-size targets and their bundles exist.
    virtual bool TargetsCreated() const = 0;
    /// Enters a render stage: pushes its bundle (stage 2 first clears "HDR::AADist"); false, nothing
    /// pushed, when the stage's bundle is missing.
    virtual bool BeginRenderStage(int stage) = 0;
    /// Leaves a render stage entered with BeginRenderStage: pops its bundle and does the stage's closing
    /// work (stage 2 the ambient occlusion and its blur, stage 5 in a mirror call the copy of the HDR image
    /// onto the target beneath).
    virtual void SetRenderStage(int stage) = 0;
    /// Linear depth for the low-resolution layer; farPlane in metres.
    virtual void CompressDepth(float farPlane) = 0;
    /// Blends the low-resolution bundle onto the full-resolution image.
    virtual void UpsampleLowResolution(const char* bundleName, float farPlane) = 0;
    /// Fills the top render target with colour (its alpha channel only when alphaOnly).
    virtual void FillTarget(const float colour[4], bool alphaOnly) = 0;
    virtual void BeginDeferredLights() = 0;
    /// One light: position relative to the virtual origin; direction null and angle 360 for a point light,
    /// the spot's direction and full cone angle in degrees for a spot.
    virtual void DrawDeferredLight(const float position[3], float range, const float colour[3], float intensity,
                                   const float* direction, float angle) = 0;

protected:
    ~I_FrameHDR() = default;
};

/// The shadow cascades as the frame's shadow pass drives them.
class I_FrameShadows {
public:
    /// Fits the cascades to the current camera and the direction towards the sun.
    virtual void UpdateLightCameras(const float toSun[3], bool cabin) = 0;
    /// Pushes the atlas; the number of cascades to draw.
    virtual int BeginShadowPass() = 0;
    /// Makes cascade i current; false when it draws nothing this frame.
    virtual bool SetCascade(int cascade) = 0;
    /// The casters' clipper of the current cascade.
    virtual const I_Clipper* GetCascadeClipper() = 0;
    /// Pops the atlas and restores the camera.
    virtual void EndShadowPass() = 0;

protected:
    ~I_FrameShadows() = default;
};

/// The landscape's array of the statics its blocks found visible this pass; the render world draws and
/// empties it.
struct VisibleStatics {
    static constexpr int kCapacity = 32768;
    RenderStaticMeshObj* entries[kCapacity];
    int count = 0;
};

struct FrameHooks {
    // HDR chain and shadows.
    I_FrameHDR* (*hdr)() = nullptr;
    I_FrameShadows* (*shadows)() = nullptr;
    /// Makes the shadow object when a render context exists and it does not.
    void (*createShadows)() = nullptr;

    // Render manager and device layer.
    /// Completes finished background jobs for at most 8 ms.
    void (*completeBackgroundJobs)() = nullptr;
    /// Renders the render manager's queued prepared textures.
    void (*processPreparedTextures)() = nullptr;
    /// The 512 x 512 reflection bundle, made on request; null when it cannot be.
    I_RenderBundle* (*reflectionBundle)() = nullptr;
    void (*beginEffectShadows)() = nullptr;
    void (*endEffectShadows)() = nullptr;
    /// The texture manager's queued deletions.
    void (*processTextureDeletions)() = nullptr;

    // Sky, sun and sky cube.
    /// The unit direction towards the sun.
    void (*sunDirection)(float out[3]) = nullptr;
    bool (*skyPresent)() = nullptr;
    void (*skyActivateContext)() = nullptr;
    /// Part 1 (after the opaque scene), 2 (sunlight over the G-buffer) or 3 (after the unlit layer).
    void (*skyRender)(int part) = nullptr;
    void (*skyRenderSunGlare)(bool drawGlare, double glare, bool drawSun, double sun) = nullptr;
    /// Makes the sky cube when it is missing; whether it exists.
    bool (*ensureSkyCube)() = nullptr;
    void (*renderSkyCube)() = nullptr;

    // Landscape and its height field.
    bool (*landscapePresent)() = nullptr;
    void (*landPreRender)(const I_Clipper* clipper) = nullptr;
    void (*landRender)() = nullptr;
    void (*landRenderGrass)() = nullptr;
    /// The visible-statics array of the pass, or null.
    VisibleStatics* (*visibleStatics)() = nullptr;
    /// Queues the instanced statics of the visible blocks.
    void (*landQueueBlockStatics)() = nullptr;
    void (*landSetViewDistance)(double distance) = nullptr;
    /// Files an entity in (or takes it out of) the block under its position.
    void (*addStaticObject)(RenderStaticMeshObj* entity) = nullptr;
    void (*removeStaticObject)(RenderStaticMeshObj* entity) = nullptr;
    /// Empties the static lists of every block (entities live on) / destroys the entities of a block.
    void (*clearStatic)() = nullptr;
    void (*clearStaticInBlock)(int x, int y) = nullptr;
    /// Whether the landscape editor's tool primitives exist.
    bool (*editorMode)() = nullptr;

    // Trees.
    bool (*treesPresent)() = nullptr;
    void (*treesUpdate)() = nullptr;
    void (*treesRender)() = nullptr;

    // Weather; any of these may throw.
    /// The "Clouds" level and the "CloudsFlags" word (bits Near 0, Middle 1, Far 2, SpriteFog 4).
    int (*cloudsLevel)() = nullptr;
    uint32_t (*cloudsFlags)() = nullptr;
    bool (*cloudsShowed)() = nullptr;
    bool (*cloudEngineReady)() = nullptr;
    void (*cloudsPrepareRender)() = nullptr;
    void (*cloudsMiddleHook)() = nullptr;
    void (*cloudsDraw)() = nullptr;
    void (*spriteFogRender)() = nullptr;

    // Effects, which the lists hold as drawables.
    /// Selects point index (0 or 1) of a two-point effect and sets it.
    void (*effectSetPoint)(LightedMesh* effect, int index, const double point[3]) = nullptr;
    /// Whether the effect casts a shadow and reports shadow bounds.
    bool (*effectCastsShadow)(LightedMesh* effect) = nullptr;
    void (*effectPosition)(LightedMesh* effect, double out[3]) = nullptr;

    // Fonts and meshes.
    bool (*isFont)(GObj* object) = nullptr;
    void (*fontOutput)(GObj* font, uint32_t colour, float x, float y, float z, const char16_t* text,
                       int length) = nullptr;
    /// A static mesh loaded from a file, with one reference; null when it cannot be loaded.
    LightedMesh* (*loadStaticMesh)(const char* name) = nullptr;
    /// Replaces the named material of a single mesh.
    void (*replaceMeshMaterial)(LightedMesh* mesh, const char* name, GObj* material) = nullptr;
};

/// The one table of the process.
FrameHooks& frameHooks();

}  // namespace corelib
