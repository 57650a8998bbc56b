#pragma once
/// The drawable instance of a hierarchical mesh: a tree of rigid chunks (fuselage, wings, control surfaces,
/// wheels) made from a shared `.him` file object, or cut out of another instance as the subtree of one of
/// its chunks (a part that breaks off).
///
/// Chunks are numbered by hierarchy position: 0 is the root, which has no geometry, 1 to N-1 the others.
/// The host mostly speaks in chunk indices (position - 1); every operation that takes a position fails
/// with "HierMesh: Wrong chunk idx (%i, N:%i)" outside [1, N-1]. Each chunk keeps a joint transform
/// (local = JTM x attach) and its local-to-model transform LTM = local x LTM(parent), recomputed lazily:
/// setters only mark chunks stale; `ComputeLTMs` refreshes every stale chunk (parents first) and
/// `ForceComputingLTMsUpOnly` only the chain above one chunk. Matrices are row-vector matrices (p' = p x M,
/// translation in the fourth row; A x B applies A first).
///
/// File-backed instances share the file object's hierarchy, geometry and LOD container; a cut-out instance
/// owns its hierarchy and container and is a child of the instance it came from. Chunk state (transforms,
/// visibility, visual scale, darkening, materials) is per instance. Loading errors are fatal (an exception
/// after the log line). Render thread only.

#include "3d/collision/CollisionMan.h"
#include "3d/collision/CollisionObje.h"
#include "3d/decal/ObjDecals.h"
#include "3d/hier/HIM.h"
#include "3d/mesh/LodsContainer.h"
#include "core/Array.h"
#include "core/Matrix4.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "render/LightedMesh.h"
#include "render/Materials.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace corelib {

class Camera;
class I_RenderBundle;
class I_Texture;
class Markings;
class Hierarchy;
class MeshMaterial_t;
class MeshObj;
class Skin;

struct HierMeshChunk {
    using AttachData = Matrix4_<float>;

    /// One reference; null for the root.
    Skin* mesh = nullptr;
    Materials materials;
    uint32_t flags = 0;
    AttachData attach;
    Matrix4_<float> local;
    Matrix4_<float> ltm;
    float visScale[3] = {1.0f, 1.0f, 1.0f};
    Matrix4_<float> draw;
    float darkening = 1.0f;

    HierMeshChunk();
    ~HierMeshChunk();
    HierMeshChunk(const HierMeshChunk&) = delete;
    HierMeshChunk& operator=(const HierMeshChunk&) = delete;

    bool hidden() const { return (flags & kNodeHidden) != 0; }
    /// The first material whose user name equals name (letter case ignored) loaded anew from newName,
    /// relative to the mesh's folder. Nothing when no name matches.
    void ReplaceMaterial(const char* name, const char* newName);
    void ReplaceMaterial(const char* name, MeshMaterial_t* material);
    /// The local index of the first material name whose user part equals name, or -1.
    int FindMaterialName(const char* name) const;
};

class HierMeshObj : public LightedMesh {
public:
    static constexpr const char* kFallbackMesh = "$core/3do/DefaultMesh/hier.him";
    /// Chunk flag values: the LTM is stale; stale after loading; up to date.
    static constexpr uint8_t kChunkStale = 2;
    static constexpr uint8_t kChunkLoaded = 6;
    /// LTM state bits: some chunk is stale; visibility changed (find the most detailed chunk again).
    static constexpr int kLtmStale = 2;
    static constexpr int kVisibilityChanged = 4;
    /// Hook and material indices with bits 16 and up set are packed: chunk position, then local index.
    static constexpr int kPackedShift = 16;
    static constexpr int kLocalMask = 0xFFFF;

    HierMeshObj();
    ~HierMeshObj() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    // --- creation -------------------------------------------------------------------------------------
    /// Releases the file object (or the own hierarchy and container), the collision set and the chunks,
    /// and detaches from the parent.
    void Reset();
    /// Loads from a `.him` file with a custom material name (null or empty for none). Fatal on errors.
    void LoadFromFile(const char* himName, const char* custMatName);
    /// Becomes the subtree of source's current chunk under a new root. place (or the identity) is where
    /// the cut-out part's root goes relative to the source's model space.
    void LoadFromHierMeshObjSubtree(HierMeshObj& source, const Matrix4_<float>* place);

    // --- chunks ---------------------------------------------------------------------------------------
    int ChunkCount() const { return m_chunks.N; }
    void SetCurChunk(int chunkIndex);
    /// The position in the chunk array of a chunk the host numbers from 0 (position 0 is the root). The largest
    /// int stays as it is: past the end of every mesh, and no overflow.
    static int PositionOfChunk(int chunkIndex) {
        return chunkIndex < std::numeric_limits<int>::max() ? chunkIndex + 1 : chunkIndex;
    }
    /// The chunk index of a name, or -1 (the root is never found).
    int _GetChunkIdxByName(const char* name) const;
    /// The chunk index of a name; fatal for null and for a name no chunk has.
    int GetChunkIdxByName(const char* name) const;
    const char* GetChunkName() const;
    const Hierarchy* GetHierarchy() const { return m_hier; }
    HIM* File() const { return m_file.get(); }
    const HierMeshChunk& Chunk(int position) const;

    // --- transforms -----------------------------------------------------------------------------------
    /// local = jtm x attach for the current chunk; the chunk and its subtree become stale.
    void SetJTM(const Matrix4_<float>* jtm);
    void SetChunkVisScale(int position, float x, float y, float z);
    void ComputeLTMs();
    void ForceComputingLTMsUpOnly(int position);
    Matrix4_<float> GetChunkLTM();
    Matrix4_<float> GetChunkLTM(int position);

    // --- visibility -----------------------------------------------------------------------------------
    void SetVisibility(int position, int on);
    void SetVisibility(int on) { SetVisibility(m_curChunk, on); }
    int GetVisibility() const;
    /// Chunk indices of every chunk in the subtrees whose root is named name (empty: every chunk).
    int GetChunksInSubtrees(const char* name, int* out, int max) const;
    /// Hides those chunks and records the ones this call hid.
    int HideChunksInSubtrees(const char* name, int* out, int max);

    // --- per-chunk values of the current chunk -------------------------------------------------------
    float GetDarkening() const;
    void SetDarkening(float d);
    float GetChunkMaxVisSphRadius() const;
    void GetChunkCurVisBoundBox(Vector3<float>& min, Vector3<float>& max) const;
    void GetChunkCurVisBoundBox(int position, Vector3<float>& min, Vector3<float>& max) const;

    // --- drawing --------------------------------------------------------------------------------------
    LodsContainer* GetLods() override;
    float GetVisibilityRadius() override;
    float GetMaxVisibleDistance() override;
    int SelectLod(float distance, float* blend) override;
    int GetLodCount() override { return m_maxLodCount; }
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    /// Keeps the prepared diffuse texture (diffuse, overlay, age layers and the marks) for the LOD drawn:
    /// a render target borrowed from the render manager's pools, drawn again when its content key changes.
    void PrepareDiffuse(float priority);
    /// The borrowed target, or null; its pool (-1 for none).
    I_RenderBundle* PreparedTarget() const { return m_preparedBundle; }
    int PreparedPool() const { return m_preparedPool; }
    /// The render manager lent the target to another mesh: forgets it without giving it back.
    void ForgetPreparedTarget();
    /// Hands the prepared target's colour texture to the object and its children again as their cached
    /// diffuse; nothing while no target is held.
    void MaterialChildsUpdate();
    int ChunkPreRender(int position, const Camera* camera);
    int ChunkPreRender(const Camera* camera) { return ChunkPreRender(m_curChunk, camera); }
    /// The smallest recent LOD of the children, 99 when none.
    int MinChildLod() const;
    /// Draws the parts of one collision entry at world (relative to the virtual origin).
    static void DrawCollisionMesh(MeshMaterial_t* external, MeshMaterial_t* internal, const CollBlockRef* entry,
                                  const Matrix4_<float>& world);
    static void RenderGroundMaskList();
    static int GroundMaskListCount();
    static void ClearGroundMaskList();

    // --- hooks, faces and rays -------------------------------------------------------------------------
    int GetHookMatrix(int hook, Matrix4_<float>* out);
    const char* GetHook(int hook);
    int FindHook(const char* name) const;
    int HookIndexToPacked(int flat) const;
    int ChunkFindNearestFace(Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uv);
    int FindNearestFace(int* chunkOut, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uv);
    int FindNearestFace_ChunkCollision(int* chunkOut, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc,
                                       float* uv);
    void ComputeFaceMatrix(Matrix4_<float>* out, int faceCode, int position);
    using MaterialFilter = int (*)(MeshMaterial_t* material);
    int isVisualRayHit(const Vector3<float>& origin, const Vector3<float>& direction, float tmin, float tmax,
                       MaterialFilter filter);

    // --- materials ------------------------------------------------------------------------------------
    MeshMaterial_t* GetMaterial(int index);
    int FindMaterial(const char* name) const;
    void ReplaceMaterial(const char* name, const char* newName);
    void ReplaceMaterial(const char* name, MeshMaterial_t* material);
    void ReplaceMaterial(int index, const char* newName);
    void ReplaceMaterial(int index, MeshMaterial_t* material);
    int SplitMaterialIndex(int flat, int* position, int* local) const;
    Materials& DrawnMaterials() { return m_materials; }

    // --- decals ---------------------------------------------------------------------------------------
    /// A decal placed in model space on surfaceChunk + offset, clipped onto every listed chunk (16-bit
    /// chunk numbers every stride bytes, offset added). 0 when decals are off or full, -1 to -5 for bad
    /// arguments, -6 without a face under it, -7 without an axis, the clipping limits, else the merge's
    /// result. An unknown material code, a chunk outside the object are fatal.
    int applyDecal(uint8_t matCode, float halfWidth, float roll, int mirror, const Matrix4_<float>& place,
                   const Vector3<float>& normal, int surfaceChunk, const void* affected, int affectedCount, int stride,
                   int offset);
    /// Copies the decals of a chunk, in model space, into the grab list; their number.
    int GrabDecalsFromChunk(int position);
    /// Puts the grabbed decals on a chunk of this object; 1 when at least one was put.
    int applyGrabbedDecalsToChunk(int position);
    ObjDecals& Decals() { return m_decals; }

    // --- others ---------------------------------------------------------------------------------------
    /// Attaches a surface-mark list (one reference held; null detaches). Attaching the list already held
    /// changes nothing.
    void SetMarks(Markings* marks);
    Markings* Marks() const { return m_marks.get(); }
    void StoreChunkToSingleMeshObj(MeshObj& target);
    int IsSimilar(const HierMeshObj* other) const;
    int GetCollisionPartBoundBox(const char* partName, Vector3<float>& min, Vector3<float>& max) const;
    bool GetCollisionVertex(unsigned chunk, unsigned part, unsigned vertex, Vector3<float>& out) const;
    CollisionObje& Collision() { return m_collision; }
    int MaterialTotal() const { return m_materialTotal; }
    int HookTotal() const { return m_hookTotal; }
    /// The collision set with the chunk LTMs of its entries (brought up to date) and the chunk names.
    CollisionSubject Subject();

    /// Tests a position against [1, N-1]; fatal outside.
    void TestPosition(int position) const;

private:
    void SetUpChunksFromFile(const char* custMatName);
    void LoadDrawnMaterials(const char* custMatName);
    void SetDiffuseFromContainer(const char* himName);
    void FinishLoading(float collisionRadius);
    void InitCollision(float collisionRadius);
    void ShareSubtreeFarDistances();
    void FitSubtreeRadii();
    void UpdateMostDetailedChunk();
    void ComputeChunk(int position);
    /// Resolves a packed or flat index into (position, local); false when there is no such entry.
    bool ResolveHook(int index, int* position, int* local) const;
    bool ResolveMaterial(int index, int* position, int* local) const;
    int NearestFaceOf(int position, const Matrix4_<float>& loc, float* distSq) const;
    void FaceOutputs(int position, int code, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uv);
    /// The nearest face over the chunk positions eligible admits, with the outputs of the public finders.
    template <class Eligible>
    int NearestFaceAmong(Eligible eligible, int* chunkOut, Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc,
                         float* uv);
    /// The folder the drawn materials are named relative to.
    const char* DrawnMaterialBase() const;
    bool Masked(int position, const uint32_t* hideMask) const;
    void QueueLod(int lodIndex, float blend, int flagMask, int flagValue, const uint32_t* hideMask,
                  const Matrix4_<float>& object);
    void DrawCollisions(const Matrix4_<float>& object);
    uint32_t PreparedKey(I_Texture* const layers[3], float aging) const;
    void FillPrepared(MeshMaterial_t* material, float aging);
    void GiveBackPrepared();
    void DrawDecals(int lodIndex, float mip, const uint32_t* hideMask, const Matrix4_<float>& object);
    int ClipGrabbedDecal(int position, const DecalRecord& grabbedRecord);

    Ref<HIM> m_file;
    std::unique_ptr<LodsContainer> m_ownLods;
    Materials m_materials;
    Ref<Markings> m_marks;
    I_RenderBundle* m_preparedBundle = nullptr;
    int m_preparedPool = -1;
    uint32_t m_preparedKey = 0;
    int m_maxLodCount = 0;
    int m_mostDetailed = 1;
    int m_curChunk = 1;
    float m_visRadius = 0.0f;
    const Hierarchy* m_hier = nullptr;
    std::unique_ptr<Hierarchy> m_ownHier;
    CollisionObje m_collision;
    ObjDecals m_decals;
    Array<Matrix4_<float>> m_decalMatrices{"HierMesh:decal matrices"};
    Array<HierMeshChunk> m_chunks{"HierMesh:chunks"};
    Array<Matrix4_<float>> m_ltms{"HierMesh:ltms"};
    int m_materialTotal = 0;
    int m_hookTotal = 0;
    int m_ltmState = 0;
    Array<uint8_t> m_chunkFlags{"HierMesh:chunk flags"};
};

}  // namespace corelib
