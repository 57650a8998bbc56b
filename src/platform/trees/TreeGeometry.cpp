/*
 * Counts a mesh kind's levels of detail as the length of that kind's vector.
 */
#include "platform/trees/TreeGeometry.h"

namespace SpeedTree {

int SGeometry::NumLods(MeshKind kind) const {
    switch (kind) {
        case MeshKind::Branches:
            return static_cast<int>(branches.size());
        case MeshKind::Fronds:
            return static_cast<int>(fronds.size());
        case MeshKind::LeafCards:
            return static_cast<int>(leafCards.size());
        case MeshKind::LeafMeshes:
            return static_cast<int>(leafMeshes.size());
    }
    // Reached only by a kind that matches none of the cases above.
    return 0;
}

}  // namespace SpeedTree
