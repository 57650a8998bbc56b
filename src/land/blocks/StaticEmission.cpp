// The frame's statics from the blocks' object quadtrees: the walk that finds the nodes in view and in reach,
// and the emission of a node's objects, one by one near the camera and through the node's instance group
// once the frame's list is full.
#include <algorithm>
#include <bit>
#include <cstring>

#include "3d/mesh/LodsContainer.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderStaticMeshObj.h"
#include "land/VisibleBlockList.h"
#include "land/blocks/BlockQuadTrees.h"
#include "land/blocks/THFBlock.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"
#include "render/LightedMesh.h"

namespace land {
namespace {

// Widens a node's box on every side; the centre used for the distance test does not move.
constexpr float kBoxMargin = 16.0f;
constexpr int kFrameListLimit = corelib::VisibleStatics::kCapacity;
constexpr float kGroundMaskReachSq = 250000.0f;  // 500 units
// The clip state of a box partly in view. Only children of such a node are tested against the view
// again.
constexpr int kCutByView = 2;

/// sqrt(v) from halving the float's bits after adding those of 1.0.
float quickRoot(float v) {
    // Halves the exponent: 4.0 is 0x40800000, plus 0x3F800000 gives 0x80000000, halved 0x40000000,
    // which is 2.0. Between powers of four it is approximate: 2.0 gives 1.5.
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(v) + one) >> 1);
}

void appendToFrame(VisibleBlockList& list, corelib::RenderStaticMeshObj* object) {
    corelib::VisibleStatics& frame = list.statics;
    // Once the list is full, further objects are dropped silently.
    if (frame.count < kFrameListLimit) {
        frame.entries[frame.count++] = object;
    }
}

// A null mesh, or one that is not a MeshObj, counts as casting a shadow.
bool castsNoShadow(const corelib::RenderStaticMeshObj* child) {
    const auto* mesh = dynamic_cast<const corelib::MeshObj*>(child->mesh);
    return mesh && mesh->ShadowMode() == corelib::MeshObj::kNoStaticShadow;
}

void queueGroundMask(corelib::RenderStaticMeshObj* object) {
    auto* mesh = dynamic_cast<corelib::MeshObj*>(object->mesh);
    if (!mesh) {
        return;
    }
    const corelib::Vector3<double>& camera = corelib::Cam.pos;
    // Differences are taken in double, and only the squared distance is narrowed to float.
    const double dx = object->pos.x - camera.x, dy = object->pos.y - camera.y, dz = object->pos.z - camera.z;
    const int lod = groundMaskLod(*mesh, float(dx * dx + dy * dy + dz * dz));
    if (lod >= 0) {
        corelib::MeshObj::QueueGroundMaskInstance(mesh, lod, object->matrix, &object->pos.x);
    }
}

}  // namespace

int groundMaskLod(corelib::LightedMesh& mesh, float distanceSq) {
    const corelib::LodsContainer* lods = mesh.GetLods();
    const bool anyDistance = lods && lods->hasGroundMask;
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!anyDistance && !(distanceSq <= kGroundMaskReachSq)) {
        return -1;
    }
    float blend = 0.0f;
    const int lod = mesh.SelectLod(quickRoot(distanceSq), &blend);
    // Without the mesh's own ground-mask flag, only levels 0 and 1 within reach get a mask; with
    // it, any level at any distance does.
    if (lod < 0 || (!anyDistance && lod > 1)) {
        return -1;
    }
    return lod;
}

int StaticObjectQuadTree::CollectVisible(const corelib::I_Clipper* clipper, int clipState, double maxDistSq,
                                         const double camera[3], VisibleBlockList& list) {
    // The stored box is block-local in x and y, so the block's origin is added; z is used as it
    // is.
    const float ox = block ? block->x0() : 0.0f, oy = block ? block->y0() : 0.0f;
    const float min[3] = {box.min[0] + ox - kBoxMargin, box.min[1] + oy - kBoxMargin, box.min[2] - kBoxMargin};
    const float max[3] = {box.max[0] + ox + kBoxMargin, box.max[1] + oy + kBoxMargin, box.max[2] + kBoxMargin};
    // When the parent was not cut by the view, the node takes state 1 without a test and hands it
    // down, which spares the whole subtree the clipper.
    int clip = 1;
    if (clipState == kCutByView && clipper) {
        clip = clipper->ClipBoxD(min, max);
        if (clip == corelib::kClipOutside) {
            return 0;
        }
    }
    // Only nodes with objects of their own are measured, from camera to box centre. One that is
    // too far ends the walk for its children too.
    if (!objects.empty()) {
        const double cx = (double(min[0]) + max[0]) / 2 - camera[0];
        const double cy = (double(min[1]) + max[1]) / 2 - camera[1];
        const double cz = (double(min[2]) + max[2]) / 2 - camera[2];
        const double d2 = cx * cx + cy * cy + cz * cz;
        if (d2 > maxDistSq) {
            return 0;
        }
        // Grows by half plus two, so a capacity of 10 becomes 17.
        if (list.staticCandidates.size() == list.staticCandidates.capacity()) {
            list.staticCandidates.reserve(list.staticCandidates.capacity() * 3 / 2 + 2);
        }
        // The candidate stores the index its node is about to get, so it must be pushed before the
        // node entry.
        list.staticCandidates.push_back({float(d2), int(list.staticNodes.size())});
        if (list.staticNodes.size() == list.staticNodes.capacity()) {
            list.staticNodes.reserve(std::max<size_t>(4, std::bit_ceil(list.staticNodes.size() + 1)));
        }
        list.staticNodes.push_back({this, clip});
    }
    // Children are visited only when the node holds more than its own objects.
    if (children && m_held > int(objects.size())) {
        for (int c = 0; c < 4; ++c) {
            if (children[c].m_held > 0) {
                children[c].CollectVisible(clipper, clip, maxDistSq, camera, list);
            }
        }
    }
    return 1;
}

// Returns 1 when the objects went into the frame's list one by one, 0 when they went through the
// instance group.
int StaticObjectQuadTree::EmitNode(bool individually, VisibleBlockList& list) {
    const int limit = std::min(corelib::g_meshStatics, kFrameListLimit);
    // Negative once the list has passed the limit, which sends the node down the instance path.
    const int room = limit - list.statics.count;
    if (individually && int(objects.size()) <= room) {
        // In the shadow pass, children whose mesh casts no static shadow are left out and no
        // ground masks are queued.
        const bool shadowPass = corelib::GetRenderPassMode() == corelib::kPassShadow;
        for (corelib::RenderStaticMeshObj* object : objects) {
            if (object->mesh) {
                object->mesh->markFrame();
                appendToFrame(list, object);
            }
            for (int k = 0; k < object->used(); ++k) {
                corelib::RenderStaticMeshObj* child = (*object)[k];
                if (child && !(shadowPass && castsNoShadow(child))) {
                    appendToFrame(list, child);
                }
            }
            if (!shadowPass && object->mesh) {
                queueGroundMask(object);
            }
        }
        return 1;
    }
    // Instances are rebuilt on first use after a change, so nodes drawn one by one never pay for
    // it.
    if (dirty) {
        RebuildInstances();
    }
    for (corelib::RenderStaticMeshObj* object : singles) {
        appendToFrame(list, object);
    }
    if (instances.instancedObject && !instances.instances.empty()) {
        list.AddGroup(&instances);
    }
    return 0;
}

void StaticObjectQuadTree::RebuildInstances() {
    instances.instances.clear();
    instances.instancedObject = nullptr;
    singles.clear();
    dirty = false;
    // Placements are relative to the box's lowest corner in world space. Subtracting in double
    // first keeps the float translation small: 100000.25 against 99968 is stored as 32.25.
    instances.origin[0] = double(box.min[0]) + (block ? block->x0() : 0.0f);
    instances.origin[1] = double(box.min[1]) + (block ? block->y0() : 0.0f);
    instances.origin[2] = double(box.min[2]);
    for (corelib::RenderStaticMeshObj* object : objects) {
        corelib::Matrix4_<float> placement = object->matrix;
        placement.m[12] = float(object->pos.x - instances.origin[0]);
        placement.m[13] = float(object->pos.y - instances.origin[1]);
        placement.m[14] = float(object->pos.z - instances.origin[2]);
        void* group = object->mesh ? object->mesh->GetBoxLodInstance(&placement) : nullptr;
        if (group) {
            instances.instancedObject = group;
            instances.instances.push_back(placement);
        } else {
            // Objects without an instancing entry are kept apart, and EmitNode appends them to the
            // frame's list individually.
            singles.push_back(object);
        }
    }
}

}  // namespace land
