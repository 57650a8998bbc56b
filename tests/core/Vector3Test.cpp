/*
 * Checks vector arithmetic, the normalizing variants, an ordering of vectors, and two scalar
 * helpers for square roots and tangents. The variants differ in what they do with a vector of no
 * length: some leave it alone, others set it to zero or report it, and callers may rely on either.
 * Exact comparisons are used where the result must match to the bit, tolerances where it is
 * approximate.
 */
#include "core/Vector3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/Degrees.h"
#include "core/FloatSqrt.h"
#include "core/Vector2.h"

namespace {

using corelib::Vector2;
using corelib::Vector3;

TEST(Vector3, NormalizeLeavesZeroAloneAndCheckedReportsIt) {
    Vector3<float> v(0, 0, 0);
    v.normalize();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    EXPECT_FALSE(v.normalizeChecked());

    Vector3<float> nan(NAN, 1, 1);  // a length that is not above 0 counts as zero
    EXPECT_FALSE(nan.normalizeChecked());
    EXPECT_EQ(nan.x, 0);

    Vector3<float> w(3, 0, 4);
    EXPECT_TRUE(w.normalizeChecked());
    EXPECT_FLOAT_EQ(w.x, 0.6f);
    EXPECT_FLOAT_EQ(w.z, 0.8f);
    w.set(0, 5, 0);
    w.normalize();
    EXPECT_EQ(w.y, 1);
}

TEST(Vector3, NormalizeAsFloatUsesTheSinglePrecisionLength) {
    Vector3<double> v(1e20, 0, 1e20);
    v.normalizeAsFloat();
    // In single precision 1e20 squared exceeds the largest float, about 3.4e38, so this length is
    // infinite and the expected x is 0. A length taken in double would give about 0.707.
    const float length = std::sqrt(1e20f * 1e20f * 2.0f);
    EXPECT_EQ(v.x, 1e20 / double(length));
    Vector3<double> tiny(1e-50, 0, 0);  // its float length is 0: left as it is
    tiny.normalizeAsFloat();
    EXPECT_EQ(tiny.x, 1e-50);

    Vector2<double> p(3, 4);
    p.normalizeAsFloat();
    EXPECT_DOUBLE_EQ(p.x, 0.6);
    Vector2<double> q(1e-50, 0);  // a 2D vector of no float length becomes zero
    q.normalizeAsFloat();
    EXPECT_EQ(q.x, 0);
}

TEST(Vector3, DoubleOperations) {
    Vector3<double> a(1, 2, 3), b(4, 6, 8), r;
    r.sub(b, a);
    EXPECT_EQ(r.z, 5);
    r.scaleAdd(2, a, b);
    // The factor applies to the first vector only: 2 * 2 + 6 = 10.
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(a.dot(b), 40);
    EXPECT_EQ(a.distanceSquared(b), 9 + 16 + 25);
    const double* p = a;
    EXPECT_EQ(p[2], 3);
    Vector3<float> f;
    f.setDouble(Vector3<double>(0.1, 0.2, 0.3));
    EXPECT_EQ(f.y, 0.2f);
    f.interpolate(Vector3<float>(0, 0, 0), Vector3<float>(2, 4, 8), 0.25f);
    // A quarter of the way from 0 to 8.
    EXPECT_EQ(f.z, 2);
    const Vector3<float> sum = f + Vector3<float>(1, 1, 1);
    EXPECT_EQ(sum.x, 1.5f);
}

TEST(Vector3, CompareZXIsAConsistentOrder) {
    struct Case {
        Vector3<float> a, b;
        int expected;
    };
    // z decides first, then x, and y is ignored, so the last pair is equal. The pair of 3e38 and
    // -3e38 has a difference too large for a float, yet must still order correctly.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 2}, -1},          {{0, 0, 2}, {0, 0, 1}, 1},
        {{1, 0, 0}, {-1, 0, 0}, 1},          {{-1, 0, 0}, {1, 0, 0}, -1},
        {{3e38f, 0, 0}, {-3e38f, 0, 0}, 1},  {{-2, 0, 0}, {-1, 0, 0}, -1},
        {{5, 7, 0}, {5, -7, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corelib::CompareVector3ZX(&c.a, &c.b), c.expected) << c.a.x << " vs " << c.b.x;
    }
    std::vector<Vector3<float>> points = {{1, 0, 0}, {-1, 0, 0}, {0.5f, 0, -1}, {-3, 0, 0}, {2, 0, -1}};
    std::sort(points.begin(), points.end(),
              [](const Vector3<float>& a, const Vector3<float>& b) { return corelib::CompareVector3ZX(&a, &b) < 0; });
    // The two points with z of -1 come first, by rising x, then the three with z of 0.
    const float xs[] = {0.5f, 2, -3, -1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i].x, xs[i]);
    }
}

TEST(FloatSqrt, MeanOfTheBitPatterns) {
    EXPECT_EQ(corelib::FloatSqrt(4), 2);
    EXPECT_EQ(corelib::FloatSqrt(1), 1);
    // The mean is taken with the bits of 1: 0x40000000 and 0x3F800000 average to 0x3FC00000, which
    // is 1.5. Even powers of two come out exact; 10 gives 3.25 against 3.162.
    EXPECT_EQ(corelib::FloatSqrt(2), 1.5f);
    EXPECT_EQ(corelib::FloatSqrt(16), 4);
    EXPECT_NEAR(corelib::FloatSqrt(10), std::sqrt(10.0f), 0.1f);
}

TEST(Degrees, TangentOfDegrees) {
    EXPECT_NEAR(corelib::tanDeg(45), 1, 1e-6);
    EXPECT_NEAR(corelib::tanDeg(-60), -std::sqrt(3.0), 1e-5);
    EXPECT_EQ(corelib::tanDeg(0), 0);
}

}  // namespace
