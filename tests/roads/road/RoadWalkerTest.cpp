// The road object and its spline walker: block heights, cross-section decisions, look-ahead and the
// search for the point at a distance from a crossroad.

#include "roads/road/Road.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Node = corelib::NodeBezier2<double>;

/// A straight node: control points a third of the way to the neighbours along x.
Node straight(double x, double y, double arm = 10.0) { return {{x - arm, y}, {x, y}, {x + arm, y}}; }

corelib::SplineBezier2d splineOf(const std::vector<Node>& nodes) {
    corelib::SplineBezier2d s;
    s.nodes.count = 0;
    for (const Node& n : nodes) {
        s.nodes.Add(n);
    }
    return s;
}

XMLRoadData roadType(float width = 8.0f, float angle = 2.0f) {
    XMLRoadData t;
    t.Width = width;
    t.SplineSegAngle = angle;
    t.ZOffset = 0.5f;
    return t;
}

TEST(RoadSplineInfo, BlockHeightsPreferUserSamplesAndClampOutsideTheBlock) {
    std::vector<int16_t> generated(257 * 257), user(257 * 257, -10000);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            generated[size_t(r) * 257 + size_t(c)] = int16_t(c);  // rises 1 m per 32 m eastward
        }
    }
    user[size_t(10) * 257 + 20] = 500;
    RoadSplineInfo info(nullptr, 8.0f, 0, nullptr);
    info.generatedHeights = generated.data();
    info.userHeights = user.data();
    info.blockX = 2;
    info.blockY = 1;
    info.zOffset = 0.25f;
    const float x0 = 2 * 8192.0f, y0 = 8192.0f;
    // Every user sample -10000: the generated map.
    EXPECT_NEAR(info.GetHeight(x0 + 3 * 32 + 16, y0 + 5 * 32), 3.5f + 0.25f, 1e-4);
    // 100 m west of the block: column 0.
    EXPECT_NEAR(info.GetHeight(x0 - 100, y0 + 40 * 32), 0.0f + 0.25f, 1e-4);
    // On the far edge the neighbour stays inside the grid.
    EXPECT_NEAR(info.GetHeight(x0 + 8192, y0 + 8192), 256.0f + 0.25f, 1e-4);
    // A user sample wins at its point.
    EXPECT_NEAR(info.GetHeight(x0 + 20 * 32, y0 + 10 * 32), 500.0f + 0.25f, 1e-3);
}

TEST(RoadSplineInfo, SegmentsEstimateTheirLengthAndEmptySplinesGiveNothing) {
    const corelib::SplineBezier2d line = splineOf({straight(0, 0), straight(30, 0), straight(30, 0), straight(60, 0)});
    RoadSplineInfo info(&line, 8.0f, 0, nullptr);
    ASSERT_EQ(info.segmentLength.size(), 3u);
    EXPECT_NEAR(info.segmentLength[0], 30.0f, 1e-4);
    EXPECT_FLOAT_EQ(info.segmentLength[1], 0.0f);  // coincident nodes: a segment of no length
    EXPECT_NEAR(info.meanSegmentLength, 20.0f, 1e-4);
    EXPECT_NEAR(info.startSide.y, -4.0f, 1e-5);  // heading +x turned to (0, -1) times half the width
    EXPECT_NEAR(info.boundsMax.x, 60.0f, 1e-4);

    const corelib::SplineBezier2d single = splineOf({straight(5, 5)});
    RoadSplineInfo none(&single, 8.0f, 0, nullptr);
    EXPECT_TRUE(none.segmentLength.empty());
    EXPECT_FLOAT_EQ(none.meanSegmentLength, 0.0f);
}

TEST(Road, PrepareBuildOffsetsHeightsByTheRoadsIndexInTheEditor) {
    const corelib::SplineBezier2d line = splineOf({straight(0, 0), straight(30, 0)});
    Road road(nullptr, roadType(), 0, line, nullptr, 0);
    road.PrepareBuild(23, nullptr, nullptr, 0, 0, true);
    EXPECT_FLOAT_EQ(road.info()->zOffset, 0.5f + 0.03f);
    road.PrepareBuild(-7, nullptr, nullptr, 0, 0, true);
    EXPECT_FLOAT_EQ(road.info()->zOffset, 0.5f - 0.07f);
    road.PrepareBuild(23, nullptr, nullptr, 0, 0, false);
    EXPECT_FLOAT_EQ(road.info()->zOffset, 0.5f);
    EXPECT_NEAR(road.turnCos(), std::cos(2.0 * 3.1415925 / 180.0), 1e-6);
}

/// Walks the spline in steps of the walker's step length, as the mesh builder does; the Update results.
std::vector<int> walk(v_iterator& it, int steps) {
    std::vector<int> out;
    for (int i = 0; i < steps; ++i) {
        const float length = it.info->segmentLength[size_t(it.segment)];
        it.t += it.step / length;
        if (it.t > 1.0f) {
            it.t -= 1.0f;
            ++it.segment;
        }
        out.push_back(it.Update());
    }
    return out;
}

TEST(VIterator, StraightRoadsNeedNoNewSectionAndTurnsDo) {
    const corelib::SplineBezier2d line = splineOf({straight(0, 0), straight(100, 0)});
    RoadSplineInfo flat(&line, 8.0f, 0, nullptr);
    v_iterator it;
    it.Init(&flat, 2.0f, std::cos(2.0f * 3.1415925f / 180.0f), 0.02f);
    EXPECT_NEAR(it.side.y, -4.0f, 1e-5);
    for (int r : walk(it, 40)) {
        ASSERT_EQ(r, v_iterator::kNoSection);
    }
    EXPECT_NEAR(it.distance, it.pos.x * 0.25f / 8.0f, 1e-3);  // texture distance in units of four widths

    // A quarter circle (approximately) turns far more than 2 degrees between steps.
    const double k = 0.5523 * 50.0;
    const corelib::SplineBezier2d bend = splineOf({{{-k, 0}, {0, 0}, {k, 0}}, {{50, -k + 50}, {50, 50}, {50, 50 + k}}});
    RoadSplineInfo curved(&bend, 8.0f, 0, nullptr);
    it.Init(&curved, 2.0f, std::cos(2.0f * 3.1415925f / 180.0f), 0.02f);
    const std::vector<int> steps = walk(it, 20);
    EXPECT_NE(std::count(steps.begin(), steps.end(), int(v_iterator::kNewSection)), 0);
    EXPECT_NEAR(std::hypot(it.side.x, it.side.y), 4.0f, 1e-4);

    it.segment = 5;
    EXPECT_EQ(it.Update(), v_iterator::kLeft);
}

TEST(VIterator, LookAheadCrossesSegmentsStepsOverEmptyOnesAndStopsAtTheEnds) {
    const corelib::SplineBezier2d line = splineOf({straight(0, 0), straight(30, 0), straight(30, 0), straight(60, 0)});
    RoadSplineInfo info(&line, 8.0f, 0, nullptr);
    v_iterator it;
    it.Init(&info, 2.0f, 0.999f, 0.02f);
    it.t = 0.9f;  // 27 m along
    RoadPoint3 p;
    ASSERT_NE(it.LookAhead(&p, 3.0f), nullptr);  // 33 m: across the empty segment
    EXPECT_NEAR(p.x, 33.0f, 0.05f);
    ASSERT_NE(it.LookAhead(&p, -2.0f), nullptr);
    EXPECT_NEAR(p.x, 23.0f, 0.05f);
    EXPECT_EQ(it.LookAhead(&p, 40.0f), nullptr);
    it.t = 0.1f;
    EXPECT_EQ(it.LookAhead(&p, -3.0f), nullptr);
}

TEST(VIterator, FindTMeetsTheDistanceAndSearchesTheRestOfItsSegmentFirst) {
    const corelib::SplineBezier2d line = splineOf({straight(0, 0), straight(100, 0), straight(200, 0)});
    RoadSplineInfo info(&line, 8.0f, 0, nullptr);
    v_iterator it;
    it.Init(&info, 2.0f, 0.999f, 0.02f);
    const struct {
        const char* what;
        RoadPoint3 p;
        int segment;
        float t0, t1;
        int segmentAfter;
        float beyondX;  ///< either crossing may be found, but no point before this
    } cases[] = {
        {"on the line, within the interval", {0, 0, 0}, 0, 0.0f, 0.5f, 0, 4.8f},
        {"a point inside the interval", {70, 0, 0}, 0, 0.0f, 0.5f, 0, 64.8f},
        {"only beyond the interval: the rest of the segment", {90, 0, 0}, 0, 0.0f, 0.5f, 0, 84.8f},
        {"only in the next segment", {108, 0, 0}, 0, 0.5f, 1.0f, 1, 102.8f},
    };
    for (const auto& c : cases) {
        int segment = c.segment;
        const float t = it.find_t(c.p, 5.0f, segment, c.t0, c.t1);
        EXPECT_EQ(segment, c.segmentAfter) << c.what;
        RoadPoint3 at;
        ASSERT_TRUE(SplinePosDirAt(line, segment, t, &at, nullptr)) << c.what;
        EXPECT_NEAR(std::hypot(at.x - c.p.x, at.y - c.p.y), 5.0f, 0.1f) << c.what;
        EXPECT_GT(at.x, c.beyondX) << c.what;
    }
    int segment = 1;
    const float far = it.find_t({100, 500, 0}, 5.0f, segment, 0.0f, 1.0f);  // nowhere 5 m away
    EXPECT_TRUE(std::isfinite(far));
    EXPECT_FALSE(SplinePosDirAt(line, 2, 0.0f, nullptr, nullptr));
}

}  // namespace
