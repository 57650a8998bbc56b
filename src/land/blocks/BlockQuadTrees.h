#pragma once
/// The two quadtrees of a block over its 8192 x 8192 square, depth 4 (a root and 340 nodes below it).
///
/// `StaticObjectQuadTree` files the block's static objects by position and bounds each node in three
/// dimensions by the ground under it; it is the bounding hierarchy of the block's ray test.
/// `HeightRangeTree` keeps the lowest and highest ground of each node and answers the circle and swept
/// range queries. Child c of a node over [x0, x1] x [y0, y1] is the quadrant (c & 1, c >> 1), split at the
/// integer midpoints. Both are built and changed on the render thread; the queries only read them.

#include <cstdint>
#include <vector>

#include "land/blocks/StaticInstanceGroup.h"

class THFBlock;

namespace corelib {
class I_Clipper;
class LightedMesh;
struct RenderStaticMeshObj;
}  // namespace corelib

namespace land {

struct RayHit;
class VisibleBlockList;

struct Box3 {
    float min[3];
    float max[3];
};

class StaticObjectQuadTree {
public:
    StaticObjectQuadTree() = default;
    ~StaticObjectQuadTree();
    StaticObjectQuadTree(const StaticObjectQuadTree&) = delete;
    StaticObjectQuadTree& operator=(const StaticObjectQuadTree&) = delete;

    /// Builds the node over [x0, x1] x [y0, y1]; inner nodes take the next 4 nodes of the array.
    void Build(int depth, int x0, int y0, int x1, int y1, THFBlock* block, int& counter, StaticObjectQuadTree* nodes,
               int nodeCount);
    /// Takes the heights under every node again, keeping the filed objects.
    void RefreshHeights();

    /// The node that took the object (box: min x, min y, min z, max x, max y, max z), or null.
    StaticObjectQuadTree* Insert(corelib::RenderStaticMeshObj* object, const float box[6], float visibleDistance);
    /// The node an object with this box would be filed in (Insert's walk without filing), or null.
    StaticObjectQuadTree* Find(const float box[6]);
    /// Files the object here.
    void AddToNode(corelib::RenderStaticMeshObj* object, float visibleDistance);
    /// Removes the object when it is listed here; true when it was.
    bool Remove(corelib::RenderStaticMeshObj* object);
    /// Empties this node and every node below, calling destroy for each object.
    void ClearAndDestroy(void (*destroy)(corelib::RenderStaticMeshObj*));
    void Clear();
    /// Empties and detaches the subtree.
    void Reset();

    /// The nearest ground hit of the segment start + t unitDir, t in [0, length], within this node.
    int RayTest(const double start[3], const double unitDir[3], double length, RayHit& hit) const;

    /// The frame's walk: a node in view (asked of the clipper only below a node it cut, clipState 2) that
    /// holds objects within reach (maxDistSq from the camera to its box, widened by 16) becomes a
    /// candidate of the list, and its children are walked, those that hold no object below them skipped;
    /// 0 when the walk stops here.
    int CollectVisible(const corelib::I_Clipper* clipper, int clipState, double maxDistSq, const double camera[3],
                       VisibleBlockList& list);
    /// Hands the node's objects to the frame: one by one while they fit the frame's room and individually
    /// holds (1); otherwise its single objects and its instance group (0).
    int EmitNode(bool individually, VisibleBlockList& list);
    /// The instance matrices and single objects again from the objects.
    void RebuildInstances();

    /// Objects filed here and in every node below.
    int Held() const { return m_held; }

    THFBlock* block = nullptr;
    StaticObjectQuadTree* children = nullptr;
    /// Filed through Insert, AddToNode, Remove and the clears, which keep the nodes' counts.
    std::vector<corelib::RenderStaticMeshObj*> objects;
    float farthestVisibility = 0.0f;
    Box3 box{};
    bool dirty = true;
    int index = -1;  ///< position in the block's node array, -1 for the root
    /// The objects whose meshes draw as box instances, placed relative to the node's lowest corner.
    StaticInstanceGroup instances;
    /// The objects whose meshes do not draw instanced.
    std::vector<corelib::RenderStaticMeshObj*> singles;

private:
    /// Adds to the count of this node and of every node above it.
    void countHeld(int change);
    /// Empties this node and every node below; the nodes above keep their counts.
    void emptySubtree(void (*destroy)(corelib::RenderStaticMeshObj*), bool detach);

    StaticObjectQuadTree* m_parent = nullptr;
    int m_held = 0;
};

class HeightRangeTree {
public:
    struct Point {
        float x;
        float y;
        float r;
    };
    struct Range {
        float lowest;
        float highest;
    };

    void Build(int depth, int x0, int y0, int x1, int y1, const THFBlock* block, int& counter, HeightRangeTree* nodes,
               int nodeCount);

    void QueryCircle(float x0, float y0, float x1, float y1, const Point& p, Range& out) const;
    void QuerySwept(float x0, float y0, float x1, float y1, const Point& p, float vx, float vy, Range& out) const;

    float lowest = -32.0f;
    float highest = -32.0f;
    HeightRangeTree* children = nullptr;
};

/// The level of detail at which a static object's mesh goes on the ground mask, or -1: levels 0 and 1
/// within 500 units of the camera, any level at any distance when the mesh's levels carry ground-mask
/// materials.
int groundMaskLod(corelib::LightedMesh& mesh, float distanceSq);

/// The quadrant c of [x0, x1] x [y0, y1], split at the integer midpoints.
void childSquare(int c, int x0, int y0, int x1, int y1, int out[4]);

}  // namespace land
