#pragma once
/// The geometry kinds of a tree species, used as indices everywhere in the forest: the four mesh kinds,
/// then the two billboards. A species keeps one draw table and one geometry buffer for each kind.

namespace SpeedTree {

enum TreeGeometryKind : int {
    kBranches = 0,
    kFronds = 1,
    kLeafCards = 2,
    kLeafMeshes = 3,
    kVerticalBillboards = 4,
    kHorizontalBillboard = 5,
};

inline constexpr int kGeometryKinds = 6;
/// The mesh kinds, whose records come from the species' levels of detail.
inline constexpr int kMeshKinds = 4;

}  // namespace SpeedTree
