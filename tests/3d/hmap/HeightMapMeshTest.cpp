// Height-map meshes: grid sizing, face, height and segment queries against brute force, and refusals.

#include "support/AllocationCount.h"
#include "3d/hmap/HeightMapMesh.h"
#include "file/FatalError.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace corelib;
using dornel::test::fatalLine;

namespace {

using D3 = std::array<double, 3>;

/// The vertices, faces and planes of one face group, as a geometry holds them.
struct Group {
    // The three lists belong together: planes[i] is the plane of faces[i], and faces refer to
    // vertices by index.
    std::vector<MeshVertex> vertices;
    std::vector<Face> faces;
    std::vector<FacePlane> planes;

    // Appends a vertex and returns its index, which is what face() expects.
    int vertex(double x, double y, double z) {
        vertices.push_back(MeshVertex{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 1});
        return static_cast<int>(vertices.size()) - 1;
    }
    // Adds a triangle with its unit plane. Corners that run counter-clockwise seen from above give
    // a normal that points up (c > 0). The three corners must not lie on one line, or the normal
    // has no length to divide by.
    void face(int a, int b, int c) {
        faces.push_back(Face{{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)}});
        // The corners are read back as stored floats, so the plane fits the rounded vertices and
        // not the doubles they came from.
        const MeshVertex &A = vertices[static_cast<size_t>(a)], &B = vertices[static_cast<size_t>(b)],
                         &C = vertices[static_cast<size_t>(c)];
        const double ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
        const double vx = C.x - A.x, vy = C.y - A.y, vz = C.z - A.z;
        double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& v : n) {
            v /= len;
        }
        // The last value makes a*x + b*y + c*z + d zero at the first corner, and so on the whole
        // face. A plate at z = 5 gets (0, 0, 1, -5).
        planes.push_back(FacePlane{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                                   static_cast<float>(-(n[0] * A.x + n[1] * A.y + n[2] * A.z))});
    }
    /// A rectangle at height z, x0..x1 by y0..y1, as two upward triangles.
    void plate(double x0, double x1, double y0, double y1, double z) {
        // Counter-clockwise from above. Both triangles share the diagonal from (x0, y0) to (x1,
        // y1); the first lies on its x1 side, the second on its y1 side.
        const int a = vertex(x0, y0, z), b = vertex(x1, y0, z), c = vertex(x1, y1, z), d = vertex(x0, y1, z);
        face(a, b, c);
        face(a, c, d);
    }
    /// A terrain of nx x ny squares of the given size over a height function.
    void terrain(int nx, int ny, double size, const std::function<double(double, double)>& height) {
        // Indices start after the vertices already present, so a terrain can be added to a group
        // that is not empty.
        const int first = static_cast<int>(vertices.size());
        for (int j = 0; j <= ny; ++j) {
            for (int i = 0; i <= nx; ++i) {
                vertex(i * size, j * size, height(i * size, j * size));
            }
        }
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                // The lower left corner of the square; a row holds nx + 1 vertices. With nx = 5
                // and first = 0, square i = 2, j = 1 has a = 8 and the triangles 8, 9, 15 and 8,
                // 15, 14.
                const int a = first + j * (nx + 1) + i;
                face(a, a + 1, a + nx + 2);
                face(a, a + nx + 2, a + nx + 1);
            }
        }
    }
    // The caller owns the returned mesh. All counts come from the vectors, and a group that cannot
    // be a height map makes the constructor throw.
    HeightMapMesh* build() const {
        return new HeightMapMesh(static_cast<int>(vertices.size()), vertices.data(), static_cast<int>(faces.size()),
                                 faces.data(), planes.data());
    }
    D3 corner(size_t f, int k) const {
        const MeshVertex& v = vertices[faces[f].v[k]];
        return {v.x, v.y, v.z};
    }
};

using MeshPtr = std::unique_ptr<HeightMapMesh>;

/// The floor and two plates of the same width at different heights.
Group floorAndPlates() {
    // Faces 0 and 1 are the floor, 2 and 3 the high plate at z = 5, 4 and 5 the low plate at z =
    // 1. The tests rely on this order, because the first listed face answers height queries.
    Group g;
    g.plate(0, 100, 0, 10, 0);
    g.plate(10, 20, 0, 10, 5);
    g.plate(70, 80, 0, 10, 1);
    return g;
}

/// Barycentric inside test in x-y with a margin: 1 inside, 0 outside, -1 too close to an edge to tell.
int insideXY(const Group& g, size_t f, double x, double y, double margin) {
    const D3 a = g.corner(f, 0), b = g.corner(f, 1), c = g.corner(f, 2);
    // Twice the signed area. Dividing by it makes the weights add up to 1 and keeps their sign
    // independent of the winding.
    const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    const double w[3] = {((b[0] - x) * (c[1] - y) - (b[1] - y) * (c[0] - x)) / area,
                         ((c[0] - x) * (a[1] - y) - (c[1] - y) * (a[0] - x)) / area,
                         ((a[0] - x) * (b[1] - y) - (a[1] - y) * (b[0] - x)) / area};
    // A negative weight means the point is beyond the edge opposite that corner. For the floor's
    // face 0, (30, 9) gives -0.6 for the second corner and is outside, while (50, 5) gives 0 and
    // cannot be told.
    const double least = std::min({w[0], w[1], w[2]});
    return least > margin ? 1 : (least < -margin ? 0 : -1);
}

/// The nearest front-facing hit of the segment over all faces, in double. margin gets how far the answer
/// is from changing: the distance of a crossing to a triangle edge, to the segment's ends, or of the
/// nearest hit to the next one.
double bruteRayHit(const Group& g, const D3& p0, const D3& p1, double& margin) {
    // -1 stands for no hit. The 2 lies beyond any valid t, so a single hit has at least 1 to its
    // next one and does not shrink the margin.
    double best = -1.0, second = 2.0;
    margin = 1.0;
    const D3 d{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    for (size_t f = 0; f < g.faces.size(); ++f) {
        const FacePlane& p = g.planes[f];
        const double along = p.a * d[0] + p.b * d[1] + p.c * d[2];
        // The change in distance to the plane along the segment. Only a clearly negative value
        // means the segment goes in through the front; this also keeps the division below away
        // from zero.
        if (along > -1e-6) {
            continue;
        }
        // The fraction of the segment at which the plane is crossed. From z = 10 to z = -10 over
        // the floor, along is -20 and t is -10 / -20 = 0.5.
        const double t = -(p.a * p0[0] + p.b * p0[1] + p.c * p0[2] + p.d) / along;
        // Taken before the range check, so that a crossing just past either end counts as doubtful
        // too.
        margin = std::min({margin, std::fabs(t), std::fabs(t - 1)});
        if (t < 0 || t > 1) {
            continue;
        }
        const int inside = insideXY(g, f, p0[0] + t * d[0], p0[1] + t * d[1], 1e-5);
        // A crossing on an edge may go either way in float, so a margin of 0 tells the caller to
        // drop the whole segment.
        if (inside < 0) {
            margin = 0;
        }
        if (inside == 1) {
            if (best < 0 || t < best) {
                // The former best becomes the runner-up; at the first hit there is none and the 2
                // stays.
                second = best < 0 ? second : best;
                best = t;
            } else {
                second = std::min(second, t);
            }
        }
    }
    if (best >= 0) {
        margin = std::min(margin, second - best);
    }
    return best;
}

TEST(HeightMapMesh, GridAimsAtThreeCellsPerFace) {
    Group g;
    g.terrain(5, 10, 2.0, [](double, double) { return 0.0; });  // 100 faces over 10 x 20...
    // Only the vertices change. The planes stay right because the terrain is flat at z = 0.
    for (MeshVertex& v : g.vertices) {
        v.y *= 0.5f;  // ...squeezed to a square box of 10 x 10
    }
    ASSERT_EQ(g.faces.size(), 100u);
    const MeshPtr mesh(g.build());
    // Three cells for each of 100 faces make 300, or about 17.3 each way over a square box; the
    // grid comes out slightly finer.
    EXPECT_EQ(mesh->cellsX, 18);
    EXPECT_EQ(mesh->cellsY, 19);
    EXPECT_FLOAT_EQ(mesh->cellW, 10.0f / 18.0f);
}

TEST(HeightMapMesh, TheNearestHitWinsAcrossLeaves) {
    const Group g = floorAndPlates();
    const MeshPtr mesh(g.build());
    struct Case {
        const char* what;
        Vector3<float> from, to;
        float t;
    };
    // t is the fraction of the way from the first point to the second. The slanted shot drops 5
    // over its length and meets z = 1 after 3.5, so t = 0.7 at x = 75, ahead of the floor at 0.9.
    // The vertical ones drop 20: 9 / 20 = 0.45 for the low plate and 5 / 20 = 0.25 for the high
    // one. Faces look up, so a shot from below passes through.
    const Case cases[] = {
        {"a slanted shot over the low plate", {40, 4, 4.5f}, {90, 4, -0.5f}, 0.7f},
        {"a vertical shot onto the low plate", {75, 4, 10}, {75, 4, -10}, 0.45f},
        {"a vertical shot onto the high plate", {15, 4, 10}, {15, 4, -10}, 0.25f},
        {"a vertical shot onto the floor", {50, 5, 10}, {50, 5, -10}, 0.5f},
        {"the same from below", {50, 5, -10}, {50, 5, 10}, -1.0f},
        {"beside the mesh", {50, 15, 10}, {50, 15, -10}, -1.0f},
        {"short of the floor", {50, 5, 10}, {50, 5, 1}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(mesh->getRayHit(c.from, c.to), c.t, 1e-6f);
    }
}

TEST(HeightMapMesh, HeightsAndFacesUnderPoints) {
    const Group g = floorAndPlates();
    const MeshPtr mesh(g.build());
    // A value that no face has, so a height that is never written would show.
    float h = 7;
    EXPECT_EQ(mesh->getHeight(50, 5, h), 1);
    EXPECT_FLOAT_EQ(h, 0.0f);
    // Overlapping faces: the first listed answers, not the highest.
    EXPECT_EQ(mesh->getHeight(15, 2, h), 1);
    EXPECT_FLOAT_EQ(h, 0.0f);
    // Outside the box: the reference height.
    for (const std::array<float, 2>& p : {std::array<float, 2>{-5, 5}, {50, 10.8f}, {101, 5}, {50, -3}}) {
        h = 7;
        EXPECT_EQ(mesh->getHeight(p[0], p[1], h), 0);
        EXPECT_FLOAT_EQ(h, 0.0f);
        EXPECT_EQ(mesh->findFace2D(p[0], p[1]), -1);
    }
    // On the shared diagonal of the floor's two triangles: face 0, listed first.
    EXPECT_EQ(mesh->findFace2D(50, 5), 0);
    // At x = 30 the diagonal is at y = 3, so y = 9 lies in the second triangle.
    EXPECT_EQ(mesh->findFace2D(30, 9), 1);
}

TEST(HeightMapMesh, ACellWithoutFacesAnswersNothing) {
    Group g;
    g.plate(0, 1, 0, 1, 2);
    g.plate(9, 10, 9, 10, 3);
    const MeshPtr mesh(g.build());
    float h = 0;
    // The point is inside the box of 0 to 10 but between the plates. The result is 0 and the
    // height falls back to 2, the lower plate's.
    EXPECT_EQ(mesh->getHeight(5, 5, h), 0);
    EXPECT_FLOAT_EQ(h, 2.0f);
    EXPECT_EQ(mesh->getHeight(9.5f, 9.2f, h), 1);
    EXPECT_FLOAT_EQ(h, 3.0f);
}

/// A rolling terrain with plates above it, placed by a yaw and an offset: queries are made in world space in
/// double, moved into the mesh's frame, and compared with brute force over every face.
class FarTerrain : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        // 16 squares of 6.25 cover 0 to 100 both ways, the range the plates' corners are drawn
        // from.
        g.terrain(16, 16, 6.25,
                  [](double x, double y) { return 3 * std::sin(x * 0.11) * std::cos(y * 0.07) + 0.02 * x; });
        std::uniform_real_distribution<double> u(0.0, 100.0);
        for (int i = 0; i < 6; ++i) {
            const double x = u(rng), y = u(rng);
            g.plate(x, x + 8, y, y + 5, 4 + u(rng) * 0.05);
        }
        offset = {GetParam(), -GetParam(), 35.0};
    }
    /// World to the mesh's frame (a yaw of 30 degrees about the offset), in double.
    Vector3<float> toMesh(const D3& w) const {
        const double c = std::cos(kYaw), s = std::sin(kYaw);
        // The offset is taken off in double, before narrowing. At 1.0e6 neighbouring floats are
        // 0.0625 apart, which would swamp the tolerances below.
        const double dx = w[0] - offset[0], dy = w[1] - offset[1];
        return Vector3<float>(static_cast<float>(c * dx + s * dy), static_cast<float>(-s * dx + c * dy),
                              static_cast<float>(w[2] - offset[2]));
    }
    D3 toWorld(double x, double y, double z) const {
        // The inverse of toMesh: turn first, then move.
        const double c = std::cos(kYaw), s = std::sin(kYaw);
        return {offset[0] + c * x - s * y, offset[1] + s * x + c * y, offset[2] + z};
    }
    static constexpr double kYaw = 0.5235987755982988;
    // The fixed seed restarts for each parameter, so both offsets get the same scene. SetUp draws
    // from it before the test body does.
    std::mt19937 rng{99};
    Group g;
    D3 offset;
};

TEST_P(FarTerrain, HeightAndRayAgreeWithBruteForce) {
    const MeshPtr mesh(g.build());
    // Wider than the terrain by 5 on each side, so that misses occur as well.
    std::uniform_real_distribution<double> u(-5.0, 105.0);
    std::uniform_real_distribution<double> z(-10.0, 15.0);
    int heights = 0, hits = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        // The first listed face under the point: the terrain's faces come first.
        const double x = u(rng), y = u(rng);
        // Brute force gets the rounded point the mesh gets, not x and y, so rounding on the way
        // cannot make the two differ.
        const Vector3<float> q = toMesh(toWorld(x, y, 0));
        int expected = -1;
        bool clear = true;
        for (size_t f = 0; f < g.faces.size() && expected < 0; ++f) {
            const int inside = insideXY(g, f, q.x, q.y, 1e-5);
            // One doubtful face before the first sure hit is enough to skip the point, as the mesh
            // may rightly choose that face.
            clear = clear && inside >= 0;
            expected = inside == 1 ? static_cast<int>(f) : -1;
        }
        if (clear) {
            float h = 0;
            EXPECT_EQ(mesh->getHeight(q.x, q.y, h), expected >= 0 ? 1 : 0);
            if (expected >= 0) {
                const FacePlane& p = g.planes[static_cast<size_t>(expected)];
                // The plane equation solved for z.
                EXPECT_NEAR(h, -(p.a * q.x + p.b * q.y + p.d) / p.c, 1e-4);
                ++heights;
            }
        }

        // Segments of every slope, a quarter of them vertical.
        const Vector3<float> a = toMesh(toWorld(x, y, z(rng)));
        // Equal x and y in world space round to equal floats, so every fourth segment is exactly
        // vertical in the mesh's frame.
        const Vector3<float> b = toMesh(i % 4 == 0 ? toWorld(x, y, z(rng)) : toWorld(u(rng), u(rng), z(rng)));
        double margin = 0;
        const double expectedT = bruteRayHit(g, {a.x, a.y, a.z}, {b.x, b.y, b.z}, margin);
        // Closer than the tolerance to another answer, so float and double may disagree.
        if (margin < 1e-4) {
            continue;
        }
        const float t = mesh->getRayHit(a, b);
        if (expectedT < 0) {
            EXPECT_EQ(t, -1.0f);
        } else {
            EXPECT_NEAR(t, expectedT, 1e-4);
            ++hits;
        }
    }
    // Guards against a run that skips nearly everything. About 3000 * (100 / 110)^2 = 2479 points
    // fall over the terrain.
    EXPECT_GT(heights, 2000);
    EXPECT_GT(hits, 500);
}

INSTANTIATE_TEST_SUITE_P(NearAndFar, FarTerrain, ::testing::Values(0.0, 1.0e6));

TEST(HeightMapMesh, QueriesAllocateNothing) {
    const Group g = floorAndPlates();
    const MeshPtr mesh(g.build());
    // Read after the mesh is built, so that only the queries are counted.
    const uint64_t before = dornel::test::allocationCount();
    float h = 0;
    float sum = 0;
    for (int i = 0; i < 100; ++i) {
        // The results are summed and checked at the end so that the calls cannot be dropped as
        // unused.
        sum += static_cast<float>(mesh->getHeight(i * 1.0f, 5, h));
        sum += mesh->getRayHit(Vector3<float>(i * 1.0f, 4, 9), Vector3<float>(100 - i * 1.0f, 5, -1));
    }
    EXPECT_EQ(dornel::test::allocationCount(), before);
    EXPECT_NE(sum, 0.0f);
}

TEST(HeightMapMesh, RefusesWhatCannotBeAHeightMap) {
    struct Refusal {
        const char* what;
        // Breaks one thing in an otherwise valid group before the mesh is built from it.
        std::function<void(Group&)> spoil;
        const char* message;
    };
    // The scene has 6 faces and 12 vertices, so vertex 200 does not exist. A plane with c =
    // 0.00005 still points up a little, yet counts as vertical.
    const Refusal refusals[] = {
        {"no faces", [](Group& g) { g.faces.clear(); }, "HMM: 0"},
        {"a face looking down", [](Group& g) { g.planes[1].c = -g.planes[1].c; }, "HMM: vertical"},
        {"a vertical face", [](Group& g) { g.planes[2].c = 0.00005f; }, "HMM: vertical"},
        {"flat in y",
         [](Group& g) {
             // The planes keep c = 1, so it is the box without depth in y that gets refused, not a
             // face.
             for (MeshVertex& v : g.vertices) {
                 v.y = 3.0f;
             }
         },
         "HMM: bb 0"},
        {"a corner past the vertices", [](Group& g) { g.faces[0].v[2] = 200; }, "HMM: face 0 names vertex 200"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Group g = floorAndPlates();
        refusal.spoil(g);
        const std::string line = fatalLine([&] { MeshPtr(g.build()); });
        EXPECT_NE(line.find(refusal.message), std::string::npos) << line;
    }
}

TEST(HeightMapMesh, QueriesThatAreNotNumbersAnswerNothing) {
    const Group g = floorAndPlates();
    const MeshPtr mesh(g.build());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3.0e38 is finite but near the float limit, so a test for NaN and infinity alone would let it
    // through, and products with it overflow.
    for (float bad : {nan, inf, -inf, 3.0e38f}) {
        SCOPED_TRACE(bad);
        float h = 7;
        EXPECT_EQ(mesh->getHeight(bad, 5, h), 0);
        EXPECT_EQ(mesh->getHeight(5, bad, h), 0);
        // A query without an answer still replaces the 7 with the reference height.
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(mesh->getRayHit(Vector3<float>(bad, 4, 9), Vector3<float>(50, 4, -1)), -1.0f);
        EXPECT_EQ(mesh->getRayHit(Vector3<float>(50, 4, 9), Vector3<float>(50, 4, bad)), -1.0f);
    }
}

}  // namespace
