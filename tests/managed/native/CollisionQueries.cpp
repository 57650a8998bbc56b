// Collision queries for the managed tests: a single mesh of two INTERNAL boxes along x, "Fuel" (x -1 to 1)
// and "Tank" (x 3 to 5), that a segment along x crosses, so that the host's readers have records to read.
#include "3d/collision/CollisionMan.h"
#include "support/CollisionBlocks.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TwoBoxes {
    corelib::CollBlock block;
    corelib::CollisionObje set;

    TwoBoxes() {
        assetgen::CollisionPartData fuel = assetgen::collisionBox({0, 0, 0}, {1, 1, 1}, "Fuel");
        assetgen::CollisionPartData tank = assetgen::collisionBox({4, 0, 0}, {1, 1, 1}, "Tank");
        fuel.type = tank.type = "INTERNAL";
        dornel::test::loadCollisionBlock(block, {fuel, tank});
        set.InitFromBlock(&block);
    }
};

TwoBoxes& twoBoxes() {
    static TwoBoxes boxes;
    return boxes;
}

}  // namespace

/// The Multi segment query from (x0, 0, 0) to (x1, 0, 0); its record count.
TEST_EXPORT int DornelTest_CollisionEdgeMulti(float x0, float x1, int detailed) {
    corelib::Matrix4_<float> M;
    M.setIdentity();
    const corelib::CollisionSubject object{&twoBoxes().set};
    return corelib::CollisionMan::DetectCollisionEdgeMulti(object, M, corelib::Vector3<float>(x0, 0, 0),
                                                           corelib::Vector3<float>(x1, 0, 0), detailed);
}
