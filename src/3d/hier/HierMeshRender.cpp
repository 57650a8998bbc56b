// The hierarchical mesh in a frame: culling, LOD, one queued entry per material with one instance matrix
// per chunk (a zero matrix for a hidden chunk), blended groups written triangle by triangle, the ground-mask
// pass and the debug drawing of collision spheres and meshes.
#include "3d/collision/CollBlock.h"
#include "3d/hier/HierMath.h"
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "frame/DrawPass.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "render/Camera.h"
#include "render/DebugSphere.h"
#include "render/I_Clipper.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cstring>

namespace corelib {

using hier::Then;

namespace {

// Takes a mesh through one render pass, from culling and LOD choice to queued materials, decals
// and debug shapes. Render settles the matrices, picks the LOD, prepares the diffuse and renders
// the children before it may return early for a mesh that is out of view. QueueLod then walks the
// LOD's materials, adding instance matrices through the draw hooks, and DrawDecals builds its own
// matrices in view space. m_lastFrame and m_lastRenderLod carry the LOD decision from the camera's
// call to other passes and to the parent mesh.
constexpr const char* kSphereMaterial = "$core/3do/materials/collision.mma SH";
constexpr const char* kExternalMaterial = "$core/3do/materials/collision.mma H";
constexpr const char* kInternalMaterial = "$core/3do/materials/collision.mma HI";
constexpr int kMaxCollisionFaces = 200;
constexpr float kCollisionU = 0.03f;
constexpr float kCollisionV = 0.94f;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kGreyStep = 0x010101u;
constexpr int kRecentFrames = 9;
// Starting value for the minimum over the children's LODs; it remains when no child was drawn
// recently.
constexpr int kNoLod = 99;

/// The debug materials of collision drawing, taken on first use and given back with the device.
class DebugMaterials : public accessorContext {
public:
    static constexpr int kPriority = 50;
    enum Slot { kSphere, kExternal, kInternal, kSlots };

    DebugMaterials() : accessorContext(kPriority) {
        node().target = this;
        node().release = OnRelease;
    }
    MeshMaterial_t* Get(Slot slot) {
        static constexpr const char* kNames[kSlots] = {kSphereMaterial, kExternalMaterial, kInternalMaterial};
        // An empty slot is loaded on demand. If the object is no mesh material, its reference is
        // given back and the slot stays empty, so the next call tries again.
        if (!m_materials[slot]) {
            FObj* object = FObj::Get(kNames[slot]);
            m_materials[slot] = dynamic_cast<MeshMaterial_t*>(object);
            if (!m_materials[slot]) {
                GObj::UnlinkB(object);
            } else {
                Register();
            }
        }
        return m_materials[slot];
    }

private:
    static void OnRelease(void* self) {
        for (MeshMaterial_t*& m : static_cast<DebugMaterials*>(self)->m_materials) {
            GObj::UnlinkB(m);
            // Clearing the slot makes the next Get load the material again instead of returning a
            // released pointer.
            m = nullptr;
        }
    }
    MeshMaterial_t* m_materials[kSlots] = {};
};

DebugMaterials& debugMaterials() {
    static DebugMaterials kept;
    return kept;
}

/// The bucket a material's pass draws into: its own number, else opaque or blended.
int bucketOf(MatPainterPass* pass) {
    return pass->GetDrawBucket();
}

void zero(Matrix4_<float>& m) {
    std::memset(m.m, 0, sizeof m.m);
}

}  // namespace

bool HierMeshObj::Masked(int position, const uint32_t* hideMask) const {
    // Each word holds 32 chunks: position 37 is bit 5 of word 1. Without a mask, no chunk is
    // masked.
    return hideMask && (hideMask[position / 32] & (1u << (position % 32))) != 0;
}

void HierMeshObj::Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) {
    LodsContainer* container = GetLods();
    if (!container) {
        return;
    }
    // Location and chunk matrices are brought up to date first, because culling, children and
    // drawing below read them.
    RefreshTranslation();
    ComputeLTMs();
    float distance = CameraDistance();
    const float* translation = &m_loc.rotation.m[12];
    const bool visible = !clipper || clipper->IsSphereVisibleRel(translation, GetVisibilityRadius());
    // Only a call with the main camera as clipper records a LOD; other clippers leave the camera's
    // choice alone.
    const bool byCamera = clipper == static_cast<const I_Clipper*>(&Cam);
    const bool usable = m_chunks.N > 1 && m_mostDetailed < m_chunks.N && m_chunks[m_mostDetailed].mesh;
    float blend = 0.0f;
    if (byCamera && visible && usable) {
        UpdateMostDetailedChunk();
        const int lod = m_chunks[m_mostDetailed].mesh->SelectLod(distance, &blend);
        recordLod(lod, blend);
    }
    const uint32_t pass = GetRenderPassMode();
    int lodIndex = m_lastRenderLod;
    blend = m_lodBlend;
    // Mirror and shadow passes choose a LOD into local variables only, so the values recorded for
    // the main view are not disturbed.
    if ((pass == kPassMirrorCall || pass == kPassShadow) && usable) {
        if (pass == kPassShadow) {
            MeshDrawHooks& hooks = meshDrawHooks();
            const float cascade = hooks.shadowCascadeDistance ? hooks.shadowCascadeDistance() : 0.0f;
            // The shadow LOD is chosen for at least the cascade's distance: with a camera distance
            // of 10 and a cascade distance of 50 it is selected at 50, with 80 it stays at 80.
            distance = std::max(distance, cascade);
        }
        UpdateMostDetailedChunk();
        lodIndex = m_chunks[m_mostDetailed].mesh->SelectLod(distance, &blend);
    }
    if ((pass & kPassMain) && (g_drawCollisions & kDrawMeshes)) {
        PrepareDiffuse(distance);
    }
    int childLod = kNoLod;
    for (int i = 0; i < m_children.used(); ++i) {
        if (LightedMesh* child = m_children[i]) {
            // Children are rendered even when this mesh is culled. They get no hide mask, since
            // its bits number this mesh's chunks.
            child->Render(clipper, flagMask, flagValue, nullptr);
            // A child counts while fewer than 9 frames have passed since its last frame, so a
            // difference of 8 still counts and 9 does not.
            if (g_frameCounter - child->lastFrame() < kRecentFrames && child->lastRenderLod() >= 0) {
                childLod = std::min(childLod, child->lastRenderLod());
            }
        }
    }
    if (!visible || !usable) {
        return;
    }
    // No LOD was recorded in this frame, so the mesh takes over the finest LOD of its recent
    // children. The frame before the current one is stored, which keeps the mesh recent for its
    // parent without marking it as drawn now. Only the mirror call goes on, with the LOD it chose
    // itself.
    if (m_lastFrame != g_frameCounter) {
        m_lastRenderLod = childLod;
        m_lastFrame = g_frameCounter - 1;
        if (pass != kPassMirrorCall) {
            return;
        }
    }
    Matrix4_<float> object = m_loc.rotation;
    // A supplied matrix is used as it is. Otherwise the first three rows are scaled and the
    // translation row is left alone: a scale of (2, 1, 1) doubles m[0] to m[3] only.
    if (m_loc.rotationValid != kLocationMatrixSupplied) {
        for (int row = 0; row < 3; ++row) {
            const float s = row == 0 ? m_scale.x : (row == 1 ? m_scale.y : m_scale.z);
            for (int k = 0; k < 4; ++k) {
                object.m[4 * row + k] *= s;
            }
        }
    }
    // This comes before the kDrawMeshes test, so collision shapes can be shown while the meshes
    // themselves are switched off.
    DrawCollisions(object);
    if (!(g_drawCollisions & kDrawMeshes) || lodIndex < 0) {
        return;
    }
    QueueLod(lodIndex, blend, flagMask, flagValue, hideMask, object);
    if (pass & kPassMain) {
        DrawDecals(lodIndex, GetMipLevelForLod(m_file ? &m_file->mipDegradation : nullptr, blend, lodIndex),
                   hideMask, object);
    }
}

void HierMeshObj::DrawDecals(int lodIndex, float mip, const uint32_t* hideMask, const Matrix4_<float>& object) {
    DecalLodBuffer* buffer = m_decals.GetLod(lodIndex);
    if (lodIndex >= ObjDecals::kMaxLods || m_decals.RecordsInUse() < 1 || !buffer) {
        return;
    }
    if (m_decalMatrices.N < m_chunks.N) {
        m_decalMatrices.Alloc(m_chunks.N);
    }
    const Matrix4_<float> objectToView = Then(object, Cam.GetMatrix());
    for (int k = 0; k < m_chunks.N; ++k) {
        // Matrices are indexed by chunk number, so chunk 0 and hidden chunks need a slot too. A
        // zero matrix collapses their decals to a point.
        if (k == 0 || m_chunks[k].hidden() || Masked(k, hideMask)) {
            zero(m_decalMatrices[k]);
        } else {
            m_decalMatrices[k] = Then(m_chunks[k].ltm, objectToView);
        }
    }
    buffer->Draw(m_decalMatrices.data, m_chunks.N, mip);
}

void HierMeshObj::QueueLod(int lodIndex, float blend, int flagMask, int flagValue, const uint32_t* hideMask,
                           const Matrix4_<float>& object) {
    LODMesh* lod = GetLods()->GetLod(lodIndex);
    MeshDrawHooks& hooks = meshDrawHooks();
    if (!lod || !hooks.appendInstanceMatrix || !hooks.instanceMatrixCount) {
        return;
    }
    const float mip = GetMipLevelForLod(m_file ? &m_file->mipDegradation : nullptr, blend, lodIndex);
    const uint32_t pass = GetRenderPassMode();
    const bool shadow = UseShadowTechnique();
    const int cockpit = pass == kPassMain ? RenderWorld::GetCockpitRenderMode() : 0;
    const Matrix4_<float>& view = Cam.GetMatrix();
    bool lightsChosen = false;
    for (size_t e = 0; e < lod->entries.size(); ++e) {
        LODMesh::Entry& entry = lod->entries[e];
        MeshMaterial_t* material = m_materials.Get(entry.material);
        MatPainterPass* painterPass = material ? material->GetCurrentPass() : nullptr;
        if (!painterPass) {
            continue;
        }
        const bool blended = bucketOf(painterPass) == kBucketBlended;
        // Blended materials cast no shadow here. Cockpit mode 1 keeps the unblended materials and
        // mode 2 the blended ones. The flags must match under the mask: with flagMask 6 and
        // flagValue 2, flags 3 pass and flags 6 do not.
        if ((blended && shadow) || (cockpit == 1 && blended) || (cockpit == 2 && !blended) ||
            (static_cast<int>(material->flags) & flagMask) != flagValue) {
            continue;
        }
        // Lights are selected at most once per call, around the mesh's position, and only after
        // some entry has passed the filters.
        if (m_materials.hasBlended && !shadow && !lightsChosen) {
            lightsChosen = true;
            if (LightSource_Point** chosen = RenderWorld::SelectLights(&m_loc.rotation.m[12])) {
                MeshObj::FrameLights().append(chosen, RenderWorld::kMeshLightSlots);
            }
        }
        // The count is taken before the first append, so it is the index of this entry's first
        // matrix.
        const int instanceIndex = hooks.instanceMatrixCount();
        int drawn = 0;
        for (const LODMesh::Source& source : entry.sources) {
            const int c = source.geometry;
            Matrix4_<float> w;
            if (c < 1 || c >= m_chunks.N || m_chunks[c].hidden() || Masked(c, hideMask)) {
                zero(w);
                // A hidden source still adds a matrix, because source i must find its matrix at
                // instanceIndex + i. With 40 matrices present and three sources, the second
                // hidden, slots 40 to 42 are filled and slot 41 is zero.
                hooks.appendInstanceMatrix(w);
                continue;
            }
            const HierMeshChunk& chunk = m_chunks[c];
            w = Then(chunk.draw, object);
            ++drawn;
            // Blended groups are written at once with a view-space matrix, so they are not queued
            // below; their instance matrices are appended all the same.
            if (blended) {
                const SkinLOD* geometryLod = chunk.mesh ? chunk.mesh->GetLod(lodIndex) : nullptr;
                if (geometryLod) {
                    const Matrix4_<float> toView = Then(w, view);
                    geometryLod->RenderGroupDynamic(material, mip, source.group, &toView, &m_personal);
                }
            } else {
                // The fourth column of an affine matrix carries no transform, so its first three
                // places transport the chunk's darkening.
                w.m[3] = w.m[7] = w.m[11] = chunk.darkening;
                w.m[15] = 1.0f;
            }
            hooks.appendInstanceMatrix(w);
        }
        // An entry whose sources are all hidden is not queued. Otherwise the full source count is
        // passed, hidden ones included, to match the appended matrices.
        if (drawn > 0 && !blended) {
            lod->QueueEntry(static_cast<int>(e), material, &m_personal, mip, instanceIndex,
                            static_cast<int>(entry.sources.size()), 1.0f);
        }
    }
}

void HierMeshObj::DrawCollisions(const Matrix4_<float>& object) {
    const float radius = m_collision.radius * m_scale.largest;
    // Without a positive radius nothing is drawn, neither the sphere nor the collision meshes.
    if (!(radius > 0.0f)) {
        return;
    }
    MeshMaterial_t* sphere = (g_drawCollisions & kDrawCollisionSpheres) ? debugMaterials().Get(DebugMaterials::kSphere)
                                                                        : nullptr;
    if (sphere) {
        DrawDebugSphere(sphere->Queued(), object, radius);
    }
    if (!(g_drawCollisions & kDrawCollisionMeshes) || !m_collision.HasParts()) {
        return;
    }
    MeshMaterial_t* external = debugMaterials().Get(DebugMaterials::kExternal);
    MeshMaterial_t* internal = debugMaterials().Get(DebugMaterials::kInternal);
    for (int k = 1; k < m_chunks.N; ++k) {
        const CollBlockRef& entry = m_collision.entries[k - 1];
        // A chunk is skipped when neither mask exceeds kEnabled, the same condition
        // FindNearestFace_ChunkCollision uses.
        if (m_chunks[k].hidden() || (entry.maskExternal <= CollisionObje::kEnabled &&
                                     entry.maskInternal <= CollisionObje::kEnabled)) {
            continue;
        }
        DrawCollisionMesh(external, internal, &entry, Then(m_chunks[k].ltm, object));
    }
}

void HierMeshObj::DrawCollisionMesh(MeshMaterial_t* external, MeshMaterial_t* internal, const CollBlockRef* entry,
                                    const Matrix4_<float>& world) {
    if (!entry || !entry->block) {
        return;
    }
    const Matrix4_<float> toView = Then(world, Cam.GetMatrix());
    const CollBlock& block = *entry->block;
    // These static buffers are shared by all calls and refilled from the start for each part, so
    // calls must not overlap. At most 200 faces fit; further faces of a part are not drawn.
    static ImmediateVertex vertices[3 * kMaxCollisionFaces];
    static uint16_t indices[3 * kMaxCollisionFaces];
    for (int p = 0; p < block.parts.size() && p < 31; ++p) {
        const uint32_t bit = 1u << p;
        // Part p is governed by bit p of both masks. If both bits are set, the external material
        // is used.
        const bool outside = (entry->maskExternal & bit) != 0;
        if (!outside && !(entry->maskInternal & bit)) {
            continue;
        }
        const CollPart& part = block.parts[p];
        // A frame beyond the part's own frames falls back to frame 0, and a part with no frames is
        // skipped before its arrays are indexed.
        const int frame = entry->frame < part.frameCount() ? entry->frame : 0;
        if (part.frameCount() == 0) {
            continue;
        }
        const Array<CollVertex>& corners = part.vertices[frame];
        const Array<CollFace>& planes = part.planes[frame];
        int count = 0;
        for (int f = 0; f < part.faceCount() && count < kMaxCollisionFaces; ++f) {
            const CollFaceVerts& face = part.faces[f];
            Vector3<float> v[3];
            const uint16_t ids[3] = {face.a, face.b, face.c};
            for (int i = 0; i < 3; ++i) {
                const CollVertex& c = corners[ids[i]];
                toView.transformPoint(Vector3<float>(c.x, c.y, c.z), v[i]);
            }
            Vector3<float> n;
            toView.transform(Vector3<float>(planes[f].nx, planes[f].ny, planes[f].nz), n);
            // In view space the camera is at the origin, so a positive product of normal and
            // corner means the face points away, and it is dropped.
            if (n.x * v[0].x + n.y * v[0].y + n.z * v[0].z > 0.0f) {
                continue;
            }
            // Brightness runs from half to full with the normal's z: 0 gives 127 after truncation
            // and 1 gives 255. The minimum below limits longer normals.
            const float light = (std::max(0.0f, n.z) * 0.5f + 0.5f) * 255.0f;
            const uint32_t grey = static_cast<uint32_t>(std::min(255.0f, light));
            for (int i = 0; i < 3; ++i) {
                ImmediateVertex& out = vertices[3 * count + i];
                std::memset(&out, 0, sizeof out);
                out.x = v[i].x;
                out.y = v[i].y;
                out.z = v[i].z;
                // The multiplication copies the grey byte into three channels: 127 becomes
                // 0xFF7F7F7F.
                out.colour = kOpaqueBlack + grey * kGreyStep;
                out.u = kCollisionU;
                out.v = kCollisionV;
                indices[3 * count + i] = static_cast<uint16_t>(3 * count + i);
            }
            // The count advances only for kept faces, so vertices and indices stay packed without
            // gaps for dropped ones.
            ++count;
        }
        MeshMaterial_t* material = outside ? external : internal;
        if (count > 0 && material) {
            Context::batchTriangles(material->Queued(), -1, vertices, 3 * count, indices, count);
        }
    }
}

}  // namespace corelib
