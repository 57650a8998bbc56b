#pragma once
/// The shared file object of a mesh geometry file (`.msh`, class "SkinTL"): its LODs (finest first), the
/// file's distinct material names, hooks, bone transforms for a skinned geometry, collision blocks and the
/// height-map mesh built on demand.
///
/// Made and loaded through `FObj::Get`; shared by every mesh that names the path. A user that binds the
/// geometry to a skeleton stores it in `skeleton` through the creation hook of `FObj::Get` before `Load`
/// runs (`BindSkeletonOnCreate`); the geometry then keeps one reference to it. `Load` reads the file in
/// text or binary form, answers 0 on any error (logged) and 1 otherwise. Material names are filled only
/// while a render context exists; everything else loads without one. Render thread only; no lock of its own.

#include "3d/mesh/MeshGeomTypes.h"
#include "3d/mesh/SkinLOD.h"
#include "core/Array.h"
#include "core/FObj.h"
#include "core/Matrix4.h"
#include "render/MaterialsNames.h"

namespace corelib {

struct CollBlock;
class HeightMapMesh;
class LodsContainer;
class SectFile;
class Skeleton;

/// One collision block of the geometry (null when the collision code is absent or the slot is empty).
class CollisionSlot {
public:
    CollisionSlot() = default;
    ~CollisionSlot();
    CollisionSlot(const CollisionSlot&) = delete;
    CollisionSlot& operator=(const CollisionSlot&) = delete;
    /// Replaces the block by a reset one.
    void Reset();
    CollBlock* block = nullptr;
};

class Skin : public FObj {
public:
    enum FramesType : int { kSingle = 0, kAnimation = 1, kMorph = 2 };
    static constexpr float kOpenFarDistance = 90000.0f;

    Skin();
    ~Skin() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    int Load() override;

    /// The creation hook of FObj::Get that binds a new geometry to the skeleton given as argument.
    static void BindSkeletonOnCreate(FObj* object, void* skeleton);

    /// The first hook whose name equals name ignoring case, or -1.
    int FindHook(const char* name) const;
    int GetLodCount() const { return lodArray.N; }
    /// LOD i, or null outside the LODs.
    SkinLOD* GetLod(int i) { return i >= 0 && i < lodArray.N ? &lodArray[i] : nullptr; }
    const SkinLOD* GetLod(int i) const { return i >= 0 && i < lodArray.N ? &lodArray[i] : nullptr; }

    /// The LOD for a camera distance (the forced LOD of the settings first), or -1; blend gets the position
    /// between the previous LOD's distance and this one's.
    int SelectLod(float distance, float* blend) const;
    int GetLodIndex(float distance) const;
    /// Recomputes every LOD's effective far distance from the statics-detail setting.
    void UpdateLodDistances();
    /// Clips a decal on LODs 0 to 2 into the decal lists, one record each (Part of the record: LOD, first
    /// and counts). 1 when done, 0 when the first LOD took nothing, -101 / -102 on overflow.
    int BuildDecal(const Matrix4_<float>& frame, const Matrix4_<float>& texture, float size, bool mirror,
                   const struct DecalLodRecord& recordTemplate);
    /// The matrix of a hook; the identity for an index outside the hooks. Morphing meshes are refused.
    void GetHookMatrix(int hookIndex, Matrix4_<float>* out) const;
    /// Builds the height-map mesh; fatal when it exists, when the geometry is not a single-frame rigid one
    /// or when nothing was built.
    void createHMM();

    LodsContainer* lodsContainer = nullptr;
    int firstHookIsGroundLevel = 0;
    Skeleton* skeleton = nullptr;
    int framesType = kSingle;
    /// Two per skeleton bone: 2b the inverse of bone b's root transform, 2b + 1 the transform.
    Array<Matrix4_<float>> boneMatrices;
    Array<HookData> hooks;
    Array<Matrix4_<float>> hookMatrices;
    MaterialsNames materialsNames;
    Array<SkinLOD> lodArray;
    float farDistanceBase = -1.0f;
    float maxRadius = 0.0f;
    int staticsFlag = 0;
    Array<CollisionSlot> collisionSlots;
    HeightMapMesh* hmm = nullptr;

private:
    void DestroyHeightMap();
    friend class SkinLoader;
};

}  // namespace corelib
