// The part-against-part test against the separating-axis test on boxes.

#include "3d/collision/CollisionFixtures.h"
#include "3d/collision/CollisionPrimitives.h"

#include <gtest/gtest.h>

using namespace corelib;
using namespace dornel::test;

namespace {

/// Pairs closer to touching than this (in metres of separation) are left out of the comparison.
constexpr double kTouching = 1e-4;

// Passes the vertices of frame 0 for both parts, which is the frame the reference shapes are built
// from.
bool overlap(const CollPart& a, const Matrix4_<float>& Wa, const CollPart& b, const Matrix4_<float>& Wb) {
    return ConvexOverlap(a, b, a.vertices[0].data, b.vertices[0].data, Wa, Wb);
}

TEST(ConvexOverlap, AgreesWithSeparatingAxesOnRandomRotatedBoxes) {
    std::mt19937 rng(20261228);
    std::uniform_real_distribution<float> halfSize(0.1f, 2.0f);
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    std::uniform_real_distribution<float> small(-0.3f, 0.3f);
    CollisionFixture fixture;
    int compared = 0, overlapping = 0, wrong = 0;
    for (int shape = 0; shape < 40; ++shape) {
        const std::array<float, 3> hA{halfSize(rng), halfSize(rng), halfSize(rng)};
        const std::array<float, 3> hB{halfSize(rng), halfSize(rng), halfSize(rng)};
        const std::array<float, 3> cA{small(rng), small(rng), small(rng)};
        const std::array<float, 3> cB{small(rng), small(rng), small(rng)};
        // The reference to this part is held while the next block is built, so the fixture must
        // not move earlier blocks.
        const CollPart& a = fixture.block({assetgen::collisionBox(cA, hA)}).parts[0];
        const CollPart& b = fixture.block({assetgen::collisionBox(cB, hB)}).parts[0];
        for (int pose = 0; pose < 100; ++pose) {
            const Matrix4_<float> Wa = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
            const Matrix4_<float> Wb = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
            // The reference places the same boxes from their centres and half sizes, without using
            // the vertices or faces of the parts. Below 0 means they overlap.
            const double s = separation(WorldBox::Place({cA[0], cA[1], cA[2]}, {hA[0], hA[1], hA[2]}, Wa),
                                        WorldBox::Place({cB[0], cB[1], cB[2]}, {hB[0], hB[1], hB[2]}, Wb));
            if (std::fabs(s) < kTouching) {
                continue;
            }
            ++compared;
            overlapping += s < 0 ? 1 : 0;
            const bool ours = overlap(a, Wa, b, Wb);
            wrong += ours != (s < 0) ? 1 : 0;
            // The order of the arguments must not change the answer, whichever answer it is. This
            // is checked for each pair, while disagreements with the reference are counted and
            // reported once at the end.
            EXPECT_EQ(ours, overlap(b, Wb, a, Wa)) << "not symmetric at shape " << shape << " pose " << pose;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << compared << " pairs";
    // Keeps the sample balanced. If nearly all pairs were apart, or nearly all overlapped, a
    // function that gave one fixed answer would be wrong only a few times.
    EXPECT_GT(overlapping, compared / 4);
    EXPECT_LT(overlapping, compared * 3 / 4);
}

/// A convex part placed in the world, in double: its vertices, face normals and edge directions.
struct WorldHull {
    std::vector<D3> vertices, normals, edges;

    WorldHull(const assetgen::CollisionPartData& part, const Matrix4_<float>& W) {
        // Same matrix layout as elsewhere: rows 0 to 2 hold the axes and elements 12 to 14 the
        // translation.
        auto row = [&](int k) { return D3{W.m[4 * k], W.m[4 * k + 1], W.m[4 * k + 2]}; };
        for (const assetgen::CollisionPoint& p : part.frames[0]) {
            vertices.push_back(row(0) * p[0] + row(1) * p[1] + row(2) * p[2] + D3{W.m[12], W.m[13], W.m[14]});
        }
        for (const auto& f : part.faces) {
            const D3& a = vertices[static_cast<size_t>(f[0])];
            const D3& b = vertices[static_cast<size_t>(f[1])];
            const D3& c = vertices[static_cast<size_t>(f[2])];
            // The normal is not scaled here, since hullSeparation brings each axis to length 1.
            normals.push_back(cross3(b - a, c - a));
            // An edge shared by two faces is stored twice, in either direction. The extra axes
            // cost time but can't change the maximum.
            edges.push_back(b - a);
            edges.push_back(c - b);
            edges.push_back(a - c);
        }
    }

    // Projects the vertices onto the axis and gives the range they cover. For a convex shape the
    // vertices alone decide this range. With no vertices, lo stays above hi.
    void extent(const D3& axis, double& lo, double& hi) const {
        lo = 1e300;
        hi = -1e300;
        for (const D3& v : vertices) {
            lo = std::min(lo, dot(v, axis));
            hi = std::max(hi, dot(v, axis));
        }
    }
};

/// The separating-axis test of two convex polyhedra: face normals of both and every cross product of their
/// edges. Above 0 when they are apart, below 0 when they overlap.
double hullSeparation(const WorldHull& a, const WorldHull& b) {
    std::vector<D3> axes = a.normals;
    axes.insert(axes.end(), b.normals.begin(), b.normals.end());
    for (const D3& e : a.edges) {
        for (const D3& f : b.edges) {
            axes.push_back(cross3(e, f));
        }
    }
    double worst = -1e300;
    for (D3 L : axes) {
        const double n = norm(L);
        // Parallel edges have a cross product of zero, which gives no direction and would divide
        // by zero below.
        if (n < 1e-9) {
            continue;
        }
        // Without unit length the gap would be scaled by the axis, and comparing it with kTouching
        // in metres would mean nothing.
        L = L * (1.0 / n);
        double loA, hiA, loB, hiB;
        a.extent(L, loA, hiA);
        b.extent(L, loB, hiB);
        // One of the two differences is the gap, depending on which shape comes first along the
        // axis. Ranges 0 to 2 and 3 to 4 give max(1, -4) = 1, a gap. Ranges 0 to 2 and 1 to 4 give
        // max(-1, -4) = -1, an overlap. The largest value over the axes decides, as a single gap
        // proves the shapes apart.
        worst = std::max(worst, std::max(loB - hiA, loA - hiB));
    }
    return worst;
}

TEST(ConvexOverlap, AgreesWithSeparatingAxesOnRandomPrismsAndEllipsoids) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
    std::uniform_real_distribution<float> size(0.3f, 1.2f);
    CollisionFixture fixture;
    int compared = 0, overlapping = 0, wrong = 0;
    for (int shape = 0; shape < 12; ++shape) {
        // The counts derived from the shape number vary the number of vertices and faces, so the
        // test also meets slanted faces and edges that boxes don't have.
        const assetgen::CollisionPartData a =
            assetgen::collisionPrism(3 + shape % 6, size(rng), -size(rng), size(rng), 0.1f, -0.1f);
        const assetgen::CollisionPartData b =
            assetgen::collisionEllipsoid(2 + shape % 3, 5 + shape % 4, {0.1f, 0, 0}, {size(rng), size(rng), size(rng)});
        const CollPart& partA = fixture.block({a}).parts[0];
        const CollPart& partB = fixture.block({b}).parts[0];
        for (int pose = 0; pose < 60; ++pose) {
            const Matrix4_<float> Wa = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
            const Matrix4_<float> Wb = placement({offset(rng), offset(rng), offset(rng)}, randomYpr(rng));
            const double s = hullSeparation(WorldHull(a, Wa), WorldHull(b, Wb));
            if (std::fabs(s) < kTouching) {
                continue;
            }
            ++compared;
            overlapping += s < 0 ? 1 : 0;
            const bool ours = overlap(partA, Wa, partB, Wb);
            wrong += ours != (s < 0) ? 1 : 0;
            EXPECT_EQ(ours, overlap(partB, Wb, partA, Wa)) << "not symmetric at shape " << shape << " pose " << pose;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << compared << " pairs";
    EXPECT_GT(overlapping, compared / 5);
    EXPECT_LT(overlapping, compared * 4 / 5);
}

TEST(ConvexOverlap, AxisAlignedCubesTable) {
    CollisionFixture fixture;
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {0.5f, 0.5f, 0.5f})}).parts[0];
    struct Case {
        std::array<float, 3> offset;
        bool overlaps;
    };
    // Opposite first normals, deep overlaps along diagonals, faces that just touch, and clear gaps.
    const Case cases[] = {
        {{1.5f, 0, 0}, false},        {{1.0f, 0, 0}, false},    {{0, 0, 1.0f}, false},
        {{0.5f, 0.5f, 0}, true},      {{0.5f, 0, 0.5f}, true},  {{0, -0.5f, 0.5f}, true},
        {{0.3f, 0.3f, 0.3f}, true},   {{0.7f, -0.7f, 0}, true}, {{0.9f, 0.9f, 0.9f}, true},
        {{0.99f, 0.2f, -0.1f}, true}, {{0, 0, 0}, true},        {{1.01f, 1.01f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset[0] << " " << c.offset[1] << " " << c.offset[2]);
        const Matrix4_<float> Wa = placement({0, 0, 0}, {0, 0, 0});
        const Matrix4_<float> Wb = placement(c.offset, {0, 0, 0});
        EXPECT_EQ(overlap(cube, Wa, cube, Wb), c.overlaps);
        // Swapping the cubes also reverses the direction between them, so each row tests both
        // signs of its offset.
        EXPECT_EQ(overlap(cube, Wb, cube, Wa), c.overlaps);
    }
}

TEST(ConvexOverlap, DiagonalOffsetsOfUnitCubesAllOverlap) {
    CollisionFixture fixture;
    const CollPart& cube = fixture.block({assetgen::collisionBox({0, 0, 0}, {0.5f, 0.5f, 0.5f})}).parts[0];
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(-0.95f, 0.95f);
    int missed = 0;
    for (int i = 0; i < 2000; ++i) {
        const float d = along(rng);
        // The low bits of i choose the direction: bits 0 and 1 the signs of x and y, bit 2 a
        // diagonal in the xy plane instead of one through space, and bit 3 the sign of z. For i =
        // 6 the offset is (-d, d, 0).
        const int sx = (i & 1) ? 1 : -1, sy = (i & 2) ? 1 : -1;
        const std::array<float, 3> offset = (i & 4) ? std::array<float, 3>{d * sx, d * sy, 0}
                                                    : std::array<float, 3>{d * sx, d * sy, d * ((i & 8) ? 1 : -1)};
        // No component goes beyond 0.95, so the cubes share at least 0.05 on each axis and each
        // miss is an error.
        missed += overlap(cube, placement({0, 0, 0}, {0, 0, 0}), cube, placement(offset, {0, 0, 0})) ? 0 : 1;
    }
    EXPECT_EQ(missed, 0);
}

TEST(ConvexOverlap, PartsOverlapCullsBySpheresFirst) {
    CollisionFixture fixture;
    const CollBlock& block = fixture.block({assetgen::collisionBox({5, 0, 0}, {0.5f, 0.5f, 0.5f})});
    const CollPart& part = block.parts[0];
    // Origins 10 apart and radii about the origin of about 5.5 each: the boxes meet at x = 5.
    const Matrix4_<float> Wa = placement({0, 0, 0}, {0, 0, 0});
    // The half turn puts the second box at x = 10.5 - 5 = 5.5. It spans 5 to 6 and the first one
    // 4.5 to 5.5, so they share 0.5 m.
    const Matrix4_<float> Wb = placement({10.5f, 0, 0}, {180, 0, 0});
    EXPECT_TRUE(PartsOverlap(part, 0, Wa, part, 0, Wb));
    // One metre further out, the boxes are 0.5 m apart. The origins are 11.5 apart and the two
    // radii add up to about 11.09, so the spheres alone already rule the pair out.
    EXPECT_FALSE(PartsOverlap(part, 0, Wa, part, 0, placement({11.5f, 0, 0}, {180, 0, 0})));
    // A given centre and radius far away cull the pair even though the parts overlap.
    EXPECT_FALSE(PartsOverlapFrom(part, 0, Wa, part, 0, Wb, Vector3<float>(100, 0, 0), 1.0f));
}

}  // namespace
