/*
 * Builds and queries two quadtrees over a block's square, both drawing their nodes from arrays the
 * caller owns. Build hands out nodes four at a time and passes height ranges up from the leaves,
 * where the block supplies them. The object tree keeps a running count up the parent chain, so
 * objects must be added and removed through its methods; its ray test uses the boxes to skip
 * ground. The height tree stores no squares, so its queries work them out again on the way down.
 */
#include "land/blocks/BlockQuadTrees.h"

#include <algorithm>
#include <cmath>

#include "land/blocks/THFBlock.h"

namespace land {

// out is min x, min y, max x, max y. Over 0..8192 on both axes, c = 1 gives 4096, 0, 8192, 4096;
// neighbours share their edge.
void childSquare(int c, int x0, int y0, int x1, int y1, int out[4]) {
    const int mx = (x0 + x1) / 2;
    const int my = (y0 + y1) / 2;
    out[0] = (c & 1) ? mx : x0;
    out[2] = (c & 1) ? x1 : mx;
    out[1] = (c & 2) ? my : y0;
    out[3] = (c & 2) ? y1 : my;
}

namespace {

/// The block's height range over a square, or -32 .. -32 without heights.
void squareRange(const THFBlock* block, int x0, int y0, int x1, int y1, float& lowest, float& highest) {
    if (!block || !block->hasHeights()) {
        lowest = highest = THFBlock::kNoHeight;
        return;
    }
    float lo[3] = {float(x0), float(y0), 0.0f};
    float hi[3] = {float(x1), float(y1), 0.0f};
    block->GetHeightRange(lo, hi);
    lowest = lo[2];
    highest = hi[2];
}

}  // namespace

// ---- objects

StaticObjectQuadTree::~StaticObjectQuadTree() {
    Reset();
}

void StaticObjectQuadTree::Build(int depth, int x0, int y0, int x1, int y1, THFBlock* owner, int& counter,
                                 StaticObjectQuadTree* nodes, int nodeCount) {
    block = owner;
    box = {{float(x0), float(y0), 0.0f}, {float(x1), float(y1), 0.0f}};
    // counter is the next free node, shared by the whole recursion; taking four before descending
    // keeps siblings adjacent. Depth 4 uses 4 + 16 + 64 + 256 = 340 nodes. When fewer than four
    // are left, the node stays a leaf.
    if (depth > 0 && counter + 4 <= nodeCount) {
        children = nodes + counter;
        counter += 4;
        // An inverted range, so the first child's heights replace it.
        box.min[2] = INFINITY;
        box.max[2] = -INFINITY;
        for (int c = 0; c < 4; ++c) {
            int sq[4];
            childSquare(c, x0, y0, x1, y1, sq);
            children[c].Build(depth - 1, sq[0], sq[1], sq[2], sq[3], owner, counter, nodes, nodeCount);
            children[c].m_parent = this;
            box.min[2] = std::min(box.min[2], children[c].box.min[2]);
            box.max[2] = std::max(box.max[2], children[c].box.max[2]);
        }
        return;
    }
    children = nullptr;
    squareRange(owner, x0, y0, x1, y1, box.min[2], box.max[2]);
}

void StaticObjectQuadTree::RefreshHeights() {
    if (!children) {
        squareRange(block, int(box.min[0]), int(box.min[1]), int(box.max[0]), int(box.max[1]), box.min[2],
                    box.max[2]);
        return;
    }
    box.min[2] = INFINITY;
    box.max[2] = -INFINITY;
    for (int c = 0; c < 4; ++c) {
        children[c].RefreshHeights();
        box.min[2] = std::min(box.min[2], children[c].box.min[2]);
        box.max[2] = std::max(box.max[2], children[c].box.max[2]);
    }
}

StaticObjectQuadTree* StaticObjectQuadTree::Insert(corelib::RenderStaticMeshObj* object, const float b[6],
                                                   float visibleDistance) {
    // Only x and y count, and touching edges overlap. The children cover their parent, so the
    // first child reached takes the object: a box of 4000..4200 on both axes goes to child 0 of an
    // 8192 root, though it crosses the middle.
    if (std::max(box.min[0], b[0]) > std::min(b[3], box.max[0]) ||
        std::max(box.min[1], b[1]) > std::min(b[4], box.max[1])) {
        return nullptr;
    }
    if (children) {
        for (int c = 0; c < 4; ++c) {
            if (StaticObjectQuadTree* took = children[c].Insert(object, b, visibleDistance)) {
                return took;
            }
        }
    }
    AddToNode(object, visibleDistance);
    return this;
}

// Must keep the same test and child order as Insert, or it names a different node.
StaticObjectQuadTree* StaticObjectQuadTree::Find(const float b[6]) {
    if (std::max(box.min[0], b[0]) > std::min(b[3], box.max[0]) ||
        std::max(box.min[1], b[1]) > std::min(b[4], box.max[1])) {
        return nullptr;
    }
    if (children) {
        for (int c = 0; c < 4; ++c) {
            if (StaticObjectQuadTree* found = children[c].Find(b)) {
                return found;
            }
        }
    }
    return this;
}

void StaticObjectQuadTree::AddToNode(corelib::RenderStaticMeshObj* object, float visibleDistance) {
    objects.push_back(object);
    dirty = true;
    // Only grows: Remove and the clears leave it, so it is an upper bound for the objects still
    // here.
    farthestVisibility = std::max(farthestVisibility, visibleDistance);
    countHeld(1);
}

// Looks in this node alone, so call it on the node that Insert returned. The object itself is not
// destroyed.
bool StaticObjectQuadTree::Remove(corelib::RenderStaticMeshObj* object) {
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it == objects.end()) {
        return false;
    }
    objects.erase(it);
    dirty = true;
    countHeld(-1);
    return true;
}

void StaticObjectQuadTree::ClearAndDestroy(void (*destroy)(corelib::RenderStaticMeshObj*)) {
    // The count must leave the ancestors before emptySubtree zeroes m_held: with 5 held here and
    // 12 in the parent, the parent drops to 7.
    countHeld(-m_held);
    emptySubtree(destroy, false);
}

void StaticObjectQuadTree::Clear() {
    ClearAndDestroy(nullptr);
}

// Also cuts the links below, so former children no longer count into this node. The node array
// must still exist and is not freed.
void StaticObjectQuadTree::Reset() {
    countHeld(-m_held);
    emptySubtree(nullptr, true);
}

void StaticObjectQuadTree::countHeld(int change) {
    for (StaticObjectQuadTree* node = this; node; node = node->m_parent) {
        node->m_held += change;
    }
}

void StaticObjectQuadTree::emptySubtree(void (*destroy)(corelib::RenderStaticMeshObj*), bool detach) {
    if (destroy) {
        for (corelib::RenderStaticMeshObj* object : objects) {
            destroy(object);
        }
    }
    objects.clear();
    dirty = true;
    m_held = 0;
    if (children) {
        for (int c = 0; c < 4; ++c) {
            children[c].emptySubtree(destroy, detach);
            if (detach) {
                children[c].m_parent = nullptr;
            }
        }
        if (detach) {
            children = nullptr;
        }
    }
}

int StaticObjectQuadTree::RayTest(const double start[3], const double unitDir[3], double length,
                                  RayHit& hit) const {
    const double end[3] = {start[0] + length * unitDir[0], start[1] + length * unitDir[1],
                           start[2] + length * unitDir[2]};
    // A miss only when both ends lie beyond the same face; a segment passing a corner may get
    // through and is settled further down.
    for (int a = 0; a < 3; ++a) {
        if ((start[a] > box.max[a] && end[a] > box.max[a]) || (start[a] < box.min[a] && end[a] < box.min[a])) {
            return 0;
        }
    }
    if (!children) {
        return block && block->TraceSegment(start, end, hit, box.min, box.max) ? 255 : 0;
    }
    // Every child the segment reaches is tried; the nearest hit wins.
    bool found = false;
    for (int c = 0; c < 4; ++c) {
        // A separate hit for each child keeps a farther result from overwriting the nearest one;
        // on equal t the earlier child stays.
        RayHit h;
        if (children[c].RayTest(start, unitDir, length, h) && (!found || h.t < hit.t)) {
            hit = h;
            found = true;
        }
    }
    return found ? 255 : 0;
}

// ---- height ranges

void HeightRangeTree::Build(int depth, int x0, int y0, int x1, int y1, const THFBlock* block, int& counter,
                            HeightRangeTree* nodes, int nodeCount) {
    if (depth > 0 && counter + 4 <= nodeCount) {
        children = nodes + counter;
        counter += 4;
        lowest = INFINITY;
        highest = -INFINITY;
        for (int c = 0; c < 4; ++c) {
            int sq[4];
            childSquare(c, x0, y0, x1, y1, sq);
            children[c].Build(depth - 1, sq[0], sq[1], sq[2], sq[3], block, counter, nodes, nodeCount);
            lowest = std::min(lowest, children[c].lowest);
            highest = std::max(highest, children[c].highest);
        }
        return;
    }
    children = nullptr;
    squareRange(block, x0, y0, x1, y1, lowest, highest);
}

namespace {

// Only widens, so the caller must set out beforehand, and a query that touches nothing leaves it
// as it was.
void widen(const HeightRangeTree& node, HeightRangeTree::Range& out) {
    out.lowest = std::min(out.lowest, node.lowest);
    out.highest = std::max(out.highest, node.highest);
}

}  // namespace

// Pass the square the tree was built over; the circle is tested as its bounding square.
void HeightRangeTree::QueryCircle(float x0, float y0, float x1, float y1, const Point& p, Range& out) const {
    if (x0 > p.x + p.r || p.x - p.r > x1 || y0 > p.y + p.r || p.y - p.r > y1) {
        return;
    }
    // Once the radius reaches half the side, the node's whole range is taken, so the answer may be
    // wider than the circle's own ground. With r = 600 the descent stops at 1024-unit nodes, whose
    // half is 512.
    if (!children || p.r + 0.001f >= (x1 - x0) / 2) {
        widen(*this, out);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        int sq[4];
        childSquare(c, int(x0), int(y0), int(x1), int(y1), sq);
        children[c].QueryCircle(float(sq[0]), float(sq[1]), float(sq[2]), float(sq[3]), p, out);
    }
}

void HeightRangeTree::QuerySwept(float x0, float y0, float x1, float y1, const Point& p, float vx, float vy,
                                 Range& out) const {
    // Tests one axis against the span from pos to pos + v, whichever way it runs: pos = 100, v =
    // -50 covers 50..100. The two axes together make a rectangle, so a diagonal sweep also takes
    // in nodes beside its path.
    auto rejects = [](float pos, float v, float lo, float hi) {
        return v > 0 ? (pos > hi || lo > pos + v) : (lo > pos || pos + v > hi);
    };
    if (rejects(p.x, vx, x0, x1) || rejects(p.y, vy, y0, y1)) {
        return;
    }
    if (!children || p.r + 0.001f >= (x1 - x0) * 0.5f) {
        widen(*this, out);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        int sq[4];
        childSquare(c, int(x0), int(y0), int(x1), int(y1), sq);
        children[c].QuerySwept(float(sq[0]), float(sq[1]), float(sq[2]), float(sq[3]), p, vx, vy, out);
    }
}

}  // namespace land
