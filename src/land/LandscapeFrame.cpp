// The landscape's part of a frame: the visible lists, the blocks' visibility pass, the drawing of the
// current pass, the statics' instance groups, and cliff splines turned into block cliffs.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "3d/mesh/LODMesh.h"
#include "3d/mesh/StaticsStorage.h"
#include "core/Error.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/LandscapeSettings.h"
#include "land/blocks/CliffMap.h"
#include "land/textures/I_LandTextureObject.h"
#include "land/blocks/TBlockManager.h"
#include "land/draw/BlockDraw.h"
#include "render/Camera.h"
#include "render/LightedMesh.h"
#include "render/MeshMaterial.h"
#include "roads/road/RoadManager.h"

namespace land {
namespace {

// Render returns at once unless the current pass shares a bit with this mask.
constexpr uint32_t kDrawnPasses = corelib::kPassMirrorCall | corelib::kPassMain;
constexpr int kGrid = TBlockManager::kGridSide;
constexpr double kBlockSize = 8192.0;
// One curve point is aimed at for every 32 units of the larger axis distance between two nodes.
constexpr double kCurveStep = 32.0;
// The spline's box starts inside out, low at +500000 and high at -500000, so that the first point
// appended sets both ends.
constexpr float kBoxStart = 500000.0f;

// The list filled or reused by the latest PreRender that had land; it belongs to the landscape,
// and Render, FlushStaticInstances and AddStaticGroup work on it. Null until such a PreRender has
// run.
VisibleBlockList* g_current = nullptr;

/// A pair of points as read from the node stream.
struct Point2 {
    double x;
    double y;
};

/// One cliff node: {incoming control point, position, outgoing control point}.
struct CliffNode {
    Point2 in;
    Point2 pos;
    Point2 out;
};

double readDouble(const uint8_t* p) {
    // The bytes are copied, not cast, because the stream pointer need not be aligned for a double.
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float readFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// The nodes of a cliff element: the first as doubles, the others as float offsets from the first.
std::vector<CliffNode> readCliffNodes(const uint8_t*& reader, int count) {
    // A node is six numbers: 6 doubles make 48 bytes, 6 floats make 24. An element of three nodes
    // therefore moves the reader by 48 + 2 * 24 = 96 bytes.
    constexpr size_t kFirstNode = 48, kNextNode = 24;
    // A zero or negative count gives no nodes and leaves the reader where it was.
    std::vector<CliffNode> nodes(size_t(std::max(count, 0)));
    if (nodes.empty()) {
        return nodes;
    }
    CliffNode& first = nodes[0];
    // The stream holds the position first, then the incoming and outgoing control points, which is
    // not the order of the struct's fields.
    first.pos = {readDouble(reader), readDouble(reader + 8)};
    first.in = {readDouble(reader + 16), readDouble(reader + 24)};
    first.out = {readDouble(reader + 32), readDouble(reader + 40)};
    reader += kFirstNode;
    for (size_t k = 1; k < nodes.size(); ++k, reader += kNextNode) {
        const auto offset = [&](size_t at, const Point2& base) {
            return Point2{base.x + double(readFloat(reader + at)), base.y + double(readFloat(reader + at + 4))};
        };
        // Each point is relative to the same point of the first node, not to the node before it,
        // so rounding does not add up along the spline.
        nodes[k].pos = offset(0, first.pos);
        nodes[k].in = offset(8, first.in);
        nodes[k].out = offset(16, first.out);
    }
    return nodes;
}

// Cubic Bezier with weights that sum to 1: t = 0 gives p0, t = 1 gives p3, and t = 0.5 weighs the
// four points 0.125, 0.375, 0.375 and 0.125.
Point2 bezier(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3, double t) {
    const double s = 1.0 - t;
    const double w0 = s * s * s, w1 = 3.0 * t * s * s, w2 = 3.0 * t * t * s, w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

/// The blocks a coordinate range touches, truncated towards zero as the cliffs have always been filed.
int blockOf(float v) {
    // Clamping before the conversion keeps huge values within int. -100 gives block 0, -9000 gives
    // -1, and anything past the grid gives kGrid; the caller's own limits turn a box wholly beyond
    // either end into an empty range.
    return int(std::clamp(double(v) / kBlockSize, -1.0, double(kGrid)));
}

// Must pass before the points are used: a NaN would go through the clamps and reach a conversion
// to int, which is undefined.
bool finiteNodes(const std::vector<CliffNode>& nodes) {
    for (const CliffNode& n : nodes) {
        for (double v : {n.in.x, n.in.y, n.pos.x, n.pos.y, n.out.x, n.out.y}) {
            if (!std::isfinite(v)) {
                return false;
            }
        }
    }
    return true;
}

/// The static walk of a visible block: its object quadtree's nodes in view and in reach become candidates.
void collectStatics(THFBlock& block, const corelib::I_Clipper* clipper, double reachSq, VisibleBlockList& list) {
    // Without a clipper the camera itself does the clipping.
    const corelib::I_Clipper& by = clipper ? *clipper : static_cast<const corelib::I_Clipper&>(corelib::Cam);
    // The block's own clip result goes into the tree walk along with the clipper.
    const int clip = by.ClipBoxD(block.bounds().min, block.bounds().max);
    const double camera[3] = {corelib::Cam.pos.x, corelib::Cam.pos.y, corelib::Cam.pos.z};
    block.staticTree().CollectVisible(&by, clip, reachSq, camera, list);
}

/// The blocks in reach that the camera sees but that have nothing to draw yet (after a map load, a jump of
/// the camera, or a turn towards a block still streaming) are made at once rather than over the next frames:
/// their render data read with urgency, all in one wait, handed on, and their geometry built on this thread.
/// The blocks the camera does not see stream in the background as before.
void bringSeenBlocksIn(TBlockManager& blocks, VisibleBlockList& list, const double camera[2], int landDetails) {
    if (editorMode()) {
        return;
    }
    std::vector<THFBlock*>& gaps = list.gaps;
    gaps.clear();
    // The range starts empty (0 to -1), so the loops do nothing unless GetViewRange fills it.
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    blocks.GetViewRange(&i0, &j0, &i1, &j1);
    for (int j = std::max(0, j0); j <= std::min(kGrid - 1, j1); ++j) {
        for (int i = std::max(0, i0); i <= std::min(kGrid - 1, i1); ++i) {
            THFBlock* block = blocks.block(i, j);
            if (block && BlockDraw::InReach(*block, camera, landDetails) && !BlockDraw::CanDraw(*block) &&
                corelib::Cam.ClipBoxD(block->bounds().min, block->bounds().max) != corelib::kClipOutside) {
                // EnsureTextureData runs under the block's write lock, and the lock is released
                // before the block is queued for the shared load below.
                block->LockForWrite("THFBlock::Activate");
                const bool made = block->EnsureTextureData("THFBlock::Activate");
                block->UnlockWrite();
                if (made) {
                    gaps.push_back(block);
                }
            }
        }
    }
    // With no gaps the frame skips the blocking load and the second PreRender of the blocks.
    if (gaps.empty()) {
        return;
    }
    blocks.LoadAtOnce(gaps);
    blocks.PreRender();
    const LodView view = LodView::current();
    for (THFBlock* block : gaps) {
        // A block that is still not loaded after the wait is passed over here and gets no geometry
        // from this call.
        if (block->loadState() == THFBlock::kLoaded) {
            BlockDraw::UpdateLod(*block, view, THFB_BuildCellGeo::Run::kAtOnce);
        }
    }
}

/// The visibility pass of the block manager over its view range: fills the list, nearest block first. The
/// main pass first brings in the blocks the camera sees without anything to draw.
int selectVisibleBlocks(TBlockManager& blocks, VisibleBlockList& list, const corelib::I_Clipper* clipper,
                        bool mainPass) {
    blocks.PreRender();
    const double camera[2] = {corelib::Cam.pos.x, corelib::Cam.pos.y};
    const bool drawStatics = corelib::RenderWorld::DrawsStatics();
    const int landDetails = settingState("LandDetails", 0);
    // The gap search tests blocks against the camera, so it runs just for the main pass when no
    // other clipper is in charge.
    if (mainPass && !clipper) {
        bringSeenBlocksIn(blocks, list, camera, landDetails);
    }
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    blocks.GetViewRange(&i0, &j0, &i1, &j1);
    for (int j = std::max(0, j0); j <= std::min(kGrid - 1, j1); ++j) {
        for (int i = std::max(0, i0); i <= std::min(kGrid - 1, i1); ++i) {
            THFBlock* block = blocks.block(i, j);
            if (block && BlockDraw::IsBlockVisible_Calc(*block, clipper, camera, landDetails)) {
                if (drawStatics) {
                    collectStatics(*block, clipper, blocks.viewDistanceSq(), list);
                }
                // Distance is taken in the ground plane from the block's centre and left squared,
                // since only the order matters. With the camera at (0, 0), the block at (8192, 0)
                // has dx = 12288 and dy = 4096.
                const double dx = block->x0() + kBlockSize / 2 - camera[0];
                const double dy = block->y0() + kBlockSize / 2 - camera[1];
                // The key stores the index the block is about to get, so it has to be pushed
                // before AddBlock grows the list.
                list.keys.push_back({float(dx * dx + dy * dy), int(list.blocks.size())});
                list.AddBlock(block);
            }
        }
    }
    // The block index breaks ties: the order is that of a stable sort by distance, without its buffer.
    std::sort(list.keys.begin(), list.keys.end(), [](const BlockDistanceKey& a, const BlockDistanceKey& b) {
        return a.key < b.key || (a.key == b.key && a.block < b.block);
    });
    // Blocks are put in key order through a scratch list, because writing in place would overwrite
    // entries still to be read. Keys in the order 2, 0, 1 turn A, B, C into C, A, B, and are then
    // renumbered 0, 1, 2 so that keys[k] again describes blocks[k].
    std::vector<THFBlock*>& sorted = list.sortScratch;
    sorted.clear();
    for (const BlockDistanceKey& k : list.keys) {
        sorted.push_back(list.blocks[size_t(k.block)]);
    }
    for (size_t k = 0; k < sorted.size(); ++k) {
        list.blocks[k] = sorted[k];
        list.keys[k].block = int(k);
    }
    // BeginBuild leaves this count alone, so it is zeroed here, before the statics of this pass
    // are emitted.
    list.statics.count = 0;
    list.EmitStatics();
    // Published after the sort, so the roads get the blocks in the sorted order.
    list.PublishForRoads();
    // This answers 0 or 1 while reuseList answers the number of blocks, so across PreRender just
    // zero against non-zero has one meaning.
    return list.blocks.empty() ? 0 : 1;
}

/// Restores the visible flags of a list reused within its frame.
int reuseList(TBlockManager& blocks, VisibleBlockList& list) {
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    blocks.GetLoadedBlocks(&i0, &j0, &i1, &j1);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            // Flags are cleared over the whole loaded range first and set again from the list
            // afterwards; the other order would wipe the list's own blocks.
            if (THFBlock* block = blocks.block(i, j)) {
                block->visible = false;
            }
        }
    }
    for (THFBlock* block : list.blocks) {
        block->visible = true;
    }
    return int(list.blocks.size());
}

// Hands a group's instances to the statics' box material, moved into the camera's shifted space. A
// group without an object or instances, or a material that is missing, has no current pass or
// cannot be queued, adds nothing.
void queueGroupInstances(StaticInstanceGroup& group) {
    corelib::MeshMaterial_t* material = corelib::GetStaticsStorage().boxMaterial;
    if (!group.instancedObject || group.instances.empty() || !material || !material->GetCurrentPass()) {
        return;
    }
    if (!material->EnsureQueued()) {
        return;
    }
    auto* entry = static_cast<corelib::LODMesh::Entry*>(group.instancedObject);
    material->AddPendingObject(entry);
    const corelib::Vector3<float>& origin = corelib::Cam.virtOrigin;
    // The origins are subtracted as doubles and only the small difference becomes a float, which
    // keeps precision far from the world's origin: 500000.25 - 499712 gives 288.25.
    const float shift[3] = {float(group.origin[0] - double(origin.x)), float(group.origin[1] - double(origin.y)),
                            float(group.origin[2] - double(origin.z))};
    // The loop works on a copy of each matrix, so the group's own instances stay relative to its
    // origin. Elements 12 to 14 are the translation.
    for (corelib::Matrix4_<float> m : group.instances) {
        m.m[12] += shift[0];
        m.m[13] += shift[1];
        m.m[14] += shift[2];
        entry->boxInstances.push_back(m);
    }
}

}  // namespace

// ---- the lists

VisibleBlockList::VisibleBlockList() {
    blocks.reserve(kInitialCapacity);
    keys.reserve(kInitialCapacity);
}

// Empties the list for a new fill and keeps the vectors' capacity. The built flag is set before
// anything is added, so the caller must store the generation and fill the list right away, as
// PreRender does.
void VisibleBlockList::BeginBuild() {
    progress = 0;
    blocks.clear();
    keys.clear();
    treeEntries.clear();
    staticCandidates.clear();
    staticNodes.clear();
    groups.clear();
    gaps.clear();
    built = true;
}

// Clears the same lists as BeginBuild but marks the list as not built, which makes the next main
// pass fill it again.
void VisibleBlockList::Reset() {
    progress = 0;
    blocks.clear();
    keys.clear();
    gaps.clear();
    built = false;
    treeEntries.clear();
    staticCandidates.clear();
    staticNodes.clear();
    groups.clear();
}

// Also drops what Reset leaves: the statics' count and the roads' view, whose pointer leads into
// roadEntries.
void VisibleBlockList::Forget() {
    Reset();
    statics.count = 0;
    roadEntries.clear();
    roadView.count = 0;
    roadView.blocks = nullptr;
}

void VisibleBlockList::EmitStatics() {
    // Nearest first; the stable sort keeps candidates of equal distance in the order they were
    // collected.
    std::stable_sort(staticCandidates.begin(), staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.distanceSq < b.distanceSq; });
    bool individually = true;
    for (const StaticCandidate& c : staticCandidates) {
        // The first node that answers 0 switches the flag off for the rest: if the third of five
        // does, the fourth and fifth are emitted with false.
        if (staticNodes[size_t(c.record)].node->EmitNode(individually, *this) == 0) {
            individually = false;
        }
    }
}

void VisibleBlockList::AddBlock(THFBlock* block) {
    blocks.push_back(block);
}

void VisibleBlockList::AddGroup(StaticInstanceGroup* group) {
    // Capacity grows to a power of two, at least 4: an empty list reserves 4, and a full one of 4
    // reserves bit_ceil(5) = 8.
    if (groups.size() == groups.capacity()) {
        groups.reserve(std::max<size_t>(4, std::bit_ceil(groups.size() + 1)));
    }
    groups.push_back(group);
}

void VisibleBlockList::PublishForRoads() {
    roadEntries.clear();
    // The position is read as three doubles in a row, so x, y and z must stay adjacent in the
    // camera.
    const double* camera = &corelib::Cam.pos.x;
    for (THFBlock* block : blocks) {
        const land::Box3& box = block->bounds();
        RoadVisibleBlock e{};
        e.centre[0] = block->x0() + float(kBlockSize / 2);
        e.centre[1] = block->y0() + float(kBlockSize / 2);
        e.centre[2] = (box.min[2] + box.max[2]) / 2;
        const double dx = e.centre[0] - camera[0], dy = e.centre[1] - camera[1], dz = e.centre[2] - camera[2];
        // This distance includes height, unlike the sort key, so the entries' distances need not
        // rise steadily along the list.
        e.distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
        e.textureDetail = block->textureLod;
        e.block = block;
        roadEntries.push_back(e);
    }
    // The view is set after the loop because push_back may move the entries. The global then
    // points into this list, so the list must outlive its readers.
    roadView.count = int(roadEntries.size());
    roadView.blocks = roadEntries.data();
    g_PrerenderRes = &roadView;
}

VisibleBlockList* currentVisibleList() {
    return g_current;
}

// ---- the frame

int TLandscape::PreRender(const corelib::I_Clipper* clipper) {
    const LandscapeParts& parts = landscapeParts();
    // The forest is prepared even when there is no land; in that case g_current also keeps its
    // earlier value.
    if (m_forest && parts.forestPreRender) {
        parts.forestPreRender(m_forest);
    }
    if (!m_land) {
        return 0;
    }
    TBlockManager& blocks = m_land->blocks();
    // Other passes fill a list of their own, so the main pass's list survives them and can be
    // reused.
    VisibleBlockList* list = m_otherList.get();
    if (corelib::GetRenderPassMode() == corelib::kPassMain) {
        list = m_mainList.get();
        g_current = list;
        // The main list is filled once per generation of the block manager. A repeated main pass
        // just restores the visible flags and the roads' view, either of which another pass may
        // have changed; a different clipper does not cause a new fill.
        if (list->built && list->generation == blocks.generation()) {
            g_PrerenderRes = &list->roadView;
            return reuseList(blocks, *list);
        }
    }
    g_current = list;
    list->BeginBuild();
    list->generation = blocks.generation();
    return selectVisibleBlocks(blocks, *list, clipper, list == m_mainList.get());
}

void TLandscape::Render() {
    if (!(corelib::GetRenderPassMode() & kDrawnPasses)) {
        return;
    }
    const LandscapeParts& parts = landscapeParts();
    if (m_textures) {
        m_textures->Render();
    }
    // A missing slider counts as on here.
    if (m_land && settingState("UseLandConnectedObject", 1) != 0) {
        m_land->blocks().RenderCliffs(g_current ? &g_current->blocks : nullptr);
    }
    if (m_roads) {
        m_roads->Render();
    }
    if (m_toolLayer && parts.renderToolLayer) {
        parts.renderToolLayer(m_toolLayer);
    }
}

// Draws the collected groups in two rounds, first the single entities, each with its transform
// applied just before its mesh, then the instances. The group pointers are dropped at the end, so
// a second call adds nothing until new groups arrive.
void TLandscape::FlushStaticInstances(int flagMask, int flagValue) {
    VisibleBlockList* list = g_current;
    if (!list || list->groups.empty()) {
        return;
    }
    for (StaticInstanceGroup* group : list->groups) {
        for (corelib::RenderStaticMeshObj* entity : group->entities) {
            if (entity && entity->mesh) {
                corelib::RenderWorld::ApplyEntityTransform(entity);
                entity->mesh->Render(nullptr, flagMask, flagValue, nullptr);
            }
        }
    }
    for (StaticInstanceGroup* group : list->groups) {
        queueGroupInstances(*group);
    }
    list->groups.clear();
}

void TLandscape::AddStaticGroup(StaticInstanceGroup* group) {
    if (g_current && group) {
        g_current->AddGroup(group);
    }
}

// ---- cliff splines

void TLandscape::AddCliffSpline(const uint8_t*& reader, bool closed, int type, int nodeCount, CliffPoints& points) {
    // The element is read before it is checked, so a spline rejected for its values still leaves
    // the reader at the next element.
    std::vector<CliffNode> nodes = readCliffNodes(reader, nodeCount);
    if (nodes.empty() || !finiteNodes(nodes)) {
        return;
    }
    // A closed spline ends in a full copy of its first node, so the last segment arrives at the
    // start through that node's incoming control point.
    if (closed) {
        nodes.back() = nodes.front();
    }
    points.clear();
    points.reserve(size_t(nodeCount + 1) * 2);
    float lo[2] = {kBoxStart, kBoxStart}, hi[2] = {-kBoxStart, -kBoxStart};
    const auto append = [&](const Point2& p) {
        const float x = float(p.x), y = float(p.y);
        points.push_back(x);
        points.push_back(y);
        lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
    };
    append(nodes[0].pos);
    // Counted in floats, two for each point.
    const size_t limit = size_t(kMaxCliffPoints) * 2;
    bool cut = false;
    for (size_t k = 0; k + 1 < nodes.size() && !cut; ++k) {
        const CliffNode& a = nodes[k];
        const CliffNode& b = nodes[k + 1];
        const double span = std::max(std::fabs(b.pos.x - a.pos.x), std::fabs(b.pos.y - a.pos.y));
        // Nodes 100 apart in x and 40 in y give 100 / 32, cut to 3 steps, at t = 1/3, 2/3 and 1.
        // Close nodes still get one step, and the upper limit keeps the conversion within int.
        const int steps = std::max(1, int(std::min(span / kCurveStep, 1.0e6)));
        // Starts at 1 because the segment's first point is already there, as the start or as the
        // end of the segment before.
        for (int s = 1; s <= steps && !cut; ++s) {
            // Tested before adding, so a spline that ends exactly at the limit is not reported as
            // cut.
            cut = points.size() >= limit;
            if (!cut) {
                append(bezier(a.pos, a.out, b.in, b.pos, double(s) / steps));
            }
        }
    }
    if (cut) {
        corelib::WARNING("Cliff spline of more than %d points cut: the one from (%.0f, %.0f)", kMaxCliffPoints,
                         nodes[0].pos.x, nodes[0].pos.y);
    }
    // Blocks are chosen by the points' box: x from 8000 to 17000 touches columns 0 to 2. Each
    // existing block in the box receives the whole polyline, even one the curve itself misses.
    const int i0 = std::max(0, blockOf(lo[0])), i1 = std::min(kGrid - 1, blockOf(hi[0]));
    const int j0 = std::max(0, blockOf(lo[1])), j1 = std::min(kGrid - 1, blockOf(hi[1]));
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (THFBlock* block = blockAt(i, j)) {
                AddCliffPolyline(*block, int(points.size() / 2), points.data(), type);
            }
        }
    }
}

}  // namespace land
