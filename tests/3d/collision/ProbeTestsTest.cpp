// The part-against-probe tests (segments, quads, spheres, points, planes) against brute force on boxes.

#include "3d/collision/CollisionFixtures.h"
#include "3d/collision/CollisionPrimitives.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace corelib;
using namespace dornel::test;

namespace {

// Quads whose separation from the box is smaller than this are skipped, because rounding to float
// could turn the sign of so small a value.
constexpr double kTouching = 1e-4;

Vector3<float> collmath_toWorld(const Matrix4_<float>& W, const Vector3<float>& p) {
    Vector3<float> out;
    W.transformPoint(p, out);
    return out;
}

Vector3<float> f3(const D3& v) {
    return Vector3<float>(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

/// A box part with random size and pose, and its brute-force twin.
struct PlacedBox {
    const CollPart* part;
    Matrix4_<float> W;
    WorldBox box;
};

class ProbeTests : public ::testing::Test {
protected:
    // The same c, h and W go into the part and into its twin, so both describe one solid. The
    // part's own centre is up to 0.3 off its origin on each axis, so a kernel that took the origin
    // for the centre would disagree with the twin.
    PlacedBox randomBox() {
        std::uniform_real_distribution<float> half(0.2f, 1.5f);
        std::uniform_real_distribution<float> offset(-3.0f, 3.0f);
        const std::array<float, 3> h{half(rng), half(rng), half(rng)};
        const std::array<float, 3> c{offset(rng) * 0.1f, offset(rng) * 0.1f, offset(rng) * 0.1f};
        PlacedBox placed;
        placed.part = &fixture.block({assetgen::collisionBox(c, h)}).parts[0];
        placed.W = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
        placed.box = WorldBox::Place({c[0], c[1], c[2]}, {h[0], h[1], h[2]}, placed.W);
        return placed;
    }
    // Draws from a cube along the world axes about the box's centre, so the point can also fall
    // inside the box.
    D3 around(const WorldBox& box, double spread) {
        std::uniform_real_distribution<double> u(-spread, spread);
        return box.centre + D3{u(rng), u(rng), u(rng)};
    }
    /// A point of one side of the box: on the diagonal of that side when diagonal is set.
    D3 onSide(const WorldBox& box, bool diagonal) {
        std::uniform_int_distribution<int> side(0, 5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const int s = side(rng);
        // s / 2 picks the axis and the low bit of s the sign: s = 5 gives axis 2 at +1.
        const size_t k = static_cast<size_t>(s / 2);
        D3 local{u(rng), u(rng), u(rng)};
        local[k] = (s & 1) ? 1.0 : -1.0;
        if (diagonal) {
            // Equal coordinates on the two axes within the side put the point on the line between
            // two opposite corners. For k = 2, axis 1 takes the value of axis 0.
            local[(k + 2) % 3] = local[(k + 1) % 3];
        }
        return box.centre + box.axis[0] * (local[0] * box.half[0]) + box.axis[1] * (local[1] * box.half[1]) +
               box.axis[2] * (local[2] * box.half[2]);
    }

    // GoogleTest builds a new fixture for each test, so each starts from this seed whichever tests
    // ran before.
    std::mt19937 rng{1228};
    CollisionFixture fixture;
};

TEST_F(ProbeTests, SegmentEntryAgreesWithSlabs) {
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const PlacedBox placed = randomBox();
        // Only odd rounds use this, so rounds 3, 9, 15 and so on aim at a diagonal, 500 of the
        // 3000.
        const bool diagonal = i % 3 == 0;
        // Shots from outside aimed at a side (often its diagonal), and free segments near the box.
        const D3 target = i % 2 ? onSide(placed.box, diagonal) : around(placed.box, 2.0);
        const D3 p0 = around(placed.box, 6.0);
        // Aimed segments run half as far again beyond the target, which therefore lies at t = 2/3;
        // free ones stop at it and may end inside the box.
        const D3 p1 = p0 + (target - p0) * (i % 2 ? 1.5 : 1.0);
        double exit = 0;
        const double expected = slabEntry(placed.box, p0, p1, &exit);
        // Both values are fractions of the segment. On so short a passage rounding can decide
        // between hit and miss, so neither answer can be demanded.
        if (expected >= 0 && exit - expected < 1e-4) {
            continue;  // grazing an edge or a corner
        }
        int kind = -1;
        const float t = EdgeEntry(*placed.part, 0, placed.W, f3(p0), f3(p1), kind);
        SCOPED_TRACE(i);
        if (expected < 0) {
            EXPECT_LT(t, 0.0f);
            continue;
        }
        ++hits;
        ASSERT_GE(t, 0.0f) << "the segment passed through";
        EXPECT_NEAR(t, expected, 1e-4);
        // An expected entry of exactly 0 means that p0 is already in the box, which has to be
        // reported as inside rather than as a crossing.
        EXPECT_EQ(kind, expected == 0 ? kSegmentInside : kSegmentEnters);
    }
    // Without this floor the test could pass on misses alone.
    EXPECT_GT(hits, 1000);
}

TEST_F(ProbeTests, ShotsAtTheDiagonalOfASideEnterTheBox) {
    // Each side is two triangles; a shot at their shared edge must not slip between them.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> half(0.1f, 3.0f);
    int passed = 0;
    for (int shape = 0; shape < 20; ++shape) {
        const std::array<float, 3> h{half(rng), half(rng), half(rng)};
        const std::array<float, 3> c{u(rng), u(rng), u(rng)};
        const CollPart& box = fixture.block({assetgen::collisionBox(c, h)}).parts[0];
        // The test relies on the order of the box's vertices: 4 and 7 have to be opposite corners
        // of the side that faces the start points. Otherwise the aim would leave the edge the two
        // triangles share.
        const CollVertex& a = box.vertices[0][4];
        const CollVertex& b = box.vertices[0][7];
        for (int i = 0; i < 500; ++i) {
            const Matrix4_<float> W =
                placement({u(rng), u(rng), u(rng)}, i % 2 ? randomYpr(rng) : std::array<float, 3>{});
            const float s = 0.5f + 0.5f * u(rng);
            const Vector3<float> onDiagonal(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
            const D3 target = d3(collmath_toWorld(W, onDiagonal));
            const D3 from = d3(
                collmath_toWorld(W, Vector3<float>(c[0] + 4 * u(rng), c[1] + 4 * u(rng), c[2] + h[2] + 5 * half(rng))));
            // Mirrors the start through the target, which puts the target at t = 0.5 and the end
            // as far behind it.
            const D3 to = target * 2.0 - from;
            int kind = -1;
            const float t = SegmentEntry(box, 0, W, f3(from), f3(to), kind);
            passed += t < 0.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(passed, 0);
}

TEST_F(ProbeTests, SegmentsThroughAUnitCube) {
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {1, 1, 1})}).parts[0];
    const Matrix4_<float> W = placement({0, 0, 0}, {0, 0, 0});
    struct Case {
        const char* what;
        Vector3<float> p0, p1;
        float t;
        int kind;
    };
    // "through" runs 6 units and meets x = -1 after 2, so t = 1/3. "ending inside" comes down from
    // z = 5 to the face at 1, which is 4 of 5 units. The diagonal shot meets z = 1 after 3 of 8,
    // at x = y = -0.25.
    const Case cases[] = {
        {"through", {-3, 0, 0}, {3, 0, 0}, 1.0f / 3.0f, kSegmentEnters},
        {"ending inside", {0, 0, 5}, {0, 0, 0}, 0.8f, kSegmentEnters},
        {"starting inside", {0.5f, 0.5f, 0}, {5, 0, 0}, 0.0f, kSegmentInside},
        {"parallel outside a face", {-3, 2, 0}, {3, 2, 0}, -1.0f, 0},
        {"short of the cube", {-3, 0, 0}, {-2, 0, 0}, -1.0f, 0},
        {"along a side's diagonal", {-1, -1, 4}, {1, 1, -4}, 3.0f / 8.0f, kSegmentEnters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kind = -1;
        const float t = SegmentEntry(cube, 0, W, c.p0, c.p1, kind);
        EXPECT_NEAR(t, c.t, 1e-6f);
        if (c.t >= 0) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST_F(ProbeTests, ClipSegmentGivesBothCrossingsWithTheirNormals) {
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {1, 1, 1})}).parts[0];
    const Matrix4_<float> W = placement({10, 0, 0}, {90, 0, 0});  // the cube's x axis is world y
    SegmentClip clip;
    ASSERT_TRUE(ClipSegment(cube, 0, W, Vector3<float>(10, -3, 0), Vector3<float>(10, 3, 0), clip));
    EXPECT_NEAR(clip.tEnter, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(clip.tExit, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(clip.enterKind, kSegmentEnters);
    EXPECT_EQ(clip.exitKind, kSegmentLeaves);
    // The world direction would be (0, -1, 0); -1 on x shows that the normal was not turned by W.
    EXPECT_NEAR(clip.enterNormal.x, -1.0f, 1e-6f);  // in the cube's own frame
    EXPECT_NEAR(clip.exitNormal.x, 1.0f, 1e-6f);

    // Both ends lie within the cube, at (0, -0.5) and (0.5, 0.5) from its centre, so nothing is
    // crossed and the clip is the whole segment.
    ASSERT_TRUE(ClipSegment(cube, 0, W, Vector3<float>(10, -0.5f, 0), Vector3<float>(10.5f, 0.5f, 0), clip));
    EXPECT_EQ(clip.tEnter, 0.0f);
    EXPECT_EQ(clip.tExit, 1.0f);
    EXPECT_EQ(clip.enterKind, kSegmentInside);
    EXPECT_EQ(clip.exitKind, kSegmentInside);
    // The cube spans x from 9 to 11, so a line at x = 0 can only hit if W is ignored.
    EXPECT_FALSE(EdgeClip(cube, 0, W, Vector3<float>(0, -3, 0), Vector3<float>(0, 3, 0), clip));
}

TEST_F(ProbeTests, QuadTouchesAgreesWithSeparatingAxes) {
    LogCapture quiet(0);
    int touching = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const PlacedBox placed = randomBox();
        // A rectangle of random size and orientation near the box, corners counter-clockwise about its normal.
        const D3 centre = around(placed.box, 2.5);
        const Matrix4_<float> R = placement({0, 0, 0}, randomYpr(rng));
        const D3 u{R.m[0], R.m[1], R.m[2]}, v{R.m[4], R.m[5], R.m[6]};
        std::uniform_real_distribution<double> size(0.2, 3.0);
        const double a = size(rng), b = size(rng);
        const std::array<D3, 4> q{centre + u * -a + v * -b, centre + u * a + v * -b, centre + u * a + v * b,
                                  centre + u * -a + v * b};
        const double s = quadSeparation(placed.box, q);
        if (std::fabs(s) < kTouching) {
            continue;
        }
        ++compared;
        QuadProbe quad;
        for (int k = 0; k < 4; ++k) {
            quad.p[k] = f3(q[static_cast<size_t>(k)]);
        }
        ASSERT_TRUE(QuadPlanes(quad));
        const float t = QuadTouches(*placed.part, 0, placed.W, quad);
        SCOPED_TRACE(i);
        // A touch is a result from 0 up and a miss a negative one, while the separation is
        // negative on overlap.
        EXPECT_EQ(t >= 0.0f, s < 0);
        touching += s < 0 ? 1 : 0;
    }
    // Both outcomes must be well represented: of 2950 compared quads, more than 590 and fewer than
    // 2360 would have to touch.
    EXPECT_GT(touching, compared / 5);
    EXPECT_LT(touching, compared * 4 / 5);
}

TEST_F(ProbeTests, DegenerateQuadsAreWarnedAndMissed) {
    LogCapture log(1);
    QuadProbe line;
    line.p[0] = Vector3<float>(0, 0, 0);
    line.p[1] = Vector3<float>(1, 0, 0);
    line.p[2] = Vector3<float>(2, 0, 0);
    line.p[3] = Vector3<float>(0, 1, 0);
    EXPECT_FALSE(QuadPlanes(line));
    EXPECT_TRUE(log.contains("quad coll: normal"));
    log.clear();
    QuadProbe repeated = line;
    // The first three corners now span a plane, so the check gets past the normal and fails on the
    // side from corner 2 to corner 3, which has no length.
    repeated.p[2] = Vector3<float>(1, 1, 0);
    repeated.p[3] = Vector3<float>(1, 1, 0);
    EXPECT_FALSE(QuadPlanes(repeated));
    EXPECT_TRUE(log.contains("quad coll: side 2"));
}

TEST_F(ProbeTests, QuadKernelCases) {
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {1, 1, 1})}).parts[0];
    const Matrix4_<float> W = placement({0, 0, 0}, {0, 0, 0});
    struct Case {
        const char* what;
        std::array<Vector3<float>, 4> p;
        float result;
    };
    // The second quad touches although all its corners are outside, so corner checks alone would
    // miss it. The last covers the cube from above but lies 0.5 over its top.
    const Case cases[] = {
        {"inside, p0 inside", {{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}}, 0.0f},
        {"cutting a face, p0 outside", {{{-3, -3, 0.5f}, {3, -3, 0.5f}, {3, 3, 0.5f}, {-3, 3, 0.5f}}}, 0.0f},
        {"beside", {{{2, -3, -3}, {2, 3, -3}, {2, 3, 3}, {2, -3, 3}}}, -1.0f},
        {"above, overlapping in plan", {{{-3, -3, 1.5f}, {3, -3, 1.5f}, {3, 3, 1.5f}, {-3, 3, 1.5f}}}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuadPartKernel(cube, 0, W, c.p.data()), c.result);
    }
}

TEST_F(ProbeTests, SpherePointAndPlaneAgreeWithBruteForce) {
    std::uniform_real_distribution<double> radius(0.05, 1.0);
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const PlacedBox placed = randomBox();
        const D3 g = around(placed.box, 3.0);
        const D3 local = placed.box.toLocal(g);
        const double r = radius(rng);
        const double cullRadius = norm(placed.box.half);
        double slack = 1e300;  // the distance of the answer's boundaries from g
        bool withinSlabs = true, inside = true;
        for (size_t k = 0; k < 3; ++k) {
            // A touch is expected within the box grown by r on each axis and cut by a sphere about
            // its centre, not by exact distance. With half sizes 1 and r = 0.5, a centre at (1.4,
            // 1.4, 0) counts as touching, though the nearest edge is 0.57 away.
            withinSlabs = withinSlabs && std::fabs(local[k]) <= placed.box.half[k] + r;
            inside = inside && std::fabs(local[k]) <= placed.box.half[k];
            slack = std::min({slack, std::fabs(std::fabs(local[k]) - placed.box.half[k] - r),
                              std::fabs(std::fabs(local[k]) - placed.box.half[k])});
        }
        const double toCentre = norm(g - placed.box.centre);
        slack = std::min(slack, std::fabs(toCentre - cullRadius - r));
        if (slack > 1e-4) {
            EXPECT_EQ(SphereTouches(*placed.part, 0, placed.W, static_cast<float>(r), f3(g)),
                      withinSlabs && toCentre <= cullRadius + r);
            EXPECT_EQ(PointInside(*placed.part, 0, placed.W, f3(g)), inside);
        }

        // A plane through the neighbourhood: the deepest corner below it.
        D3 n = D3{radius(rng) - 0.5, radius(rng) - 0.5, radius(rng) - 0.5};
        n = n * (1.0 / norm(n));
        const double D = -dot(n, around(placed.box, 2.0));
        double deepest = -1e300;
        for (const D3& corner : placed.box.corners()) {
            deepest = std::max(deepest, -(dot(n, corner) + D));
        }
        const float P[4] = {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                            static_cast<float>(D)};
        const float depth = PlaneDepth(*placed.part, 0, placed.W, P);
        // A box wholly above the plane gives the fixed value -1, not a distance. Between -1e-4 and
        // 1e-4 nothing is checked, because rounding may put the corner on either side.
        if (deepest < -1e-4) {
            EXPECT_EQ(depth, -1.0f);
        } else if (deepest > 1e-4) {
            EXPECT_NEAR(depth, deepest, 1e-4);
        }
    }
}

TEST_F(ProbeTests, BoundaryCasesCountAsInside) {
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {1, 1, 1})}).parts[0];
    const Matrix4_<float> W = placement({0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(PointInside(cube, 0, W, Vector3<float>(1, 0, 0)));
    EXPECT_FALSE(PointInside(cube, 0, W, Vector3<float>(1.001f, 0, 0)));
    // The face at 1 plus the radius 0.5 is exactly 1.5, so the sphere just reaches the cube; at
    // 1.51 it no longer does.
    EXPECT_TRUE(SphereTouches(cube, 0, W, 0.5f, Vector3<float>(1.5f, 0, 0)));
    EXPECT_FALSE(SphereTouches(cube, 0, W, 0.5f, Vector3<float>(1.51f, 0, 0)));
    const float below[4] = {0, 0, 1, -2};  // z = 2: the whole cube is below, 3 deep at z = -1
    EXPECT_FLOAT_EQ(PlaneDepth(cube, 0, W, below), 3.0f);
    const float under[4] = {0, 0, 1, 2};  // z = -2: the cube is above
    EXPECT_EQ(PlaneDepth(cube, 0, W, under), -1.0f);
}

}  // namespace
