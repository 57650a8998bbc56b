// Cords: their creation by kind, segment counts, the sag spring against its equilibrium, wind, pushes and
// breaks, the shape points and what the vertex program is given.
#include "effects3d/cord/TCordEff3D.h"

#include "CordFixture.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "render/Camera.h"
#include "render/GenericSlider.h"
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

class TCordEff3DTest : public test::CordFixture {
protected:
    void SetUp() override {
        CordFixture::SetUp();
        Cam.virtOrigin.set(0, 0, 0);
        cordFile("$c/taut.eff", "m_fTotalLen 10\nm_nSegments 4\nm_fToughness 200\nm_fTickness 0.05\n");
        cordFile("$c/stiff.eff", "m_fTotalLen 3\nm_nSegments 3\nm_fToughness 2000\n");
        cordFile("$c/limp.eff", "m_fTotalLen 10\nm_nSegments 4\nm_fToughness 50\n");
        cordFile("$c/wire.eff", "m_fTotalLen 10\nm_nSegments 4\nm_fToughness 2000\n");
    }

    /// A cord between two world points (sub-type 2: trailing from the effect to the box's far corner).
    Ref<TCordEff3D> trailing(const char* file, Vector3<double> from, Vector3<double> to, float segLen) {
        TEffect3DInit::SetPos(from.x, from.y, from.z);
        TEffect3DInit::SetSubType(TCordEff3D::kTrailing);
        TEffect3DInit::SetBoundBox(to.x, to.y, to.z, to.x, to.y, to.z);
        TEffect3DInit::SetSize(segLen);
        return make<TCordEff3D>(file);
    }

    /// Frames of dt until the time given has passed.
    void run(TCordEff3D& cord, double seconds, double dt) {
        for (double t = 0; t < seconds; t += dt) {
            step(cord, dt);
        }
    }
};

TEST(CordSegments, RoundToTheNearestWithHalvesDown) {
    struct Case {
        float length, segLen;
        int maxSegments, segments;
        float resultLength;
    };
    const Case cases[] = {
        {10, 3, 500, 3, 10.0f / 3},  {10, 4, 500, 2, 5},       {10, 0.00005f, 500, 500, 0.02f},
        {10, 20, 500, 1, 10},        {10, 1, 4, 4, 2.5f},      {9, 2, 500, 4, 2.25f},
    };
    for (const Case& c : cases) {
        TCordEff3D::Cord cord;
        cord.maxSegments = c.maxSegments;
        cord.Set({0, 0, 0}, {c.length, 0, 0}, c.segLen);
        EXPECT_EQ(cord.segments, c.segments) << c.length << " / " << c.segLen;
        EXPECT_NEAR(cord.segmentLength, c.resultLength, 1e-5) << c.length << " / " << c.segLen;
    }
}

TEST_F(TCordEff3DTest, CreationSizeIsTheFreeLengthOrTheSegmentLength) {
    TEffect3DInit::SetSize(0.0005f);
    auto free = make<TCordEff3D>("$c/taut.eff");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->cord(0).kind, TCordEff3D::kFree);
    EXPECT_FLOAT_EQ(free->cord(0).length, 10.0f) << "below 0.001 the file's total length";
    EXPECT_EQ(free->cord(0).segments, 4);

    TEffect3DInit::SetSubType(TCordEff3D::kFixed);
    TEffect3DInit::SetBoundBox(0, 0, 0, 0, 6, 8);
    TEffect3DInit::SetSize(2.0f);
    auto fixed = make<TCordEff3D>("$c/taut.eff");
    EXPECT_FLOAT_EQ(fixed->cord(0).length, 10.0f);
    EXPECT_EQ(fixed->cord(0).segments, 5);
    EXPECT_EQ(fixed->GetWrapClass()->Name(), std::string("dornel.core.EffCord"));

    // A fixed cord away from the effect: its sphere about the effect reaches the far end.
    TEffect3DInit::SetSubType(TCordEff3D::kFixed);
    TEffect3DInit::SetBoundBox(0, 10, 0, 0, 12, 0);
    TEffect3DInit::SetSize(1.0f);
    auto away = make<TCordEff3D>("$c/taut.eff");
    away->PreRender();
    EXPECT_FLOAT_EQ(away->cord(0).length, 2.0f);
    EXPECT_FLOAT_EQ(away->GetVisibilityRadius(), 12.0f);
    EXPECT_EQ(away->SetForce(0.5f, 0, 5, 0), 0) << "a push along the cord (world y) bends nothing";
    EXPECT_NEAR(away->cord(0).sideForce.length(), 0.0f, 1e-5f);

    TEffect3DInit::SetSubType(3);
    auto odd = make<TCordEff3D>("$c/taut.eff");
    EXPECT_FLOAT_EQ(odd->cord(0).length, 0.0f);
    EXPECT_EQ(odd->PreRender(), 0);
    EXPECT_EQ(step(*odd, 0.1), 0) << "a cord without a length draws nothing";
}

TEST_F(TCordEff3DTest, TautSagSettlesWhereGravityMeetsTheSpring) {
    // At rest the z spring holds gravity: 0 = -10 - T / max(L, 1) sag.z, so sag.z = -10 L / T. The stiff
    // file (T 2000, L 3, dt 0.1) drives the plain explicit step past its limit (T / L dt^2 = 6.7 > 4).
    struct Case {
        const char* file;
        float length, toughness;
    };
    for (const Case& c : {Case{"$c/taut.eff", 10, 200}, Case{"$c/stiff.eff", 3, 2000}}) {
        auto cord = trailing(c.file, {0, 0, 100}, {c.length, 0, 100}, 1.0f);
        ASSERT_TRUE(cord);
        cord->PreRender();
        float largest = 0.0f;
        for (int i = 0; i < 600; ++i) {
            step(*cord, 0.1);
            largest = std::max(largest, std::fabs(cord->cord(0).sag.z));
        }
        const float expected = -10.0f * c.length / c.toughness;
        EXPECT_NEAR(cord->cord(0).sag.z, expected, 1e-3f * std::fabs(expected) + 1e-5f) << c.file;
        EXPECT_LT(largest, 3.0f * std::fabs(expected)) << c.file << ": the spring must not ring up";
        EXPECT_NEAR(cord->cord(0).sag.x, 0.0f, 1e-4f);
    }
}

TEST_F(TCordEff3DTest, ShapePointsFollowTheSagParabolaAndTheBendTriangle) {
    auto cord = trailing("$c/wire.eff", {0, 0, 50}, {10, 0, 50}, 2.5f);
    cord->InitCollision(true);
    ASSERT_EQ(cord->cord(0).points.size(), 5u);
    cord->PreRender();
    run(*cord, 40.0, 0.1);
    const TCordEff3D::Cord& c = cord->cord(0);
    for (int i = 0; i < 5; ++i) {
        const float s = i / 4.0f;
        EXPECT_NEAR(c.points[i].x, 10.0f * s, 1e-4f) << i;
        EXPECT_NEAR(c.points[i].z, 50.0f + 4.0f * s * (1.0f - s) * c.sag.z, 1e-4f) << i;
    }
    EXPECT_NEAR(c.points[2].z - 50.0f, c.sag.z, 1e-5f) << "the middle sags by the sag itself";

    // A small sideways push at a quarter: a triangle, zero at both ends, the whole side force at the push.
    EXPECT_EQ(cord->SetForce(0.25f, 0.0f, 0.1f, 0.0f), 0);
    step(*cord, 0.1);
    const float side = cord->cord(0).sideForce.y;
    EXPECT_GT(side, 0.0f);
    EXPECT_NEAR(c.points[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(c.points[1].y - c.sag.y * 0.75f, side, 1e-5f);
    EXPECT_NEAR(c.points[3].y - c.sag.y * 0.75f, side / 3.0f, 1e-5f);
    EXPECT_NEAR(c.points[4].y, 0.0f, 1e-5f);
}

TEST_F(TCordEff3DTest, WindBowsTheCordDownwind) {
    // At rest in a steady wind w: 0 = 0.5 w - T r sag.x with r in [0.7, 1] / L.
    TEffect3D::_globalWind[0] = 4.0f;
    auto cord = trailing("$c/taut.eff", {0, 0, 100}, {0, 10, 100}, 1.0f);
    cord->PreRender();
    g_frameCounter = 29;
    run(*cord, 60.0, 0.05);
    EXPECT_FLOAT_EQ(cord->wind().x, 4.0f);
    const float low = 0.5f * 4.0f * 10.0f / 200.0f, high = low / 0.7f;
    double sum = 0.0;
    for (int i = 0; i < 100; ++i) {
        step(*cord, 0.05);
        sum += cord->cord(0).sag.x;
    }
    EXPECT_GT(sum / 100, low) << "on average between the bounds of the random stiffness";
    EXPECT_LT(sum / 100, high);
}

TEST_F(TCordEff3DTest, AFreeCordHangsAndAStiffOnePointingUpStaysBounded) {
    // Free: its sag z follows from x and y, so the free end keeps its distance from the effect.
    // Dragged along +x at 5 m/s, it trails behind: 0 = -0.5 x 5 - T r sag.x, with T 50, L 1 and r between
    // 0.7 and 1 (the random part of the stiffness), so on average sag.x lies between -2.5 / 50 and
    // -2.5 / 35.
    auto limp = make<TCordEff3D>("$c/limp.eff");
    limp->PreRender();
    const TCordEff3D::Cord& c = limp->cord(0);
    double sum = 0.0;
    int counted = 0;
    for (int i = 1; i <= 200; ++i) {
        limp->setPos(Vector3<double>(0.5 * i, 0, 100));
        step(*limp, 0.1);
        if (i > 100) {
            sum += c.sag.x;
            ++counted;
        }
    }
    const double mean = sum / counted;
    EXPECT_LT(mean, -2.5 / 50.0);
    EXPECT_GT(mean, -2.5 / 35.0);
    EXPECT_FLOAT_EQ(c.length, 1.0f);
    EXPECT_NEAR(c.sag.z, 1.0f - std::sqrt(1.0f + c.sag.x * c.sag.x + c.sag.y * c.sag.y), 1e-6f);

    // Stiffer than 100 it is taut: pointing straight up, gravity still meets a spring.
    TEffect3DInit::SetAnglesYPR(0, -90, 0);
    TEffect3DInit::SetSize(3.0f);
    auto up = make<TCordEff3D>("$c/stiff.eff");
    ASSERT_GT(up->orientMatrix()(2, 0), 0.99f) << "the cord's axis points up";
    up->PreRender();
    run(*up, 30.0, 0.1);
    EXPECT_NEAR(up->cord(0).sag.z, -10.0f * 3.0f / 2000.0f, 1e-4f);
}

TEST_F(TCordEff3DTest, APushBeyondThreePercentBreaksTheCord) {
    struct Case {
        float t, push;
        int broke;
        float length, forcePosition;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 0, 10.0f, 0.5f},   // 2 % of the length: it only bends
        {0.5f, 0.5f, 1, 5.0f, 1.0f},    // 5 %: breaks in the middle
        {2.0f, 0.5f, 1, 10.0f, 1.0f},   // t held to 1: the break is at the far end
        {-1.0f, 0.5f, 1, 0.0f, 1.0f},   // t held to 0
    };
    for (const Case& c : cases) {
        auto cord = trailing("$c/taut.eff", {0, 0, 100}, {10, 0, 100}, 2.5f);
        cord->InitCollision(true);
        cord->PreRender();
        EXPECT_EQ(cord->SetForce(c.t, 0, c.push, 0), c.broke) << c.t << " " << c.push;
        EXPECT_NEAR(cord->cord(0).length, c.length, 1e-4f) << c.t << " " << c.push;
        EXPECT_FLOAT_EQ(cord->forcePosition(), c.forcePosition);
        EXPECT_EQ(cord->cord(0).kind, c.broke ? TCordEff3D::kFree : TCordEff3D::kTrailing);
        step(*cord, 0.1);
        EXPECT_TRUE(std::isfinite(cord->cord(0).sag.z));
        const CordDrawPlan plan = cord->drawPlan(0);
        for (const CordSegmentDraw& d : plan.draws) {
            EXPECT_TRUE(std::isfinite(d.force[1]) && std::isfinite(d.force1[1])) << "no bend at a break";
        }
    }
}

TEST_F(TCordEff3DTest, AFixedCordIsPlacedAndBrokenInTheEffectsFrame) {
    // Ends (0, 0, 0) and (0, 10, 0) in a frame turned by 90 degrees of yaw and placed at (1000, 2000, 300).
    TEffect3DInit::SetPos(1000, 2000, 300);
    TEffect3DInit::SetAnglesYPR(90, 0, 0);
    TEffect3DInit::SetSubType(TCordEff3D::kFixed);
    TEffect3DInit::SetBoundBox(0, 0, 0, 0, 10, 0);
    TEffect3DInit::SetSize(2.5f);
    auto cord = make<TCordEff3D>("$c/taut.eff");
    cord->InitCollision(true);
    cord->PreRender();
    Vector3<double> a, b;
    cord->worldEnds(a, b);
    EXPECT_NEAR(a.x, 1000, 1e-4);
    EXPECT_NEAR(b.x, 990, 1e-4) << "local +y turns to world -x";
    EXPECT_NEAR(b.y, 2000, 1e-4);
    EXPECT_NEAR(cord->cord(0).points[4].x, 990, 1e-3);
    const CordDrawPlan plan = cord->drawPlan(0);
    EXPECT_FLOAT_EQ(plan.translate[0], 1000.0f);
    EXPECT_FLOAT_EQ(plan.translate[1], 2000.0f);
    EXPECT_NEAR(plan.ori(0, 0), -1.0f, 1e-5f) << "the tube runs along world -x";

    EXPECT_EQ(cord->SetForce(0.3f, 0, 0, 5), 1);
    EXPECT_NEAR(cord->cord(0).length, 3.0f, 1e-4f) << "t times the old length";
}

TEST_F(TCordEff3DTest, SegmentDrawsWalkTheCordThenCapIt) {
    auto cord = trailing("$c/taut.eff", {0, 0, 100}, {8, 0, 100}, 2.0f);
    cord->PreRender();
    ASSERT_EQ(cord->cord(0).segments, 4);
    CordDrawPlan plan = cord->drawPlan(0);
    ASSERT_EQ(plan.draws.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(plan.draws[i].maxOfs[3], 2.0f * i);
        EXPECT_EQ(plan.draws[i].chunk, i < 4 ? 0 : 1);
        EXPECT_FLOAT_EQ(plan.draws[i].force[1], 0.0f);
        EXPECT_FLOAT_EQ(plan.draws[i].force1[1], 0.0f);
    }
    EXPECT_FLOAT_EQ(plan.abc[0], -4.0f / 64.0f);
    EXPECT_FLOAT_EQ(plan.abc[1], 0.5f);
    EXPECT_FLOAT_EQ(plan.thickness[0], 0.05f);
    EXPECT_FLOAT_EQ(plan.thickness[2], 2.0f);
    EXPECT_FLOAT_EQ(plan.thickness[1], 100.0f / 2.0f);

    // A push along z at a quarter: the bend Force d + Force1 rises to the push there and falls to 0.
    EXPECT_EQ(cord->SetForce(0.25f, 0, 0, 0.2f), 0);
    plan = cord->drawPlan(0);
    const float f = cord->cord(0).sideForce.z;
    ASSERT_GT(f, 0.0f);
    const CordSegmentDraw& first = plan.draws[0];
    EXPECT_NEAR(first.force[2] * 2.0f + first.force1[2], f, 1e-5f);
    const CordSegmentDraw& last = plan.draws[3];
    EXPECT_NEAR(last.force[2] * 8.0f + last.force1[2], 0.0f, 1e-5f);
    EXPECT_NEAR(last.force[2] * 2.0f + last.force1[2], f, 1e-5f);
}

TEST_F(TCordEff3DTest, CordsOffNeitherStepNorDraw) {
    RenderManagerSettings& settings = renderManagerSettings();
    settings.InitSliders();
    ASSERT_NE(settings.CordEffect, nullptr);
    auto cord = trailing("$c/taut.eff", {0, 0, 100}, {10, 0, 100}, 2.5f);
    cord->PreRender();
    cord->SetForce(0.5f, 0, 0, 0.1f);
    settings.CordEffect->setState(0);
    EXPECT_EQ(step(*cord, 0.1), 0);
    EXPECT_FLOAT_EQ(cord->force().z, 0.1f) << "not stepped";
    settings.CordEffect->setState(1);
    EXPECT_EQ(step(*cord, 0.1), 1);
    EXPECT_FLOAT_EQ(cord->force().z, 0.1f * TCordEff3D::kForceDecay);
    EXPECT_EQ(TCordEff3D::lastCordEffect(), 1) << "the shared resources were made for the setting";
    SlidersList.ClearAll();
    ResetRenderSettings();
}

TEST(CordLod, DistancesChooseTheSidesOrHideTheCord) {
    struct Case {
        unsigned d[3];
        int facets;
        float distance;
        int level;
    };
    const Case cases[] = {
        {{0, 100, 300}, 3, 250, 0},   {{0, 100, 300}, 3, 350, -1},  {{0, 100, 300}, 9, 50, 2},
        {{0, 100, 300}, 9, 150, 0},   {{0, 100, 300}, 9, 301, -1},  {{0, 0, 0}, 9, 1e6f, 2},
        {{100, 300, 500}, 9, 50, 2},  {{100, 300, 500}, 9, 200, 1}, {{100, 300, 500}, 9, 400, 0},
        {{100, 300, 500}, 9, 600, -1}, {{0, 0, 70000}, 3, 30000, 0}, {{0, 100, 300}, 6, 50, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CordLodLevel(c.d, c.facets, c.distance * c.distance), c.level)
            << c.d[0] << " " << c.d[1] << " " << c.d[2] << " facets " << c.facets << " at " << c.distance;
    }
}

}  // namespace
}  // namespace corelib
