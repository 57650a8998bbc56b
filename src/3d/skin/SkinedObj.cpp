// Skinned objects: loading, linked skins, bone updates, visibility and the skinning palette.
#include "3d/skin/SkinedObj.h"

#include "3d/mesh/LODMesh.h"
#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"
#include "render/RenderSettings.h"

#include <cmath>
#include <memory>

namespace corelib {

namespace {

// Ties a skeleton, a skin bound to it, further linked skins and a collision set into one drawable
// figure. In each frame PreRender prepares the linked skins at the figure's place; Render then
// tests the distance, refreshes the bones, culls by a sphere, builds the palette and draws its own
// mesh followed by the linked ones. The object-space bone matrices feed the palette, the hooks and
// the collision subject alike. clear undoes a load and serves failed loads and destruction too.
CppClass g_skinedClass("SkinedObj");
WrapClass g_skinedWrap("dornel.core.SMesh");

constexpr int kFirstLinkedRoom = 4;

/// The placement as a matrix: the location's rotation with a translation.
Matrix4_<float> placementMatrix(const ObjLoc& loc, const Vector3<float>& translation) {
    Matrix4_<float> m = loc.rotation;
    // The fourth column is forced to 0, 0, 0, 1, so whatever the location's matrix holds there
    // cannot reach the palette.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    m.replaceTranslation(translation);
    return m;
}

Vector3<float> relativeToCamera(const Vector3<double>& world) {
    // Subtracted in double and narrowed afterwards. With an origin at 100000000, a position of
    // 100000000.25 gives 0.25; narrowed first, the fraction would be lost.
    return Vector3<float>(static_cast<float>(world.x - Cam.virtOrigin.x), static_cast<float>(world.y - Cam.virtOrigin.y),
                          static_cast<float>(world.z - Cam.virtOrigin.z));
}

float distanceSq(const Vector3<float>& a, const Vector3<float>& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

SkinedObj::SkinedObj() : m_linkedSkins(kFirstLinkedRoom) {
    // A skinned object reports LOD 0 while it is prepared: its bones follow every channel.
    recordLod(0, 0.0f);
}

SkinedObj::~SkinedObj() noexcept(false) {
    clear();
}

CppClass* SkinedObj::GetCppClass() const {
    return &g_skinedClass;
}

WrapClass* SkinedObj::GetWrapClass() const {
    return &g_skinedWrap;
}

void SkinedObj::clear() {
    // The linked skins go first: they point back to this object without holding a reference, and
    // are bound to its skeleton.
    for (int i = 0; i < m_linkedSkins.used(); ++i) {
        GObj::UnlinkB(m_linkedSkins[i]);
    }
    m_linkedSkins.clear();
    Reset();
    m_collision.Reset();
    // Comes after both resets because the mesh geometry and the collision chunks were set up from
    // this skin. The exchange empties the member before the reference is given back.
    GObj::UnlinkB(std::exchange(m_skin, nullptr));
    SetSkeleton(nullptr);
    m_radius = 0.0f;
    m_radiusScale = 1.0f;
    for (float& v : m_radiusScaleVec) {
        v = 1.0f;
    }
}

int SkinedObj::Load(const char* skeletonName, const char* skinName) {
    try {
        clear();
        loadParts(skeletonName, skinName);
    } catch (...) {
        // Parts loaded before the error are given back, so a failed load leaves an empty object.
        clear();
        return 0;
    }
    return 1;
}

void SkinedObj::loadParts(const char* skeletonName, const char* skinName) {
    if (!skeletonName || !skeletonName[0]) {
        INTERNAL_ERROR("Missing filename of skeleton '%s'", skeletonName ? skeletonName : "");
    }
    FObj* object = FObj::Get(skeletonName);
    Ref<Skeleton> skeleton = Ref<Skeleton>::adopt(dynamic_cast<Skeleton*>(object));
    if (!skeleton) {
        // Reached with an object when the name led to some other class; the reference from Get
        // still has to be returned.
        GObj::UnlinkB(object);
        CoreERROR("Can't load skeleton '%s'", skeletonName);
    }
    m_skin = skinName && skinName[0] ? LoadBoundSkin(skinName, skeleton.get()) : nullptr;
    if (!m_skin) {
        CoreERROR("Can't create skin '%s:%s'", skeletonName, skinName ? skinName : "");
    }
    SetGeometry(m_skin);
    // SetSkeleton takes its own reference; the local one ends with this method.
    SetSkeleton(skeleton.get());
    m_radius = m_skin->maxRadius;
    for (int i = 0; i < m_skin->GetLodCount(); ++i) {
        // The geometry is shared, so this reaches other objects using it, but each load writes the
        // same maxRadius.
        m_skin->GetLod(i)->radius = m_radius;
    }
    PrepareSkinDrawing(*this, *m_skin, skinName);
    // Must follow SetSkeleton, since the number of chunks is the bone count.
    setUpCollision();
}

void SkinedObj::setUpCollision() {
    const int bones = bonesCount();
    Array<const CollBlock*> blocks("SkinedObj:collision");
    blocks.Alloc(bones);
    for (int b = 0; b < bones; ++b) {
        // Keeps the array indexed by bone: with 40 bones and 30 slots, entries 30 to 39 are null.
        blocks[b] = b < m_skin->collisionSlots.N ? m_skin->collisionSlots[b].block : nullptr;
    }
    m_collision.InitFromChunks(kCollisionRadius, blocks.data, bones);
}

CollisionSubject SkinedObj::Subject() {
    CollisionSubject subject;
    subject.set = &m_collision;
    // The subject only borrows from this object, so it must not be used after the object is
    // cleared or destroyed.
    subject.chunkMatrices = BoneMatrices().data();
    subject.owner = this;
    subject.chunkName = [](const void* owner, int entry) -> const char* {
        return static_cast<const SkinedObj*>(owner)->boneGetName(entry);
    };
    return subject;
}

void PrepareSkinDrawing(MeshObj& object, Skin& skin, const char* baseName) {
    if (!useRender()) {
        return;
    }
    // Built once per skin and then shared by the objects that draw it.
    if (!skin.lodsContainer) {
        auto container = std::make_unique<LodsContainer>();
        Skin* geometries[2] = {nullptr, &skin};
        container->Build(baseName, 2, geometries);
        container->Register();
        // Let go only after Build and Register came through; an exception in either still frees
        // the container.
        skin.lodsContainer = container.release();
    }
    LodsContainer& container = *skin.lodsContainer;
    object.FileMaterials().LoadFromNames(skin.materialsNames);
    Materials& drawn = object.DrawnMaterials();
    drawn.resize(container.MaterialCount());
    for (int i = 0; i < container.MaterialCount(); ++i) {
        if (drawn.Get(i) != container.Material(i)) {
            drawn.Set(i, container.Material(i));
        }
    }
    // The flag depends on the materials set above, so it comes last.
    drawn.UpdateBlendedFlag();
}

int SkinedObj::linkSkin(const char* skinName) {
    if (!skinName || !skinName[0]) {
        INTERNAL_ERROR("Missing filename of linked skin '%s'", skinName ? skinName : "");
    }
    if (!m_skin || !GetSkeleton()) {
        INTERNAL_ERROR("Mesh or Skeleton of SkinedObj is not set, can't load linked skin '%s'", skinName);
    }
    auto* linked = new LinkedSkinObj(this);
    try {
        linked->Load(skinName);
    } catch (...) {
        // Gives back the new object's own reference; it was not yet in the list, so nothing else
        // has to be undone.
        linked->Unlink();
        return -1;
    }
    const int index = m_linkedSkins.append(linked);
    const float linkedRadius = linked->GetSkin()->maxRadius;
    // The sphere only ever grows here. With an own radius of 2 and a linked one of 3, the scale
    // becomes 1.5 and the visibility radius 2 * 1.5 = 3.
    if (linkedRadius > m_radius) {
        m_radius = linkedRadius;
        m_radiusScale = m_skin->maxRadius > 0.0f ? m_radius / m_skin->maxRadius : 1.0f;
        for (float& v : m_radiusScaleVec) {
            v = m_radiusScale;
        }
    }
    return index;
}

LodsContainer* SkinedObj::GetLods() {
    return m_skin ? m_skin->lodsContainer : nullptr;
}

int SkinedObj::PreRender() {
    MeshObj::PreRender();
    for (int i = 0; i < m_linkedSkins.used(); ++i) {
        m_linkedSkins[i]->PrepareAt(m_loc);
    }
    return 1;
}

void SkinedObj::Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) {
    if ((g_cachedTexFlags & kTexNoSkin) || !m_skin || !GetSkeleton()) {
        return;
    }
    RefreshLocationMatrix();
    const Vector3<float> at = relativeToCamera(m_loc.pos);
    const Matrix4_<float> world = placementMatrix(m_loc, at);
    const float d2 = distanceSq(at, relativeToCamera(Cam.pos));
    if (d2 > static_cast<float>(m_renderDistSq)) {
        return;
    }
    // Has to run before the sphere test, which uses the radius scale that bonesUpdate sets. Beyond
    // the update distance the figure keeps its last pose, apart from the first time through.
    if (d2 < static_cast<float>(m_updateBonesDistSq) || !m_bonesComputedOnce) {
        m_bonesComputedOnce = true;
        bonesUpdate(false);
    }
    const float center[3] = {at.x, at.y, at.z};
    if (clipper && !clipper->IsSphereVisibleRel(center, GetSkinVisibilityRadius())) {
        return;
    }
    buildPalette(world);
    // Culled once, above, with the radius that follows the figure: the mesh drawing culls nothing more.
    // Nothing may join the instance array between the palette and the last linked skin.
    MeshObj::Render(nullptr, flagMask, flagValue, nullptr);
    drawLinkedSkins(flagMask, flagValue);
}

void SkinedObj::drawLinkedSkins(int flagMask, int flagValue) {
    for (int i = 0; i < m_linkedSkins.used(); ++i) {
        if (m_linkedSkins[i]->visible) {
            m_linkedSkins[i]->DrawAt(m_loc, flagMask, flagValue);
        }
    }
}

void SkinedObj::buildPalette(const Matrix4_<float>& world) const {
    const int bones = bonesCount();
    ArrayDynamic<Matrix4_<float>>& palette = SkinPalette();
    palette.resize(static_cast<unsigned>(bones));
    const TArray<MatrixSse_t>& objectSpace = BoneMatrices();
    MeshDrawHooks& hooks = meshDrawHooks();
    for (int i = 0; i < bones; ++i) {
        Matrix4_<float> bone;
        // The skin stores two matrices per bone and the first of each pair is used here: bone 3
        // reads entry 6.
        bone.mulOrthonormalized(objectSpace[i], m_skin->boneMatrices[2 * i]);
        Matrix4_<float>& entry = palette[static_cast<unsigned>(i)];
        entry.mulOrthonormalized(world, bone);
        if (hooks.appendInstanceMatrix) {
            hooks.appendInstanceMatrix(entry);
        }
    }
}

void SkinedObj::bonesUpdate(bool forced) {
    if (!useRender() || !BonesDirty()) {
        return;
    }
    const int lod = lastRenderLod();
    // A negative LOD stops the update unless it is forced.
    if (lod < 0 && !forced) {
        return;
    }
    // From kBaseOnlyLod on, only the base channel is blended. The radius follows afterwards
    // because it reads the new root position.
    UpdateBones(lod >= kBaseOnlyLod);
    updateRadiusScale();
}

void SkinedObj::updateRadiusScale() {
    if (!m_skin || m_skin->maxRadius <= 0.0f) {
        return;
    }
    // Multiplied by maxRadius again, this gives root displacement plus m_radius. With displacement
    // 1, m_radius 3 and maxRadius 2 the scale is 2 and the sphere's radius 4.
    m_radiusScale = (RootDisplacement() + m_radius) / m_skin->maxRadius;
    for (float& v : m_radiusScaleVec) {
        v = m_radiusScale;
    }
}

float SkinedObj::GetSkinVisibilityRadius() const {
    return m_skin ? m_skin->maxRadius * m_radiusScale : 0.0f;
}

void SkinedObj::GetBoundBox(float min[3], float max[3]) const {
    // The box comes from the stored geometry of LOD 0 and does not follow the pose.
    const SkinLOD* first = m_skin ? m_skin->GetLod(0) : nullptr;
    for (int i = 0; i < 3; ++i) {
        min[i] = first ? first->boxMin[i] : 0.0f;
        max[i] = first ? first->boxMax[i] : 0.0f;
    }
}

int SkinedObj::ComputeFaceMatrix(Matrix4_<float>* out, int) const {
    out->setIdentity();
    return 0;
}

int SkinedObj::GetHookMatrix(int hookIndex, Matrix4_<float>* out) const {
    if (!m_skin || hookIndex < 0 || hookIndex >= m_skin->hooks.N) {
        return 0;
    }
    if (m_skin->framesType != Skin::kSingle) {
        INTERNAL_ERROR("Hooks for morphs not supported");
    }
    const Matrix4_<float>& hook = m_skin->hookMatrices[hookIndex];
    const int bone = m_skin->hooks[hookIndex].bone;
    // A hook without a valid bone is taken as fixed to the object, and its own matrix is the
    // answer.
    if (bone >= 0 && bone < bonesCount()) {
        out->mul(BoneMatrices()[bone], hook);
    } else {
        *out = hook;
    }
    return 1;
}

void SkinedObj::setRenderDist(int d) {
    // Kept squared to match the test in Render. 50000 would square to 2500000000, above the int
    // range, so INT_MAX is stored.
    m_renderDistSq = SaturatedSquare(d);
}

void SkinedObj::setUpdateBonesDist(int d) {
    // With 0 the distance test in Render never passes, which leaves only its first-time update.
    m_updateBonesDistSq = SaturatedSquare(d);
}

}  // namespace corelib
