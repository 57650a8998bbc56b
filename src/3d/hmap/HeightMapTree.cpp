// The kd-tree of a height-map mesh: its build over clipped face boxes and the segment query that walks it
// near side first, keeping the nearest hit of the whole walk.

#include "3d/collision/CollMath.h"
#include "3d/hmap/HeightMapMesh.h"
#include "core/Error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corelib {

namespace {

constexpr int kMaxDepth = 11;
constexpr int kLeafFaces = 4;
/// Splits in a row that did not shrink the face count before a node becomes a leaf.
constexpr int kMaxStreak = 2;
/// Faces are clipped to the node's box widened by this on every side.
constexpr float kBoxMargin = 0.001f;
/// A direction component below this adds no slab; the origin must then lie within the widened box.
constexpr float kParallel = 1e-7f;
/// A face is hit only from the side its normal faces, by at least this much.
constexpr float kBackFacing = -1e-7f;
constexpr int kMaxPolygon = 12;
constexpr int kStackSize = 2 * (kMaxDepth + 2);

using collmath::V3;

float component(const V3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

/// Keeps the part of the polygon where sign * (coordinate - at) <= 0.
int clipPolygon(const V3* in, int n, V3* out, int axis, float at, float sign) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const V3& a = in[i];
        const V3& b = in[(i + 1) % n];
        const float da = sign * (component(a, axis) - at);
        const float db = sign * (component(b, axis) - at);
        if (da <= 0.0f) {
            out[m++] = a;
        }
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            out[m++] = collmath::add(a, collmath::mul(collmath::sub(b, a), da / (da - db)));
        }
    }
    return m;
}

struct FaceBox {
    int face;
    float min[3];
    float max[3];
};

struct Event {
    float at;
    int kind;  // 0 end, 1 start: ends sort first
    int face;
};

}  // namespace

class HeightMapMesh::TreeBuilder {
public:
    static void Build(HeightMapMesh& mesh) {
        TreeBuilder builder(mesh);
        std::vector<int> all(static_cast<size_t>(mesh.faceCount));
        for (int f = 0; f < mesh.faceCount; ++f) {
            all[static_cast<size_t>(f)] = f;
        }
        const float none[3] = {0.0f, 0.0f, 0.0f};
        builder.BuildNode(all, 0, 0, none, none);
        mesh.nodes.Alloc(static_cast<int>(builder.m_nodes.size()));
        std::copy(builder.m_nodes.begin(), builder.m_nodes.end(), mesh.nodes.data);
        mesh.leafLists.Alloc(static_cast<int>(builder.m_leafLists.size()));
        std::copy(builder.m_leafLists.begin(), builder.m_leafLists.end(), mesh.leafLists.data);
        mesh.walkNodes.Alloc(mesh.nodes.size());
        for (int i = 0; i < mesh.nodes.size(); ++i) {
            const Node& node = mesh.nodes[i];
            WalkNode& walk = mesh.walkNodes[i];
            std::copy(node.boxMin, node.boxMin + 3, walk.boxMin);
            std::copy(node.boxMax, node.boxMax + 3, walk.boxMax);
            walk.left = node.axis >= 0 ? node.left : -1;
            walk.info = node.axis >= 0 ? (node.right << 2 | node.axis) : node.right;
        }
    }

private:
    explicit TreeBuilder(const HeightMapMesh& mesh) : m_mesh(mesh) {}

    /// The box of face f, clipped to the given box widened by the margin (whole at depth 0); false when
    /// fewer than three corners remain.
    bool FaceBoxIn(int f, int depth, const float* boxMin, const float* boxMax, FaceBox& out) const {
        V3 a[kMaxPolygon];
        V3 b[kMaxPolygon];
        int n = 3;
        for (int k = 0; k < 3; ++k) {
            m_mesh.Corner(f, k, a[k]);
        }
        if (depth > 0) {
            for (int axis = 0; axis < 3 && n >= 3; ++axis) {
                n = clipPolygon(a, n, b, axis, boxMin[axis] - kBoxMargin, -1.0f);
                n = clipPolygon(b, n, a, axis, boxMax[axis] + kBoxMargin, 1.0f);
            }
            if (n < 3) {
                return false;
            }
        }
        out.face = f;
        for (int axis = 0; axis < 3; ++axis) {
            out.min[axis] = out.max[axis] = component(a[0], axis);
            for (int k = 1; k < n; ++k) {
                out.min[axis] = std::min(out.min[axis], component(a[k], axis));
                out.max[axis] = std::max(out.max[axis], component(a[k], axis));
            }
        }
        return true;
    }

    static int SplitAxis(const float* extent) {
        if (extent[0] > extent[1]) {
            return extent[2] >= extent[0] ? 2 : 0;
        }
        return extent[1] > extent[2] ? 1 : 2;
    }

    int BuildNode(std::vector<int>& faces, int depth, int streak, const float* parentMin, const float* parentMax) {
        const size_t given = faces.size();
        std::vector<FaceBox> boxes;
        const bool removed = ClipFaces(faces, depth, parentMin, parentMax, boxes);
        if (faces.empty()) {
            INTERNAL_ERROR("bsp: unexpected 0");
        }
        Node node{};
        Bound(boxes, node);
        const bool split = depth < kMaxDepth && faces.size() > kLeafFaces && (removed || streak < kMaxStreak);
        if (!split) {
            return AddLeaf(node, faces);
        }

        const float extent[3] = {node.boxMax[0] - node.boxMin[0], node.boxMax[1] - node.boxMin[1],
                                 node.boxMax[2] - node.boxMin[2]};
        const int axis = SplitAxis(extent);
        std::vector<int> low;
        std::vector<int> high;
        const float at = MedianSplit(boxes, axis, low, high);
        node.axis = axis;
        node.plane[0] = axis == 0 ? 1.0f : 0.0f;
        node.plane[1] = axis == 1 ? 1.0f : 0.0f;
        node.plane[2] = axis == 2 ? 1.0f : 0.0f;
        node.plane[3] = -at;
        const int index = static_cast<int>(m_nodes.size());
        m_nodes.push_back(node);

        float lowMax[3] = {node.boxMax[0], node.boxMax[1], node.boxMax[2]};
        lowMax[axis] = at;
        float highMin[3] = {node.boxMin[0], node.boxMin[1], node.boxMin[2]};
        highMin[axis] = at;
        const int lowStreak = low.size() == given ? streak + 1 : 0;
        const int highStreak = high.size() == given ? streak + 1 : 0;
        const int left = BuildNode(low, depth + 1, lowStreak, node.boxMin, lowMax);
        const int right = BuildNode(high, depth + 1, highStreak, highMin, node.boxMax);
        m_nodes[static_cast<unsigned>(index)].left = left;
        m_nodes[static_cast<unsigned>(index)].right = right;
        return index;
    }

    /// Keeps the faces that reach into the parent's box, with their boxes there; answers whether any went.
    bool ClipFaces(std::vector<int>& faces, int depth, const float* parentMin, const float* parentMax,
                   std::vector<FaceBox>& boxes) const {
        boxes.reserve(faces.size());
        bool removed = false;
        size_t i = 0;
        while (i < faces.size()) {
            FaceBox box;
            if (FaceBoxIn(faces[i], depth, parentMin, parentMax, box)) {
                boxes.push_back(box);
                ++i;
            } else {
                faces[i] = faces.back();
                faces.pop_back();
                removed = true;
            }
        }
        return removed;
    }

    /// The node's box: the union of the face boxes.
    static void Bound(const std::vector<FaceBox>& boxes, Node& node) {
        for (int axis = 0; axis < 3; ++axis) {
            node.boxMin[axis] = boxes[0].min[axis];
            node.boxMax[axis] = boxes[0].max[axis];
            for (const FaceBox& box : boxes) {
                node.boxMin[axis] = std::min(node.boxMin[axis], box.min[axis]);
                node.boxMax[axis] = std::max(node.boxMax[axis], box.max[axis]);
            }
        }
    }

    /// The plane along the axis halfway between the n-th and the next of the boxes' 2n sorted ends; low gets
    /// the faces that start at or below it, high those that end at or above it.
    static float MedianSplit(const std::vector<FaceBox>& boxes, int axis, std::vector<int>& low,
                             std::vector<int>& high) {
        std::vector<Event> events;
        events.reserve(2 * boxes.size());
        for (const FaceBox& box : boxes) {
            events.push_back(Event{box.min[axis], 1, box.face});
            events.push_back(Event{box.max[axis], 0, box.face});
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            if (a.at != b.at) {
                return a.at < b.at;
            }
            if (a.kind != b.kind) {
                return a.kind < b.kind;
            }
            return a.face < b.face;
        });
        const size_t n = boxes.size();
        const float at = (events[n - 1].at + events[n].at) * 0.5f;
        for (const Event& e : events) {
            if (e.kind == 1 && e.at <= at) {
                low.push_back(e.face);
            }
        }
        for (size_t k = events.size(); k-- > 0 && events[k].at >= at;) {
            if (events[k].kind == 0) {
                high.push_back(events[k].face);
            }
        }
        if (low.empty() || high.empty()) {
            INTERNAL_ERROR("bsp: zero");
        }
        if (low.size() > n || high.size() > n) {
            INTERNAL_ERROR("bsp: many");
        }
        return at;
    }

    int AddLeaf(Node& node, const std::vector<int>& faces) {
        node.axis = -1;
        node.left = -1;
        node.right = static_cast<int>(m_leafLists.size());
        m_leafLists.push_back(static_cast<int>(faces.size()));
        for (int f : faces) {
            m_leafLists.push_back(f);
        }
        m_nodes.push_back(node);
        return static_cast<int>(m_nodes.size()) - 1;
    }

    const HeightMapMesh& m_mesh;
    ArrayDynamic<Node> m_nodes;
    ArrayDynamic<int> m_leafLists;
};

void HeightMapMesh::BuildTree() {
    TreeBuilder::Build(*this);
}

namespace {

/// A segment prepared for slab tests: per axis the inverse of the direction component, or, on an axis the
/// direction hardly moves along, the rule that the origin must lie within the widened box.
struct Slabs {
    float origin[3];
    float inverse[3];
    bool parallel[3];

    Slabs(const V3& from, const V3& direction) {
        for (int axis = 0; axis < 3; ++axis) {
            const float d = component(direction, axis);
            origin[axis] = component(from, axis);
            parallel[axis] = std::fabs(d) < kParallel;
            inverse[axis] = parallel[axis] ? 0.0f : 1.0f / d;
        }
    }

    /// Whether the segment reaches the node's box for some t in [0, tMax]; enter gets the first such t.
    template <class Box>
    bool reach(const Box& node, float tMax, float& enter) const {
        // Without early exits: whether an axis is parallel is the same for every node of one walk, while a
        // miss on some axis is not predictable.
        float t0 = 0.0f;
        float t1 = tMax;
        bool within = true;
        for (int axis = 0; axis < 3; ++axis) {
            const float o = origin[axis];
            if (parallel[axis]) {
                within &= (o >= node.boxMin[axis] - kBoxMargin) & (o <= node.boxMax[axis] + kBoxMargin);
                continue;
            }
            const float a = (node.boxMin[axis] - o) * inverse[axis];
            const float b = (node.boxMax[axis] - o) * inverse[axis];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        enter = t0;
        return within & (t0 <= t1);
    }
};

/// A node waiting to be walked, with the parameter at which the segment enters its box.
struct Pending {
    int node;
    float enter;
};

}  // namespace

inline void HeightMapMesh::TestLeaf(int listStart, const Vector3<float>& fromIn, const Vector3<float>& directionIn,
                                    float& bestInOut, float& result) const {
    // Local copies: the answers written below could otherwise alias the segment.
    const V3 from = fromIn;
    const V3 direction = directionIn;
    float best = bestInOut;
    bool hit = false;
    const int* list = leafLists.data + listStart;
    const int count = list[0];
    for (int k = 1; k <= count; ++k) {
        const int f = list[k];
        const FacePlane& p = planes[f];
        const V3 n(p.a, p.b, p.c);
        const float along = collmath::dot(n, direction);
        if (along > kBackFacing) {
            continue;
        }
        // t = numerator / along lies in [0, best] (along is negative); divide only then.
        const float numerator = -p.d - collmath::dot(n, from);
        if (!(numerator <= 0.0f && numerator >= best * along)) {
            continue;
        }
        const float t = numerator / along;
        if (!(t >= 0.0f && t <= best)) {
            continue;
        }
        const V3 at = collmath::add(from, collmath::mul(direction, t));
        const Face& face = faces[f];
        if (collmath::insideTriangle(n, points[face.v[0]], points[face.v[1]], points[face.v[2]], at)) {
            best = t;
            hit = true;
        }
    }
    if (hit) {
        bestInOut = best;
        result = best;
    }
}

float HeightMapMesh::getRayHit(const Vector3<float>& from, const Vector3<float>& to) const {
    const V3 direction = collmath::sub(to, from);
    float best = 1.0f;
    float result = -1.0f;
    if (!std::isfinite(collmath::dot(direction, direction)) || !std::isfinite(collmath::dot(from, from))) {
        return result;  // ends that are not numbers, or too far apart to walk
    }
    const Slabs slabs(from, direction);
    Pending stack[kStackSize];
    int depth = 0;
    float enter = 0.0f;
    int current = 0;
    if (!slabs.reach(walkNodes[0], best, enter)) {
        return result;
    }
    for (;;) {
        const WalkNode& node = walkNodes[current];
        if (node.left >= 0) {
            // The near child is walked at once, the far one later unless a nearer hit was found by then.
            const int axis = node.info & 3;
            const bool highFirst = component(direction, axis) < 0.0f;
            const int right = node.info >> 2;
            const int nearChild = highFirst ? right : node.left;
            const int farChild = highFirst ? node.left : right;
            float farEnter = 0.0f;
            if (slabs.reach(walkNodes[farChild], best, farEnter)) {
                stack[depth++] = Pending{farChild, farEnter};
            }
            if (slabs.reach(walkNodes[nearChild], best, enter)) {
                // Its far-side child, or its face list, is the next memory the walk needs.
                const WalkNode& next = walkNodes[nearChild];
                __builtin_prefetch(next.left >= 0 ? static_cast<const void*>(&walkNodes[next.info >> 2])
                                                  : static_cast<const void*>(&leafLists[next.info]));
                current = nearChild;
                continue;
            }
        } else {
            TestLeaf(node.info, from, direction, best, result);
        }
        do {
            if (depth == 0) {
                return result;
            }
            --depth;
        } while (stack[depth].enter > best);
        current = stack[depth].node;
    }
}

}  // namespace corelib
