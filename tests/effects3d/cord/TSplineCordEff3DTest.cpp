// Spline cords: creation from the record, the points the host moves and the rebuild flag, the visibility
// radius, the curve, and the tube laid along it.
#include "effects3d/cord/TSplineCordEff3D.h"

#include "CordFixture.h"
#include "effects3d/cord/CordTube.h"
#include "effects3d/cord/TCordEff3DParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

using V = Vector3<float>;

V lerp(const V& a, const V& b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

/// The point at t of one cubic by repeated linear interpolation.
V deCasteljau(V p0, V p1, V p2, V p3, float t) {
    // Three rounds of interpolation reach the cubic's point without expanding its polynomial,
    // which gives the centre-line test a reference computed apart from the tube code.
    const V a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const V d = lerp(a, b, t), e = lerp(b, c, t);
    return lerp(d, e, t);
}

float distance(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z).length(); }

// Each test starts with the same parameter file. Cords are made through the static creation
// record, so make1 has to fill that record before it calls make.
class TSplineCordEff3DTest : public test::CordFixture {
protected:
    void SetUp() override {
        CordFixture::SetUp();
        // Later expectations rest on these values: 8 segments is the fallback count, and a
        // thickness of 0.2 gives rings of radius 0.1.
        cordFile("$s/tube.eff", "m_fTotalLen 10\nm_nSegments 8\nm_fToughness 1\nm_spline 1\nm_fTickness 0.2\n");
    }

    /// A sub-type 1 spline cord at the position, ending at end (world), through the extra floats (world).
    Ref<TSplineCordEff3D> make1(Vector3<double> pos, Vector3<double> end, std::vector<float> extra, float size,
                                int subType = 1) {
        TEffect3DInit::SetPos(pos.x, pos.y, pos.z);
        TEffect3DInit::SetSubType(subType);
        TEffect3DInit::SetBoundBox(pos.x, pos.y, pos.z, end.x, end.y, end.z);
        // An empty vector passes a count of 0, and its data pointer may then be null.
        TEffect3DInit::SetExtData(extra.data(), static_cast<int>(extra.size()));
        TEffect3DInit::SetAnglesYPR2(0, 0, 0);
        TEffect3DInit::SetSize(size);
        return make<TSplineCordEff3D>("$s/tube.eff");
    }

    /// The centre of ring i of the level with n sides.
    static V ringCentre(const TSplineCordEff3D::Geometry& g, int level, int segments, int i) {
        // Vertices lie level by level, each level holding segments + 1 rings of n vertices. With 4
        // segments, ring 1 of level 2 starts at (3 + 6) * 5 + 9 = 54.
        const int n = CordTube::sides(level);
        size_t first = 0;
        for (int l = 0; l < level; ++l) {
            first += static_cast<size_t>(CordTube::sides(l)) * (segments + 1);
        }
        V sum(0, 0, 0);
        // The mean is the centre only because the n vertices are evenly spaced; a repeated seam
        // vertex would pull it to one side.
        for (int k = 0; k < n; ++k) {
            const SplineCordVertex& v = g.vertices[first + static_cast<size_t>(i) * n + k];
            sum.set(sum.x + v.x, sum.y + v.y, sum.z + v.z);
        }
        sum.scale(1.0f / n);
        return sum;
    }
};

TEST_F(TSplineCordEff3DTest, CreationTakesWholeTriplesAndASegmentCount) {
    // Seven floats hold two triples and one left over. The second triple, (102, 202, 32) less the
    // position (100, 200, 30), becomes (2, 2, 2).
    auto a = make1({100, 200, 30}, {110, 200, 30}, {101, 201, 31, 102, 202, 32, 7}, 12.0f);
    ASSERT_TRUE(a);
    EXPECT_EQ(TEffect3D::_isSpline, 1);
    ASSERT_EQ(a->cord().extra.size(), 2u) << "the seventh float is ignored";
    EXPECT_FLOAT_EQ(a->cord().extra[1].x, 2.0f) << "kept as an offset from the effect";
    EXPECT_FLOAT_EQ(a->cord().extra[1].z, 2.0f);
    EXPECT_EQ(a->cord().segments, 12) << "the size is the segment count";
    EXPECT_DOUBLE_EQ(a->cord().end.x, 10.0);

    auto b = make1({0, 0, 0}, {5, 0, 0}, {1, 2}, 0.5f);
    EXPECT_TRUE(b->cord().extra.empty());
    EXPECT_EQ(b->cord().segments, 8) << "below one segment the file's count";

    auto c = make1({0, 0, 0}, {5, 0, 0}, {}, 100000.0f);
    EXPECT_EQ(c->cord().segments, TSplineCordEff3D::kMaxSegments);

    // The offset is (3, 4, 0), so the expected length is the straight distance 5, not the 10 in
    // the file.
    auto d = make1({50, 60, 70}, {53, 64, 70}, {}, 1.0f, 2);
    EXPECT_DOUBLE_EQ(d->cord().end.x, 3.0) << "a sub-type 2 end becomes an offset too";
    EXPECT_DOUBLE_EQ(d->cord().end.y, 4.0);
    EXPECT_FLOAT_EQ(d->cord().length, 5.0f);

}

TEST_F(TSplineCordEff3DTest, MovesAndTurnsSetTheRebuildFlagBeyondTheirThresholds) {
    struct Case {
        int subType, index;
        Vector3<double> move;
        int rebuild;
    };
    // For sub-type 4 the two index -1 rows bracket the threshold, between 0.00001 and 0.0001 on an
    // axis. The sub-type 1 rows expect no flag even for a move of a whole unit.
    const Case cases[] = {
        {4, -1, {0.00001, 0.00001, 0.00001}, 0}, {4, -1, {0.0001, 0, 0}, 1}, {4, 5, {0, 0, 0.001}, 1},
        {4, 0, {0, 0.001, 0}, 1},                {1, -1, {1, 0, 0}, 0},      {1, 5, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        // A fresh cord for each case keeps a flag raised by one case from reaching the next.
        auto s = make1({10, 20, 30}, {20, 20, 30}, {12, 20, 30}, 4.0f, c.subType);
        // The index picks the point that the next setPos writes, so it must come first. Here -1 is
        // the effect itself, 0 the single extra point, and 5, being past the extras, the end.
        s->setIndexPos(c.index);
        // The base is where the chosen point already stands, so only c.move counts as a change.
        // The effect's position is in world space, while the other points are offsets from it: 12
        // - 10 = 2 and 20 - 10 = 10.
        const Vector3<double> base = c.index == -1 ? Vector3<double>(10, 20, 30)
                                                   : c.index == 0 ? Vector3<double>(2, 0, 0) : Vector3<double>(10, 0, 0);
        s->setPos(Vector3<double>(base.x + c.move.x, base.y + c.move.y, base.z + c.move.z));
        EXPECT_EQ(s->cord().rebuild, c.rebuild) << c.subType << " index " << c.index;
    }
    auto s = make1({0, 0, 0}, {10, 0, 0}, {}, 4.0f);
    s->setIndexPos(0);
    s->setPos(Vector3<double>(0, 7, 0));
    EXPECT_DOUBLE_EQ(s->cord().end.y, 7.0) << "with no extra points index 0 is the end";
    // Index 0 still selects the end, so these angles turn the end. Unlike a move, a turn does
    // raise the flag on a sub-type 1 cord, at a threshold between 0.005 and 0.02 degrees.
    s->setOrient(V(0.005f, 0, 0));
    EXPECT_EQ(s->cord().rebuild, 0);
    s->setOrient(V(0.02f, 0, 0));
    EXPECT_EQ(s->cord().rebuild, 1);
    EXPECT_FLOAT_EQ(s->cord().endAngles.x, 0.02f);
    EXPECT_NEAR(s->cord().endDir.y, std::sin(0.02 * M_PI / 180), 1e-6);
}

TEST_F(TSplineCordEff3DTest, RadiusReachesTheFarthestPoint) {
    struct Case {
        Vector3<double> end;
        std::vector<float> extra;
        float radius;
    };
    // The value 13.28125 matches a root taken by halving a float's exponent and fraction together:
    // 169 = 2^7 * 1.3203125, 7.3203125 / 2 = 3.66015625, and 2^3 * 1.66015625 = 13.28125. A power
    // of four comes out exact, so the other rows expect 2. In the second row the extra point's 3
    // loses to the end's 4.
    const Case cases[] = {
        {{10, 0, 0}, {3, 4, 12}, 13.28125f},  // m = 169: the approximate root, within 6.1 % above 13
        {{2, 0, 0}, {1, 1, 1}, 2.0f},
        {{2, 0, 0}, {}, 2.0f},
    };
    for (const Case& c : cases) {
        auto s = make1({0, 0, 0}, c.end, c.extra, 4.0f);
        s->Move();
        EXPECT_FLOAT_EQ(s->GetVisibilityRadius(), c.radius);
    }
}

TEST_F(TSplineCordEff3DTest, AStraightTubeFollowsTheXAxis) {
    auto s = make1({0, 0, 0}, {10, 0, 0}, {}, 4.0f);
    SplineBezier3f spline;
    s->BuildSpline(spline);
    ASSERT_EQ(spline.count(), 2);
    // Each inner control point lies 0.332 of the distance between the nodes from its own node,
    // here 0.332 * 10.
    EXPECT_NEAR(spline.nodes[0].cp2.x, 3.32f, 1e-5f);
    EXPECT_NEAR(spline.nodes[1].cp1.x, 10.0f - 3.32f, 1e-5f);
    TSplineCordEff3D::Geometry g;
    s->BuildGeometry(spline, true, g);
    const int S = 4;
    // Each station has 3 + 6 + 9 = 18 vertices over the three levels, and S segments need S + 1
    // stations.
    ASSERT_EQ(g.vertices.size(), 18u * (S + 1));
    // A segment of an n-sided tube takes n quads of two triangles, 6n indices: 18, 36 and 54.
    EXPECT_EQ(g.chunks[0].size(), 18u * S);
    EXPECT_EQ(g.chunks[1].size(), 36u * S);
    EXPECT_EQ(g.chunks[2].size(), 54u * S);
    for (int level = 0; level < 3; ++level) {
        for (int i = 0; i <= S; ++i) {
            const V c = ringCentre(g, level, S, i);
            EXPECT_NEAR(c.y, 0.0f, 1e-5f);
            EXPECT_NEAR(c.z, 0.0f, 1e-5f);
            EXPECT_GE(c.x, -1e-5f);
            EXPECT_LE(c.x, 10.0f + 1e-5f);
        }
    }
    // The last vertex belongs to the final ring of level 2, where v has grown to the cord's full
    // length.
    const SplineCordVertex& last = g.vertices.back();
    EXPECT_NEAR(last.v, 10.0f, 1e-4f);
    for (const SplineCordVertex& v : g.vertices) {
        EXPECT_NEAR(std::hypot(v.y, v.z), 0.1f, 1e-5f) << "half the thickness from the axis";
    }
    // The indices of all three chunks are checked against the one vertex array that the levels
    // share.
    uint16_t largest = 0;
    for (const auto& chunk : g.chunks) {
        for (uint16_t i : chunk) {
            largest = std::max(largest, i);
        }
    }
    EXPECT_LT(largest, g.vertices.size());
}

TEST_F(TSplineCordEff3DTest, TheCentreLineAgreesWithDeCasteljau) {
    auto s = make1({0, 0, 0}, {12, 6, -3}, {4, 0, 0, 8, 5, 2}, 9.0f);
    // Index 5 lies past the two extra points, so the orientation goes to the end and bends the
    // last cubic.
    s->setIndexPos(5);
    s->setOrient(V(40, 10, 0));
    SplineBezier3f spline;
    s->BuildSpline(spline);
    ASSERT_EQ(spline.count(), 4);
    TSplineCordEff3D::Geometry g;
    s->BuildGeometry(spline, false, g);
    const int S = 9;
    // The parameter runs from 0 to 3 over three cubics; its whole part picks the cubic and the
    // rest is the place within it. Station 4 has t = 1.333, a third of the way along cubic 1.
    const float step = 3.0f / S;
    float t = 0.0f;
    for (int i = 0; i <= S; ++i, t += step) {
        // At the last station t is about 3; without the limit, seg + 1 would index past the four
        // nodes.
        const int seg = std::min(static_cast<int>(t), 2);
        const auto& a = spline.nodes[seg];
        const auto& b = spline.nodes[seg + 1];
        // Adding step repeatedly can carry t slightly past 3, so the local parameter is held at 1.
        const V expected = deCasteljau(a.pos, a.cp2, b.cp1, b.pos, std::min(t - seg, 1.0f));
        for (int level = 0; level < 3; ++level) {
            const V c = ringCentre(g, level, S, i);
            EXPECT_NEAR(distance(c, expected), 0.0f, 1e-4f) << "station " << i << " level " << level;
        }
    }
}

TEST_F(TSplineCordEff3DTest, RingsStayRoundAndSquareToACurvingTube) {
    // A gentle turn toward y, then a sharp one: every ring keeps its radius and stands square to its chord.
    auto s = make1({0, 0, 0}, {10, 10, 0}, {5, 0.4f, 0, 9, 3, 0}, 24.0f);
    s->setIndexPos(5);
    s->setOrient(V(90, 0, 0));
    SplineBezier3f spline;
    s->BuildSpline(spline);
    TSplineCordEff3D::Geometry g;
    s->BuildGeometry(spline, false, g);
    const int S = 24, n = 9;
    // Skips levels 0 and 1 to reach the nine-sided rings: 9 * 25 = 225.
    const size_t first = (3 + 6) * (S + 1);
    // Stops one short of the last ring, which has no following ring to form a chord with.
    for (int i = 0; i < S; ++i) {
        const V c = ringCentre(g, 2, S, i), next = ringCentre(g, 2, S, i + 1);
        V T(next.x - c.x, next.y - c.y, next.z - c.z);
        T.normalize();
        for (int k = 0; k < n; ++k) {
            const SplineCordVertex& v = g.vertices[first + static_cast<size_t>(i) * n + k];
            const V r(v.x - c.x, v.y - c.y, v.z - c.z);
            EXPECT_NEAR(r.length(), 0.1f, 1e-4f) << "station " << i;
            // On a radius of 0.1, a tolerance of 0.002 allows a tilt of about 1.1 degrees from the
            // chord.
            EXPECT_NEAR(r.dot(T), 0.0f, 2e-3f) << "station " << i;
        }
    }

    // A curve folded onto one point: every station coincides, and nothing becomes NaN.
    auto folded = make1({0, 0, 0}, {0, 0, 0}, {}, 5.0f);
    // With start and end equal, the chords have zero length, and dividing by that length unguarded
    // would give NaN.
    folded->BuildSpline(spline);
    folded->BuildGeometry(spline, true, g);
    for (const SplineCordVertex& v : g.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.nx) && std::isfinite(v.v));
    }
}

TEST(CordTubeMesh, ThreeLevelsOfTubeAndCap) {
    const CordTube tube = CordTube::build();
    ASSERT_EQ(tube.vertices.size(), 36u);
    // Tube and cap chunks alternate. A tube takes 6n indices and a cap, cut into n - 2 triangles,
    // takes 3(n - 2), so nine sides give 54 and 21.
    const size_t sizes[6] = {18, 3, 36, 12, 54, 21};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(tube.chunks[c].size(), sizes[c]) << "chunk " << c;
        const int level = c / 2, first = CordTube::firstVertex(level), n = CordTube::sides(level);
        for (uint16_t i : tube.chunks[c]) {
            EXPECT_GE(i, first);
            // A level owns two rings of n vertices, and its tube and cap may index only those.
            EXPECT_LT(i, first + 2 * n);
            if (c % 2) {
                EXPECT_EQ(tube.vertices[i].x, 0.0f) << "the cap lies at the start";
            }
        }
    }
    EXPECT_EQ(CordTube::firstVertex(1), 6);
    EXPECT_EQ(CordTube::firstVertex(2), 18);
    for (const CordTubeVertex& v : tube.vertices) {
        EXPECT_NEAR(std::hypot(v.y, v.z), 0.5f, 1e-6f);
        // Here v falls from 1 at the start to 0 at the far end, whereas on the spline tube it
        // grows with length.
        EXPECT_EQ(v.v, v.x == 1.0f ? 0.0f : 1.0f);
    }
}

}  // namespace
}  // namespace corelib
