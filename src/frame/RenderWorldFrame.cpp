// The render world's frame: the passes of one frame in their order, the shadow pass and the deferred lights.
#include "frame/RenderWorld.h"

#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "frame/FrameHooks.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "frame/RenderWorldState.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/LightedMesh.h"
#include "render/MeshMaterial.h"
#include "render/RenderSettings.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"

#include <cstring>

namespace corelib {

// Draws one frame of the render world as a chain of passes, and holds the shadow pass and the
// deferred light pass. Render gathers the frame's decisions in a FrameSetup and passes it from
// step to step; the steps read the lists in worldState(), submit draws and flush the draw buckets
// at set points. Cam, the pass mode and the bundle stack are shared state that steps change, and
// FrameGuard puts them back when a step throws. The order carries meaning: shadows and reflection
// precede the G-buffer, lighting follows it, and blended layers come after lighting.
bool RenderWorld::_showCabin = false;

using namespace world;

namespace {

constexpr int kStageDeferred = 2;
constexpr int kStageImage = 5;
constexpr int kStageOverlay = 6;
constexpr uint32_t kCloudNear = 1u << 0;
constexpr uint32_t kCloudMiddle = 1u << 1;
constexpr uint32_t kCloudFar = 1u << 2;
constexpr uint32_t kCloudSpriteFog = 1u << 4;
constexpr int kMixedResolutionEffectsBelow = 2;
constexpr float kPointLightAngle = 360.0f;

const FrameHooks& hooks() {
    return frameHooks();
}

template <class F, class... A>
void call(F* f, A... args) {
    // A null hook is skipped silently, so an optional subsystem can be absent without a test at
    // each call site.
    if (f) {
        f(args...);
    }
}

template <class F, class... A>
bool ask(F* f, A... args) {
    // A null hook answers false, so an absent subsystem reads as "not present" or "not ready".
    return f && f(args...);
}

int sliderState(TSliderStates* slider, int fallback) {
    return slider ? slider->getState() : fallback;
}

int landDetailLevel() {
    const int level = sliderState(renderManagerSettings().LandDetails, 0);
    // Clamps to 0..2 because the result is used as a shift count in farPlane; a slider state of 5
    // gives 2 and a state of -1 gives 0.
    return level < 0 ? 0 : (level > 2 ? 2 : level);
}

float farPlane() {
    // Each detail level doubles the distance: level 0 gives the base, level 1 twice the base,
    // level 2 four times the base. The shift is done on an int, so a fractional part of the base
    // would be dropped.
    return static_cast<float>(static_cast<int>(RenderWorld::kFarPlaneBase) << landDetailLevel());
}

I_FrameHDR* hdrObject() {
    return hooks().hdr ? hooks().hdr() : nullptr;
}

I_FrameShadows* shadowObject() {
    return hooks().shadows ? hooks().shadows() : nullptr;
}

/// The projection and frame of the camera as the frame found them.
using SavedCamera = CameraSnapshot;

bool pushBundle(I_RenderBundle* bundle) {
    // Answers false when nothing was pushed. Callers pop only after true, which keeps pushes and
    // pops paired.
    if (!context || !bundle) {
        return false;
    }
    context->pushRenderBundle(bundle);
    return true;
}

bool pushNamed(const char* name) {
    return context && pushBundle(context->findRenderBundle(name));
}

void popBundle() {
    // The bottom bundle is left on the stack, so an unmatched call here cannot empty it.
    if (context && context->bundleStackDepth() > 1) {
        context->popRenderBundle();
    }
}

void clearTarget(bool colour, float r, float g, float b, float a, bool depth) {
    if (context) {
        context->clear(colour, r, g, b, a, depth, 1.0f, false);
    }
}

void flush(int bucket) {
    FlushDrawBucket(context, bucket);
}

void refreshGlobals() {
    call(renderQueueHooks().refreshGlobalConstants);
}

void copyFrameLights() {
    jmesh_lightCount = 0;
    // Copies plain pointers without taking references; the list in worldState() owns the lights.
    // Lights beyond kRenderLightSlots are left out, and since new lights go in at the head, those
    // are the ones added earliest.
    for (LightSource_Point* l = worldState().lights; l && jmesh_lightCount < kRenderLightSlots; l = l->next) {
        jmesh_lightPoints[jmesh_lightCount++] = l;
    }
}

bool mixedResolutionWanted(bool mirror, bool targets) {
    // A side effect that the function's name does not show: the render manager learns here whether
    // this frame runs without deferred targets. It must come before the early return, because
    // mirror frames and frames without targets are the ones that set it to true.
    GetRenderManager().noDeferredFrame = mirror || !targets;
    if (!targets || mirror) {
        return false;
    }
    const bool flag = g_EffFlags && (g_EffFlags->flags() & (1u << kEffUseMixedResolution)) != 0;
    // The flag forces mixed resolution on; otherwise the effects slider decides. States 0 and 1
    // want it, 2 and above do not, and a missing slider counts as 0.
    return flag || sliderState(renderManagerSettings().Effects, 0) < kMixedResolutionEffectsBelow;
}

void warnMissingHdrOnce() {
    // Static, so the warning appears once per process and not once per frame.
    static bool warned = false;
    if (!warned) {
        warned = true;
        WARNING("RenderWorld: no HDR object; the frame draws into the current target (TexFlags 'CreateHDR' is off)");
    }
}

/// What one frame decided at its start.
struct FrameSetup {
    // These four have no default and hold indeterminate values until Render assigns them, which it
    // does before the first step runs.
    bool noOverlay, mirror, land, statics;
    bool mixed = false;
    bool haveLand = false;
    bool haveTrees = false;
    // True only when the image stage was entered, which needs a non-null hdr. finishFrame relies
    // on that when it closes the stage.
    bool imageStage = false;
    I_FrameHDR* hdr = nullptr;
    SavedCamera saved{};
};

/// Puts the bundle stack, the pass mode and the camera back when a step throws, and empties the buckets.
class FrameGuard {
public:
    // Records the stack depth and pass mode at construction, so the guard has to be created before
    // the first step that changes either.
    FrameGuard() : m_depth(context ? context->bundleStackDepth() : 0), m_mode(GetRenderPassMode()) {}
    // Called once the snapshot exists. If a step throws before that, the destructor leaves the
    // camera alone, since there is nothing valid to put back.
    void armCamera(const SavedCamera& camera) {
        m_camera = camera;
        m_cameraSaved = true;
    }
    // Has to be called on each normal way out of Render; otherwise the destructor would treat a
    // finished frame as a failed one and undo its state.
    void disarm() { m_active = false; }
    ~FrameGuard() {
        if (!m_active) {
            return;
        }
        // Pops only what was pushed since construction. With a recorded depth of 2 and a current
        // depth of 4 it pops twice; the second test also keeps the bottom bundle in place.
        while (context && context->bundleStackDepth() > m_depth && context->bundleStackDepth() > 1) {
            context->popRenderBundle();
        }
        SetRenderPassMode(m_mode);
        worldState().cockpitRenderMode = 0;
        if (m_cameraSaved && m_camera.type != PROJECTION_2D) {
            RestoreCamera(Cam, m_camera);
        }
        // Draws queued by the failed frame would otherwise still be in the buckets when the next
        // frame flushes them.
        ResetDrawBuckets();
    }

private:
    unsigned m_depth;
    uint32_t m_mode;
    SavedCamera m_camera{};
    bool m_cameraSaved = false;
    bool m_active = true;
};

// ---- the steps -------------------------------------------------------------------------------------------

void prepareFrame(FrameSetup& f) {
    f.hdr = hdrObject();
    const bool targets = f.hdr && f.hdr->TargetsCreated();
    if (!targets) {
        // An HDR object without its targets is treated as no object at all, so later steps need to
        // test only f.hdr for null.
        f.hdr = nullptr;
        warnMissingHdrOnce();
    }
    f.mixed = mixedResolutionWanted(f.mirror, targets);
    worldState().cockpitRenderMode = 0;
    f.haveLand = ask(hooks().landscapePresent);
    f.haveTrees = ask(hooks().treesPresent);
    // Runs before shadowObject() is asked for later in the frame, so that shadows created here can
    // already be used by this frame.
    call(hooks().createShadows);
}

void beginDrawing(const FrameSetup& f) {
    call(hooks().skyActivateContext);
    call(hooks().processPreparedTextures);
    // RenderObjects reads this flag together with its own parameter, so it must be set before the
    // first pass that draws objects.
    worldState().drawStatics = f.statics;
    if (VAMan) {
        VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    }
    refreshGlobals();
    // The copy lasts for this frame; finishFrame sets the count back to zero.
    copyFrameLights();
}

void updateTrees(const FrameSetup& f) {
    if (f.mirror || !f.haveTrees) {
        return;
    }
    const SavedCamera now = SnapshotCamera(Cam);
    // The trees are updated under the plain near plane and the full far distance, whatever
    // projection the camera came with. Type and field of view are kept, and the frame is loaded
    // again after the projection.
    RestoreCameraProjection(Cam, now.type, now.fov, RenderWorld::kNearPlane, farPlane());
    RestoreCameraFrame(Cam, now);
    call(hooks().treesUpdate);
}

void renderReflection(const FrameSetup& f) {
    const bool wanted = renderManagerSettings().TexFlags &&
                        (renderManagerSettings().TexFlags->flags() & kTexReflection) != 0;
    // Without the reflection flag, or without a bundle to draw into, the camera has not been
    // touched yet and the step ends here.
    I_RenderBundle* bundle = wanted && hooks().reflectionBundle ? hooks().reflectionBundle() : nullptr;
    if (!bundle) {
        return;
    }
    SavedCamera reflected = f.saved;
    // Mirrors the camera in the plane z = 0: a camera at height 50 looking down at a slope of -0.2
    // becomes one at -50 looking up at 0.2. The right vector is kept as it is.
    reflected.pos[2] = -reflected.pos[2];
    reflected.nose[2] = -reflected.nose[2];
    const float* d = reflected.nose;
    const float* r = reflected.right;
    // Rebuilds up as nose x right so that it stays perpendicular to the changed nose. For nose (0,
    // 1, 0) and right (1, 0, 0) this gives (0, 0, -1), the mirror image of an upward vector.
    reflected.up[0] = d[1] * r[2] - d[2] * r[1];
    reflected.up[1] = d[2] * r[0] - d[0] * r[2];
    reflected.up[2] = d[0] * r[1] - d[1] * r[0];
    RestoreCameraFrame(Cam, reflected);
    SetRenderPassMode(kPassReflection);
    if (pushBundle(bundle)) {
        clearTarget(true, 0, 0, 0, 0, true);
        // Statics are left out of the reflection. The buckets are flushed and reset while the
        // reflection bundle is still on top, so none of these draws reach the main pass.
        RenderWorld::RenderDynamic(&Cam, false);
        flush(kBucketOpaque);
        flush(kBucketBlended);
        ResetDrawBuckets();
        popBundle();
    }
    // Runs even if the bundle could not be pushed, because the reflected frame was loaded before
    // that attempt.
    RestoreCamera(Cam, f.saved);
}

void renderSkyCubeReflectionShadows(const FrameSetup& f) {
    SetRenderPassMode(kPassMain);
    // The sky cube is drawn only when the hook reports it usable, and the pass mode switches to
    // the cube mode just for that draw.
    if (ask(hooks().ensureSkyCube)) {
        SetRenderPassMode(kPassSkyCube);
        call(hooks().renderSkyCube);
    }
    renderReflection(f);
    if (shadowObject()) {
        RenderWorld::RenderShadows(f.land);
    }
    // renderReflection leaves the reflection mode set, so the main mode is restored here before
    // the G-buffer pass.
    SetRenderPassMode(kPassMain);
}

void applyFrameProjection(const FrameSetup& f) {
    float zNear = RenderWorld::kNearPlane;
    // With the cabin shown, the near plane changes to a cabin value, and a mirror frame has one of
    // its own. The far plane depends on land detail alone.
    if (RenderWorld::_showCabin) {
        zNear = f.mirror ? RenderWorld::kMirrorCabinNearPlane : RenderWorld::kCabinNearPlane;
    }
    RestoreCameraProjection(Cam, f.saved.type, f.saved.fov, zNear, farPlane());
    RestoreCameraFrame(Cam, f.saved);
}

void renderCockpit(int passCode) {
    if (LightedMesh* cockpit = worldState().cockpit) {
        cockpit->Render(&Cam, passCode, 0, nullptr);
    }
}

/// Steps 10 to 14: the G-buffer pass.
void renderOpaque(const FrameSetup& f) {
    clearTarget(true, 0, 0, 0, 0, true);
    // The earlier clear applied to whatever target was current; entering the stage may switch
    // targets, hence the second, depth-only clear below.
    const bool deferred = f.hdr && f.hdr->BeginRenderStage(kStageDeferred);
    if (deferred) {
        clearTarget(false, 0, 0, 0, 0, true);  // the G-buffer's own depth, not the last frame's
    }
    if (f.land && f.haveLand) {
        // The null clipper must be cast, because the template deduces the argument type and a bare
        // nullptr would be deduced as nullptr_t.
        call(hooks().landPreRender, static_cast<const I_Clipper*>(nullptr));
        call(hooks().landRender);
    }
    RenderWorld::RenderDynamic(&Cam, f.land);
    if (worldState().cockpit) {
        // Mode 1 marks the cockpit's draw in a mixed-resolution frame;
        // redrawCockpitAtFullResolution draws it again later in mode 2. The mode returns to 0 at
        // once, so other draws do not see it.
        worldState().cockpitRenderMode = f.mixed ? 1 : 0;
        renderCockpit(kPassCodeUnflagged);
        worldState().cockpitRenderMode = 0;
    }
    // Land, opaque and decals are flushed in that order, so decals are drawn after the surfaces
    // already in the G-buffer.
    flush(kBucketLand);
    flush(kBucketOpaque);
    flush(kBucketDecal);
    if (!f.mirror && f.land && f.haveLand && f.haveTrees) {
        call(hooks().treesRender);
    }
    call(hooks().skyRender, 1);
    if (deferred) {
        f.hdr->SetRenderStage(kStageDeferred);  // with the ambient occlusion
    }
}

/// Sunlight, point lights and the unlit layer into the HDR image; answers whether its stage was entered.
bool renderLighting(const FrameSetup& f) {
    // This stage stays open when the function returns; the answer is kept in imageStage and
    // finishFrame closes it.
    const bool image = f.hdr && f.hdr->BeginRenderStage(kStageImage);
    call(hooks().skyRender, 2);
    RenderWorld::RenderDeferredLights();
    const bool unlit = f.hdr && f.hdr->BeginRenderStage(kStageOverlay);
    flush(kBucketUnlit);
    if (unlit) {
        // The overlay stage is closed only if it was entered, so a frame without HDR still flushes
        // the unlit bucket, into the current target.
        f.hdr->SetRenderStage(kStageOverlay);
    }
    call(hooks().skyRender, 3);
    return image;
}

void renderOverlay(const FrameSetup& f) {
    // The whole camera is copied, since the overlay replaces Cam with the custom camera in slot 0.
    // Both the swap and the return need ApplyCurrentToContext for the context to follow.
    const Camera saved = Cam;
    Cam = _CustomCameras[0];
    Camera::ApplyCurrentToContext();
    for (const TileEntry* t = worldState().tiles; t; t = t->next) {
        if (t->material) {
            Context::drawTile(t->x, t->y, t->width, t->height, t->z, t->material->Queued(), t->colour, t->u, t->v,
                              t->du, t->dv);
        }
    }
    const bool staged = f.hdr && f.hdr->BeginRenderStage(kStageOverlay);
    for (const TextEntry* t = worldState().texts; t; t = t->next) {
        call(hooks().fontOutput, t->font, t->colour, t->x, t->y, t->z, t->text(), t->length);
    }
    flush(kBucketUnlit);
    if (staged) {
        f.hdr->SetRenderStage(kStageOverlay);
    }
    Cam = saved;
    Camera::ApplyCurrentToContext();
}

uint32_t cloudFlags() {
    const int level = hooks().cloudsLevel ? hooks().cloudsLevel() : 0;
    // A level of 0 or a missing hook gives no flags, which callers read as "draw no clouds".
    return level > 0 && hooks().cloudsFlags ? hooks().cloudsFlags() : 0;
}

void renderClouds(const FrameSetup& f) {
    try {
        // This step has no far layer, so its bit is masked out first. If only the far bit is set
        // (value 4), flags becomes 0 and the step returns early.
        const uint32_t flags = cloudFlags() & ~kCloudFar;
        if (!f.land || !flags || !ask(hooks().cloudsShowed) || !ask(hooks().cloudEngineReady)) {
            return;
        }
        if (!f.mirror) {
            call(hooks().cloudsPrepareRender);
        }
        if (flags & kCloudMiddle) {
            call(hooks().cloudsMiddleHook);
        }
        if (flags & kCloudNear) {
            call(hooks().cloudsDraw);
        }
        if (flags & kCloudSpriteFog) {
            call(hooks().spriteFogRender);
        }
    } catch (...) {
        WARNING("Exception! QV_CLOUDS_Render()");
    }
}

void redrawCockpitAtFullResolution() {
    ResetDrawBuckets();  // drops the blended layer's leftovers without drawing them
    // The flag is raised only around this redraw, and the global constants are refreshed after
    // each change so that they are rebuilt with the new value.
    GetRenderManager().noDeferredFrame = true;
    refreshGlobals();
    worldState().cockpitRenderMode = 2;
    renderCockpit(kPassCodeUnflagged);
    worldState().cockpitRenderMode = 0;
    flush(kBucketBlended);
    GetRenderManager().noDeferredFrame = false;
    refreshGlobals();
}

void renderBlended(const FrameSetup& f) {
    const float far = farPlane();
    const bool lowRes = f.mixed && f.hdr;
    bool pushed = false;
    if (lowRes) {
        // Depth is compressed before the low-resolution bundle is pushed, while the
        // full-resolution targets are still current. The same far value goes to the upsampling
        // below, so both calls agree on the depth range.
        f.hdr->CompressDepth(far);
        pushed = pushNamed("HDR::LoResParticles");
        if (pushed) {
            clearTarget(true, 0, 0, 0, 1, false);
        }
        // The projection is loaded again after the bundle change, before the blended bucket is
        // flushed into the smaller target.
        applyFrameProjection(f);
    }
    flush(kBucketBlended);
    if (!lowRes) {
        return;
    }
    if (pushed) {
        // The low-resolution bundle has to be off the stack before its content is upsampled into
        // the target beneath.
        popBundle();
    }
    f.hdr->UpsampleLowResolution("HDR::LoResParticles", far);
    if (worldState().cockpit) {
        redrawCockpitAtFullResolution();
    }
}

void renderLateAndGlare(const FrameSetup& f) {
    // These objects are in no list that RenderObjects draws, so they miss the G-buffer and the
    // lighting and appear only here, through the unlit bucket.
    for (const ObjectEntry* e = worldState().hierLate; e; e = e->next) {
        e->object->Render(&Cam, kPassCodeUnflagged, 0, nullptr);
    }
    flush(kBucketUnlit);
    if (f.mirror) {
        return;
    }
    if (f.hdr) {
        const float clear[4] = {0, 0, 0, 0};
        f.hdr->FillTarget(clear, true);
    }
    call(hooks().skyRenderSunGlare, true, 0.0, true, 0.0);
}

void finishFrame(const FrameSetup& f) {
    if (f.imageStage) {
        f.hdr->SetRenderStage(kStageImage);
    }
    jmesh_lightCount = 0;
    // The light count and the per-mesh light data belong to one frame and are dropped here, before
    // the next frame collects its own.
    g_frameMeshLights.clear();
    ResetDrawBuckets();
    call(hooks().processTextureDeletions);
    if (f.mirror) {
        SetRenderPassMode(kPassMain);
    }
}

void loadViewTransform() {
    if (context) {
        context->SetTransform(HALTS_VIEW, Cam.GetMatrix().m);
    }
}

}  // namespace

// ---- the frame -------------------------------------------------------------------------------------------

void RenderWorld::Render(bool noOverlay, bool mirror, bool enableDrawLand, bool enableDrawStatic) {
    FrameSetup f;
    f.noOverlay = noOverlay;
    f.mirror = mirror;
    f.land = enableDrawLand;
    f.statics = enableDrawStatic;
    FrameGuard guard;
    LightedMesh::ProcessFinalReleases();
    // The guard already exists at this point, so a throw in preparation is covered as well.
    prepareFrame(f);
    call(hooks().completeBackgroundJobs);
    const bool sky = sliderState(renderManagerSettings().Sky, 1) > 0 && ask(hooks().skyPresent);
    if (!sky) {
        // Without a sky nothing is drawn. Only the preparation has run, and the guard is disarmed
        // because there is nothing to undo.
        guard.disarm();
        return;
    }
    beginDrawing(f);
    updateTrees(f);
    // Taken after updateTrees has changed the projection, and before reflection and shadows move
    // the camera; later steps return to this state.
    f.saved = SnapshotCamera(Cam);
    guard.armCamera(f.saved);
    if (!mirror) {
        renderSkyCubeReflectionShadows(f);
    } else {
        // A mirror frame skips sky cube, reflection and shadows, and draws in its own pass mode,
        // which finishFrame sets back to the main mode.
        SetRenderPassMode(kPassMirrorCall);
    }
    applyFrameProjection(f);
    renderOpaque(f);
    f.imageStage = renderLighting(f);
    if (f.haveLand && !mirror) {
        call(hooks().landRenderGrass);
    }
    if (!noOverlay && !mirror) {
        renderOverlay(f);
    }
    renderClouds(f);
    // The overlay and the clouds may have left another view matrix in the context, so the camera's
    // matrix is loaded again before the blended layers.
    loadViewTransform();
    renderBlended(f);
    renderLateAndGlare(f);
    finishFrame(f);
    guard.disarm();
}

// Either pointer may be null. The far distance is also the return value, truncated to int, and
// does not depend on the camera mode.
int RenderWorld::GetNearFarZ(int cameraMode, float* zNear, float* zFar) {
    const float far = farPlane();
    if (zNear) {
        *zNear = cameraMode == CM_CABIN ? kCabinNearPlane : kNearPlane;
    }
    if (zFar) {
        *zFar = far;
    }
    return static_cast<int>(far);
}

void RenderWorld::GetNearFarDepth(int /*cameraMode*/, float* depthNear, float* depthFar) {
    if (depthNear) {
        *depthNear = 0.0f;
    }
    if (depthFar) {
        *depthFar = 1.0f;
    }
}

void RenderWorld::SetVisibilityDistance(double distance) {
    if (ask(hooks().landscapePresent)) {
        call(hooks().landSetViewDistance, distance);
    }
}

int RenderWorld::frameLightCount() {
    return jmesh_lightCount;
}

// ---- shadows ------------------------------------------------------------------------------------------------

namespace {

void renderEffectShadows() {
    const FrameHooks& h = hooks();
    for (const ObjectEntry* e = worldState().effects; e; e = e->next) {
        // An effect without a position hook is skipped too, because its visibility could not be
        // tested.
        if (!ask(h.effectCastsShadow, e->object) || !h.effectPosition) {
            continue;
        }
        double position[3] = {};
        h.effectPosition(e->object, position);
        // The subtraction is done in double and narrowed afterwards: 200000.25 minus an origin of
        // 200000 leaves exactly 0.25, where narrowing first would lose fine detail at large
        // coordinates.
        const float centre[3] = {static_cast<float>(position[0] - Cam.virtOrigin.x),
                                 static_cast<float>(position[1] - Cam.virtOrigin.y),
                                 static_cast<float>(position[2] - Cam.virtOrigin.z)};
        if (Cam.IsSphereVisibleRel(centre, e->object->GetVisibilityRadius())) {
            e->object->Render(&Cam, kPassCodeAll, 0, nullptr);
        }
    }
}

void renderCloudAndEffectShadows() {
    const FrameHooks& h = hooks();
    bool begun = false;
    try {
        const uint32_t flags = cloudFlags();
        const int effects = sliderState(renderManagerSettings().Effects, 0);
        call(h.beginEffectShadows);
        // Set only after the begin hook has returned, so a throw inside that hook is not answered
        // with an end call.
        begun = true;
        if (effects > 0) {
            renderEffectShadows();
        }
        if (flags && ask(h.cloudEngineReady)) {
            call(h.cloudsPrepareRender);
            if (flags & kCloudNear) {
                call(h.cloudsDraw);
            }
        }
        // Cleared before the end hook runs; if that hook throws, the handler does not call it a
        // second time.
        begun = false;
        call(h.endEffectShadows);
    } catch (...) {
        WARNING("Exception! Clouds Shadow");
        if (begun) {
            call(h.endEffectShadows);
        }
    }
}

}  // namespace

void RenderWorld::RenderShadows(bool enableDrawLand) {
    call(hooks().createShadows);
    // The caller's pass mode is saved and put back, so the shadow pass can be run from different
    // modes.
    const uint32_t mode = GetRenderPassMode();
    SetRenderPassMode(kPassShadow);
    RenderShadowCasters(_showCabin, enableDrawLand);
    if (enableDrawLand) {
        renderCloudAndEffectShadows();
    }
    SetRenderPassMode(mode);
}

void RenderWorld::RenderShadowCasters(bool cabin, bool enableDrawLand) {
    I_FrameShadows* shadows = shadowObject();
    if (!shadows) {
        return;
    }
    // Straight up is the default direction, and it stays in use if there is no sun hook to
    // overwrite it.
    float toSun[3] = {0.0f, 0.0f, 1.0f};
    call(hooks().sunDirection, toSun);
    shadows->UpdateLightCameras(toSun, cabin);
    // The constants are refreshed after the light cameras move, so that the casters are drawn with
    // the new values.
    refreshGlobals();
    const int cascades = shadows->BeginShadowPass();
    const bool haveLand = ask(hooks().landscapePresent);
    const bool allStatics = sliderState(renderManagerSettings().StaticsShadows, 1) == 1;
    for (int i = 0; i < cascades; ++i) {
        if (!shadows->SetCascade(i)) {
            continue;
        }
        const I_Clipper* clipper = shadows->GetCascadeClipper();
        if (cabin && worldState().cockpit) {
            worldState().cockpit->Render(clipper, kPassCodeShadow, 0, nullptr);
        }
        if (enableDrawLand && haveLand) {
            call(hooks().landPreRender, clipper);
            // With any slider state other than 1, the last cascade gets no land: for 3 cascades,
            // land is drawn in 0 and 1 but not in 2. Trees are drawn in each cascade that is set.
            if (allStatics || i != cascades - 1) {
                call(hooks().landRender);
            }
            call(hooks().treesRender);
        }
        RenderObjects(clipper, enableDrawLand, kPassCodeShadow);
        // The buckets are drained inside the loop because the draws belong to the cascade that is
        // current now; left over, they would land in the next one.
        flush(kBucketOpaque);
        flush(kBucketUnlit);
        flush(kBucketBlended);
        ResetDrawBuckets();
    }
    shadows->EndShadowPass();
}

void RenderWorld::RenderDeferredLights() {
    // Asks for the HDR object again instead of taking it from FrameSetup, since this is a member
    // that can be called without one.
    I_FrameHDR* hdr = hdrObject();
    if (!hdr || !hdr->TargetsCreated()) {
        return;
    }
    hdr->BeginDeferredLights();
    const Vector3<float> origin = Cam.virtOrigin;
    for (LightSource_Point* l = worldState().lights; l; l = l->next) {
        // Positions are recomputed against the present origin, which may differ from the one in
        // force when rankForFrame stored them.
        l->renderPosition.set(static_cast<float>(l->position.x - origin.x), static_cast<float>(l->position.y - origin.y),
                              static_cast<float>(l->position.z - origin.z));
        const float position[3] = {l->renderPosition.x, l->renderPosition.y, l->renderPosition.z};
        const float colour[3] = {l->color.x, l->color.y, l->color.z};
        if (l->spot) {
            const float direction[3] = {l->spotDirection.x, l->spotDirection.y, l->spotDirection.z};
            hdr->DrawDeferredLight(position, l->range, colour, l->intensity, direction, l->spotAngle);
        } else {
            // A point light goes through the same call as a spot light, with no direction and a
            // full 360 degree angle.
            hdr->DrawDeferredLight(position, l->range, colour, l->intensity, nullptr, kPointLightAngle);
        }
    }
    call(g_contextHooks.unbindProgram);
}

}  // namespace corelib
