// The clock step of the older particles: emission by rate, the spiral's speed boost, motion against a
// closed form, drag that cannot blow up, trail points laid along the path and in a ring, and fades.
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "LegacyEffectFixture.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

// Ten particles a unit leave at speed 5 and live for 4, with no wind, drag, fall or randomness.
// Tests switch on just the keys they study, so expected values can be worked out by hand.
const test::Keys kCone = {
    {"nParticles", "512"}, {"FinishTime", "0"}, {"MaxR", "0"},          {"PhiN", "0"},     {"PsiN", "0.001"},
    {"EmitFrq", "10"},     {"EmitVelocity", "5 5"}, {"EmitTheta", "0 0"}, {"LiveTime", "4"}, {"Wind", "0"},
    {"GasResist", "0"},    {"VertAccel", "0"}, {"Size", "1 1"},          {"Rnd", "0"},      {"Color0", "1 1 1 1"},
    {"Color1", "1 1 1 1"},
};

// With a segment of 1, the distance moved in a frame gives the number of new points directly, as
// long as the path is straight.
const test::Keys kTrail = {
    {"nParticles", "64"}, {"FinishTime", "0"}, {"LiveTime", "10"},    {"Wind", "0"},  {"Size", "1 1"},
    {"Rnd", "0"},         {"Color0", "1 1 1 1"}, {"Color1", "1 1 1 1"}, {"SegmentLen", "1"},
    {"MaxObjectVelocity", "10"},
};

class TGeneralParticlesSystemMoveTest : public test::LegacyEffectFixture {
protected:
    void SetUp() override {
        LegacyEffectFixture::SetUp();
        test::lookFrom(0, 0, 0);
    }

    /// One frame of step clock units: the position moves by the effect's own speed first.
    template <class T>
    void frame(T& effect, double step, Vector3<double> velocity = {0, 0, 0}) {
        // The clock is stepped before the position, and PreRender comes last, so that it finds
        // both the elapsed time and the distance covered in it.
        nextFrame(step);
        const Vector3<double>& p = effect.position();
        effect.setPos({p.x + velocity.x * step, p.y + velocity.y * step, p.z + velocity.z * step});
        effect.PreRender();
    }

    static int live(const TGeneralParticlesSystem& e) {
        int n = 0;
        // Goes through all the slots and skips the free ones, since particleCount() is the size of
        // the store and not the number alive.
        for (int i = 0; i < e.particleCount(); ++i) {
            n += e.particle(i).isFree() ? 0 : 1;
        }
        return n;
    }
};

TEST_F(TGeneralParticlesSystemMoveTest, EmissionCarriesTheFractionOwed) {
    classFile("$fx/cone.eff", "TParticlesSystemParams", kCone);
    auto effect = make<TParticlesSystem>("$fx/cone.eff");
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->PreRender(), 0) << "the first frame only starts the clock";
    EXPECT_EQ(live(*effect), 0);
    // Steps of 0.25 are exact in binary. The first owes 2.5 and emits 2; the second owes 0.5 + 2.5
    // = 3 and emits 3, so the remainder comes to 0 without rounding.
    frame(*effect, 0.25);
    EXPECT_EQ(live(*effect), 2) << "10 a unit for a quarter: 2.5";
    frame(*effect, 0.25);
    EXPECT_EQ(live(*effect), 5) << "then 3, with the half carried";
    EXPECT_FLOAT_EQ(effect->emissionOwed(), 0.0f);
}

TEST_F(TGeneralParticlesSystemMoveTest, AMovingSpiralEmitsMoreAndFainterPuffs) {
    classFile("$fx/spiral.eff", "TSmokeSpiralParams", with(kCone, {{"EmitFrq", "4"}, {"LiveTime", "40"}}));
    // At rest, 4 a unit for 0.5 gives 2 puffs. At speed 150 there are eight times as many with an
    // eighth of the alpha, so puffs times alpha stays 2 in both cases.
    struct Case {
        double speed;
        int puffs;
        float alpha;
    } cases[] = {{0.0, 2, 1.0f}, {150.0, 16, 0.125f}};
    for (const Case& c : cases) {
        // Made anew for each case, so puffs of the case before are not counted.
        auto effect = make<TSmokeSpiral>("$fx/spiral.eff");
        ASSERT_TRUE(effect);
        effect->PreRender();
        frame(*effect, 0.5, {c.speed, 0, 0});
        EXPECT_EQ(live(*effect), c.puffs) << c.speed;
        for (int i = 0; i < effect->particleCount(); ++i) {
            if (!effect->particle(i).isFree()) {
                // Each puff has lost a little of its alpha since it was emitted, at most one step's worth.
                EXPECT_NEAR(effect->particle(i).alpha, c.alpha, 0.5f / 40.0f + 1e-5f) << c.speed;
            }
        }
    }
}

TEST_F(TGeneralParticlesSystemMoveTest, ParticlesFollowTheClosedFormWithoutDrag) {
    // One particle shot straight along x at 5 units a clock unit, falling at VertAccel -9.8.
    classFile("$fx/ballistic.eff", "TParticlesSystemParams",
              with(kCone, {{"EmitFrq", "1"}, {"VertAccel", "-9.8"}, {"LiveTime", "100"}}));
    auto effect = make<TParticlesSystem>("$fx/ballistic.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    // At one particle a unit the first takes about ten frames. The limit of 100 ends the loop if
    // none comes, and the assertion after it then reports that.
    for (int f = 0; f < 100 && live(*effect) == 0; ++f) {
        frame(*effect, 0.1);
    }
    ASSERT_GE(live(*effect), 1);
    // A reference, so it follows slot 0 through the frames below. The life of 100 keeps that
    // particle from expiring and its slot from being used again.
    const LegacyParticle& p = effect->particle(0);
    const float t0 = p.age;
    // The particle has already aged t0 when it is first seen. Taking the closed form back by that
    // age, x by 5 t0 and z by 4.9 t0 squared, gives the point of emission, from which the later
    // age can be measured.
    const Vector3<float> start{p.drawn.x - 5.0f * t0, p.drawn.y, p.drawn.z + 4.9f * t0 * t0};
    for (int f = 0; f < 20; ++f) {
        frame(*effect, 0.1);
    }
    const float t = p.age;
    // Explicit sub-steps of 1/30: the fall lags the closed form by about g t h / 2.
    const float err = 9.8f * t / 30.0f;
    // Speed along x is constant, so sub-steps add no error there. The fall speed grows linearly
    // and is also exact; the height alone needs the wide tolerance, which is twice the expected
    // lag.
    EXPECT_NEAR(p.drawn.x, start.x + 5.0f * t, 1e-3f);
    EXPECT_NEAR(p.drawn.z, start.z - 4.9f * t * t, err);
    EXPECT_NEAR(p.vel.z, -9.8f * t, 1e-3f);
}

TEST_F(TGeneralParticlesSystemMoveTest, DragNeverDrivesASpeedPastZero) {
    // Speed 150 with k = 0.5: an explicit step of 1/30 would give -225, 619, -5762 ...
    classFile("$fx/drag.eff", "TParticlesSystemParams",
              with(kCone, {{"EmitVelocity", "150 150"}, {"GasResist", "0.5"}, {"EmitFrq", "1"}, {"LiveTime", "100"}}));
    auto effect = make<TParticlesSystem>("$fx/drag.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    for (int f = 0; f < 100 && live(*effect) == 0; ++f) {
        frame(*effect, 0.1);
    }
    ASSERT_GE(live(*effect), 1);
    // Taken after the first frame of drag, then carried along: each later speed must lie between
    // zero and the one before it.
    float last = effect->particle(0).vel.x;
    for (int f = 0; f < 30; ++f) {
        frame(*effect, 0.1);
        const float v = effect->particle(0).vel.x;
        EXPECT_GE(v, 0.0f) << f;
        EXPECT_LE(v, last) << f;
        last = v;
    }
    // Quadratic drag: v(t) = v0 / (1 + k v0 t) tends to 1 / (k t).
    EXPECT_LT(last, 1.0f);
}

TEST_F(TGeneralParticlesSystemMoveTest, EqualSpeedsWithoutRandomnessLeaveEqually) {
    // The angle may vary from 10 to 40 but the speed is pinned to 3, so the length of the velocity
    // must be 3 whatever the direction.
    classFile("$fx/even.eff", "TParticlesSystemParams", with(kCone, {{"EmitTheta", "10 40"}, {"EmitVelocity", "3 3"}}));
    auto effect = make<TParticlesSystem>("$fx/even.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    frame(*effect, 1.0);
    ASSERT_GT(live(*effect), 5);
    for (int i = 0; i < effect->particleCount(); ++i) {
        if (!effect->particle(i).isFree()) {
            EXPECT_NEAR(effect->particle(i).vel.length(), 3.0f, 1e-4f);
        }
    }
}

TEST_F(TGeneralParticlesSystemMoveTest, ATrailLaysPointsAlongItsPath) {
    classFile("$fx/trail.eff", "TSmokeTrailParams", kTrail);
    auto trail = make<TSmokeTrail>("$fx/trail.eff");
    ASSERT_TRUE(trail);
    trail->PreRender();
    frame(*trail, 0.1);
    EXPECT_EQ(trail->trailCount(), 1) << "an empty trail lays one point where it stands";
    frame(*trail, 0.1);
    EXPECT_EQ(trail->trailCount(), 1) << "standing still lays no more";
    // 3.2 units hold three whole segments, so three points join the first. They are spread evenly
    // over the move, 3.2 / 3 apart, which puts the newest exactly at the effect and not at 3.0.
    // Index 0 is the oldest point, the last index the newest.
    frame(*trail, 1.0, {3.2, 0, 0});
    ASSERT_EQ(trail->trailCount(), 4);
    const LegacyParticle& newest = trail->trailPoint(3);
    EXPECT_FLOAT_EQ(newest.age, 0.0f);
    EXPECT_NEAR(newest.base.x, 3.2f, 1e-5f);
    EXPECT_NEAR(trail->trailPoint(2).base.x, 3.2f * 2 / 3, 1e-5f);
    // endCoord tells the two kinds of point apart: 2 on a straight stretch, 1 after a sharp turn.
    EXPECT_FLOAT_EQ(newest.endCoord, 2.0f);
    // A turn of 90 degrees halves the spacing and marks the new points as sharp.
    frame(*trail, 1.0, {0, 2.0, 0});
    ASSERT_EQ(trail->trailCount(), 8) << "2 units at half spacing: 4 points";
    EXPECT_FLOAT_EQ(trail->trailPoint(7).endCoord, 1.0f);
}

TEST_F(TGeneralParticlesSystemMoveTest, ARingTrailLaysAFullCircleOnce) {
    // A life of 2 lets the whole ring expire within the loop at the end. The high
    // MaxObjectVelocity asks for more points than nParticles allows, so the ring has 64.
    classFile("$fx/ring.eff", "TSmokeTrailParams",
              with(kTrail, {{"LandComplanar", "2"}, {"EmitTheta", "1 1"}, {"Size", "3 3"}, {"LiveTime", "2"},
                            {"MaxObjectVelocity", "1000"}}));
    auto ring = make<TSmokeTrail>("$fx/ring.eff");
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->particleCount(), 64);
    ring->PreRender();
    frame(*ring, 0.1, {5, 0, 0});
    ASSERT_EQ(ring->trailCount(), 64);
    for (int i = 0; i < 64; ++i) {
        const LegacyParticle& p = ring->trailPoint(i);
        // Measured from where the effect stands after the frame. It moved 0.5 in that frame, which
        // the tolerance of 0.6 takes in.
        const float dx = p.base.x - float(ring->position().x) + 0.0f;
        const float dy = p.base.y - float(ring->position().y);
        EXPECT_NEAR(std::hypot(dx, dy), 3.0f, 0.6f) << "a circle of radius Size min, drifting a little; point " << i;
    }
    // Three units pass, longer than the life of 2, with the effect still moving at 5; an ordinary
    // trail would go on laying points.
    for (int f = 0; f < 30; ++f) {
        frame(*ring, 0.1, {5, 0, 0});
    }
    EXPECT_EQ(ring->trailCount(), 1) << "once expired, one point stays and no new ring is laid";
}

TEST_F(TGeneralParticlesSystemMoveTest, AFinishedTrailStopsLayingAfterItsFade) {
    classFile("$fx/fade.eff", "TSmokeTrailParams", with(kTrail, {{"TranspTransitionTime", "1"}, {"nParticles", "512"},
                                                                  {"MaxObjectVelocity", "100"}}));
    auto trail = make<TSmokeTrail>("$fx/fade.eff");
    ASSERT_TRUE(trail);
    trail->PreRender();
    for (int f = 0; f < 20; ++f) {
        frame(*trail, 0.1, {10, 0, 0});
    }
    trail->finish();
    float lastAlpha = 1.0f;
    // The fade lasts 1 unit, so these eight frames stay within it and the newest point can be
    // compared from frame to frame. The four after them carry the trail to 1.2, past the end of
    // the fade.
    for (int f = 0; f < 8; ++f) {
        frame(*trail, 0.1, {10, 0, 0});
        const float a = trail->trailPoint(trail->trailCount() - 1).alpha;
        EXPECT_LE(a, lastAlpha) << "new points fade out, frame " << f;
        lastAlpha = a;
    }
    for (int f = 0; f < 4; ++f) {
        frame(*trail, 0.1, {10, 0, 0});
    }
    // The effect keeps moving a whole segment a frame, so a trail still laying points would grow
    // by about ten. The life of 10 is not reached in the test, so expiry cannot hide such growth.
    const int count = trail->trailCount();
    for (int f = 0; f < 10; ++f) {
        frame(*trail, 0.1, {10, 0, 0});
    }
    EXPECT_LE(trail->trailCount(), count) << "after the fade-out nothing new is laid";
}

TEST_F(TGeneralParticlesSystemMoveTest, ALongPauseResetsTheSystem) {
    classFile("$fx/pause.eff", "TParticlesSystemParams", kCone);
    auto effect = make<TParticlesSystem>("$fx/pause.eff");
    ASSERT_TRUE(effect);
    effect->PreRender();
    frame(*effect, 0.5);
    EXPECT_EQ(live(*effect), 5);
    // The step of 1000 far exceeds the life of 4. This frame just asks for the reset; the clearing
    // is done by the next PreRender, which is why another frame follows.
    frame(*effect, 1000.0);
    EXPECT_EQ(effect->NeedReset(), 1) << "a step longer than one life";
    EXPECT_LE(live(*effect), effect->particleCount());
    frame(*effect, 0.1);
    // At 10 a unit a frame of 0.1 would normally owe one particle. None appears, as the frame that
    // resets emits nothing, like the first frame of a new effect.
    EXPECT_EQ(live(*effect), 0) << "reset: everything cleared";
    EXPECT_EQ(effect->state(), kEffectRunning);
}

}  // namespace
}  // namespace corelib
