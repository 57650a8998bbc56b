// Collision against Bullet on the same shapes: the overlap test of two convex parts against Bullet's GJK
// (hulls of the same vertices, no margin), and a segment against a height-map mesh against Bullet's
// triangle mesh with its bounding-volume tree (front faces only, nearest hit).

#include "3d/collision/CollisionPrimitives.h"
#include "3d/hmap/HeightMapMesh.h"
#include "support/CollisionBlocks.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

using corelib::Matrix4_;
using corelib::Vector3;

// Two pairs of benchmarks run here, one for convex overlap and one for segments against a terrain.
// Each pair shares a scene that is built once, from fixed seeds, and holds the same geometry in
// both libraries' forms, so both sides answer identical queries. A benchmark fetches its scene
// before the timed loop, then runs every pose or segment in each iteration. The count of positive
// answers becomes the checksum counter, by which the two sides of a pair can be compared.
constexpr int kPoses = 2000;
constexpr int kRays = 4000;
constexpr int kTerrainSquares = 64;

// --- convex overlap ----------------------------------------------------------------------------------

/// Two shapes (a box and an ellipsoid of 130 vertices) and random poses, half of them overlapping.
struct OverlapScene {
    corelib::CollBlock box, round;
    std::unique_ptr<btConvexHullShape> boxHull, roundHull;
    // The four lists run in step: T1[i] and T2[i] place the hulls exactly as W1[i] and W2[i] place
    // the parts.
    std::vector<Matrix4_<float>> W1, W2;
    std::vector<btTransform> T1, T2;

    // The ellipsoid's offset reaches 1.6 along each axis while the half sizes are about 1, which
    // is what mixes touching and separate pairs. Changing the offset range shifts that balance,
    // and with it the share of early exits being timed.
    OverlapScene() {
        dornel::test::loadCollisionBlock(box, {assetgen::collisionBox({0, 0, 0}, {1.0f, 0.6f, 0.4f})});
        dornel::test::loadCollisionBlock(round, {assetgen::collisionEllipsoid(8, 16, {0, 0, 0}, {1.2f, 0.8f, 0.7f})});
        boxHull = hullOf(box.parts[0]);
        roundHull = hullOf(round.parts[0]);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> offset(-1.6f, 1.6f);
        std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
        for (int i = 0; i < kPoses; ++i) {
            const float t1[3] = {0, 0, 0};
            // Braced initialisers are evaluated left to right, so the draws come in a fixed order.
            // The second angle is halved to the range -90 to 90, while the other two span -180 to
            // 180.
            const float r1[3] = {angle(rng), angle(rng) * 0.5f, angle(rng)};
            const float t2[3] = {offset(rng), offset(rng), offset(rng)};
            const float r2[3] = {angle(rng), angle(rng) * 0.5f, angle(rng)};
            W1.emplace_back().setTranslationAndRotationYPR(t1, r1);
            W2.emplace_back().setTranslationAndRotationYPR(t2, r2);
            // Bullet's transform is derived from the finished matrix and not from the angles, so
            // no angle convention has to match between the libraries.
            T1.push_back(transformOf(W1.back()));
            T2.push_back(transformOf(W2.back()));
        }
    }

    // Passing false to addPoint puts off the bounding-box update, which would otherwise run again
    // for each vertex. The single recalcLocalAabb after the loop is therefore required, or the
    // hull would keep a stale box.
    static std::unique_ptr<btConvexHullShape> hullOf(const corelib::CollPart& part) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < part.vertexCount(); ++i) {
            const corelib::CollVertex& v = part.vertices[0][i];
            hull->addPoint(btVector3(v.x, v.y, v.z), false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(0);
        return hull;
    }

    /// The same rigid placement: the rows of W are the images of the part's axes.
    static btTransform transformOf(const Matrix4_<float>& W) {
        // W multiplies row vectors and Bullet multiplies column vectors, so the 3x3 part is
        // transposed on the way. The point (1, 0, 0) goes to (m[0], m[1], m[2]) plus the
        // translation in m[12] to m[14], and those three values must form the first column of the
        // basis. The constructor takes its arguments row by row, hence m[0], m[4], m[8] first.
        const float* m = W.m;
        const btMatrix3x3 basis(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
        return btTransform(basis, btVector3(m[12], m[13], m[14]));
    }
};

// The scene is built on the first call and shared by both overlap benchmarks. Calling this before
// the timed loop keeps the construction out of the measurement.
OverlapScene& overlapScene() {
    static OverlapScene scene;
    return scene;
}

void BM_ConvexOverlapOurs(benchmark::State& state) {
    OverlapScene& s = overlapScene();
    const corelib::CollPart& a = s.box.parts[0];
    const corelib::CollPart& b = s.round.parts[0];
    int overlaps = 0;
    for (auto _ : state) {
        // Restarting the count in each iteration makes the checksum the result of one pass,
        // whatever number of iterations the library chooses.
        overlaps = 0;
        for (int i = 0; i < kPoses; ++i) {
            overlaps += corelib::ConvexOverlap(a, b, a.vertices[0].data, b.vertices[0].data, s.W1[i], s.W2[i]);
        }
        benchmark::DoNotOptimize(overlaps);
    }
    state.counters["checksum"] = overlaps;
}

void BM_ConvexOverlapPeer(benchmark::State& state) {
    OverlapScene& s = overlapScene();
    int overlaps = 0;
    for (auto _ : state) {
        overlaps = 0;
        for (int i = 0; i < kPoses; ++i) {
            btGjkEpaSolver2::sResults results;
            // The guess is the starting direction of the GJK search, here from the first shape's
            // origin to the second's.
            const btVector3 guess = s.T2[i].getOrigin() - s.T1[i].getOrigin();
            const bool apart =
                btGjkEpaSolver2::Distance(s.boxHull.get(), s.T1[i], s.roundHull.get(), s.T2[i], guess, results);
            // Distance returns true when the shapes are separated, so the answer is inverted to
            // count overlaps.
            overlaps += apart ? 0 : 1;
        }
        benchmark::DoNotOptimize(overlaps);
    }
    state.counters["checksum"] = overlaps;
}

// --- segments against a height-map mesh --------------------------------------------------------------

/// A rolling terrain of 64 x 64 squares (8192 faces) and segments of every slope over it.
struct RayScene {
    // Bullet's index-vertex array keeps pointers into indices and positions, and the shape keeps a
    // pointer to that array. The vectors must not grow once these objects exist. Declaring the
    // data first also means it is destroyed last.
    std::vector<corelib::MeshVertex> vertices;
    std::vector<corelib::Face> faces;
    std::vector<corelib::FacePlane> planes;
    std::vector<int> indices;
    std::vector<float> positions;
    std::unique_ptr<corelib::HeightMapMesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::vector<Vector3<float>> from, to;

    RayScene() {
        const int n = kTerrainSquares;
        const float size = 4.0f;
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const float x = i * size, y = j * size;
                // The wave stays within 6 and the slope adds at most 0.05 * 256 = 12.8, so heights
                // lie between -6 and 18.8. Segments running from z = 30 to z = -20 thus start
                // above the surface and end below it.
                const float z = 6.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f) + 0.05f * x;
                vertices.push_back({x, y, z, 0, 0, 1});
                positions.insert(positions.end(), {x, y, z});
            }
        }
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                // A row has n + 1 = 65 vertices. For the first square a is 0 and the faces are (0,
                // 1, 66) and (0, 66, 65), both counter-clockwise seen from above, so their normals
                // point up towards the segments' starts.
                const int a = j * (n + 1) + i;
                addFace(a, a + 1, a + n + 2);
                addFace(a, a + n + 2, a + n + 1);
            }
        }
        mesh = std::make_unique<corelib::HeightMapMesh>(static_cast<int>(vertices.size()), vertices.data(),
                                                        static_cast<int>(faces.size()), faces.data(), planes.data());
        triangles = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(faces.size()), indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(vertices.size()), positions.data(), 3 * static_cast<int>(sizeof(float)));
        shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);

        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.0f, n * size);
        std::uniform_real_distribution<float> step(-40.0f, 40.0f);
        for (int r = 0; r < kRays; ++r) {
            const Vector3<float> a(u(rng), u(rng), 30.0f);
            const bool vertical = r % 4 == 0;
            from.push_back(a);
            // Every fourth segment is vertical. The others drift up to 40 units in x and y, so
            // those near the border can leave the terrain and miss.
            to.emplace_back(vertical ? a.x : a.x + step(rng), vertical ? a.y : a.y + step(rng), -20.0f);
        }
    }

    // Appends one face to faces, indices and planes together, so that an index means the same face
    // in all three. The vertices must already be stored, and their indices must fit 16 bits; the
    // 65 x 65 grid needs 4225.
    void addFace(int a, int b, int c) {
        faces.push_back({{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)}});
        indices.insert(indices.end(), {a, b, c});
        const corelib::MeshVertex &A = vertices[static_cast<size_t>(a)], &B = vertices[static_cast<size_t>(b)],
                                  &C = vertices[static_cast<size_t>(c)];
        Vector3<float> nrm = corelib::cross(Vector3<float>(B.x - A.x, B.y - A.y, B.z - A.z),
                                            Vector3<float>(C.x - A.x, C.y - A.y, C.z - A.z));
        nrm.normalize();
        // The fourth value makes the plane equation zero on the face and positive in front of it.
        // A level face at z = 2 has normal (0, 0, 1) and -2 here, so a point at z = 30 gives 28.
        planes.push_back({nrm.x, nrm.y, nrm.z, -(nrm.x * A.x + nrm.y * A.y + nrm.z * A.z)});
    }
};

RayScene& rayScene() {
    static RayScene scene;
    return scene;
}

/// The nearest front-face hit of Bullet's triangle ray cast.
struct NearestHit : btTriangleRaycastCallback {
    NearestHit(const btVector3& a, const btVector3& b) : btTriangleRaycastCallback(a, b, kF_FilterBackfaces) {}
    btScalar reportHit(const btVector3&, btScalar hitFraction, int, int) override {
        nearest = std::min(nearest, hitFraction);
        // Bullet takes the returned fraction as its new limit and ignores triangles farther along
        // the segment.
        return hitFraction;
    }
    // Hit fractions lie between 0 and 1, so a value still at 2 after the cast means a miss.
    btScalar nearest = 2;
};

void BM_RayHeightMapOurs(benchmark::State& state) {
    RayScene& s = rayScene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int r = 0; r < kRays; ++r) {
            // A result of zero or more counts as a hit, and the comparison adds 1 or 0.
            hits += s.mesh->getRayHit(s.from[static_cast<size_t>(r)], s.to[static_cast<size_t>(r)]) >= 0.0f;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["checksum"] = hits;
}

void BM_RayHeightMapPeer(benchmark::State& state) {
    RayScene& s = rayScene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int r = 0; r < kRays; ++r) {
            const Vector3<float>& a = s.from[static_cast<size_t>(r)];
            const Vector3<float>& b = s.to[static_cast<size_t>(r)];
            const btVector3 p0(a.x, a.y, a.z), p1(b.x, b.y, b.z);
            // A callback holds the limit and nearest fraction of one segment, so each segment
            // needs a new one.
            NearestHit callback(p0, p1);
            s.shape->performRaycast(&callback, p0, p1);
            hits += callback.nearest <= 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["checksum"] = hits;
}

}  // namespace

BENCHMARK(BM_ConvexOverlapOurs)->Name("convexOverlap/ours");
BENCHMARK(BM_ConvexOverlapPeer)->Name("convexOverlap/peer");
BENCHMARK(BM_RayHeightMapOurs)->Name("rayHeightMap/ours");
BENCHMARK(BM_RayHeightMapPeer)->Name("rayHeightMap/peer");
