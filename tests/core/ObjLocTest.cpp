#include "core/ObjLoc.h"

#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace {

using corelib::ObjLoc;
using corelib::Vector3;
using namespace mathtest;

ObjLoc placed(float yaw, float pitch, float roll) {
    ObjLoc loc;
    loc.rotationValid = 0;
    loc.setPos(Vector3<double>(1000000.5, -2000000.25, 300.75));
    const float ypr[3] = {yaw, pitch, roll};
    loc.setRotYPR(ypr);
    return loc;
}

Mat rotationOf(const ObjLoc& loc) {
    return product(rotation({0, 0, 1}, loc.ypr.x * kPi / 180),
                   product(rotation({0, 1, 0}, loc.ypr.y * kPi / 180), rotation({1, 0, 0}, loc.ypr.z * kPi / 180)));
}

TEST(ObjLoc, WorldToObjectUndoesObjectToWorld) {
    const ObjLoc loc = placed(30, -20, 45);
    const Mat r = rotationOf(loc);
    const Vec local = {3, -4, 5};
    double world[3];
    for (int i = 0; i < 3; ++i) {
        world[i] = loc.pos[i] + r[i][0] * local[0] + r[i][1] * local[1] + r[i][2] * local[2];
    }
    float out[3];
    loc.transformWorldToObj(world, out);
    EXPECT_NEAR(out[0], 3, 1e-4);
    EXPECT_NEAR(out[1], -4, 1e-4);
    EXPECT_NEAR(out[2], 5, 1e-4);
}

TEST(ObjLoc, HorizontalConversions) {
    const ObjLoc loc = placed(60, 0, 0);
    float out[3];
    const double c = std::cos(kPi / 3), s = std::sin(kPi / 3);
    loc.transformWorldToObj_2D(loc.pos.x + 2 * c, loc.pos.y + 2 * s, out);  // 2 along the yawed x axis
    EXPECT_NEAR(out[0], 2, 1e-5);
    EXPECT_NEAR(out[1], 0, 1e-5);
    EXPECT_EQ(out[2], 300.75f);

    float v[2] = {0, 1};
    loc._transformObjToWorld_2D(v);
    EXPECT_NEAR(v[0], -s, 1e-6);
    EXPECT_NEAR(v[1], c, 1e-6);
}

TEST(ObjLoc, PlaneMovesFromObjectToWorld) {
    const ObjLoc loc = placed(-35, 0, 0);
    float dummy[3];
    loc.transformWorldToObj_2D(0, 0, dummy);  // brings the rotation up to date
    // The object-space plane x = 2 (normal (1, 0, 0), d = -2) holds the object points (2, y, z).
    double plane[4] = {1, 0, 0, -2};
    loc._transformObjToWorld_2D(plane);
    const Mat r = rotationOf(loc);
    for (const Vec& p : {Vec{2, 0, 0}, Vec{2, 7, -3}, Vec{2, -5, 11}}) {
        double world[3];
        for (int i = 0; i < 3; ++i) {
            world[i] = loc.pos[i] + r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
        }
        EXPECT_NEAR(plane[0] * world[0] + plane[1] * world[1] + plane[2] * world[2] + plane[3], 0, 1e-3);
    }
}

TEST(ObjLoc, SameAnglesKeepTheRotationUpToDate) {
    ObjLoc loc = placed(10, 20, 30);
    float out[3];
    const double origin[3] = {0, 0, 0};
    loc.transformWorldToObj(origin, out);
    EXPECT_EQ(loc.rotationValid, 1u);
    const float same[3] = {10, 20, 30};
    loc.setRotYPR(same);
    EXPECT_EQ(loc.rotationValid, 1u);
    const float other[3] = {10, 20, 31};
    loc.setRotYPR(other);
    EXPECT_EQ(loc.rotationValid, 0u);
    EXPECT_EQ(loc.ypr.z, 31);
}

}  // namespace
