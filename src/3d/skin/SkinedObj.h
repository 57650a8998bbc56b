#pragma once
/// A skinned object: one `.msh` geometry bound to one `.ske` skeleton, animated through the blender of its
/// SkeletonAnimator (the host's animation, channel and bone operations), optionally carrying further skins
/// on the same bones.
///
/// The host lists it on the render world's dynamic skinned list, advances its animation with animUpdate
/// and prepares it (PreRender) itself; Render recomputes the bones when they changed and the camera is
/// within the bone-update distance (or at the first draw), culls the visibility sphere (the geometry's
/// radius grown by the figure's displacement), appends the skinning palette (one matrix a bone) to the
/// frame's instance array and draws the geometry and each visible linked skin as single meshes with that
/// range. Bones are recomputed only while a render context exists. The personal collision set has one
/// entry per bone, placed by the bone's last object matrix. Host (render) thread only.

#include "3d/collision/CollisionMan.h"
#include "3d/collision/CollisionObje.h"
#include "3d/mesh/MeshObj.h"
#include "3d/skin/LinkedSkinObj.h"
#include "3d/skin/SkeletonAnimator.h"
#include "core/Array.h"

namespace corelib {

class Skin;

class SkinedObj : public MeshObj, public SkeletonAnimator {
public:
    static constexpr int kDefaultRenderDistSq = 40000;
    static constexpr int kDefaultUpdateBonesDistSq = 10000;
    /// The personal collision radius the host reads.
    static constexpr float kCollisionRadius = 3.0f;
    /// LODs from this one on blend the base channel only.
    static constexpr int kBaseOnlyLod = 3;

    SkinedObj();
    ~SkinedObj() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// 1 when the skeleton and the geometry bound to it loaded; 0 after a fatal error (logged).
    int Load(const char* skeletonName, const char* skinName);
    /// The index of a new linked skin, or -1 when it could not be loaded. A missing name, or an object not
    /// loaded yet, is an error raised to the caller.
    int linkSkin(const char* skinName);
    int LinkedSkinsCount() const { return m_linkedSkins.used(); }
    /// Linked skin i, or null.
    LinkedSkinObj* LinkedSkin(int i) const { return i >= 0 && i < m_linkedSkins.used() ? m_linkedSkins[i] : nullptr; }

    /// The geometry's container, which every object on it shares.
    LodsContainer* GetLods() override;
    int PreRender() override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;

    /// The first LOD's box, not scaled; zeros without a geometry.
    void GetBoundBox(float min[3], float max[3]) const;
    /// The identity; answers 0 (faces of a skinned object have no fixed frame).
    int ComputeFaceMatrix(Matrix4_<float>* out, int faceCode) const;
    /// The hook's matrix, followed by its bone's object matrix when it hangs on a bone; 0 for an index
    /// outside the hooks.
    int GetHookMatrix(int hookIndex, Matrix4_<float>* out) const;
    /// The geometry's radius times the radius scale.
    float GetSkinVisibilityRadius() const;
    /// Always -1: no face of a skinned object can be found for a hook.
    int FindFace(const Matrix4_<float>& place, const Matrix4_<float>& hook) const { return -1; }

    /// Recomputes the pose and the bone matrices when they changed (and a render context exists), then
    /// the radius scale.
    void bonesUpdate(bool forced);

    /// Squared distances; a distance whose square passes the int range saturates.
    void setRenderDist(int d);
    void setUpdateBonesDist(int d);
    int renderDistSq() const { return m_renderDistSq; }
    int updateBonesDistSq() const { return m_updateBonesDistSq; }

    /// The personal collision set: one entry per bone, with the geometry's block of that bone.
    CollisionObje& Collision() { return m_collision; }
    /// The set with the bones' object matrices placing its entries and the bone names as chunk names.
    CollisionSubject Subject();

    Skin* GetSkin() const { return m_skin; }
    float radius() const { return m_radius; }
    float radiusScale() const { return m_radiusScale; }

private:
    void clear();
    void loadParts(const char* skeletonName, const char* skinName);
    void updateRadiusScale();
    void setUpCollision();
    void buildPalette(const Matrix4_<float>& world) const;
    void drawLinkedSkins(int flagMask, int flagValue);

    float m_radius = 0.0f;
    float m_radiusScaleVec[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_radiusScale = 1.0f;
    TArray<LinkedSkinObj*> m_linkedSkins;
    int m_renderDistSq = kDefaultRenderDistSq;
    int m_updateBonesDistSq = kDefaultUpdateBonesDistSq;
    bool m_bonesComputedOnce = false;
    Skin* m_skin = nullptr;
    CollisionObje m_collision;
};

/// The geometry of name bound to skeleton, with one reference, or null when it cannot be loaded. A
/// geometry loaded earlier for other bones, or without any, is a fatal error.
Skin* LoadBoundSkin(const char* name, Skeleton* skeleton);

/// With a render context: the geometry's shared LOD container (built on first use, under baseName) and the
/// object's material slots from it.
void PrepareSkinDrawing(MeshObj& object, Skin& skin, const char* baseName);

/// The square of a distance, saturated to the int range.
int SaturatedSquare(int d);

}  // namespace corelib
