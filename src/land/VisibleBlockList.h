#pragma once
/// What one pass of a frame sees of the landscape: the visible blocks (nearest first once sorted by their
/// distance keys), the statics found visible on them, the instance groups of those statics and the
/// quadtree nodes the static walk visits. The landscape keeps two: one for the main pass, built at most
/// once a frame, and one for every other pass, built on each call. Arrays keep their capacity between
/// frames, so a steady frame allocates nothing. Render thread only.

#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "frame/FrameHooks.h"
#include "land/blocks/StaticInstanceGroup.h"
#include "roads/road/RoadManager.h"

class THFBlock;

namespace land {

class StaticObjectQuadTree;

/// A quadtree node the frame's static walk found in view and in reach: its squared distance from the
/// camera and its record.
struct StaticCandidate {
    float distanceSq;
    int record;
};

struct StaticNodeRecord {
    StaticObjectQuadTree* node;
    int clip;  ///< the node's clip answer: 1 inside, 2 cut
};

struct BlockDistanceKey {
    float key;
    int block;
};

class VisibleBlockList {
public:
    static constexpr int kInitialCapacity = 256;

    VisibleBlockList();

    /// Empties the per-pass arrays for a rebuild and marks the list built.
    void BeginBuild();
    /// The end-of-frame reset: counts 0, not built, no quadtree entries.
    void Reset();
    /// Reset, and nothing of the blocks stays listed (the statics and the roads' view too): for blocks
    /// that are about to be replaced.
    void Forget();
    void AddBlock(THFBlock* block);
    void AddGroup(StaticInstanceGroup* group);
    /// The static walk's nodes nearest first: each node's objects one by one while they fit the frame's
    /// list, then, from the first node that does not, every farther node through its instance group.
    void EmitStatics();
    /// The visible blocks as the road draw reads them, made the roads' current list.
    void PublishForRoads();

    corelib::VisibleStatics statics;
    std::vector<THFBlock*> blocks;
    std::vector<BlockDistanceKey> keys;
    /// Room for the blocks while they are put in key order, kept so that a frame allocates nothing.
    std::vector<THFBlock*> sortScratch;
    std::vector<StaticInstanceGroup*> groups;
    /// Two per visible block: the block's quadtree root and the node the walk stands on.
    std::vector<StaticObjectQuadTree*> treeEntries;
    /// The quadtree nodes of the static walk, emitted nearest first.
    std::vector<StaticCandidate> staticCandidates;
    std::vector<StaticNodeRecord> staticNodes;
    /// The blocks in view that the pass made at once, for want of anything to draw.
    std::vector<THFBlock*> gaps;
    /// What the road draw walks: one entry per visible block.
    std::vector<RoadVisibleBlock> roadEntries;
    RoadVisibleBlocks roadView;
    int progress = 0;
    bool built = false;
    /// The block manager's generation the list was built under.
    int generation = 0;
};

}  // namespace land
