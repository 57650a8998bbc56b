// The Bezier spline template against de Casteljau's construction in long double, and its edits against the
// curve they started from (dense sampling, arc length).

#include "roads/spline/SplineBezier.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

using corelib::NodeBezier2;
using corelib::NodeBezier3;
using corelib::SplineBezier2d;
using corelib::SplineBezier3f;
using corelib::Vector2;
using corelib::Vector3;

namespace {

using P = std::array<long double, 3>;

// The missing third coordinate is filled with zero, so one set of helpers measures both the flat
// double splines and the float ones in space.
P point(const Vector2<double>& v) { return {v.x, v.y, 0.0L}; }
P point(const Vector3<float>& v) { return {v.x, v.y, v.z}; }

P lerp(const P& a, const P& b, long double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

long double distance(const P& a, const P& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

/// de Casteljau's point of the cubic p0..p3 at t.
P casteljau(std::array<P, 4> p, long double t) {
    // The levels are worked in place. Going up in i, p[i + 1] still holds the previous level's
    // point when p[i] is overwritten; running i downwards would mix two levels. The array is
    // passed by value, so the caller's control points stay as they were.
    for (int level = 3; level > 0; --level) {
        for (int i = 0; i < level; ++i) {
            p[i] = lerp(p[i], p[i + 1], t);
        }
    }
    return p[0];
}

/// The derivative: three times the difference of the two points of the last level but one.
P casteljauDerivative(std::array<P, 4> p, long double t) {
    // Stops one level earlier than casteljau(), with p[0] and p[1] left. For points 0, 10, 20, 30
    // on a line at t 0.5 these are 10 and 20, which gives the derivative 30.
    for (int level = 3; level > 1; --level) {
        for (int i = 0; i < level; ++i) {
            p[i] = lerp(p[i], p[i + 1], t);
        }
    }
    return {3 * (p[1][0] - p[0][0]), 3 * (p[1][1] - p[0][1]), 3 * (p[1][2] - p[0][2])};
}

// Segment seg runs from node seg to node seg + 1, shaped by the outgoing arm cp2 of the first and
// the incoming arm cp1 of the second, so seg + 1 must be a valid node. The points are copied out,
// so a result taken before an edit keeps describing the old curve.
template <class Spline>
std::array<P, 4> controls(const Spline& s, int seg) {
    return {point(s.nodes[seg].pos), point(s.nodes[seg].cp2), point(s.nodes[seg + 1].cp1), point(s.nodes[seg + 1].pos)};
}

/// Arc length of a segment by 4000 chords.
long double arcLength(const std::array<P, 4>& c) {
    long double sum = 0;
    P last = casteljau(c, 0);
    // Starts at 1 because `last` already holds the point at 0. Chords cut corners, so apart from
    // rounding the sum approaches the true length from below.
    for (int k = 1; k <= 4000; ++k) {
        P next = casteljau(c, k / 4000.0L);
        sum += distance(last, next);
        last = next;
    }
    return sum;
}

/// The largest distance from points of `dense` to the polyline of 4000 chords of the curve `c`.
long double deviation(const std::array<P, 4>& from, long double t0, long double t1, const std::array<P, 4>& to) {
    // The curve `to` is kept as 2001 points, and distances go to the nearest of these points
    // rather than to the chords between them. On a piece 1000 units long they lie about half a
    // unit apart, which adds roughly a quarter of a unit at worst, little against a tolerance of
    // 5.
    std::vector<P> line;
    for (int k = 0; k <= 2000; ++k) {
        line.push_back(casteljau(to, k / 2000.0L));
    }
    long double worst = 0;
    // The check runs one way: 201 samples of `from` between t0 and t1 must each lie near `to`. A
    // detour of `to` away from `from` does not show in the result, so compare arc lengths too
    // where that matters.
    for (int k = 0; k <= 200; ++k) {
        P s = casteljau(from, t0 + (t1 - t0) * k / 200.0L);
        long double best = 1e30L;
        for (const P& q : line) {
            best = std::min(best, distance(s, q));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// Arms are given as offsets from the node but stored as absolute points in the order cp1, pos,
// cp2: node2(10, 0, -3, 0, 3, 0) has cp1 at (7, 0) and cp2 at (13, 0).
NodeBezier2<double> node2(double x, double y, double inX, double inY, double outX, double outY) {
    return {{x + inX, y + inY}, {x, y}, {x + outX, y + outY}};
}

SplineBezier2d spline2(std::initializer_list<NodeBezier2<double>> nodes) {
    SplineBezier2d s;
    for (const auto& n : nodes) {
        s.nodes.Add(n);
    }
    return s;
}

SplineBezier2d randomSpline2(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> coordinate(-3000.0, 3000.0), arm(-400.0, 400.0);
    SplineBezier2d s;
    for (int i = 0; i < count; ++i) {
        // C++ leaves the order in which these arguments are evaluated open, so one seed can give
        // different curves on different compilers. Tests using this may rely on the ranges, but
        // not on particular coordinates.
        s.nodes.Add(node2(coordinate(random), coordinate(random), arm(random), arm(random), arm(random), arm(random)));
    }
    return s;
}

/// A road-like spline: nodes about a kilometre apart heading roughly east, arms of 0.2 to 0.4 of the spacing.
SplineBezier2d gentleSpline2(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> wobble(-300.0, 300.0), heading(-0.8, 0.8), arm(200.0, 400.0);
    SplineBezier2d s;
    for (int i = 0; i < count; ++i) {
        // Separate declarators are evaluated from left to right, so the draws here have a fixed
        // order. The heading is in radians: at 0.8 the shortest arm, 200 long, still reaches about
        // 139 units east.
        const double x = 1000.0 * i + wobble(random), y = wobble(random), a = heading(random);
        const double in = arm(random), out = arm(random);
        // Both arms lie on one line through the node, on opposite sides, so the curve passes
        // through it without a corner.
        s.nodes.Add(node2(x, y, -in * std::cos(a), -in * std::sin(a), out * std::cos(a), out * std::sin(a)));
    }
    return s;
}

SplineBezier3f randomSpline3(std::mt19937& random, int count) {
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), arm(-8.0f, 8.0f);
    SplineBezier3f s;
    for (int i = 0; i < count; ++i) {
        Vector3<float> pos(coordinate(random), coordinate(random), coordinate(random));
        s.nodes.Add({{pos.x + arm(random), pos.y + arm(random), pos.z + arm(random)},
                     pos,
                     {pos.x + arm(random), pos.y + arm(random), pos.z + arm(random)}});
    }
    return s;
}

/// The fatal line of an editing call, or "" when it returned.
template <class F>
std::string fatalLine(F&& call) {
    // The capture has to outlive the call, since its line is read in the handler. A fatal error
    // arrives here as a thrown const char*; an exception of another type passes through and fails
    // the test.
    dornel::test::LogCapture log(0);
    try {
        call();
    } catch (const char*) {
        return log.onlyLine();
    }
    return "";
}

template <class Spline>
void expectMatchesCasteljau(const Spline& s, long double tolerance) {
    for (int seg = 0; seg < s.getNumSegments(); ++seg) {
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.73f, 0.999f, 1.0f}) {
            // The vector type is taken from the node itself, so the template serves both the 2d
            // double and the 3f float spline.
            typename std::remove_cvref_t<decltype(s.nodes[0].pos)> pos, dir;
            s.computePos(seg, t, &pos);
            s.computeDir(seg, t, &dir);
            auto c = controls(s, seg);
            EXPECT_LT(distance(point(pos), casteljau(c, t)), tolerance) << "segment " << seg << " t " << t;
            // The derivative is three times a difference of points, which enlarges rounding
            // errors, so it is allowed four times the tolerance of the position.
            EXPECT_LT(distance(point(dir), casteljauDerivative(c, t)), 4 * tolerance) << "segment " << seg << " t " << t;
        }
    }
}

}  // namespace

TEST(SplineBezier, PointsAndDerivativesAgreeWithDeCasteljau) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 20; ++trial) {
        expectMatchesCasteljau(randomSpline2(random, 5), 3e-3L);  // coordinates to 3 km, weights in float
        // Control points stay within 58 units of zero on each axis, where neighbouring floats are
        // at most about 4e-6 apart, so 1e-4 leaves room for some 25 such steps.
        expectMatchesCasteljau(randomSpline3(random, 5), 1e-4L);
    }
}

TEST(SplineBezier, WholeSplineParameterPicksSegmentAndClampsTheEnds) {
    std::mt19937 random(12);
    SplineBezier2d s = randomSpline2(random, 4);
    struct Case {
        double t;
        int seg;
        float local;
    };
    // Four nodes make three segments, so the parameter runs from 0 to 3. The whole part picks the
    // segment and the rest is the local t: 1.25 is segment 1 at 0.25. The end, 3.0, has to become
    // segment 2 at 1, as there is no segment 3. 1e10 and infinity do not fit an int, so they must
    // be clamped before any conversion; NaN goes to the start.
    for (Case c : {Case{-1.0, 0, 0.0f}, Case{0.0, 0, 0.0f}, Case{1.25, 1, 0.25f}, Case{2.5, 2, 0.5f}, Case{3.0, 2, 1.0f},
                   Case{17.0, 2, 1.0f}, Case{1e10, 2, 1.0f}, Case{HUGE_VAL, 2, 1.0f}, Case{NAN, 0, 0.0f}}) {
        Vector2<double> pos, dir, expectPos, expectDir;
        s.computePosDir(c.t, &pos, &dir);
        s.computePos(c.seg, c.local, &expectPos);
        s.computeDir(c.seg, c.local, &expectDir);
        // Exact equality is possible because 0.25 and 0.5 have no rounding in float or double, so
        // both calls work from the same segment and local t.
        EXPECT_EQ(pos.x, expectPos.x) << c.t;
        EXPECT_EQ(pos.y, expectPos.y) << c.t;
        EXPECT_EQ(dir.x, expectDir.x) << c.t;
        EXPECT_EQ(dir.y, expectDir.y) << c.t;
    }
    Vector2<double> first, last;
    // Either output may be left out by passing null. The clamped ends must give the node positions
    // exactly, without rounding from the weights.
    s.computePosDir(-5.0, &first, nullptr);
    s.computePosDir(40.0, &last, nullptr);
    EXPECT_EQ(first.x, s.nodes[0].pos.x);
    EXPECT_EQ(last.y, s.nodes[3].pos.y);
}

TEST(SplineBezier, EndsAndEndIndices) {
    SplineBezier2d s = spline2({node2(0, 0, -1, 0, 2, 1), node2(10, 0, -3, 0, 3, 0), node2(20, 5, 0, -4, 0, 4)});
    EXPECT_EQ(s.getEndIndex(0), 0);
    // An inner node is no end and gives -1, while the first and last nodes give 0 and 1.
    EXPECT_EQ(s.getEndIndex(1), -1);
    EXPECT_EQ(s.getEndIndex(2), 1);
    EXPECT_EQ(s.getEndNodePos(0)->x, 0.0);
    // A nonzero end number means the far end, so 7 reads the last node at (20, 5).
    EXPECT_EQ(s.getEndNodePos(7)->y, 5.0);
    Vector2<double> d;
    s.getEndNodeDir(0, &d);
    EXPECT_EQ(d.x, 2.0);
    EXPECT_EQ(d.y, 1.0);
    // The direction at an end is the raw arm that points into the curve, not normalised: cp2 minus
    // pos at the start, cp1 minus pos at the far end, here (0, -4).
    s.getEndNodeDir(1, &d);
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, -4.0);
    // A closed spline has no ends, so its first and last nodes now give -1 as well.
    s.closed = 1;
    EXPECT_EQ(s.getEndIndex(0), -1);
    EXPECT_EQ(s.getEndIndex(2), -1);

    // One node makes no segment, and both end queries treat that as a fatal error.
    SplineBezier2d one = spline2({node2(1, 1, 0, 0, 0, 0)});
    EXPECT_EQ(fatalLine([&] { one.getEndNodePos(0); }), "INTERNAL ERROR: spline: getEndNodePos() out of order");
    EXPECT_EQ(fatalLine([&] { one.getEndNodeDir(0, &d); }), "INTERNAL ERROR: spline: getEndNodeDir() out of order");
}

TEST(SplineBezier, ReverseSwapsNodesAndArmsAndTwiceRestores) {
    std::mt19937 random(13);
    SplineBezier2d s = randomSpline2(random, 5);
    SplineBezier2d original = s;
    s.reverse();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.nodes[i].pos.x, original.nodes[4 - i].pos.x);
        // Travelling backwards turns the outgoing arm into the incoming one. Moving the nodes
        // without swapping cp1 and cp2 would bend the curve differently.
        EXPECT_EQ(s.nodes[i].cp1.y, original.nodes[4 - i].cp2.y);
        EXPECT_EQ(s.nodes[i].cp2.x, original.nodes[4 - i].cp1.x);
    }
    // The reversed curve runs backwards: its segment 0 at t is the old last segment at 1 - t.
    Vector2<double> a, b;
    s.computePos(0, 0.25f, &a);
    original.computePos(3, 0.75f, &b);
    // The two calls weigh the points in a different order and at a different t, so the results
    // agree only to rounding, unlike the copied coordinates above.
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    s.reverse();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.nodes[i].cp1.x, original.nodes[i].cp1.x);
        EXPECT_EQ(s.nodes[i].cp2.y, original.nodes[i].cp2.y);
    }
    // A single node is left untouched, arms included: cp1.x stays 1 + 3 = 4 and does not become
    // cp2's 6.
    SplineBezier2d single = spline2({node2(1, 2, 3, 4, 5, 6)});
    single.reverse();
    EXPECT_EQ(single.nodes[0].cp1.x, 4.0);
}

TEST(SplineBezier, ConnectJoinsOpenSplines) {
    SplineBezier2d a = spline2({node2(0, 0, 0, 0, 3, 0), node2(10, 0, -3, 0, 3, 0)});
    SplineBezier2d b = spline2({node2(10, 0, 0, 0, 2, 2), node2(20, 10, -1, -4, 0, 0)});
    SplineBezier2d joined;
    // The shared point is stored once, so 2 + 2 nodes give 3. The joint keeps the incoming arm of
    // a, 10 - 3 = 7, and takes the outgoing arm of b, 10 + 2 = 12.
    joined.connect(a, b, 1);
    ASSERT_EQ(joined.count(), 3);
    EXPECT_EQ(joined.isClosed(), 0);
    EXPECT_EQ(joined.nodes[1].cp1.x, 7.0);
    EXPECT_EQ(joined.nodes[1].cp2.x, 12.0);
    EXPECT_EQ(joined.nodes[1].cp2.y, 2.0);
    EXPECT_EQ(joined.nodes[2].pos.y, 10.0);

    // Without the link check b's first point is dropped and its arm moves to a's end.
    SplineBezier2d apart = spline2({node2(11, 1, 0, 0, 2, 2), node2(20, 10, -1, -4, 0, 0)});
    // The arm moves as an offset: (2, 2) from (11, 1) becomes (12, 2) at the joint. Copying the
    // absolute point would give 13.
    joined.connect(a, apart, 0);
    ASSERT_EQ(joined.count(), 3);
    EXPECT_EQ(joined.nodes[1].pos.x, 10.0);
    EXPECT_EQ(joined.nodes[1].cp2.x, 12.0);

    SplineBezier2d closed = b;
    closed.closed = 1;
    SplineBezier2d lone = spline2({node2(10, 0, 0, 0, 0, 0)});
    struct Case {
        const SplineBezier2d* first;
        const SplineBezier2d* second;
        int checkLink;
        const char* line;
    };
    // The second case breaks two rules at once, and the expected line fixes the order: closed is
    // reported before empty. A spline of one node counts as empty here, because it has no segment.
    for (Case c : {Case{&a, &closed, 1, "INTERNAL ERROR: connect(): closed(!) spline(s)"},
                   Case{&closed, &lone, 1, "INTERNAL ERROR: connect(): closed(!) spline(s)"},
                   Case{&a, &lone, 1, "INTERNAL ERROR: connect(): empty spline(s)"},
                   Case{&a, &apart, 1, "INTERNAL ERROR: connect(): link not same"}}) {
        EXPECT_EQ(fatalLine([&] { joined.connect(*c.first, *c.second, c.checkLink); }), c.line);
    }
}

TEST(SplineBezier, ConnectIntoClosedMakesOneLoop) {
    SplineBezier2d a = spline2({node2(0, 0, -1, -1, 3, 0), node2(10, 0, -3, 0, 3, 0)});
    SplineBezier2d b = spline2({node2(10, 0, 0, 0, 0, 3), node2(5, 8, 2, 0, -2, 0), node2(0, 0, 0, 2, 0, 0)});
    SplineBezier2d loop;
    // The 2 + 3 nodes lose one at the first link only. The closing point (0, 0) stays stored
    // twice, as node 0 and node 3, so the loop has 3 segments and needs no extra one from last to
    // first.
    loop.connectIntoClosed(a, b);
    ASSERT_EQ(loop.count(), 4);
    EXPECT_EQ(loop.isClosed(), 1);
    EXPECT_EQ(loop.nodes[1].cp2.y, 3.0);
    EXPECT_EQ(loop.nodes[0].cp1.y, 2.0) << "the first node takes the last node's incoming arm";
    EXPECT_EQ(loop.nodes[3].cp2.x, 3.0) << "the last node takes the first node's outgoing arm";
    EXPECT_EQ(loop.getNumSegments(), 3);

    SplineBezier2d closed = b;
    closed.closed = 1;
    SplineBezier2d lone = spline2({node2(10, 0, 0, 0, 0, 0)});
    SplineBezier2d farStart = spline2({node2(11, 0, 0, 0, 0, 3), node2(0, 0, 0, 2, 0, 0)});
    SplineBezier2d farEnd = spline2({node2(10, 0, 0, 0, 0, 3), node2(0, 1, 0, 2, 0, 0)});
    struct Case {
        const SplineBezier2d* second;
        const char* line;
    };
    // The last two cases each break one link and keep the other intact, so each line can come only
    // from its own check: farStart begins at 11 instead of 10, farEnd stops at (0, 1) instead of
    // (0, 0).
    for (Case c : {Case{&closed, "INTERNAL ERROR: connectIntoClosed(): closed(!) spline(s)"},
                   Case{&lone, "INTERNAL ERROR: connectIntoClosed(): empty spline(s)"},
                   Case{&farStart, "INTERNAL ERROR: connectIntoClosed(): first link not same"},
                   Case{&farEnd, "INTERNAL ERROR: connectIntoClosed(): second link not same"}}) {
        EXPECT_EQ(fatalLine([&] { loop.connectIntoClosed(a, *c.second); }), c.line);
    }
}

TEST(SplineBezier, TailPartsAndTheirRanges) {
    std::mt19937 random(14);
    SplineBezier2d s = randomSpline2(random, 5);
    s.closed = 1;
    SplineBezier2d tail;
    // Set beforehand to show that getTailPart() clears the flag in its target instead of leaving
    // or copying it.
    tail.closed = 1;
    s.getTailPart(3, tail);
    ASSERT_EQ(tail.count(), 2);
    EXPECT_EQ(tail.isClosed(), 0);
    EXPECT_EQ(tail.nodes[0].cp2.x, s.nodes[3].cp2.x);
    EXPECT_EQ(s.count(), 5);

    struct Case {
        int node;
        bool tailFails;
        bool delFails;
    };
    // The two calls have different ranges, since each must leave at least one segment. With five
    // nodes a tail may start at 0 to 3. delTailPart(n) keeps nodes 0 to n - 1, so n has to be 2 or
    // more, and 4 drops just the last node.
    for (Case c : {Case{-1, true, true}, Case{0, false, true}, Case{1, false, true}, Case{2, false, false},
                   Case{4, true, false}, Case{5, true, true}}) {
        // A fresh copy for each case, because a successful delTailPart() shortens the spline and
        // would shift the ranges for the next one.
        SplineBezier2d copy = s;
        EXPECT_EQ(fatalLine([&] { copy.getTailPart(c.node, tail); }).empty(), !c.tailFails) << c.node;
        EXPECT_EQ(fatalLine([&] { copy.delTailPart(c.node); }).empty(), !c.delFails) << c.node;
        if (!c.delFails) {
            EXPECT_EQ(copy.count(), c.node);
            EXPECT_EQ(copy.isClosed(), 0);
        }
    }
    EXPECT_EQ(fatalLine([&] { s.delTailPart(1); }), "INTERNAL ERROR: delTailPart(): bad node");
    EXPECT_EQ(fatalLine([&] { s.getTailPart(4, tail); }), "INTERNAL ERROR: getTailPart(): bad node");
}

TEST(SplineBezier, InsertNodeKeepsTheCurve) {
    std::mt19937 random(15);
    for (int trial = 0; trial < 8; ++trial) {
        SplineBezier2d s = gentleSpline2(random, 3);
        // Taken before the edit, since insertNode() refits the arms on both sides of the new node
        // and the old segment is gone afterwards.
        const auto before = controls(s, 1);
        const float t = 0.2f + 0.08f * trial;
        // The last four arguments are the step tolerance, the error tolerance and the smallest and
        // largest arm. With segments around a kilometre long, 0 to 1e6 does not restrict the arms.
        s.insertNode(1, t, 1e-4, 1e-4, 0.0, 1e6);
        ASSERT_EQ(s.count(), 4);
        // The new node gets index 2 and the old node 2 moves to 3, so the halves of old segment 1
        // are now segments 1 and 2.
        EXPECT_LT(distance(point(s.nodes[2].pos), casteljau(before, t)), 1e-3L);
        const auto left = controls(s, 1), right = controls(s, 2);
        // The pieces follow the old curve, and their arc lengths add up to the old segment's.
        const long double scale = arcLength(before);
        // The fit measures itself on 14 chords, so it is good to a fraction of a chord's sagitta.
        EXPECT_LT(deviation(before, 0, t, left), 5e-3L * scale) << trial;
        EXPECT_LT(deviation(before, t, 1, right), 5e-3L * scale) << trial;
        // Complements the one-way deviation check: a piece that overshoots or loops could pass
        // close to the old points, but its length would be too great.
        EXPECT_NEAR(arcLength(left) + arcLength(right), scale, 5e-3L * scale) << trial;
    }
    SplineBezier2d s = randomSpline2(random, 2);
    // Two nodes have segment 0 only, so node 1 starts no segment that could be split.
    EXPECT_EQ(fatalLine([&] { s.insertNode(1, 0.5f, 1e-4, 1e-4, 0, 1e6); }), "INTERNAL ERROR: insertNode(): bad node");
}

TEST(SplineBezier, InsertNodeOnAStraightSegmentAndAtAStandstill) {
    SplineBezier2d s = spline2({node2(0, 0, 0, 0, 10, 0), node2(30, 0, -10, 0, 0, 0)});
    // The control points are 0, 10, 20 and 30 along x, so t 0.5 falls on 15. The new arms must
    // stay on the line and point away from the node to either side.
    s.insertNode(0, 0.5f, 1e-6, 1e-6, 0.0, 100.0);
    ASSERT_EQ(s.count(), 3);
    EXPECT_NEAR(s.nodes[1].pos.x, 15.0, 1e-9);
    EXPECT_EQ(s.nodes[1].pos.y, 0.0);
    EXPECT_EQ(s.nodes[1].cp1.y, 0.0);
    EXPECT_LT(s.nodes[1].cp1.x, 15.0);
    EXPECT_GT(s.nodes[1].cp2.x, 15.0);
    Vector2<double> mid;
    s.computePos(0, 0.5f, &mid);
    EXPECT_NEAR(mid.y, 0.0, 1e-12);
    EXPECT_GT(mid.x, 0.0);
    EXPECT_LT(mid.x, 15.0);

    // All control points in one place: the derivative is zero and so are the new node's arms.
    SplineBezier2d still = spline2({node2(4, 4, 0, 0, 0, 0), node2(4, 4, 0, 0, 0, 0)});
    // With no length there is no direction to normalise. A division by it would give NaN, which
    // fails the equality checks below.
    still.insertNode(0, 0.5f, 1e-6, 1e-6, 0.0, 100.0);
    ASSERT_EQ(still.count(), 3);
    EXPECT_EQ(still.nodes[1].cp1.x, 4.0);
    EXPECT_EQ(still.nodes[1].cp2.y, 4.0);
}

TEST(SplineBezier, CutTailPartEndsTheCurveOnIt) {
    std::mt19937 random(16);
    SplineBezier2d s = gentleSpline2(random, 3);
    const auto before = controls(s, 1);
    // Nodes 0 and 1 stay and the cut point becomes node 2, in place of the old one.
    s.cutTailPart(1, 0.6f, 1e-4, 1e-4, 0.0, 1e6);
    ASSERT_EQ(s.count(), 3) << "a cut on the last segment keeps the count";
    // Nothing follows the last node, so its outgoing arm is folded onto the node itself.
    EXPECT_EQ(s.nodes[2].cp2.x, s.nodes[2].pos.x);
    EXPECT_EQ(s.nodes[2].cp2.y, s.nodes[2].pos.y);
    EXPECT_LT(distance(point(s.nodes[2].pos), casteljau(before, 0.6L)), 1e-3L);
    EXPECT_LT(deviation(before, 0, 0.6L, controls(s, 1)), 5e-3L * arcLength(before));

    SplineBezier2d longer = randomSpline2(random, 5);
    longer.closed = 1;
    // Nodes 0 and 1 plus the cut point make three of the former five, and the cut opens the loop.
    // Segment 1 is then the last, which is why a cut at 2 is refused below.
    longer.cutTailPart(1, 0.5f, 1e-4, 1e-4, 0.0, 1e6);
    EXPECT_EQ(longer.count(), 3);
    EXPECT_EQ(longer.isClosed(), 0);
    EXPECT_EQ(fatalLine([&] { longer.cutTailPart(2, 0.5f, 1e-4, 1e-4, 0, 1e6); }),
              "INTERNAL ERROR: cutTailPart(): bad node");
}

TEST(SplineBezier, FitWithinToleranceKeepsTheStartingArms) {
    // A straight piece with arms of a third of the chord: already exact, so the arms stay as started
    // (0.33 of the chord, limited by maxArm), pulled one step inside the range.
    SplineBezier2d s = spline2({node2(0, 0, 0, 0, 10, 0), node2(30, 0, -10, 0, 0, 0)});
    // Cutting at 1.0 removes nothing and just refits the whole segment. The arms start at 0.33 *
    // 30 = 9.9, so the control points land at 9.9 and 20.1.
    s.cutTailPart(0, 1.0f, 1e-6, 1.0, 0.0, 1e6);
    EXPECT_NEAR(s.nodes[0].cp2.x, 0.33 * 30.0, 1e-5);
    EXPECT_NEAR(s.nodes[1].cp1.x, 30.0 - 0.33 * 30.0, 1e-5);
    SplineBezier2d capped = spline2({node2(0, 0, 0, 0, 10, 0), node2(30, 0, -10, 0, 0, 0)});
    // The starting arm of 9.9 is limited to 5 and then moved one step of 1 inside the bound,
    // giving 4.
    capped.cutTailPart(0, 1.0f, 1e-6, 1.0, 0.0, 5.0);
    EXPECT_NEAR(capped.nodes[0].cp2.x, 4.0, 1e-5) << "maxArm 5, pulled in by a step of 1";
}

TEST(SplineBezier, FitEndsWhateverItsTolerances) {
    // A step tolerance below zero, or tolerances and arm bounds that are not numbers, must still end the
    // search; the cut point stays on the curve.
    struct Case {
        double stepTol, errTol, minArm, maxArm;
    };
    // An error is never below zero, so a tolerance of -1 cannot be met, and ordered comparisons
    // with NaN are false. The search therefore has to stop by some other rule; if it did not, this
    // test would hang rather than fail.
    for (Case c : {Case{-1.0, -1.0, 0.0, 1e6}, Case{NAN, NAN, 0.0, 1e6}, Case{1e-4, 1e-4, NAN, NAN},
                   Case{0.0, -1.0, 0.0, 1e6}}) {
        SplineBezier2d s = spline2({node2(0, 0, 0, 0, 10, 5), node2(30, 0, -10, 5, 0, 0)});
        const auto before = controls(s, 0);
        s.cutTailPart(0, 0.5f, c.stepTol, c.errTol, c.minArm, c.maxArm);
        // Checks the cut point, not the arms, which have no meaningful tolerance here. At 0.5 the
        // weights 1/8 and 3/8 are exact even in float, so the point (15, 3.75) can be held to
        // 1e-9.
        EXPECT_LT(distance(point(s.nodes[1].pos), casteljau(before, 0.5L)), 1e-9L) << c.stepTol << " " << c.minArm;
    }
}

TEST(SplineBezier, JoinsAndTailsMayWriteIntoTheirOwnInput) {
    SplineBezier2d a = spline2({node2(0, 0, 0, 0, 3, 0), node2(10, 0, -3, 0, 3, 0)});
    SplineBezier2d b = spline2({node2(10, 0, 0, 0, 2, 2), node2(20, 10, -1, -4, 0, 0)});
    SplineBezier2d expected;
    expected.connect(a, b, 1);
    SplineBezier2d self = a;
    // The target is also the first input, so clearing it before its nodes are read would lose
    // them. The result must equal the join into a separate spline.
    self.connect(self, b, 1);
    ASSERT_EQ(self.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(self.nodes[i].cp1.x, expected.nodes[i].cp1.x) << i;
        EXPECT_EQ(self.nodes[i].pos.y, expected.nodes[i].pos.y) << i;
        EXPECT_EQ(self.nodes[i].cp2.y, expected.nodes[i].cp2.y) << i;
    }

    SplineBezier2d back = spline2({node2(10, 0, 0, 0, 0, 3), node2(0, 0, 0, 2, 0, 0)});
    SplineBezier2d loop = back;
    // Here the target is the second input, whose nodes end up behind those of a: 2 + 2 - 1 = 3.
    loop.connectIntoClosed(a, loop);
    ASSERT_EQ(loop.count(), 3);
    EXPECT_EQ(loop.isClosed(), 1);
    EXPECT_EQ(loop.nodes[2].pos.x, 0.0);
    EXPECT_EQ(loop.nodes[1].cp2.y, 3.0);

    SplineBezier2d tail = spline2({node2(0, 0, 0, 0, 1, 0), node2(5, 0, -1, 0, 1, 0), node2(9, 0, -1, 0, 0, 0)});
    // Nodes 1 and 2 have to move down to 0 and 1 within the same storage.
    tail.getTailPart(1, tail);
    ASSERT_EQ(tail.count(), 2);
    EXPECT_EQ(tail.nodes[0].pos.x, 5.0);
    EXPECT_EQ(tail.nodes[1].pos.x, 9.0);
}

TEST(SplineBezier, CordSplineFromPoints) {
    SplineBezier3f cord;
    EXPECT_EQ(cord.extra.tag, -1);
    Vector3<float> points[4] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}};
    // The two vectors are the end arms, added as offsets to the first and last point without
    // scaling: cp2 of the start is 0 + 1, cp1 of the end is 0 - 2 in z.
    cord.buildFromPoints(points, 2, Vector3<float>(1, 0, 0), Vector3<float>(0, 0, -2));
    ASSERT_EQ(cord.count(), 2);
    EXPECT_EQ(cord.nodes[0].cp2.x, 1.0f);
    EXPECT_EQ(cord.nodes[1].cp1.z, -2.0f);

    // Building again replaces the former nodes, so the count is 3 and not 5.
    cord.buildFromPoints(points, 3, Vector3<float>(0, 0, 0), Vector3<float>(0, 0, 0));
    ASSERT_EQ(cord.count(), 3);
    // The middle node's arms lie along the chord from the first to the third point, 0.33 of each side.
    const float unitX = 4.0f / 5.0f, unitY = 3.0f / 5.0f;
    // The chord from (0, 0) to (4, 3) has length 5 and direction (0.8, 0.6). The incoming arm is
    // 0.33 * 4 = 1.32 long, which puts cp1 at (2.944, -0.792). The outgoing arm uses its own side
    // of length 3, so it is 0.99 long and cp2.y is 0.594.
    EXPECT_NEAR(cord.nodes[1].cp1.x, 4.0f - 0.33f * 4.0f * unitX, 1e-5f);
    EXPECT_NEAR(cord.nodes[1].cp1.y, 0.0f - 0.33f * 4.0f * unitY, 1e-5f);
    EXPECT_NEAR(cord.nodes[1].cp2.y, 0.0f + 0.33f * 3.0f * unitY, 1e-5f);

    // Neighbours in one place: a corner with no arms.
    Vector3<float> corner[3] = {{1, 1, 1}, {5, 1, 1}, {1, 1, 1}};
    // The first and third points coincide, so the chord that would give the direction has no
    // length, and both arms fold onto the node at 5.
    cord.buildFromPoints(corner, 3, Vector3<float>(0, 0, 0), Vector3<float>(0, 0, 0));
    EXPECT_EQ(cord.nodes[1].cp1.x, 5.0f);
    EXPECT_EQ(cord.nodes[1].cp2.x, 5.0f);

    SplineBezier3f other;
    other.extra.tag = 7;
    // The extra data changes hands together with the nodes: cord gets tag 7 and no nodes, other
    // gets the three.
    cord.swap(other);
    EXPECT_EQ(cord.extra.tag, 7);
    EXPECT_EQ(cord.count(), 0);
    EXPECT_EQ(other.count(), 3);
}

TEST(SplineBezier, CordSplineEditsFollowTheCurve) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 4; ++trial) {
        SplineBezier3f s = randomSpline3(random, 3);
        const auto before = controls(s, 0);
        // No two nodes are more than about 173 units apart, so the arm limit of 1e4 does not bite.
        s.insertNode(0, 0.4f, 1e-4f, 1e-4f, 0.0f, 1e4f);
        ASSERT_EQ(s.count(), 4);
        const long double scale = arcLength(before);
        EXPECT_LT(deviation(before, 0, 0.4L, controls(s, 0)), 3e-3L * scale) << trial;
        // The second piece covers the old range from 0.4 to 1. The edit took 0.4 as a float, about
        // 6e-9 away from this value, which is negligible against the tolerance.
        EXPECT_LT(deviation(before, 0.4L, 1, controls(s, 1)), 3e-3L * scale) << trial;
    }
}
