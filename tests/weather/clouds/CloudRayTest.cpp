// Rays and bounds tests of the cloud tree: segment and ray sphere tests, the ray-box test against a slab-method
// brute force, and the whole-degree sine.
#include "weather/clouds/CloudRay.h"

#include "weather/WeatherAngles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace CloudsMan;

namespace {

/// Whether the half-line from o along d meets the closed box, by slabs.
bool slabHit(const CBounds& box, const float o[3], const float d[3]) {
    // The half-line starts at its origin, so the range of t begins at 0 and not at minus infinity.
    // A box wholly behind the origin ends with a negative hi and is a miss.
    float lo = 0;
    float hi = 1e30f;
    for (int i = 0; i < 3; ++i) {
        // Along an axis the ray hardly moves on, the division below would give huge values or NaN.
        // The origin's own coordinate decides there: outside the slab is a miss, inside it the
        // axis sets no limit.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < box.min[i] || o[i] > box.max[i]) {
                return false;
            }
            continue;
        }
        float a = (box.min[i] - o[i]) / d[i];
        float b = (box.max[i] - o[i]) / d[i];
        // A negative direction swaps entry and exit, hence the min and max. For a slab from 2 to
        // 4, an origin at 10 and a direction of -1, a is 8 and b is 6, so t runs from 6 to 8.
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
    }
    return lo <= hi;
}

TEST(CloudRayTest, SetGivesUnitDirectionOrTheXAxis) {
    const float a[3] = {1, 2, 3};
    const float b[3] = {1, 2, 7};
    CTerminatedRay ray;
    EXPECT_FLOAT_EQ(ray.set(a, b), 4);
    EXPECT_FLOAT_EQ(ray.direction[2], 1);
    EXPECT_FLOAT_EQ(ray.end[2], 7);
    // The same ray is set again with no length, so the x axis must replace the (0, 0, 1) left by
    // the first call.
    EXPECT_FLOAT_EQ(ray.set(a, a), 0);
    EXPECT_FLOAT_EQ(ray.direction[0], 1);
    EXPECT_FLOAT_EQ(ray.direction[1], 0);
    EXPECT_FLOAT_EQ(ray.spread, 1);
}

TEST(CloudRayTest, SegmentSphereMeasuresToTheNearestPointOfTheSegment) {
    const float a[3] = {0, 0, 0};
    const float b[3] = {10, 0, 0};
    CTerminatedRay ray;
    ray.set(a, b);
    struct Row {
        float c[3];
        float r;
        float distSq;
        bool hit;
    };
    const Row rows[] = {
        {{5, 3, 0}, 3, 9, true},     // beside the middle
        {{14, 3, 0}, 4, 25, false},  // beyond the end: measured to the end
        {{-3, 0, 4}, 5, 25, true},   // behind the start: measured to the start
    };
    for (const Row& r : rows) {
        float d = 0;
        EXPECT_EQ(segmentSphereTest(ray, r.c, r.r, &d), r.hit);
        // The squared distance is checked on a miss too: the second row is (14 - 10)² + 3² = 25
        // against 4² = 16. The other two rows only touch the sphere, which counts as a hit.
        EXPECT_FLOAT_EQ(d, r.distSq);
    }
}

TEST(CloudRayTest, RaySphereTestsIgnoreWhatLiesBehind) {
    const float o[3] = {0, 0, 0};
    const float d[3] = {1, 0, 0};
    CRay ray(o, d);
    float t = 0;
    float dist = 0;
    const float ahead[3] = {10, 2, 0};
    const float behind[3] = {-10, 0, 0};
    EXPECT_TRUE(raySphereTest(ray, ahead, 3, &t, &dist));
    EXPECT_FLOAT_EQ(t, 10);
    EXPECT_FLOAT_EQ(dist, 2);
    EXPECT_FALSE(raySphereTest(ray, behind, 3, &t, &dist));
    // This variant takes the squared radius: the squared distance from the axis is 4, so 5 hits
    // and 3 misses, while a plain radius of 3 would hit. The last call fails on its limit of 5, as
    // the centre lies 10 ahead.
    EXPECT_TRUE(raySphereTestSq(ray, ahead, 5, 100, &t, &dist));
    EXPECT_FALSE(raySphereTestSq(ray, ahead, 3, 100, &t, &dist));
    EXPECT_FALSE(raySphereTestSq(ray, ahead, 5, 5, &t, &dist));

    // The cone widens with its spread.
    CRay cone;
    cone.setCone(o, d, 0.5f);
    const float wide[3] = {10, 4, 0};
    float q = 0;
    // The centre is 4 off the axis, more than the radius of 1, so only the spread can make this a
    // hit. q is the squared distance, 4² = 16.
    EXPECT_TRUE(coneSphereTest(cone, wide, 1, 100, &t, &q));
    EXPECT_FLOAT_EQ(q, 16);
    EXPECT_FALSE(coneSphereTest(cone, wide, 1, 5, &t, &q));
}

TEST(CloudRayTest, RayBoxAgreesWithSlabsForFarAndInsideOrigins) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int hits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        CBounds box;
        const float lo[3] = {100 * u(rng), 100 * u(rng), 100 * u(rng)};
        // Each edge is 50 + 50 x u long, between 0 and 100, so the box is never inverted.
        const float hi[3] = {lo[0] + 50 + 50 * u(rng), lo[1] + 50 + 50 * u(rng), lo[2] + 50 + 50 * u(rng)};
        box.extendByBox(lo, hi);
        float o[3];
        if (trial % 4 == 0) {
            for (int i = 0; i < 3; ++i) {
                // An offset of at most 0.4 of the edge from the centre keeps the origin inside,
                // where the half edge is 0.5.
                o[i] = box.centre[i] + 0.4f * (hi[i] - lo[i]) * u(rng);
            }
        } else {
            float dir[3] = {u(rng), u(rng), u(rng)};
            float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]) + 1e-6f;
            for (int i = 0; i < 3; ++i) {
                // Far origins stand 5 to 10 box radii from the centre, in a random direction.
                o[i] = box.centre[i] + dir[i] / len * box.radius * (5 + 5 * std::fabs(u(rng)));
            }
        }
        float target[3] = {box.centre[0] + 150 * u(rng), box.centre[1] + 150 * u(rng), box.centre[2] + 150 * u(rng)};
        CRay ray;
        ray.set(o, target);
        // The brute force reads the ray's own origin and direction, so both tests work from the
        // same rounded numbers. Neither stops at the target.
        bool expected = slabHit(box, ray.origin, ray.direction);
        EXPECT_EQ(rayBoxTest(box, ray), expected) << trial;
        hits += expected;
    }
    EXPECT_GT(hits, 300);
    EXPECT_LT(hits, 1900);
}

TEST(CloudRayTest, BoundsExtendFromEmptyOrInverted) {
    CBounds b;
    const float p[3] = {1, 2, 3};
    b.setPoint(p);
    EXPECT_FLOAT_EQ(b.radius, 0);
    const float c[3] = {1, 2, 3};
    b.extendBySphere(c, 2);
    EXPECT_FLOAT_EQ(b.min[0], -1);
    // The point grows to a cube from -1 to 3 on the x axis, with half edges of 2, so the squared
    // radius is 3 x 2² = 12.
    EXPECT_FLOAT_EQ(b.radiusSq, 12);

    CBounds inverted;
    inverted.initInverted();
    const float lo[3] = {5, 5, 5};
    const float hi[3] = {7, 9, 11};
    // The first box must replace inverted bounds outright. Had they started at zero, min[1] would
    // stay 0 and centre[2] would be 5.5 instead of 8.
    inverted.extendByBox(lo, hi);
    EXPECT_FLOAT_EQ(inverted.min[1], 5);
    EXPECT_FLOAT_EQ(inverted.centre[2], 8);
}

TEST(CloudRayTest, WholeDegreeSineWrapsBothWays) {
    // Wrapped angles must give the very same value, so these compare exactly; only the sine of 30
    // degrees gets a tolerance.
    EXPECT_EQ(tableSinDeg(-360), 0.0f);
    EXPECT_EQ(tableSinDeg(370), tableSinDeg(10));
    EXPECT_EQ(tableSinDeg(-90), tableSinDeg(270));
    EXPECT_NEAR(tableSinDeg(30), 0.5f, 1e-6);
}

}  // namespace
