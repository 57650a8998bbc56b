// The editor's per-block geometry: roads and river banks made from the host's records over its own
// splines, built in the road list and scratch set of the call's worker slot, and the triangles that touch
// the block returned as one packed block buffer.

#include "roads/road/RoadManager.h"

#include "context/Context.h"
#include "core/Error.h"
#include "land/LandscapeParts.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/linear/Trajectory.h"
#include "roads/road/PackedBlockMesh.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

using BezierNode = corelib::NodeBezier2<double>;
using Vec = corelib::Vector2<double>;

constexpr int kBreakBridge = 4;
// Turn values for bridge entries. A real crossing stores a sine there, within -1 to 1, so neither
// constant can be mistaken for one.
constexpr float kSpanTurn = -100.0f;
constexpr float kBreakTurn = -200.0f;
constexpr float kCrossingReach = 0.5f;
constexpr double kSameNode = 0.1;
// Compared with the product of two arm lengths; below it the direction between the arms is not
// computed.
constexpr double kShortArms = double(1e-7f);
// Cosine of roughly one degree: arms closer than that to one line count as parallel.
constexpr double kParallelArms = double(0.99984f);
constexpr double kBridgeReach = 0.5;
constexpr float kShortBridge = 0.1f;
constexpr float kNoDerivative = 1e-6f;
// Compared with a squared distance, so centres may be about 0.03 apart.
constexpr double kCentresApart = 0.001;
constexpr float kNoAngle = 1e-6f;
constexpr float kLastT = 0.9999f;
constexpr float kArmScale = 0.25f;
constexpr float kBankOffset = 2.5f;
// Vertex count reserved up front for a block; a starting capacity, not a limit.
constexpr size_t kBlockVertices = 32768;
constexpr int kBlockUnits = 8192;
constexpr int kPrimitivePair = 2;
constexpr int kPrimitiveTriangle = 3;

// Converting a double outside int's range is undefined, so the value is clamped first: 3e9 becomes
// 2000000000, and a NaN or infinity becomes 0. Used for numbers in warnings.
int truncated(double v) {
    return std::isfinite(v) ? int(std::clamp(v, -2e9, 2e9)) : 0;
}

bool finite(const BezierNode& n) {
    return std::isfinite(n.cp1.x) && std::isfinite(n.cp1.y) && std::isfinite(n.pos.x) && std::isfinite(n.pos.y) &&
           std::isfinite(n.cp2.x) && std::isfinite(n.cp2.y);
}

/// The bounding box corners (x1, y1, x2, y2) of every point of the nodes.
void boundsOf(const corelib::SplineBezier2d& spline, float out[4]) {
    // Without this, an empty spline would return the inverted starting limits as its box.
    if (spline.count() == 0) {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-lo[0], -lo[1]};
    for (int i = 0; i < spline.count(); ++i) {
        // Control points are included because a Bezier curve stays within the hull of its control
        // points. The box therefore encloses the curve, though it may be larger than it.
        for (const Vec& p : {spline.nodes[i].cp1, spline.nodes[i].pos, spline.nodes[i].cp2}) {
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
        }
    }
    out[0] = float(lo[0]);
    out[1] = float(lo[1]);
    out[2] = float(hi[0]);
    out[3] = float(hi[1]);
}

corelib::SplineBezier2d emptySpline() {
    corelib::SplineBezier2d s;
    s.nodes.count = 0;
    return s;
}

/// The derivative of a road's spline at a node: leaving it, or just before the last one.
Vec derivativeAt(const corelib::SplineBezier2d& spline, int node) {
    // Needs at least two nodes, which crossroadOf checks beforehand. With three nodes there are
    // two segments: node 1 uses segment 1 at t = 0, while node 2 has no segment leaving it and
    // uses segment 1 at t = 0.9999.
    const int segments = spline.count() - 1;
    Vec d{0, 0};
    if (node < segments) {
        spline.computeDir(node, 0.0f, &d);
    } else {
        spline.computeDir(node - 1, kLastT, &d);
    }
    return d;
}

float lengthOf(const Vec& v) {
    return float(std::sqrt(v.x * v.x + v.y * v.y));
}

/// The unit of a direction in single precision; zero stays zero.
Vec unitOf(const Vec& v) {
    const float x = float(v.x), y = float(v.y);
    const float l = std::sqrt(x * x + y * y);
    return l > 0.0f ? Vec(double(x / l), double(y / l)) : Vec(0, 0);
}

// Moves the node and both control points together, so the arms keep their length and direction.
void shift(BezierNode& n, const Vec& o) {
    for (Vec* p : {&n.cp1, &n.pos, &n.cp2}) {
        p->x += o.x;
        p->y += o.y;
    }
}

bool isNullTexture(const XMLRoadData& type) {
    return strcasecmp(type.texture.c_str(), "null") == 0;
}

}  // namespace

// ---- matching nodes to the host's crossroads and bridges

void RoadManager::MatchNodeToCrossings(int road, int m, const corelib::SplineBezier2d& spline, EditorCrossroad* cross,
                                       int crossCount, EditorBridge* bridges, int bridgeCount) {
    // Called right after each node is added, so m is the newest node and the spline holds just the
    // nodes up to it. Matches are written into the crossroad and bridge arrays passed in, where
    // crossingList reads them later.
    const BezierNode& node = spline.nodes[m];
    const Vec p = node.pos;
    for (int i = 0; i < crossCount; ++i) {
        EditorCrossroad& c = cross[i];
        // Matches strictly within 0.5 on each axis: for a crossroad at x = 100, a node at 100.4
        // fits and one at 100.5 doesn't. The negated form also rejects NaN coordinates. A
        // crossroad with both places taken ignores further nodes.
        if (!(std::fabs(c.x - p.x) < kCrossingReach && std::fabs(c.y - p.y) < kCrossingReach) || c.count < 0 ||
            c.count >= 2) {
            continue;
        }
        // The road already holds the first place, so it may be meeting itself. The arm leaving the
        // earlier node is compared with the arm entering this one.
        if (c.count == 1 && c.road[0] == road && c.node[0] >= 0 && c.node[0] < spline.count()) {
            const BezierNode& earlier = spline.nodes[c.node[0]];
            if (earlier.pos.x - p.x < kSameNode && earlier.pos.y - p.y < kSameNode) {
                const Vec out{earlier.cp2.x - earlier.pos.x, earlier.cp2.y - earlier.pos.y};
                const Vec in{node.cp1.x - node.pos.x, node.cp1.y - node.pos.y};
                const double lengths = double(lengthOf(out)) * double(lengthOf(in));
                // Arms too short to have a usable direction get cosine 1, which counts as parallel
                // and so refuses the match. The absolute value in the next test treats same and
                // opposite directions alike.
                const double cosine = lengths >= kShortArms ? (out.x * in.x + out.y * in.y) / lengths : 1.0;
                if (std::fabs(cosine) > kParallelArms) {
                    const int cx = truncated(c.x), cy = truncated(c.y);
                    corelib::WARNING("Nodes too near! Crossroad (%d, %d) [%d %d]", cx, cy, cx / kBlockUnits,
                                     cy / kBlockUnits);
                    // Leaves count at 1, so a later node can still take the second place.
                    continue;
                }
            }
        }
        c.road[c.count] = road;
        c.node[c.count] = m;
        ++c.count;
    }
    // Bridges are matched to segments, and the first node doesn't close one yet.
    if (m == 0) {
        return;
    }
    const Vec& a = spline.nodes[m - 1].pos;
    // A bridge belongs to the segment whose end nodes have their midpoint at the bridge's
    // position: ends at x = 10 and x = 30 match a bridge at x = 20, give or take 0.5. The segment
    // is numbered by its first node, m - 1.
    const Vec mid{(a.x + p.x) * 0.5, (a.y + p.y) * 0.5};
    for (int i = 0; i < bridgeCount; ++i) {
        EditorBridge& b = bridges[i];
        if (std::fabs(b.posx - mid.x) <= kBridgeReach && std::fabs(b.posy - mid.y) <= kBridgeReach) {
            b.iso = road;
            b.seg = m - 1;
            // Only a warning: the short bridge keeps its match.
            if (b.length < kShortBridge) {
                corelib::WARNING("Bridge length too small! [%d, %d]", truncated(b.posx), truncated(b.posy));
            }
        }
    }
}

// ---- the common steps

bool RoadManager::beginEditorBuild(int threadID, int x, int y) {
    // The worker number indexes roads[] and picks the scratch set, so it must be in range before
    // either is touched.
    if (threadID < 0 || threadID >= kWorkerSlots || x < 0 || y < 0 || x >= kGridSide || y >= kGridSide) {
        corelib::WARNING("RoadManager: editor geometry of block [%d, %d] on worker %d refused", x, y, threadID);
        return false;
    }
    {
        // Road types are loaded by the first call that finds no declaration while a context
        // exists. The lock keeps two workers from running this setup at once.
        std::lock_guard guard(m_editorLock);
        if (!m_declaration && corelib::context) {
            ReleaseDeviceObjects();
            LoadRoadTypes();
            Restore();
        }
    }
    if (!landscapeLinearObjectManager()) {
        OutDebugInfoMB("RoadManager::Create() - There is no LinearObjectManager interface.");
        return false;
    }
    // Drops the roads of this slot's previous call, so list positions start at 0 again. Crossroads
    // refer to roads by those positions.
    roads[threadID].clear();
    return true;
}

// Adds exactly one list entry per call, whatever the outcome. The list owns the road; the returned
// pointer is valid until the slot's list is next cleared.
Road* RoadManager::appendEditorRoad(int threadID, int type, const corelib::SplineBezier2d& spline, int flip) {
    float ends[4];
    boundsOf(spline, ends);
    const XMLRoadData* entry = types.type(type);
    auto& list = roads[threadID];
    if (!entry) {
        corelib::WARNING("RoadManager: road %d has road type %d, which is not loaded; no mesh", int(list.size()), type);
        // The empty entry keeps the numbering intact: without it, the roads that follow would slip
        // one place and crossroads would name the wrong ones.
        list.push_back(nullptr);
        return nullptr;
    }
    list.push_back(std::make_unique<Road>(this, *entry, type, spline, ends, flip));
    return list.back().get();
}

// Prepares the slot's roads, meshes them one by one, and packs the parts touching block [x, y].
// Returns a buffer the receiver owns, or null if no vertex was gathered. The crossroads list must
// end with a null pointer.
char* RoadManager::finishEditorBuild(int threadID, int x, int y, I_CrossRoad* const* crossroads, bool banks,
                                     void* generated, void* user) {
    // The height maps are used as a pair; if one is missing, both are passed on as null.
    const bool both = generated && user;
    const auto* generatedHeights = both ? static_cast<const int16_t*>(generated) : nullptr;
    const auto* userHeights = both ? static_cast<const int16_t*>(user) : nullptr;
    auto& list = roads[threadID];
    RoadScratchSet& scratch = roadScratchSet(threadID);
    // A separate pass, so that each road is prepared before the first is meshed; the crossroads
    // given to BuildMesh link roads by list number.
    for (size_t i = 0; i < list.size(); ++i) {
        if (Road* r = list[i].get()) {
            r->PrepareBuild(int(i), generatedHeights, userHeights, x, y, m_editor);
        }
    }
    roadpack::BlockMeshData block;
    block.vertices.reserve(kBlockVertices);
    for (size_t i = 0; i < list.size(); ++i) {
        Road* r = list[i].get();
        // Roads without an entry or with the "null" texture yield no mesh, yet keep their place in
        // the numbering.
        if (!r || isNullTexture(r->type())) {
            continue;
        }
        // This copy holds the profile alive while BuildMesh uses the raw pointer.
        const std::shared_ptr<const RoadProfileMesh> profile = r->type().profile;
        r->BuildMesh(scratch, threadID, profile.get(), int(i), crossroads);
        // Must come before ReleaseMesh, since it reads the road's mesh. Releasing inside the loop
        // means finished road meshes don't pile up.
        gatherBlockPrimitives(*r, x, y, block);
        r->ReleaseMesh();
    }
    const int made = int(block.vertices.size()), room = int(block.vertices.capacity());
    if (banks) {
        corelib::LOG("Create River Bank [%d, %d] verts %d/%d ", x, y, made, room);
    } else {
        corelib::LOG("Create Block Roads [%d, %d] verts %d/%d ", x, y, made, room);
    }
    if (block.vertices.empty()) {
        return nullptr;
    }
    for (int t = 0; t < roadpack::kTypes; ++t) {
        if (!block.indices[t].empty()) {
            corelib::LOG("..type [%d] indices %d", t, int(block.indices[t].size()));
        }
    }
    const std::vector<uint8_t> packed = roadpack::EncodeUnpackBuffer(block, x, y);
    // Raw storage from the global array operator new, so it has to be released with the matching
    // operator delete[].
    char* buffer = static_cast<char*>(::operator new[](packed.size()));
    std::memcpy(buffer, packed.data(), packed.size());
    {
        std::lock_guard guard(m_editorLock);
        if (I_LinearObjectManager* objects = landscapeLinearObjectManager()) {
            objects->Clear();
        }
    }
    return buffer;
}

// Copies the primitives with at least one corner in the block and renumbers their vertices. A
// primitive across a border has corners in two blocks and so is kept whole when either is built.
void RoadManager::gatherBlockPrimitives(const Road& road, int x, int y, roadpack::BlockMeshData& block) const {
    const RoadMeshArrays& mesh = road.mesh;
    const int type = road.typeIndex();
    if (type < 0 || type >= roadpack::kTypes) {
        return;
    }
    // Profile roads are stored as index pairs, from which UnpackIntoLayer rebuilds the strip;
    // other roads are stored as triangles.
    const int k = road.type().isProfileType() ? kPrimitivePair : kPrimitiveTriangle;
    std::vector<uint32_t>& indices = block.indices[type];
    // Reserves on the first road of a type: 2 * 32768 = 65536 indices for pairs, 3 * 32768 = 98304
    // for triangles.
    if (indices.capacity() == 0) {
        indices.reserve(size_t(k) * kBlockVertices);
    }
    // Maps this road's vertex numbers to block vertex numbers. It starts empty for each road,
    // because the same index in another road means another vertex.
    std::unordered_map<int, uint32_t> placed;
    // The bound leaves out an incomplete primitive at the end of the list.
    for (size_t first = 0; first + size_t(k) <= mesh.indices.size(); first += size_t(k)) {
        bool inBlock = false, valid = true;
        for (int i = 0; i < k; ++i) {
            const int index = mesh.indices[first + size_t(i)];
            // One index outside the vertex array discards the whole primitive, before anything of
            // it has been copied.
            if (index < 0 || size_t(index) >= mesh.vertices.size()) {
                valid = false;
                break;
            }
            const RoadVert& v = mesh.vertices[size_t(index)];
            inBlock = inBlock || (int(v.x * (1.0f / kBlockSide)) == x && int(v.y * (1.0f / kBlockSide)) == y);
        }
        if (!valid || !inBlock) {
            continue;
        }
        for (int i = 0; i < k; ++i) {
            const int index = mesh.indices[first + size_t(i)];
            // The proposed number is the position the vertex would get if pushed now, and it
            // counts only when the index is new. With 10 vertices in the block, corners 4, 7, 4
            // become 10, 11, 10 and two vertices are added.
            auto [at, fresh] = placed.try_emplace(index, uint32_t(block.vertices.size()));
            if (fresh) {
                block.vertices.push_back(mesh.vertices[size_t(index)]);
            }
            indices.push_back(at->second);
        }
    }
}

// ---- block roads

char* RoadManager::CreateBlockGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pCrossData,
                                       int crossCount, void* pBridgeData, int bridgeCount, void* pGenHeightMap,
                                       void* pUserHeightMap) {
    // Roads are made first, which also fills in the crossroads and bridges; the crossing list is
    // derived from those, and then the meshes are built.
    if (!beginEditorBuild(threadID, x, y)) {
        return nullptr;
    }
    auto* records = static_cast<const EditorRoadRecord*>(pData);
    auto* cross = static_cast<EditorCrossroad*>(pCrossData);
    auto* bridges = static_cast<EditorBridge*>(pBridgeData);
    // A null array or a negative count becomes zero items, so the loops below need no further
    // checks.
    dataCount = records ? std::max(dataCount, 0) : 0;
    crossCount = cross ? std::max(crossCount, 0) : 0;
    bridgeCount = bridges ? std::max(bridgeCount, 0) : 0;
    // Runs on across the records and equals the next free position in the slot's road list.
    int number = 0;
    for (int i = 0; i < dataCount; ++i) {
        makeBlockRoads(threadID, records[i], number, cross, crossCount, bridges, bridgeCount);
    }
    // Has to follow the loop, because a crossroad may join roads from different records.
    std::vector<cross_road_t> made = crossingList(threadID, cross, crossCount, bridges, bridgeCount);
    std::vector<I_CrossRoad*> list;
    for (cross_road_t& c : made) {
        // These point into made, which must not grow or go away until finishEditorBuild returns.
        list.push_back(&c);
    }
    // End marker of the list.
    list.push_back(nullptr);
    return finishEditorBuild(threadID, x, y, list.data(), false, pGenHeightMap, pUserHeightMap);
}

void RoadManager::makeBlockRoads(int threadID, const EditorRoadRecord& record, int& number, EditorCrossroad* cross,
                                 int crossCount, EditorBridge* bridges, int bridgeCount) {
    int hostType = record.type;
    // Keeps the index into types.conversion within range; a type of -1, for example, is built as
    // type 0.
    if (hostType < 0 || hostType >= RoadTypeTable::kMaxTypes) {
        corelib::WARNING("CreateBlockGeometry : roadType == -1. replaced to 0");
        hostType = 0;
    }
    auto* source = static_cast<I_Trajectory*>(record.spline);
    const int count = record.nodes && source ? std::max(record.nodeCount, 0) : 0;
    // The record lists segment numbers, and each run of consecutive ones becomes a road. Segments
    // 3, 4, 5, 9 give two roads, one over nodes 3 to 6 and one over nodes 9 and 10.
    for (int first = 0; first < count;) {
        int last = first;
        // Compared in 64 bits, since adding 1 to the largest int would overflow.
        while (last + 1 < count && int64_t(record.nodes[last + 1]) == int64_t(record.nodes[last]) + 1) {
            ++last;
        }
        corelib::SplineBezier2d spline = emptySpline();
        // A run of n segments has n + 1 nodes, hence the extra one past the last segment.
        for (int64_t n = record.nodes[first]; n <= int64_t(record.nodes[last]) + 1; ++n) {
            BezierNode node;
            // An unreadable or non-finite node ends the run early; the nodes read so far still
            // form the road.
            if (n > std::numeric_limits<int>::max() || !source->GetNode(&node, int(n)) || !finite(node)) {
                break;
            }
            spline.nodes.Add(node);
            MatchNodeToCrossings(number, spline.count() - 1, spline, cross, crossCount, bridges, bridgeCount);
        }
        // Appends one entry even if the type isn't loaded, so number has to advance with it every
        // time.
        appendEditorRoad(threadID, types.conversion[hostType], spline, 0);
        ++number;
        first = last + 1;
    }
}

// Turns the matched records into one list, crossroads first and bridges after them, in the shared
// cross_road_t form.
std::vector<cross_road_t> RoadManager::crossingList(int threadID, const EditorCrossroad* cross, int crossCount,
                                                    const EditorBridge* bridges, int bridgeCount) const {
    std::vector<cross_road_t> out;
    for (int i = 0; i < crossCount; ++i) {
        cross_road_t made;
        // A crossroad needs two matched nodes; one with fewer, or one that crossroadOf rejects, is
        // left out.
        if (cross[i].count == 2 && crossroadOf(threadID, cross[i], &made)) {
            out.push_back(made);
        }
    }
    for (int i = 0; i < bridgeCount; ++i) {
        const EditorBridge& b = bridges[i];
        cross_road_t c;
        c.turn = b.type == kBreakBridge ? kBreakTurn : kSpanTurn;
        c.point = {float(b.posx), float(b.posy), 0.0f};
        c.roadA = b.iso;
        // For a bridge, roadB and nodeB carry the raw bits of the float angle and length, not
        // numbers of a road and node. Whoever reads such an entry must copy the bits back, not
        // convert the integers.
        std::memcpy(&c.roadB, &b.angle, sizeof c.roadB);
        c.nodeA = b.seg;
        std::memcpy(&c.nodeB, &b.length, sizeof c.nodeB);
        out.push_back(c);
    }
    return out;
}

// Checks a matched pair and works out its turn. The output is written only on success.
bool RoadManager::crossroadOf(int threadID, const EditorCrossroad& c, cross_road_t* out) const {
    const Road* A = listedRoad(threadID, c.road[0]);
    const Road* B = listedRoad(threadID, c.road[1]);
    // Profile roads take no part in crossings, and neither does an entry whose road wasn't built.
    if (!A || !B || A->type().isProfileType() || B->type().isProfileType()) {
        return false;
    }
    const corelib::SplineBezier2d& sa = A->spline();
    const corelib::SplineBezier2d& sb = B->spline();
    if (c.node[0] < 0 || c.node[0] >= sa.count() || c.node[1] < 0 || c.node[1] >= sb.count() || sa.count() < 2 ||
        sb.count() < 2) {
        return false;
    }
    const Vec dA = derivativeAt(sa, c.node[0]);
    const float lenA = lengthOf(dA);
    if (lenA < kNoDerivative) {
        corelib::WARNING("Crossroad '%d - %d' skipped (cntrR = v_center)", c.road[0], c.road[1]);
        return false;
    }
    // The nodes matched the crossroad separately, each within 0.5, so they may still be too far
    // from each other to share a centre.
    const Vec pA = sa.nodes[c.node[0]].pos, pB = sb.nodes[c.node[1]].pos;
    if ((pB.x - pA.x) * (pB.x - pA.x) + (pB.y - pA.y) * (pB.y - pA.y) > kCentresApart) {
        corelib::WARNING("Crossroad '%d - %d' skipped (centers mismatch)", c.road[0], c.road[1]);
        return false;
    }
    const Vec dB = derivativeAt(sb, c.node[1]);
    const float lenB = lengthOf(dB);
    if (lenB < kNoDerivative) {
        corelib::WARNING("Crossroad '%d - %d' skipped (cntrR = v_center)", c.road[0], c.road[1]);
        return false;
    }
    const float lengths = lenA * lenB;
    // The sine of the angle from A to B, taken from the cross product. Directions (10, 0) and (0,
    // 5) give (5 * 10 - 0 * 0) / 50 = 1. Parallel and opposite roads both give 0 and are skipped
    // below.
    const float s = float(dB.y * dA.x - dB.x * dA.y) / lengths;
    if (std::fabs(s) < kNoAngle) {
        corelib::WARNING("Crossroad '%d - %d' skipped (angle too small)", c.road[0], c.road[1]);
        return false;
    }
    cross_road_t made;
    made.point = {float(pA.x), float(pA.y), 0.0f};
    const int segmentsA = sa.count() - 1;
    // For two roads of the same type, if A merely starts or ends at the crossing, B takes the
    // first role.
    const bool swap = A->typeIndex() == B->typeIndex() && (c.node[0] == 0 || c.node[0] == segmentsA);
    made.roadA = swap ? c.road[1] : c.road[0];
    made.roadB = swap ? c.road[0] : c.road[1];
    made.nodeA = swap ? c.node[1] : c.node[0];
    made.nodeB = swap ? c.node[0] : c.node[1];
    // Swapping the roads reverses the angle, so the sine changes sign: the 1 of the example above
    // becomes -1.
    made.turn = swap ? float(dB.x * dA.y - dB.y * dA.x) / lengths : s;
    *out = made;
    return true;
}

// ---- river banks

char* RoadManager::CreateRiverBankGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pGenHeightMap,
                                           void* pUserHeightMap) {
    if (!beginEditorBuild(threadID, x, y)) {
        return nullptr;
    }
    const int bank = types.embankmentType;
    // Checked once here, as the same type serves each bank; without it nothing is built.
    if (!types.type(bank)) {
        corelib::WARNING("RoadManager::CreateRiverBankGeometry : there is no road type \"Embankment\"; no banks");
        return nullptr;
    }
    auto* records = static_cast<const EditorBankRecord*>(pData);
    dataCount = records ? std::max(dataCount, 0) : 0;
    for (int i = 0; i < dataCount; ++i) {
        corelib::SplineBezier2d spline = emptySpline();
        // A rejected record adds no entry. That is harmless here, since no crossroad refers to
        // banks by number.
        if (bankSpline(records[i], x, y, i, spline)) {
            appendEditorRoad(threadID, bank, spline, records[i].side);
        }
    }
    // The map's crossroads number other roads: banks take none.
    I_CrossRoad* none[] = {nullptr};
    return finishEditorBuild(threadID, x, y, none, true, pGenHeightMap, pUserHeightMap);
}

// Builds a bank line from n consecutive pieces of the river's spline: a node at t0 of the first
// segment, the nodes opening the later segments, and a node at t1 of the last, n + 1 in total.
// Each is moved sideways by up to 2.5.
bool RoadManager::bankSpline(const EditorBankRecord& r, int x, int y, int index, corelib::SplineBezier2d& out) const {
    auto* source = static_cast<I_Trajectory*>(r.spline);
    if (!source || !r.segments || r.count < 1) {
        return false;
    }
    // Written as a negated range test so that NaN is refused too.
    if (!(r.t0 >= 0.0f && r.t0 <= 1.0f && r.t1 >= 0.0f && r.t1 <= 1.0f)) {
        BezierNode first{};
        source->GetNode(&first, 0);
        corelib::WARNING("RoadManager::CreateRiverBankGeometry : some of 't' has wrong values! [%d,%d] i=%d (%d, %d)",
                         x, y, index, truncated(first.pos.x), truncated(first.pos.y));
        return false;
    }
    const int n = r.count;
    const double sideSign = r.side ? -1.0 : 1.0;
    // Turns the unit direction by a right angle. For direction (1, 0) the offset is (0, -2.5) when
    // side is 0 and (0, 2.5) otherwise.
    auto offset = [&](const Vec& u) { return Vec(u.y * kBankOffset * sideSign, -u.x * kBankOffset * sideSign); };
    auto at = [&](int segment, float t, Vec& p, Vec& d) {
        return source->computePos(segment, t, &p.x, &p.y) && source->computeDir(segment, t, &d.x, &d.y) &&
               std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(d.x) && std::isfinite(d.y);
    };
    Vec P, D;
    if (!at(r.segments[0], r.t0, P, D)) {
        return false;
    }
    // The share of the segment that is used scales the arm. A single segment from t0 = 0.2 to t1 =
    // 0.6 uses 0.4, so the arm is the derivative times 0.4 * 0.25 = 0.1.
    const float f0 = n == 1 ? std::fabs(r.t0 - r.t1) : std::fabs(r.t0 - 1.0f);
    const Vec arm0{D.x * double(f0 * kArmScale), D.y * double(f0 * kArmScale)};
    BezierNode first{P, P, {P.x + arm0.x, P.y + arm0.y}};
    shift(first, offset(unitOf(arm0)));
    out.nodes.Add(first);
    for (int j = 1; j < n; ++j) {
        BezierNode node;
        Vec p, d;
        // The same number serves as segment and as node, because a segment is numbered by the node
        // that opens it.
        if (!source->GetNode(&node, r.segments[j]) || !finite(node) || !at(r.segments[j], 0.0f, p, d)) {
            // The output may already hold some nodes at this point; the caller discards the spline
            // when the result is false.
            return false;
        }
        // The first segment is entered at t0, so the arm reaching back into it is shortened. With
        // t0 = 0.2, k is 1 - 0.8 * 0.25 = 0.8, which leaves a fifth of the arm.
        if (j == 1) {
            const double k = double(1.0f - (1.0f - r.t0) * kArmScale);
            node.cp1 = {node.cp1.x + (node.pos.x - node.cp1.x) * k, node.cp1.y + (node.pos.y - node.cp1.y) * k};
        }
        // The same for the arm leading into the last segment, which is left at t1: with t1 = 0.8 a
        // fifth remains. With two segments both adjustments fall on the same node.
        if (j == n - 1) {
            const double k = double(r.t1 * kArmScale);
            node.cp2 = {node.pos.x + (node.cp2.x - node.pos.x) * k, node.pos.y + (node.cp2.y - node.pos.y) * k};
        }
        // Shifting comes after the arms are trimmed, since trimming works on the river's own
        // points. The direction is that of the segment leaving the node.
        shift(node, offset(unitOf(d)));
        out.nodes.Add(node);
    }
    if (!at(r.segments[n - 1], r.t1, P, D)) {
        return false;
    }
    const float f1 = n == 1 ? std::fabs(r.t0 - r.t1) : r.t1;
    const Vec arm1{D.x * double(f1 * kArmScale), D.y * double(f1 * kArmScale)};
    // The end node mirrors the first: its arm points back along the direction, and the outer
    // control point rests on the node itself.
    BezierNode last{{P.x - arm1.x, P.y - arm1.y}, P, P};
    shift(last, offset(unitOf(arm1)));
    out.nodes.Add(last);
    return true;
}

// Connects the landscape's two geometry hooks to the road manager. The lambdas capture nothing and
// receive the manager with each call, which must not be null.
void InstallRoadEditorParts() {
    land::LandscapeParts& parts = land::landscapeParts();
    parts.createBlockGeometry = [](RoadManager* roads, int threadID, int x, int y, void* pData, int dataCount,
                                   void* pCrossData, int crossCount, void* pBridgeData, int bridgeCount,
                                   void* pGenHeightMap, void* pUserHeightMap) {
        return roads->CreateBlockGeometry(threadID, x, y, pData, dataCount, pCrossData, crossCount, pBridgeData,
                                          bridgeCount, pGenHeightMap, pUserHeightMap);
    };
    parts.createRiverBankGeometry = [](RoadManager* roads, int threadID, int x, int y, void* pData, int dataCount,
                                       void* pGenHeightMap, void* pUserHeightMap) {
        return roads->CreateRiverBankGeometry(threadID, x, y, pData, dataCount, pGenHeightMap, pUserHeightMap);
    };
}
