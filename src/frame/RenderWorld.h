#pragma once
/// The render world: the one world of the process, as static operations. Each frame the host fills the
/// dynamic lists (meshes, hierarchical and skinned meshes, effects, lights, lines, sprites, tiles, texts,
/// the cockpit), `Render` draws the frame from them, the static entities and the landscape, and
/// `ClearDynamic` empties the lists when the host starts the next frame.
///
/// List entries come from a per-frame arena, are linked newest first and hold one reference to their object
/// (taken under the object lock), released by `ClearDynamic`. Lights are linked through their own `next`;
/// a light added twice in a frame is listed once. Static entities live from `NewStaticMeshObj` to
/// `DelStaticMeshObj` and are filed with the landscape, which hands the visible ones back each pass.
///
/// What the frame needs of the HDR chain, the shadows and the world above goes through `FrameHooks`
/// (frame/FrameHooks.h). The adding operations hold the object lock (and no other), so the lists may be
/// filled from several threads; `Render`, `ClearDynamic` and the statics are render-thread work, and nothing
/// may be added while they run.

#include "frame/BlockAllocator.h"
#include "frame/RenderStaticMeshObj.h"

#include <cstdint>

namespace corelib {

class Camera;
class GObj;
class I_Clipper;
class LightSource_Point;
class LightedMesh;
class MeshMaterial_t;

/// Camera modes of the host; the cabin has its own near plane.
enum CameraMode : int { CM_WHOLE = 0, CM_CABIN = 1, CM_FAR = 2 };

/// The host's viewer mode, stored for it; nothing draws by it.
extern int g_ViewerMode;

/// Pass codes: the material-flag mask given to `Render` (value 0).
enum PassCode : int {
    kPassCodeAll = 0,
    kPassCodeMain = 2,
    kPassCodeShadow = 7,
    kPassCodeUnflagged = -1,
};

/// Handle of a sprite set, valid until the next `ClearDynamic`.
struct DynamicSpriteSet;

class RenderWorld {
public:
    // ---- limits ------------------------------------------------------------------------------------------
    static constexpr int kLightTableSize = 32;
    static constexpr int kMeshLightSlots = 8;
    static constexpr int kHiddenChunkBits = 512;
    static constexpr int kHiddenChunkLimit = 510;
    static constexpr int kInlineTextChars = 63;
    static constexpr int kStaticPoolSize = 65536;
    static constexpr int kFirstChildRoom = 4;
    static constexpr float kFarPlaneBase = 12000.0f;
    static constexpr float kNearPlane = 1.2f;
    static constexpr float kCabinNearPlane = 0.025f;
    static constexpr float kMirrorCabinNearPlane = 0.2f;

    // ---- dynamic lists -----------------------------------------------------------------------------------
    static void AddDynamicEffObj(LightedMesh* effect);
    static void AddDynamicSharedEffObj(LightedMesh* effect, const double p1[3], const double p2[3]);
    /// light and plate are accepted and not used.
    static void AddDynamicMeshObj(LightedMesh* mesh, void* light = nullptr, void* plate = nullptr);
    static void AddDynamicSharedMeshObj(LightedMesh* mesh, const double position[3], const float ypr[3],
                                        void* plate = nullptr);
    static void AddDynamicSkinedObj(LightedMesh* mesh, void* light = nullptr);
    static void AddDynamicHierMeshObj(LightedMesh* mesh, void* light = nullptr);
    static void AddDynamicHierMeshObj2(LightedMesh* mesh, void* light = nullptr);
    /// Chunk positions 0 to 509 become hidden; more than 510 numbers or none give an empty set.
    static void AddDynamicHierMeshObjExtraHide(LightedMesh* mesh, void* light, const int* chunks, int count);
    /// The cockpit of the frame; a second call releases the first.
    static void SetCockpitObj(LightedMesh* mesh, void* light = nullptr);
    /// material may be null (the entry is then not drawn). points: count x three floats.
    static void AddDynamicLines(MeshMaterial_t* material, int drawMode, const float* points, int count, float width,
                                uint32_t colour, int lineMode);
    static DynamicSpriteSet* NewDynamicSprites(int drawMode, MeshMaterial_t* material);
    static void AddDynamicSprite(DynamicSpriteSet* set, float x, float y, float z, float radius, uint32_t colour,
                                 float angle);
    static void AddDynamicTile(float x, float y, float width, float height, float z, MeshMaterial_t* material,
                               uint32_t colour, float u, float v, float du, float dv, int flag);
    /// Nothing for an object that is not a font.
    static void AddText(GObj* font, int flag, uint32_t colour, float x, float y, float z, const char16_t* text);
    static void AddDynamicLight(LightSource_Point* light);
    static void ClearDynamic();

    /// The 8 lights for a mesh at p (relative to the virtual origin), or null when the frame has none.
    static LightSource_Point** SelectLights(const float p[3]);

    static void RenderDynamic(const Camera* camera, bool drawStatics);
    static void RenderObjects(const I_Clipper* clipper, bool drawStatics, int passCode);

    // ---- statics -------------------------------------------------------------------------------------------
    static RenderStaticMeshObj* NewStaticMeshObj(LightedMesh* mesh, const double position[3], const float ypr[3],
                                                 const float scale[3]);
    static void DelStaticMeshObj(RenderStaticMeshObj* entity);
    /// What DelStaticMeshObj does once the entity is out of the height field: its children, its mesh and its
    /// record go, and it counts no more. The landscape's block clearing destroys its entities with it.
    static void DestroyStaticEntity(RenderStaticMeshObj* entity);
    static void MoveStaticMeshObj(RenderStaticMeshObj* entity, const double position[3], const float ypr[3]);
    static void ChangedStaticMeshObj(RenderStaticMeshObj* entity, LightedMesh* mesh);
    /// A ".sim" child (its mesh, not referenced for the caller) or a ".light" child (null).
    static LightedMesh* AddChildMeshObj(RenderStaticMeshObj* entity, const char* name, const double position[3],
                                        const float ypr[3]);
    static void ClearChildsMeshObj(RenderStaticMeshObj* entity);
    static void ClearStatic();
    static void ClearStaticInBlock(int x, int y);
    static void ApplyEntityTransform(RenderStaticMeshObj* entity);
    static void SetEntityRotation(RenderStaticMeshObj* entity, const float ypr[3], const float* scale);
    static void InitStaticPool();
    static void FreeStaticRecord(RenderStaticMeshObj* record);
    /// Whether a live entity made by NewStaticMeshObj is at this address.
    static bool IsLiveEntity(const RenderStaticMeshObj* entity);
    /// Whether the mesh is held by a live child entity (what AddChildMeshObj answered).
    static bool IsLiveChildMesh(const LightedMesh* mesh);
    /// Whether the set was made by NewDynamicSprites since the last ClearDynamic.
    static bool IsLiveSpriteSet(const DynamicSpriteSet* set);

    // ---- the frame -------------------------------------------------------------------------------------------
    static void Init() {}
    static void Render(bool noOverlay, bool mirror, bool enableDrawLand, bool enableDrawStatic);
    /// Far plane 12000 shifted left by the "LandDetails" level; near 0.025 for the cabin, else 1.2.
    static int GetNearFarZ(int cameraMode, float* zNear, float* zFar);
    static void GetNearFarDepth(int cameraMode, float* depthNear, float* depthFar);
    static int GetCockpitRenderMode();
    /// Raised while the visible statics are drawn; the mesh renderers read it.
    static bool IsRenderingStatics();
    /// Whether this frame draws the landscape's static objects.
    static bool DrawsStatics();
    static void SetVisibilityDistance(double distance);
    static void RenderShadows(bool enableDrawLand);
    static void RenderShadowCasters(bool cabin, bool enableDrawLand);
    static void RenderDeferredLights();

    static bool _showCabin;

    // ---- what tests and the statistics read ------------------------------------------------------------------
    struct Counters {
        int staticEntities;
        int recordsInUse;
    };
    static Counters staticCounters();
    static int frameLightCount();
    static int importanceCount();
    static LightSource_Point* importanceLight(int slot);
    static LightSource_Point* lightList();
    static LightedMesh* cockpit();
    /// Objects of a list in drawing order (newest first); list: 0 meshes, 1 shared meshes, 2 plain
    /// hierarchical, 3 with children, 4 hidden chunks, 5 skinned, 6 late hierarchical, 7 effects,
    /// 8 two-point effects.
    static int listObjects(int list, LightedMesh** out, int room);
    /// The hidden set of the newest hidden-chunk entry of mesh, or null.
    static const uint32_t* hiddenChunks(const LightedMesh* mesh);
    static const BlockAllocator& arena();
};

}  // namespace corelib
