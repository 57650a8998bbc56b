// The network mesh builder: ribbons of flat roads (their rows, area, width, texture wrap, fade and
// winding) and polylines of profile roads, on flat ground.

#include "roads/road/Road.h"

#include "roads/linear/LinearObjectManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Node = corelib::NodeBezier2<double>;

corelib::SplineBezier2d splineOf(const std::vector<Node>& nodes) {
    corelib::SplineBezier2d s;
    s.nodes.count = 0;
    for (const Node& n : nodes) {
        s.nodes.Add(n);
    }
    return s;
}

/// A straight line from (0, 0) east to (length, 0), its control points a third of the way in.
corelib::SplineBezier2d line(double length) {
    return splineOf({{{0, 0}, {0, 0}, {length / 3, 0}}, {{2 * length / 3, 0}, {length, 0}, {length, 0}}});
}

/// A quarter circle of radius r from (0, 0) heading east to (r, r) heading north.
corelib::SplineBezier2d quarter(double r) {
    const double k = 0.5522847498 * r;
    return splineOf({{{-k, 0}, {0, 0}, {k, 0}}, {{r, r - k}, {r, r}, {r, r + k}}});
}

XMLRoadData flat(float width, int alphaFade = 0) {
    XMLRoadData t;
    t.Width = width;
    t.TileLength = 1.0f;
    t.TileWidth = 1.0f;
    t.AlphaFade = alphaFade;
    return t;
}

/// Signed area of the triangles seen from above (counter-clockwise positive).
double signedArea(const RoadMeshArrays& m) {
    double area = 0.0;
    for (size_t k = 0; k + 2 < m.indices.size(); k += 3) {
        const RoadVert& a = m.vertices[size_t(m.indices[k])];
        const RoadVert& b = m.vertices[size_t(m.indices[k + 1])];
        const RoadVert& c = m.vertices[size_t(m.indices[k + 2])];
        area += 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
    }
    return area;
}

uint32_t fade(const RoadVert& v) { return (v.colour >> 8) & 0xFF; }

TEST(RoadMesh, AStraightRoadCoversItsLengthTimesItsWidthLessItsLastStep) {
    const corelib::SplineBezier2d spline = line(300);
    Road road(nullptr, flat(6), 0, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    const RoadMeshArrays& m = road.mesh;
    ASSERT_FALSE(m.vertices.empty());
    // Quads own their four vertices: n cross-sections give 4 (n - 1) vertices and 6 (n - 1) indices. Rows at
    // 0 and 2 m, then every 15 widths (90 m) from the last row's left point, and at the end.
    const size_t quads = m.vertices.size() / 4;
    EXPECT_EQ(m.vertices.size(), 4 * quads);
    EXPECT_EQ(m.indices.size(), 6 * quads);
    EXPECT_EQ(quads, 5u);  // 0, 2, 92, 182, 272, end
    const double area = signedArea(m);
    EXPECT_GT(area, 298.0 * 6.0 - 1.0);  // counter-clockwise seen from above, as the terrain's front faces
    EXPECT_LE(area, 300.0 * 6.0 + 1e-3);
    for (const RoadVert& v : m.vertices) {
        EXPECT_EQ(fade(v), 255u);  // AlphaFade 0: no fading
        EXPECT_FLOAT_EQ(v.nz, 1.0f);
        EXPECT_TRUE(std::isfinite(v.z));
    }
    EXPECT_NEAR(road.info()->boundsMin.y, -3.0f, 1e-4);
    EXPECT_NEAR(road.info()->boundsMax.y, 3.0f, 1e-4);
}

TEST(RoadMesh, ACurvedRoadKeepsItsWidthAndAddsRowsWhereItTurns) {
    const corelib::SplineBezier2d spline = quarter(60);
    Road road(nullptr, flat(8), 0, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    const RoadMeshArrays& m = road.mesh;
    ASSERT_GT(m.vertices.size(), 4u * 10);  // a turn of 90 degrees at 2 degrees a row
    for (size_t k = 0; k + 1 < m.vertices.size(); k += 2) {
        EXPECT_NEAR(std::hypot(m.vertices[k].x - m.vertices[k + 1].x, m.vertices[k].y - m.vertices[k + 1].y), 8.0f,
                    1e-3);
    }
    EXPECT_GT(signedArea(m), 0.0);
}

TEST(RoadMesh, TheTextureWrapsAfterSixteenUnitsOfFourWidths) {
    const corelib::SplineBezier2d spline = line(500);
    Road road(nullptr, flat(6), 0, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    const RoadMeshArrays& m = road.mesh;
    bool wrapped = false;
    for (size_t k = 2; k + 2 < m.vertices.size(); k += 4) {
        const RoadVert& row = m.vertices[k];       // the cross-section closing quad k / 4
        const RoadVert& next = m.vertices[k + 2];  // the fresh row opening the next quad
        if (std::fabs(row.u - 15.99976f) < 1e-4f) {
            wrapped = true;
            EXPECT_FLOAT_EQ(next.u, 0.0f);
            EXPECT_NEAR(row.x, 384.0f, 2.0f);  // 16 x 4 x 6 m
        }
        EXPECT_LE(row.u, 15.99976f);
    }
    EXPECT_TRUE(wrapped);
}

TEST(RoadMesh, FreeEndsFadeWhenTheTypeAsks) {
    const corelib::SplineBezier2d spline = line(100);
    Road road(nullptr, flat(6, 1), 0, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    const RoadMeshArrays& m = road.mesh;
    ASSERT_GT(m.vertices.size(), 8u);
    EXPECT_EQ(fade(m.vertices[0]), 0u);
    EXPECT_EQ(fade(m.vertices[1]), 0u);
    EXPECT_EQ(fade(m.vertices[2]), 255u);
    EXPECT_EQ(fade(m.vertices.back()), 0u);
    EXPECT_EQ(fade(m.vertices[m.vertices.size() - 2]), 0u);
    // The fade runs over the last 2 m: the row before the end lies 2 m back.
    EXPECT_NEAR(m.vertices.back().x - m.vertices[m.vertices.size() - 3].x, 2.0f, 1e-3);
}

TEST(RoadMesh, FlippedRoadsReverseTheirWinding) {
    const corelib::SplineBezier2d spline = line(100);
    Road plain(nullptr, flat(6), 0, spline, nullptr, 0);
    Road flipped(nullptr, flat(6), 0, spline, nullptr, 1);
    plain.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    flipped.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    std::vector<int> reversed(plain.mesh.indices.rbegin(), plain.mesh.indices.rend());
    EXPECT_EQ(flipped.mesh.indices, reversed);
    EXPECT_LT(signedArea(flipped.mesh), 0.0);
}

TEST(RoadMesh, RandomWidthRoadsStayWithinOneToThreeWidths) {
    const corelib::SplineBezier2d spline = quarter(80);
    Road road(nullptr, flat(4), Road::kRandomWidthType, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    ASSERT_FALSE(road.mesh.vertices.empty());
    for (size_t k = 0; k + 1 < road.mesh.vertices.size(); k += 2) {
        const float w = std::hypot(road.mesh.vertices[k].x - road.mesh.vertices[k + 1].x,
                                   road.mesh.vertices[k].y - road.mesh.vertices[k + 1].y);
        EXPECT_GE(w, 4.0f - 1e-3f);
        EXPECT_LE(w, 12.0f + 1e-3f);
    }
}

TEST(RoadMesh, RoadsOfNoLengthOrNoWidthBuildNothing) {
    const corelib::SplineBezier2d point = splineOf({{{5, 5}, {5, 5}, {5, 5}}, {{5, 5}, {5, 5}, {5, 5}}});
    const corelib::SplineBezier2d spline = line(100);
    dornel::test::LogCapture log(1);
    Road empty(nullptr, flat(6), 0, point, nullptr, 0);
    empty.BuildMesh(roadScratchSet(1), 1, nullptr, 7, nullptr);
    EXPECT_TRUE(empty.mesh.vertices.empty());
    EXPECT_TRUE(log.contains("Zero length road ID:7 (5.00, 5.00)"));
    Road thin(nullptr, flat(0), 0, spline, nullptr, 0);
    thin.BuildMesh(roadScratchSet(1), 1, nullptr, 8, nullptr);
    EXPECT_TRUE(thin.mesh.vertices.empty());
    EXPECT_TRUE(log.contains("width 0"));
}

TEST(RoadMesh, ProfileRoadsArePolylinesToTheirEndAndBreakMarkersCutASegment) {
    XMLRoadData rail = flat(4);
    rail.meshFileName = "rail.sim";
    rail.SplineSegAngle = 1.0f;
    const corelib::SplineBezier2d spline = quarter(60);
    Road road(nullptr, rail, 2, spline, nullptr, 0);
    road.BuildMesh(roadScratchSet(1), 1, nullptr, 0, nullptr);
    const RoadMeshArrays& m = road.mesh;
    ASSERT_GE(m.indices.size(), 4u);
    EXPECT_EQ(m.indices.size() % 2, 0u);
    for (size_t k = 2; k < m.indices.size(); k += 2) {
        EXPECT_EQ(m.indices[k], m.indices[k - 1]);  // a connected chain
    }
    const RoadVert& last = m.vertices[size_t(m.indices.back())];
    EXPECT_LT(std::hypot(last.x - 60.0f, last.y - 60.0f), 2.5f);  // at most one step short of the end

    // A break marker at node 1 of a three-node rail leaves its second segment out.
    const corelib::SplineBezier2d twoSegments = splineOf(
        {{{0, 0}, {0, 0}, {30, 0}}, {{70, 0}, {100, 0}, {130, 0}}, {{170, 0}, {200, 0}, {200, 0}}});
    cross_road_t marker;
    marker.turn = -300.0f;
    marker.roadA = 5;
    marker.nodeA = 1;
    I_CrossRoad* list[] = {&marker, nullptr};
    Road broken(nullptr, rail, 2, twoSegments, nullptr, 0);
    broken.BuildMesh(roadScratchSet(1), 1, nullptr, 5, list);
    for (size_t k = 0; k + 1 < broken.mesh.indices.size(); k += 2) {
        const RoadVert& a = broken.mesh.vertices[size_t(broken.mesh.indices[k])];
        const RoadVert& b = broken.mesh.vertices[size_t(broken.mesh.indices[k + 1])];
        EXPECT_FALSE(a.x >= 100.0f - 1e-3f && b.x > a.x + 1.0f) << a.x << " " << b.x;
        EXPECT_LE(b.x, 100.0f + 1e-3f);
    }
}

}  // namespace
