// Tree collision for dornel.core.Trees: a sphere against the trees of the cells the forest saw at its last
// update. The wrapper passes three doubles for the centre and three for each box corner.

#include "managed/exports/Bridge.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"

/// False without a forest (the boxes untouched); on a hit the tree's box goes into boxMin and boxMax.
DORNEL_EXPORT(bool) Trees_CheckTreeCollision(const double* centre, double radius, double* boxMin, double* boxMax) {
    return dornel::bridge::guarded([&] {
        const SpeedTree_Wrapper* forest = getSpeedTree();
        return forest && forest->CheckCollision(centre, radius, boxMin, boxMax);
    });
}
