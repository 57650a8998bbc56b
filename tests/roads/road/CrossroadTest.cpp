// Crossroads of flat roads: the segment test, the corners two roads share, and the meshes at crossings of
// one type (no gap and no overlap, seen from above), of two types (the lower road cut and sunk under the
// upper one) and at spans, on flat ground.

#include "roads/road/RoadCrossroads.h"

#include "RoadFixture.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/road/RoadManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Node = corelib::NodeBezier2<double>;

corelib::SplineBezier2d polyline(const std::vector<std::pair<double, double>>& points) {
    corelib::SplineBezier2d s;
    s.nodes.count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        const auto prev = i > 0 ? points[i - 1] : points[i];
        const auto next = i + 1 < points.size() ? points[i + 1] : points[i];
        Node n;
        n.pos = {x, y};
        n.cp1 = {x + (prev.first - x) / 3, y + (prev.second - y) / 3};
        n.cp2 = {x + (next.first - x) / 3, y + (next.second - y) / 3};
        s.nodes.Add(n);
    }
    return s;
}

XMLRoadData flat(float width) {
    XMLRoadData t;
    t.Width = width;
    t.TileLength = 1.0f;
    t.TileWidth = 1.0f;
    t.AlphaFade = 0;
    return t;
}

// Twice the signed area of the triangle a, b, (x, y), positive when the point lies left of the way
// from a to b: for a = (0, 0), b = (2, 0) and the point (1, 1) it is 2.
double cross(const RoadVert& a, const RoadVert& b, double x, double y) {
    return (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x);
}

/// How many triangles of the meshes cover (x, y), seen from above.
int coverage(const std::vector<const RoadMeshArrays*>& meshes, double x, double y) {
    int n = 0;
    for (const RoadMeshArrays* m : meshes) {
        for (size_t k = 0; k + 2 < m->indices.size(); k += 3) {
            const RoadVert& a = m->vertices[size_t(m->indices[k])];
            const RoadVert& b = m->vertices[size_t(m->indices[k + 1])];
            const RoadVert& c = m->vertices[size_t(m->indices[k + 2])];
            const double d1 = cross(a, b, x, y), d2 = cross(b, c, x, y), d3 = cross(c, a, x, y);
            // The point is inside when it lies on the same side of the three edges, whichever way
            // the triangle winds. A point exactly on an edge counts for neither neighbour, which
            // is why the sample points below have odd offsets.
            if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) {
                ++n;
            }
        }
    }
    return n;
}

/// Every triangle faces up (counter-clockwise from above) or has no area.
bool allFaceUp(const RoadMeshArrays& m) {
    for (size_t k = 0; k + 2 < m.indices.size(); k += 3) {
        const RoadVert& a = m.vertices[size_t(m.indices[k])];
        const RoadVert& b = m.vertices[size_t(m.indices[k + 1])];
        const RoadVert& c = m.vertices[size_t(m.indices[k + 2])];
        // The small negative limit lets through triangles of no area whose sign is lost in float
        // rounding.
        if (cross(a, b, c.x, c.y) < -1e-4) {
            return false;
        }
    }
    return true;
}

uint32_t fade(const RoadVert& v) {
    return (v.colour >> 8) & 0xFF;
}

// Tests place roads in the manager, build them one at a time against a shared cross_road_t and
// look at the resulting meshes. The record carries the corners from one build to the next, so the
// order of builds is part of what is tested.
class CrossroadTest : public roadtest::RoadFixture {
protected:
    static constexpr int kSet = 3;

    void SetUp() override {
        RoadFixture::SetUp();
        manager = std::make_unique<RoadManager>(nullptr);
    }
    void TearDown() override {
        manager.reset();
        RoadFixture::TearDown();
    }

    // A road's index is its place in the order of adding, and crossing() names roads 0 and 1, so
    // road A has to be added first. The reference stays good while others are added, because the
    // vector holds pointers, but ends with clear().
    Road& add(const corelib::SplineBezier2d& spline, float width, int type) {
        manager->roads[kSet].push_back(std::make_unique<Road>(manager.get(), flat(width), type, spline, nullptr, 0));
        return *manager->roads[kSet].back();
    }
    void build(int index, cross_road_t& c) {
        // The list of records ends with a null pointer. The record is passed by address because a
        // build stores the corners it finds there for the other road.
        I_CrossRoad* list[] = {&c, nullptr};
        manager->roads[kSet][size_t(index)]->BuildMesh(roadScratchSet(kSet), kSet, nullptr, index, list);
    }
    static cross_road_t crossing(float turn, int nodeA, int nodeB) {
        cross_road_t c;
        c.turn = turn;
        c.roadA = 0;
        c.roadB = 1;
        c.nodeA = nodeA;
        c.nodeB = nodeB;
        return c;
    }
    /// Fails at the first point of the square [-half, half]^2 that is covered twice, or not covered while
    /// inside(x, y) says a road lies there.
    template <class Inside>
    void expectCoveredOnce(const std::vector<const RoadMeshArrays*>& meshes, double half, Inside inside) {
        // The offsets keep samples off the round coordinates and diagonals where triangle edges
        // tend to lie. With half = 20 that makes 160 by 160 points. A failed ASSERT leaves only
        // this function, not the calling test.
        for (double y = -half + 0.0137; y < half; y += 0.25) {
            for (double x = -half + 0.0291; x < half; x += 0.25) {
                const int n = coverage(meshes, x, y);
                ASSERT_LE(n, 1) << "overlap at " << x << ", " << y;
                if (inside(x, y)) {
                    ASSERT_EQ(n, 1) << "hole at " << x << ", " << y;
                }
            }
        }
    }

    std::unique_ptr<RoadManager> manager;
};

TEST(IntersectSegments2D, CrossingMissingParallelAndCollinearSegments) {
    struct Case {
        RoadPoint3 a, b, c, d;
        // A hit does not say that x was filled in. Collinear segments that overlap give true and
        // leave x alone, while crossing lines whose segments miss give false and set x to zero. A
        // caller has to handle both.
        bool hit;
        bool writes;
        RoadPoint3 x;
    };
    const Case cases[] = {
        {{0, 0, 5}, {10, 0, 0}, {4, -1, 0}, {4, 1, 9}, true, true, {4, 0, 0}},     // crossing, heights ignored
        {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, true, true, {5, 5, 0}},   // diagonals
        {{0, 0, 0}, {10, 0, 0}, {12, -1, 0}, {12, 1, 0}, false, true, {0, 0, 0}},  // misses: x = 0
        {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, false, false, {}},          // parallel, apart
        {{0, 0, 0}, {10, 0, 0}, {8, 0, 0}, {20, 0, 0}, true, false, {}},           // collinear overlap
        {{0, 0, 0}, {10, 0, 0}, {11, 0, 0}, {20, 0, 0}, false, false, {}},         // collinear, apart
        {{3, 3, 0}, {3, 3, 0}, {0, 0, 0}, {9, 9, 0}, true, false, {}},             // a = b on the line
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 5, 0}, true, true, {10, 0, 0}},   // touching ends
    };
    for (const Case& c : cases) {
        RoadPoint3 x{-7, -7, -7};
        EXPECT_EQ(IntersectSegments2D(c.a, c.b, c.c, c.d, &x), c.hit) << c.c.x << " " << c.c.y;
        if (c.writes) {
            EXPECT_NEAR(x.x, c.x.x, 1e-5);
            EXPECT_NEAR(x.y, c.x.y, 1e-5);
            EXPECT_EQ(x.z, 0.0f);
        } else {
            EXPECT_EQ(x.x, -7.0f);  // left unchanged
        }
    }
}

TEST(CrossroadCorners, SlotsMapByTurnAndAMissingCornerIsReportedWithItsBlock) {
    cross_road_t c;
    c.roadA = 3;
    c.roadB = 4;
    c.turn = -0.5f;
    // The corners are stored as road A numbers them; road B's numbers are translated by the sign
    // of turn. Its corner 0 is slot 2 for a negative turn and slot 1 for a positive one, and each
    // table undoes the other.
    const int negative[4] = {2, 0, 3, 1}, positive[4] = {1, 3, 0, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(CrossroadCornerSlot(c, 3, k), k);
        EXPECT_EQ(CrossroadCornerSlot(c, 4, k), negative[k]);
    }
    c.turn = 0.5f;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(CrossroadCornerSlot(c, 4, k), positive[k]);
    }
    RoadPoint3 out;
    EXPECT_EQ(GetCrossroadCorner(c, 4, 0, &out), nullptr);
    SetCrossroadCorner(c, 4, 0, {1, 2, 0});
    EXPECT_TRUE(c.cornerSet[1]);
    ASSERT_NE(GetCrossroadCorner(c, 3, 1, &out), nullptr);  // road A sees it as its own corner 1
    EXPECT_EQ(out.x, 1.0f);

    // Without the other road no probe is made: both corners are reported and the edges stay.
    cross_road_t lone;
    lone.roadA = 3;
    lone.roadB = 4;
    lone.nodeA = 1;
    lone.point = {-100.0f, 9000.0f, 0.0f};
    const corelib::SplineBezier2d spline = polyline({{-200, 9000}, {-100, 9000}, {0, 9000}});
    RoadSplineInfo info(&spline, 6.0f, 0, nullptr);
    RoadPoint3 edges[2] = {{-110, 9003, 0}, {-110, 8997, 0}};
    dornel::test::LogCapture log(1);
    FindCrossroadCorners(info, nullptr, 3, 4, lone, {1, 0, 0}, {0, -3, 0}, edges);
    EXPECT_TRUE(log.contains("can't find crossroad corner 0 for road 3, 4 (-100, 9000) [0 1]"));
    EXPECT_TRUE(log.contains("can't find crossroad corner 1 for road 3, 4 (-100, 9000) [0 1]"));
    EXPECT_EQ(edges[0].y, 9003.0f);
    EXPECT_EQ(lone.cornerSet[0] + lone.cornerSet[1], 0);
}

TEST_F(CrossroadTest, RightAngleCrossingOfOneTypeSharesItsCornersAndLeavesNoGapOrOverlap) {
    // Both build orders are tried: whichever road comes first stores the corners, and the second
    // has to agree with them. If each used corners of its own, small differences could open a
    // seam.
    for (const bool aFirst : {true, false}) {
        manager->roads[kSet].clear();
        Road& a = add(polyline({{-60, 0}, {0, 0}, {60, 0}}), 6.0f, 0);  // east
        Road& b = add(polyline({{0, -60}, {0, 0}, {0, 60}}), 6.0f, 0);  // north
        cross_road_t c = crossing(1.0f, 1, 1);                          // sin(east -> north) = +1
        if (aFirst) {
            build(0, c);
            build(1, c);
        } else {
            build(1, c);
            build(0, c);
        }
        // One corner a quadrant, on its bisector, the same whichever road found it.
        const int quadrant[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};  // road A: own left, own right, far
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(c.cornerSet[k]) << k;
            EXPECT_NEAR(std::fabs(c.corners[k].x), std::fabs(c.corners[k].y), 1e-3) << k;
            // Multiplying by the expected sign checks quadrant and distance at once. The corner
            // lies beyond 3 m, where the straight edges of two 6 m roads would meet, and under 6
            // m, so the junction is a little wider than the roads.
            EXPECT_GT(c.corners[k].x * float(quadrant[k][0]), 3.0f) << k;
            EXPECT_GT(c.corners[k].y * float(quadrant[k][1]), 3.0f) << k;
            EXPECT_LT(std::fabs(c.corners[k].x), 6.0f) << k;
        }
        RoadPoint3 seen;
        ASSERT_NE(GetCrossroadCorner(c, 1, 0, &seen), nullptr);  // road B's own left (west, south of C)
        EXPECT_LT(seen.x, 0.0f);
        EXPECT_LT(seen.y, 0.0f);
        EXPECT_TRUE(allFaceUp(a.mesh));
        EXPECT_TRUE(allFaceUp(b.mesh));
        // Holes are looked for only up to 2.9 m, just inside the half width of 3 m; the widened
        // corners beyond may be covered or not, but not twice.
        expectCoveredOnce({&a.mesh, &b.mesh}, 20.0,
                          [](double x, double y) { return std::fabs(x) < 2.9 || std::fabs(y) < 2.9; });
    }
}

TEST_F(CrossroadTest, RoadsThatStartOrEndAtACrossingCloseAgainstItAndFaceUp) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> side;
        int node;
        float turn;
    };
    const Case cases[] = {
        {"starts", {{0, 0}, {0, 30}, {0, 60}}, 0, 1.0f},  // north from the crossing
        {"ends", {{0, -60}, {0, -30}, {0, 0}}, 2, 1.0f},  // north into the crossing
        {"two nodes", {{0, 0}, {0, 60}}, 0, 1.0f},        // starts, on its last segment
    };
    for (const Case& k : cases) {
        manager->roads[kSet].clear();
        Road& a = add(polyline({{-60, 0}, {0, 0}, {60, 0}}), 6.0f, 0);
        Road& b = add(polyline(k.side), 6.0f, 0);
        cross_road_t c = crossing(k.turn, 1, k.node);
        build(0, c);
        build(1, c);
        ASSERT_FALSE(b.mesh.indices.empty()) << k.name;
        EXPECT_TRUE(allFaceUp(a.mesh)) << k.name;
        EXPECT_TRUE(allFaceUp(b.mesh)) << k.name;
        // The road that ends at the crossing has its last point at y = 0, so north is false and
        // the checks look to the south of it.
        const bool north = k.side.back().second > 0;
        // The road of two nodes is a single segment of 60 m, so it is probed at 57 m, near its far
        // end; the others are probed at 19 m.
        const double far = k.side.size() == 2 ? 58.0 : 20.0;
        // Road B runs all the way from the crossing (it does not stop after its junction patch).
        EXPECT_EQ(coverage({&b.mesh}, 0.0137, north ? far - 1.0 : -far + 1.0), 1) << k.name;
        expectCoveredOnce({&a.mesh, &b.mesh}, 20.0, [&](double x, double y) {
            return std::fabs(y) < 2.9 || (std::fabs(x) < 2.9 && (north ? y > 0 : y < 0));
        });
    }
}

TEST_F(CrossroadTest, ALowerRoadOfAnotherTypeIsCutSunkAndFadedUnderTheUpperOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> lower;
        int node;
        std::vector<double> reached;  // points of the lower road's centre line it must cover
        int sunk, faded;
    };
    const Case cases[] = {
        {"passes", {{0, -60}, {0, 0}, {0, 60}}, 1, {-20, -5, 5, 20}, 4, 4},
        {"starts", {{0, 0}, {0, 30}, {0, 60}}, 0, {5, 20}, 4, 0},
        {"ends", {{0, -60}, {0, -30}, {0, 0}}, 2, {-20, -5}, 2, 0},
    };
    for (const Case& k : cases) {
        manager->roads[kSet].clear();
        Road& a = add(polyline({{-60, 0}, {0, 0}, {60, 0}}), 8.0f, 0);  // the upper road
        Road& b = add(polyline(k.lower), 6.0f, 1);
        cross_road_t c = crossing(1.0f, 1, k.node);
        build(0, c);
        build(1, c);
        // Road A runs on unchanged: its build does not see the record.
        EXPECT_EQ(coverage({&a.mesh}, 0.0137, 0.0291), 1) << k.name;
        int sunk = 0, faded = 0;
        for (const RoadVert& v : b.mesh.vertices) {
            sunk += std::fabs(v.z + 0.03f) < 1e-5f;
            faded += fade(v) == 0;
        }
        EXPECT_GE(sunk, k.sunk) << k.name;
        EXPECT_GE(faded, k.faded) << k.name;  // the aprons' far vertices
        // Where road B lies on top (undimmed, at the surface) it stays off road A's strip.
        for (size_t t = 0; t + 2 < b.mesh.indices.size(); t += 3) {
            // A triangle counts as on top only when its three vertices are undimmed and at ground
            // level. One sunk or faded vertex is enough to excuse it, since such parts may run
            // under road A, whose edges are at 4 m.
            bool onTop = true;
            double cy = 0;
            for (int i = 0; i < 3; ++i) {
                const RoadVert& v = b.mesh.vertices[size_t(b.mesh.indices[t + size_t(i)])];
                onTop = onTop && std::fabs(v.z) < 1e-5f && fade(v) == 255;
                cy += v.y / 3.0;
            }
            if (onTop) {
                EXPECT_GT(std::fabs(cy), 3.0) << k.name << " triangle " << t / 3;
            }
        }
        // No hole: road B reaches road A's edge.
        for (const double y : k.reached) {
            // Points 5 m out lie just past road A's half width of 4 m, so a cut made too far back
            // would show there as a hole.
            EXPECT_EQ(coverage({&b.mesh}, 0.0137, y), 1) << k.name << " " << y;
        }
        EXPECT_TRUE(allFaceUp(b.mesh)) << k.name;
    }
}

TEST_F(CrossroadTest, ASpanLeavesAGapAndRecordsItsEnds) {
    Road& a = add(polyline({{-100, 0}, {0, 0}, {100, 0}}), 6.0f, 0);
    cross_road_t span;
    // A turn of -100 cannot be the sine of an angle as in the ordinary crossings. Here it goes
    // with a record that stands for a span over a segment and names no second road, only a length.
    span.turn = -100.0f;
    span.roadA = 0;
    span.nodeA = 1;
    span.point = {50.0f, 0.0f, 0.0f};  // bridges stand over the middle of their segment
    const float length = 20.0f;
    // nodeB holds the bits of a float here: 20.0f becomes 0x41A00000, which as an integer would be
    // a node number over a billion. memcpy copies the bits; an assignment would convert the value
    // to 20.
    std::memcpy(&span.nodeB, &length, sizeof length);
    I_CrossRoad* list[] = {&span, nullptr};
    a.BuildMesh(roadScratchSet(kSet), kSet, nullptr, 0, list);
    // With 20 m centred on x = 50 the gap runs from 40 to 60: 41 is still open, while 35 and 65
    // are road again.
    EXPECT_EQ(coverage({&a.mesh}, 50.0137, 0.0291), 0);
    EXPECT_EQ(coverage({&a.mesh}, 41.0137, 0.0291), 0);
    EXPECT_EQ(coverage({&a.mesh}, 35.0137, 0.0291), 1);
    EXPECT_EQ(coverage({&a.mesh}, 65.0137, 0.0291), 1);
    float3 first, second;
    ASSERT_TRUE(span.GetSpanEnds(&first, &second));
    EXPECT_NEAR(first.x, 40.0f, 0.2f);
    EXPECT_NEAR(second.x, 60.0f, 0.2f);
    EXPECT_NEAR(first.y, 0.0f, 1e-3f);
}

TEST_F(CrossroadTest, TheMapsCrossroadsJoinRoadsAtTheirParentIDsInTheBlockGeometry) {
    // Two elements of the landscape's linear objects, ids 2 and 5, cross at their middle nodes inside block
    // (3, 4); the crossroad names them by id, and the roads stand at those places of the list.
    TLinearObjectManager objects;
    setLandscapeLinearObjectManager(&objects);
    const double cx = 3 * 8192 + 4000, cy = 4 * 8192 + 4000;
    const Node east[3] = {{{cx - 80, cy}, {cx - 60, cy}, {cx - 40, cy}},
                          {{cx - 20, cy}, {cx, cy}, {cx + 20, cy}},
                          {{cx + 40, cy}, {cx + 60, cy}, {cx + 80, cy}}};
    const Node north[3] = {{{cx, cy - 80}, {cx, cy - 60}, {cx, cy - 40}},
                           {{cx, cy - 20}, {cx, cy}, {cx, cy + 20}},
                           {{cx, cy + 40}, {cx, cy + 60}, {cx, cy + 80}}};
    // Ids 2 and 5 leave places 0, 1, 3 and 4 of the list without an element, so a lookup by order
    // of creation would miss the roads.
    objects.CreateElement2(2, east, 3);
    objects.CreateElement2(5, north, 3);
    objects.CreateCrossroad(2, 5, 1, 1);
    manager->Create(0, -1);
    ASSERT_NE(manager->road(2), nullptr);
    ASSERT_NE(manager->road(5), nullptr);
    dornel::test::LogCapture log(1);
    manager->CreateGeometry(0, -1);
    EXPECT_FALSE(log.contains("can't find crossroad corner"));
    const RoadBlockMesh* record = manager->staging(3, 4);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->block.mesh);
    const RoadLayerMesh& mesh = *record->block.mesh;
    RoadMeshArrays all;
    for (RoadVert v : mesh.vertices()) {
        // The block's vertices are in map coordinates; the copy is shifted so that the crossing
        // sits at the origin, around which expectCoveredOnce samples.
        v.x -= float(cx);
        v.y -= float(cy);
        all.vertices.push_back(v);
    }
    for (int k = 0; k < mesh.setCount(); ++k) {
        for (uint32_t i : mesh.set(k).indices) {
            // Indices in a set count from its baseVertex; adding it makes one list over the shared
            // vertex array. Index 3 of a set based at 100 is vertex 103.
            all.indices.push_back(int(mesh.set(k).baseVertex + i));
        }
    }
    ASSERT_FALSE(all.indices.empty());
    EXPECT_TRUE(allFaceUp(all));
    expectCoveredOnce({&all}, 20.0, [](double x, double y) { return std::fabs(x) < 3.9 || std::fabs(y) < 3.9; });
    setLandscapeLinearObjectManager(nullptr);
}

TEST_F(CrossroadTest, DamagedCrossroadsStillGiveFiniteMeshes) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> other;
        float turn;
        int nodeA, nodeB;
        int otherType;
    };
    // A nearly zero turn can put the meeting points of the edges far away, and node numbers such
    // as 99 or -5 name nothing in a road of three nodes. Only finite values and valid indices are
    // asked for, not a good shape.
    const Case cases[] = {
        {"nodes beyond the roads", {{0, -60}, {0, 0}, {0, 60}}, 1.0f, 99, -5, 0},
        {"other road of one node", {{0, 0}}, 1.0f, 1, 0, 0},
        {"nearly parallel", {{-60, 0.5}, {0, 0}, {60, -0.5}}, 1e-3f, 1, 1, 0},
        {"other type, one node", {{0, 0}}, 1.0f, 1, 0, 1},
        {"other type, nodes beyond", {{0, -60}, {0, 0}, {0, 60}}, -1.0f, 1, 40, 1},
    };
    for (const Case& k : cases) {
        manager->roads[kSet].clear();
        dornel::test::LogCapture quiet(0);
        Road& a = add(polyline({{-60, 0}, {0, 0}, {60, 0}}), 6.0f, 0);
        Road& b = add(polyline(k.other), 6.0f, k.otherType);
        cross_road_t c = crossing(k.turn, k.nodeA, k.nodeB);
        build(0, c);
        build(1, c);
        for (const Road* r : {&a, &b}) {
            for (const RoadVert& v : r->mesh.vertices) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u))
                    << k.name;
            }
            for (int i : r->mesh.indices) {
                ASSERT_TRUE(i >= 0 && size_t(i) < r->mesh.vertices.size()) << k.name;
            }
        }
        // Road A is sound by itself, so a bad record must not cost it its mesh; road B, which may
        // have a single node, is allowed to be empty.
        EXPECT_FALSE(a.mesh.indices.empty()) << k.name;
    }
}

}  // namespace
