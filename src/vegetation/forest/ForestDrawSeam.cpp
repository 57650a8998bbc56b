// The draw passes of the tree drawing, as the forest calls them. These weak definitions draw nothing and
// stand only until the tree drawing's own definitions are linked in, which replace them.
#include "vegetation/forest/SpeedTree_Wrapper.h"

#define FOREST_DRAW_SEAM __attribute__((weak))

FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderBranches(MySForestCullResults&) {
    return false;
}
FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderFronds(MySForestCullResults&) {
    return false;
}
FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderLeafCards(MySForestCullResults&, int, const SpeedTree::CView&) {
    return false;
}
FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderLeafMeshes(MySForestCullResults&) {
    return false;
}
FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderBillboards(MySForestCullResults&, int, const SpeedTree::CView&) {
    return true;
}
FOREST_DRAW_SEAM bool SpeedTree_Wrapper::RenderFarForest() {
    return true;
}
