// The single mesh in a frame: preparation, LOD choice, instance data, queued entries, boxes, the ground
// mask queue and the light glares of its attached lights.
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshPreRenderEvent.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/SIM.h"
#include "3d/mesh/Skin.h"
#include "3d/mesh/StaticsStorage.h"
#include "3d/skeleton/Skeleton.h"
#include "context/Context.h"
#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "render/DebugSphere.h"
#include "render/I_Clipper.h"
#include "render/LightSource_Point.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/StrSafe.h"

#include <cmath>
#include <cstring>

namespace corelib {

// Constant initialisation makes the event usable before dynamic initialisers run, so a static
// constructor in another file can already subscribe.
constinit event<const MeshPreRenderInfo*> g_MeshPreRenderEvent;

// The info lives on this stack frame and points at the caller's matrix, so a listener that needs
// either after it returns must copy the values.
void RaiseMeshPreRender(LightedMesh* object, int kind, const Matrix4_<float>& matrix) {
    if (g_MeshPreRenderEvent.size() > 0) {
        const MeshPreRenderInfo info{object, kind, &matrix};
        g_MeshPreRenderEvent.raise(&info);
    }
}

namespace {

constexpr float kGlareIntensity = 3.0f;
constexpr float kGlareSize = 0.1f;
constexpr float kColourScale = 255.0f;
constexpr int kGlareSpriteMode = 0;
constexpr const char* kGlareMaterial = "$core/effects/sunglare/lightglare.mma LightZ";
constexpr const char* kCollisionSphereMaterial = "$core/3do/materials/collision.mma SM";
constexpr const char* kCollisionExternalMaterial = "$core/3do/materials/collision.mma M";
constexpr const char* kCollisionInternalMaterial = "$core/3do/materials/collision.mma MI";
constexpr uint32_t kMaskSelects = 0x80000000u;
constexpr double kBoxShrink = 0.9;
constexpr double kGroundBoxHeight = 0.8;
constexpr double kGroundBoxDrop = 0.5;
constexpr double kSmallestBox = 1e-6;

// A queue entry stands for one reference on object, taken with Link when it is pushed and given
// back by ClearGroundMaskList. The position is in world coordinates, while the matrix has its
// translation relative to Cam.virtOrigin.
struct GroundMeshInfo {
    MeshObj* object;
    double position[3];
    float yaw, pitch, roll;
    Matrix4_<float> matrix;
};

ArrayDynamic<GroundMeshInfo>& groundMaskQueue() {
    static ArrayDynamic<GroundMeshInfo> queue;
    return queue;
}

/// The pass of the current technique of a material, or null.
MatPainterPass* currentPass(MeshMaterial_t* material) {
    return material ? material->GetCurrentPass() : nullptr;
}

bool passBlends(MatPainterPass* pass) {
    return pass->GetDrawBucket() == kBucketBlended;
}

bool hasMacro(MatPainterPass* pass, bool instancing) {
    return instancing ? pass->instancing : pass->boneArray;
}

// Scales the three axis rows and leaves the translation in m[12] to m[14] alone, so the object
// grows around its own origin. The fourth column is multiplied too, so per-instance values kept
// there must be written after this call.
void scaleRows(Matrix4_<float>& m, const Scaler& s) {
    const float axes[3] = {s.x, s.y, s.z};
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 4; ++k) {
            m.m[4 * row + k] *= axes[row];
        }
    }
}

/// The light-glare and collision debug materials, taken once and kept until the device goes (their painters
/// belong to it).
class DebugMaterials : public accessorContext {
public:
    static constexpr int kPriority = 51;
    enum Slot { kGlare, kSphere, kExternal, kInternal, kSlots };

    DebugMaterials() : accessorContext(kPriority) {
        node().target = this;
        node().release = OnRelease;
    }
    ~DebugMaterials() override { Release(); }

    // Loads a slot on first request. An object of another type is unlinked again and the slot
    // stays null, so the next call retries. After a release the slots are empty, and the next
    // request loads the material anew.
    MeshMaterial_t* Get(Slot slot, const char* name) {
        if (!m_slots[slot]) {
            FObj* object = FObj::Get(name);
            m_slots[slot] = dynamic_cast<MeshMaterial_t*>(object);
            if (!m_slots[slot]) {
                GObj::UnlinkB(object);
            }
            Register();
        }
        return m_slots[slot];
    }

private:
    // Both the device callback and the destructor come here; clearing each slot keeps the second
    // call from unlinking the same material twice.
    void Release() {
        for (MeshMaterial_t*& m : m_slots) {
            GObj::UnlinkB(m);
            m = nullptr;
        }
    }
    static void OnRelease(void* self) { static_cast<DebugMaterials*>(self)->Release(); }

    MeshMaterial_t* m_slots[kSlots] = {};
};

DebugMaterials& debugMaterials() {
    static DebugMaterials kept;
    return kept;
}

// Draws a sprite for each light of the chain whose intensity is above 3; a light at exactly 3 gets
// none. The material is fetched and the sprite batch opened at the first such light, so a mesh
// with only dim lights costs just the walk.
void DrawLightGlares(LightSource_Point* chain) {
    MeshMaterial_t* material = nullptr;
    for (LightSource_Point* light = chain; light; light = light->next) {
        if (!(light->intensity > kGlareIntensity)) {
            continue;
        }
        if (!material) {
            material = debugMaterials().Get(DebugMaterials::kGlare, kGlareMaterial);
            if (!material || !context) {
                break;
            }
            Context::drawBeginSprites(kGlareSpriteMode, material->Queued());
        }
        light->renderPosition.set(static_cast<float>(light->position.x - Cam.virtOrigin.x),
                                  static_cast<float>(light->position.y - Cam.virtOrigin.y),
                                  static_cast<float>(light->position.z - Cam.virtOrigin.z));
        const uint32_t colour = context->colorRGBA(light->color.x * kColourScale, light->color.y * kColourScale,
                                                   light->color.z * kColourScale, kColourScale);
        // The sprite grows with the reach of the light: a range of 50 gives a size of 5 both ways.
        const float size = kGlareSize * light->range;
        Context::drawPushSprite(light->renderPosition.x, light->renderPosition.y, light->renderPosition.z, size, size,
                                colour, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr);
    }
}


}  // namespace

// Render appends to this list and ClearGroundMaskList empties it, together with the ground-mask
// queue.
ArrayDynamic<LightSource_Point*>& MeshObj::FrameLights() {
    static ArrayDynamic<LightSource_Point*> lights;
    return lights;
}

Matrix4_<float> MeshObj::InstanceMatrix() const {
    Matrix4_<float> m = m_loc.rotation;
    // A supplied matrix is taken as it is. The ones in the ground-mask queue already contain the
    // scale, and applying it again would turn a scale of 2 into 4.
    if (m_loc.rotationValid != kLocationMatrixSupplied) {
        scaleRows(m, m_scale);
    }
    return m;
}

int MeshObj::PreRender() {
    markFrame();
    RefreshTranslation();
    // Comes before the geometry test so that an object without a mesh still shows the glares of
    // its lights.
    DrawLightGlares(m_lights);
    if (!m_geometry) {
        return 1;
    }
    // Only the index is wanted here; Render chooses again and asks for the blend as well.
    const int lodIndex = m_geometry->SelectLod(CameraDistance(), nullptr);
    LodsContainer* container = GetLods();
    LODMesh* lod = container ? container->GetLod(lodIndex) : nullptr;
    if (!lod) {
        return 1;
    }
    const Matrix4_<float> matrix = InstanceMatrix();
    RaiseMeshPreRender(this, 0, matrix);
    // One ground-mask material in the LOD is enough to queue the mesh. The reference taken here
    // keeps the raw pointer in the entry valid until ClearGroundMaskList, even if the owner lets
    // go of the mesh in the meantime.
    if (lod->flagsOr & kMatGroundMask) {
        Link();
        GroundMeshInfo entry{this, {m_loc.pos.x, m_loc.pos.y, m_loc.pos.z}, m_loc.ypr.x, m_loc.ypr.y, m_loc.ypr.z,
                             matrix};
        groundMaskQueue().push_back(entry);
    }
    return 1;
}

// Spheres and collision meshes are switched by separate bits, and both need a positive radius and
// at least one part. Of the collision entries only the first is drawn.
void MeshObj::DrawCollisions() {
    if (!(g_drawCollisions & (kDrawCollisionSpheres | kDrawCollisionMeshes)) || !(m_collision.radius > 0.0f) ||
        !m_collision.HasParts()) {
        return;
    }
    DebugMaterials& kept = debugMaterials();
    MeshMaterial_t* sphere = nullptr;
    if ((g_drawCollisions & kDrawCollisionSpheres) &&
        (sphere = kept.Get(DebugMaterials::kSphere, kCollisionSphereMaterial)) != nullptr) {
        DrawDebugSphere(sphere->Queued(), m_loc.rotation, m_collision.radius);
    }
    if (!(g_drawCollisions & kDrawCollisionMeshes) || m_collision.entries.N == 0) {
        return;
    }
    const CollBlockRef& entry = m_collision.entries[0];
    // The comparison is strict: a mask of exactly 0x80000000 draws nothing, while 0x80000001 does.
    // One of the two masks is enough.
    if (entry.maskExternal > kMaskSelects || entry.maskInternal > kMaskSelects) {
        HierMeshObj::DrawCollisionMesh(kept.Get(DebugMaterials::kExternal, kCollisionExternalMaterial),
                                       kept.Get(DebugMaterials::kInternal, kCollisionInternalMaterial), &entry,
                                       m_loc.rotation);
    }
}

// All entries of the LOD share one instance matrix, so the first opaque entry without a ground
// mask decides what goes into its fourth column. If that pass has neither macro, or no such entry
// exists, the matrix stays as it was.
void MeshObj::DecideInstanceValues(LODMesh& lod, Matrix4_<float>& instance) const {
    for (const LODMesh::Entry& entry : lod.entries) {
        MeshMaterial_t* material = m_drawnMaterials.Get(entry.material);
        MatPainterPass* pass = currentPass(material);
        if (!pass || pass->GetDrawBucket() != kBucketOpaque || (material->flags & kMatGroundMask)) {
            continue;
        }
        if (hasMacro(pass, true)) {
            // Adding the virtual origin back gives the world position, so the variation stays with
            // the object when the origin moves.
            instance.m[7] = PositionVariation(instance.m[12] + Cam.virtOrigin.x, instance.m[13] + Cam.virtOrigin.y);
        } else if (hasMacro(pass, false)) {
            instance.m[3] = instance.m[7] = instance.m[11] = 1.0f;
        }
        return;
    }
}

// Turns an object matrix into the matrix of the box that replaces the last LOD, sized from that
// LOD's bounds. It works in place and may have lowered the translation before it returns false, so
// a caller must not use the matrix after a failure.
bool MeshObj::BoxInstance(Matrix4_<float>& placement) const {
    const SkinLOD* last = m_geometry ? m_geometry->GetLod(m_geometry->GetLodCount() - 1) : nullptr;
    if (!last) {
        return false;
    }
    const double width = static_cast<double>(last->boxMax[0]) - last->boxMin[0];
    const double depth = static_cast<double>(last->boxMax[1]) - last->boxMin[1];
    double height = last->boxMax[2];
    // Only the first hook is tested. With the box top at 10 and the hook at height 2, the height
    // becomes 8 x 0.8 = 6.4, later shrunk to 5.76, and the box moves down by 4. Without the hook
    // the height is the top itself, 10, shrunk to 9.
    if (m_geometry->hooks.N > 0 && Str_SameNoCase(m_geometry->hooks[0].name, "ground_level")) {
        const double ground = m_geometry->hookMatrices[0].m[14];
        height = (last->boxMax[2] - ground) * kGroundBoxHeight;
        placement.m[14] -= static_cast<float>((last->boxMax[2] - ground) * kGroundBoxDrop);
    }
    const double sx = width * kBoxShrink, sy = depth * kBoxShrink, sz = height * kBoxShrink;
    // Refuses flat boxes and also negative extents, such as a mesh whose top lies below its origin
    // or its ground hook.
    if (sx < kSmallestBox || sy < kSmallestBox || sz < kSmallestBox) {
        return false;
    }
    const double axes[3] = {sx, sy, sz};
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 4; ++k) {
            placement.m[4 * row + k] = static_cast<float>(placement.m[4 * row + k] * axes[row]);
        }
    }
    // The container is used without a test, so callers must already have got one from GetLods, as
    // Render and GetBoxLodInstance do. The two values are stored after the scaling loop because it
    // multiplies the fourth column as well.
    const LodsContainer* container = const_cast<MeshObj*>(this)->GetLods();
    placement.m[3] = container->boxValues[0];
    placement.m[7] = container->boxValues[1];
    return true;
}

// On entry placement must hold the object's matrix; on success it holds the box's. Null means that
// the last LOD is not a boneless box or that the box has no usable size.
void* MeshObj::GetBoxLodInstance(Matrix4_<float>* placement) {
    LodsContainer* container = GetLods();
    if (!container || !m_geometry || !placement) {
        return nullptr;
    }
    LODMesh* lod = container->GetLod(m_geometry->GetLodCount() - 1);
    if (!lod || !lod->boxFlag || lod->boneFlag || !BoxInstance(*placement)) {
        return nullptr;
    }
    return lod->GetSingleEntry();
}

void MeshObj::DrawBox(LODMesh& lod) {
    MeshDrawHooks& hooks = meshDrawHooks();
    MeshMaterial_t* material = GetStaticsStorage().boxMaterial;
    Matrix4_<float> instance = m_loc.rotation;
    if (!material || !currentPass(material) || !hooks.appendInstanceMatrix || !BoxInstance(instance) ||
        lod.entries.empty()) {
        return;
    }
    hooks.appendInstanceMatrix(instance);
    if (!material->EnsureQueued()) {
        return;
    }
    material->AddPendingObject(&lod.entries[0]);
    lod.entries[0].boxInstances.push_back(instance);
}

// Sends each entry of the LOD down one of two ways: opaque ones are queued with their range of
// instance matrices, blended ones are handed over group by group with a view matrix of their own.
void MeshObj::QueueEntries(LODMesh& lod, int lodIndex, float mip, int instanceIndex, int instanceCount,
                           const Matrix4_<float>& instance, int flagMask, int flagValue) {
    const uint32_t pass = GetRenderPassMode();
    const bool shadow = UseShadowTechnique();
    const int cockpitStage = pass == kPassMain ? RenderWorld::GetCockpitRenderMode() : 0;
    for (size_t e = 0; e < lod.entries.size(); ++e) {
        LODMesh::Entry& entry = lod.entries[e];
        MeshMaterial_t* material = m_drawnMaterials.Get(entry.material);
        MatPainterPass* painterPass = currentPass(material);
        if (!painterPass) {
            continue;
        }
        const bool blended = passBlends(painterPass);
        // Cockpit stage 1 takes only opaque entries and stage 2 only blended ones; outside the
        // main pass the stage is 0 and filters nothing. A mask and value of 0 let every material
        // through, while kMatGroundMask for both keeps just the ground-mask ones.
        if ((cockpitStage == 1 && blended) || (cockpitStage == 2 && !blended) ||
            (static_cast<int>(material->flags) & flagMask) != flagValue) {
            continue;
        }
        if (!blended) {
            lod.QueueEntry(static_cast<int>(e), material, &m_personal, mip, instanceIndex, instanceCount, 1.0f);
            continue;
        }
        // Blended entries are left out whenever the shadow technique is in use.
        if (shadow) {
            continue;
        }
        Matrix4_<float> view;
        view.mulOrthonormalized(Cam.GetMatrix(), instance);
        for (const LODMesh::Source& source : entry.sources) {
            const SkinLOD* geometryLod = m_geometry->GetLod(lodIndex);
            if (source.geometry == 1 && geometryLod) {
                geometryLod->RenderGroupDynamic(material, mip, source.group, lod.boneFlag ? nullptr : &view,
                                                &m_personal);
            }
        }
    }
}

void MeshObj::Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t*) {
    if (!m_geometry) {
        return;
    }
    RefreshTranslation();
    const float* translation = &m_loc.rotation.m[12];
    // The radius is multiplied by the largest axis scale so that the sphere still encloses a mesh
    // stretched along one axis. A null clipper skips the test, as the ground-mask pass does.
    if (clipper && !clipper->IsSphereVisibleRel(translation, m_scale.largest * m_geometry->maxRadius)) {
        return;
    }
    float distance = CameraDistance();
    MeshDrawHooks& hooks = meshDrawHooks();
    // In the shadow pass the distance is at least half the cascade's, so near meshes may use a
    // coarser LOD there. With a cascade distance of 200, a mesh at 30 counts as 100 and one at 150
    // stays at 150.
    if (GetRenderPassMode() == kPassShadow && hooks.shadowCascadeDistance) {
        const float half = 0.5f * hooks.shadowCascadeDistance();
        distance = distance > half ? distance : half;
    }
    float blend = 0.0f;
    int lodIndex = m_geometry->SelectLod(distance, &blend);
    // A negative index means that no LOD was chosen for this distance. While statics are rendered
    // the last one is drawn instead: index 2 of three.
    if (lodIndex < 0 && RenderWorld::IsRenderingStatics()) {
        lodIndex = m_geometry->GetLodCount() - 1;
    }
    m_lastFrame = g_frameCounter - 1;
    // Placed before the mesh switch so that collision shapes can be shown with the meshes
    // themselves turned off.
    DrawCollisions();
    if (!(g_drawCollisions & kDrawMeshes)) {
        return;
    }
    LodsContainer* container = GetLods();
    LODMesh* lod = container ? container->GetLod(lodIndex) : nullptr;
    if (!lod) {
        return;
    }
    if (m_drawnMaterials.hasBlended && !UseShadowTechnique()) {
        if (LightSource_Point** chosen = RenderWorld::SelectLights(translation)) {
            FrameLights().append(chosen, RenderWorld::kMeshLightSlots);
        }
    }
    // A box LOD leaves here, so it gets neither the material entries nor the decals below.
    if (lod->boxFlag) {
        DrawBox(*lod);
        return;
    }
    Matrix4_<float> instance = InstanceMatrix();
    int instanceIndex = 0;
    int instanceCount = 1;
    if (!lod->boneFlag) {
        // Must run before the matrix is appended, since it fills in the per-instance values that
        // the matrix carries.
        DecideInstanceValues(*lod, instance);
        if (!hooks.appendInstanceMatrix) {
            return;
        }
        instanceIndex = hooks.appendInstanceMatrix(instance);
    } else {
        // The bone matrices are expected to be the last ones in the instance buffer already, so
        // they must be appended right before this call. With 120 matrices there and 20 bones, the
        // block starts at 100.
        instanceCount = m_geometry->skeleton ? m_geometry->skeleton->BonesCount() : 0;
        instanceIndex = hooks.instanceMatrixCount ? hooks.instanceMatrixCount() - instanceCount : 0;
    }
    const float mip = GetMipLevelForLod(m_sim ? &m_sim->mipDegradation : nullptr, blend, lodIndex);
    QueueEntries(*lod, lodIndex, mip, instanceIndex, instanceCount, instance, flagMask, flagValue);
    DrawDecals(lodIndex, mip);
}

void MeshObj::DrawDecals(int lodIndex, float mip) {
    const DecalLodBuffer* buffer = m_decals.GetLod(lodIndex);
    if (lodIndex >= ObjDecals::kMaxLods || !(GetRenderPassMode() & kPassMain) || m_decals.RecordsInUse() < 1 ||
        !buffer) {
        return;
    }
    // The decals were clipped out of the unscaled geometry: the scale reaches them through the matrix alone.
    Matrix4_<float> objectToView;
    objectToView.mul(Cam.GetMatrix(), InstanceMatrix());
    buffer->Draw(&objectToView, 1, mip);
}

// Queues a mesh at a placement other than its own location. The LOD index only decides whether
// there is a ground mask to draw; it is not stored, and Render picks a LOD again. The matrix has
// to contain the scale, because it is later used as supplied.
void MeshObj::QueueGroundMaskInstance(MeshObj* mesh, int lodIndex, const Matrix4_<float>& matrix,
                                      const double worldPos[3]) {
    LodsContainer* container = mesh ? mesh->GetLods() : nullptr;
    LODMesh* lod = container ? container->GetLod(lodIndex) : nullptr;
    if (!lod) {
        return;
    }
    Matrix4_<float> m = matrix;
    // The subtraction is done in double precision before narrowing: near 100000 a float can only
    // step by 1/128, while the small difference keeps its detail.
    m.m[12] = static_cast<float>(worldPos[0] - Cam.virtOrigin.x);
    m.m[13] = static_cast<float>(worldPos[1] - Cam.virtOrigin.y);
    m.m[14] = static_cast<float>(worldPos[2] - Cam.virtOrigin.z);
    RaiseMeshPreRender(mesh, 0, m);
    if (lod->flagsOr & kMatGroundMask) {
        mesh->Link();
        GroundMeshInfo entry{mesh, {worldPos[0], worldPos[1], worldPos[2]}, 0.0f, 0.0f, 0.0f, m};
        groundMaskQueue().push_back(entry);
    }
}

// Lends each queued placement to its mesh for one Render call and then puts the old location back,
// so a mesh can be queued several times at different places. The queue is not emptied and can be
// drawn again until ClearGroundMaskList.
void MeshObj::RenderGroundMaskList() {
    ArrayDynamic<GroundMeshInfo>& queue = groundMaskQueue();
    for (unsigned i = 0; i < queue.size(); ++i) {
        GroundMeshInfo& entry = queue[i];
        MeshObj* mesh = entry.object;
        const ObjLoc saved = mesh->m_loc;
        mesh->m_loc.rotation = entry.matrix;
        // Marks the matrix as final, so InstanceMatrix does not scale it a second time.
        mesh->m_loc.rotationValid = kLocationMatrixSupplied;
        mesh->m_loc.pos.set(entry.position[0], entry.position[1], entry.position[2]);
        mesh->Render(nullptr, kMatGroundMask, kMatGroundMask, nullptr);
        mesh->m_loc = saved;
    }
}

// Has to run once the queue is no longer needed in the frame: each entry gives back its own
// reference, so a mesh queued three times is unlinked three times.
void MeshObj::ClearGroundMaskList() {
    ArrayDynamic<GroundMeshInfo>& queue = groundMaskQueue();
    for (unsigned i = 0; i < queue.size(); ++i) {
        queue[i].object->Unlink();
    }
    queue.clear();
    FrameLights().clear();
}

// Counts entries, not distinct meshes.
int MeshObj::GetGroundMaskCount() {
    return static_cast<int>(groundMaskQueue().size());
}

}  // namespace corelib
