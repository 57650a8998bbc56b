#pragma once
/// Level-of-detail records: the snapshot a species gives for a level value, and one tree chosen for
/// drawing this frame with its copy of the instance (so the record stays valid when the cell that placed
/// the tree is emptied before the draw).

#include <array>
#include <cstdint>

#include "platform/trees/CInstance.h"

namespace SpeedTree {

/// The four mesh kinds of a species, in the order of every per-kind table of the layer.
enum class MeshKind : int { Branches = 0, Fronds = 1, LeafCards = 2, LeafMeshes = 3 };
inline constexpr int kMeshKindCount = 4;
/// The most levels of detail a species has of one kind.
inline constexpr int kMaxLods = 5;

/// The level of each mesh kind to draw: 0 the most detailed, -1 not drawn.
struct SLodSnapshot {
    std::array<std::int8_t, kMeshKindCount> levels{-1, -1, -1, -1};

    std::int8_t Level(MeshKind kind) const { return levels[static_cast<int>(kind)]; }
};

/// One tree to draw this frame.
struct SInstanceLod {
    CInstance instance;          ///< copied from the cell's instance array
    float distanceSquared = 0;   ///< from the camera, square metres
    float lod = 1.0f;            ///< level value, 1 (nearest) .. -1 (gone)
    std::array<float, kMeshKindCount> fades{1, 1, 1, 1};
    SLodSnapshot snapshot;
};

/// Base of the forest's cull results.
struct SForestCullResults {
    virtual ~SForestCullResults() = default;
};

}  // namespace SpeedTree
