#pragma once
/// What one pass of a frame sees of the landscape: the visible blocks (nearest first once sorted by their
/// distance keys), the statics found visible on them, the instance groups of those statics and the
/// quadtree entries the static walk visits. The landscape keeps two: one for the main pass, built at most
/// once a frame, and one for every other pass, built on each call. Arrays keep their capacity between
/// frames, so a steady frame allocates nothing. Render thread only.

#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "frame/FrameHooks.h"
#include "roads/road/RoadManager.h"

class THFBlock;

namespace land {

class StaticObjectQuadTree;

/// A batch of statics drawn together: entities drawn one by one, and box instances of one draw entry
/// placed relative to the group's origin.
struct StaticInstanceGroup {
    std::vector<corelib::RenderStaticMeshObj*> entities;
    /// The draw entry that takes the instances (a mesh's box level), or null.
    void* instancedObject = nullptr;
    /// The instances' matrices, translations relative to origin.
    std::vector<corelib::Matrix4_<float>> instances;
    double origin[3] = {};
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
    void AddBlock(THFBlock* block);
    void AddGroup(StaticInstanceGroup* group);
    /// The visible blocks as the road draw reads them, made the roads' current list.
    void PublishForRoads();

    corelib::VisibleStatics statics;
    std::vector<THFBlock*> blocks;
    std::vector<BlockDistanceKey> keys;
    std::vector<StaticInstanceGroup*> groups;
    /// Two per visible block: the block's quadtree root and the node the walk stands on.
    std::vector<StaticObjectQuadTree*> treeEntries;
    /// What the road draw walks: one entry per visible block.
    std::vector<RoadVisibleBlock> roadEntries;
    RoadVisibleBlocks roadView;
    int progress = 0;
    bool built = false;
};

}  // namespace land
