// The effect base: its clock on either time base, the per-frame state machine, pause and the speed taken
// from the positions.
#include "effects3d/TEffect3D.h"

#include "effects3d/TEffect3DInit.h"
#include "EffectFixture.h"

#include <gtest/gtest.h>

namespace corelib {
namespace {

/// The smallest concrete effect: counts its moves and idle steps.
class CountingEffect : public TEffect3D {
public:
    // Goes up by one per clock step in which the effect was allowed to move.
    int moves = 0;
    // Goes up instead of moves when PreRender runs but the effect must stand still, as when paused
    // or when the clock ran backward.
    int idles = 0;
    void Move() override { ++moves; }
    void Idle() override { ++idles; }
    void Render(const I_Clipper*, int, int, const uint32_t*) override {}
};

// Fixture that builds effects directly rather than from a file, and drives time by hand through
// the frame counter and the two clocks.
class TEffect3DTest : public test::EffectFixture {
protected:
    /// A new effect on the chosen clock with the life time; the record is reset afterwards as every
    /// creation does.
    static Ref<CountingEffect> make(int realClock, float life) {
        TEffect3DInit::SetTypeTimer(realClock);
        TEffect3DInit::SetProcessTime(life);
        // The constructor takes the clock type and life time from the creation record, so both are
        // set before it runs and the reset comes after it.
        auto effect = Ref<CountingEffect>::adopt(new CountingEffect);
        TEffect3DInit::Reset();
        return effect;
    }
    /// The next frame, the clocks advanced by the seconds given.
    static void nextFrame(double gameStep, double realStep) {
        // PreRender steps the effect once per frame number, so advancing the clocks alone would
        // not give a new step.
        ++g_frameCounter;
        setClock(rts::GetGameTime() + gameStep, rts::GetRealTime() + realStep);
    }
};

TEST_F(TEffect3DTest, LifeOverAfterItsLifeOnEitherClock) {
    struct Case {
        int realClock;
        double gameStep;
        double realStep;
        // Number of the step at which the life runs out: 8 steps of 0.25 reach 2.0, while 7 reach
        // 1.75 and leave the effect running.
        int framesBeforeOver;
    };
    // A life of 2: 2 seconds of game time, or 2 whole milliseconds of real time (1.95 ms a frame: readings
    // of 100001 and 100003 ms).
    for (const Case& c : {Case{0, 0.25, 0.0, 8}, Case{1, 0.0, 1.0 / 512.0, 2}}) {
        auto effect = make(c.realClock, 2.0f);
        EXPECT_EQ(effect->PreRender(), 0) << "a new effect is not drawn in its first frame";
        EXPECT_EQ(effect->state(), kEffectRunning);
        for (int frame = 1; frame < c.framesBeforeOver; ++frame) {
            nextFrame(c.gameStep, c.realStep);
            EXPECT_EQ(effect->PreRender(), 1);
            EXPECT_EQ(effect->state(), kEffectRunning) << "clock " << c.realClock << " frame " << frame;
        }
        nextFrame(c.gameStep, c.realStep);
        effect->PreRender();
        EXPECT_EQ(effect->state(), kEffectLifeOver) << "clock " << c.realClock;
        // On the real clock the last reading lies past the life, so the normalised age has to stop
        // at 1 rather than follow the ratio.
        EXPECT_FLOAT_EQ(effect->normAge(), 1.0f);
    }
}

TEST_F(TEffect3DTest, OneClockStepPerFrame) {
    auto effect = make(0, -1.0f);
    effect->PreRender();
    EXPECT_EQ(effect->moves, 1) << "the first frame moves once";
    nextFrame(0.5, 0.0);
    EXPECT_EQ(effect->PreRender(), 1);
    // The frame number has not changed, so this call adds neither age nor a move, and moves stays
    // at 2.
    EXPECT_EQ(effect->PreRender(), 1) << "a second call in one frame draws too";
    EXPECT_EQ(effect->moves, 2);
    EXPECT_FLOAT_EQ(effect->age(), 0.5f);
    EXPECT_FLOAT_EQ(effect->normAge(), 0.5f) << "no life time: the age itself";
}

TEST_F(TEffect3DTest, AGapOfMoreThanEightFramesResets) {
    struct Case {
        int gap;
        bool lifeOverFirst;
        int expectedState;
        int expectedResult;
    };
    for (const Case& c : {Case{8, false, kEffectRunning, 1}, Case{9, false, kEffectRunning, 0},
                          Case{9, true, kEffectFinished, 0}}) {
        auto effect = make(0, 1.0f);
        effect->PreRender();
        nextFrame(0.1, 0.0);
        effect->PreRender();
        if (c.lifeOverFirst) {
            // An effect whose life is already over is not started anew after the gap but goes
            // straight to finished.
            effect->setState(kEffectLifeOver);
        }
        const int moves = effect->moves;
        // Adds gap - 1 frames and nextFrame adds the last one, so the two PreRender calls lie
        // exactly gap frames apart. The game clock moves by just 0.1, which shows that frames and
        // not seconds decide.
        g_frameCounter += c.gap - 1;
        nextFrame(0.1, 0.0);
        EXPECT_EQ(effect->PreRender(), c.expectedResult) << "gap " << c.gap;
        EXPECT_EQ(effect->state(), c.expectedState) << "gap " << c.gap;
        // A restarted effect makes its first move again, hence one more; a finished one does not
        // move.
        EXPECT_EQ(effect->moves, c.expectedState == kEffectFinished ? moves : moves + 1);
    }
}

TEST_F(TEffect3DTest, ABackwardClockChangesNothingUntilItCatchesUp) {
    auto effect = make(0, -1.0f);
    effect->PreRender();
    nextFrame(1.0, 0.0);
    effect->PreRender();
    const float age = effect->age();
    // The game clock now stands 5 seconds behind the last reading, so this step adds no age and
    // the effect idles.
    nextFrame(-5.0, 0.0);
    effect->PreRender();
    EXPECT_FLOAT_EQ(effect->age(), age);
    EXPECT_EQ(effect->idles, 1);
    nextFrame(4.5, 0.0);  // still half a second behind the last reading
    effect->PreRender();
    EXPECT_FLOAT_EQ(effect->age(), age);
    // The clock goes from 0.5 behind the last reading to 0.5 past it, so 0.5 of this 1.0 second
    // counts.
    nextFrame(1.0, 0.0);
    effect->PreRender();
    EXPECT_FLOAT_EQ(effect->age(), age + 0.5f) << "only the time past the last reading counts";
}

TEST_F(TEffect3DTest, PauseAgesButDoesNotMove) {
    auto effect = make(0, 10.0f);
    effect->PreRender();
    effect->pause(true);
    EXPECT_TRUE(effect->isPaused());
    nextFrame(1.0, 0.0);
    const int moves = effect->moves;
    // A paused effect is still drawn, as the result of 1 shows.
    EXPECT_EQ(effect->PreRender(), 1);
    EXPECT_EQ(effect->moves, moves);
    EXPECT_EQ(effect->idles, 1);
    // The whole second counts toward the life of 10 although nothing moved.
    EXPECT_FLOAT_EQ(effect->age(), 1.0f);
    effect->pause(false);
    nextFrame(1.0, 0.0);
    effect->PreRender();
    EXPECT_EQ(effect->moves, moves + 1);
    effect->setState(kEffectLifeOver);
    effect->pause(true);
    EXPECT_EQ(effect->state(), kEffectLifeOver) << "only a running effect pauses";
}

TEST_F(TEffect3DTest, SpeedComesFromThePositionsOfSteps) {
    auto effect = make(0, -1.0f);
    effect->PreRender();
    effect->setPos({10, 0, 0});
    nextFrame(0.5, 0.0);
    effect->PreRender();
    // 10 units in 0.5 seconds give 20 units a second.
    EXPECT_DOUBLE_EQ(effect->speed().x, 20.0);
    effect->setPos({11, 0, 0});
    nextFrame(0.0005, 0.0);  // too short a step to measure speed by
    effect->PreRender();
    // One unit in 0.0005 seconds would give 2000, so the earlier speed is kept instead.
    EXPECT_DOUBLE_EQ(effect->speed().x, 20.0);
    nextFrame(0.5, 0.0);
    effect->PreRender();
    // The effect has stood at 11 since the short step. Had that step not stored the position, one
    // unit over 0.5 seconds would give 2 here.
    EXPECT_DOUBLE_EQ(effect->speed().x, 0.0) << "the short step still moved the previous position";
}

TEST_F(TEffect3DTest, OrientationBuildsTheMatrix) {
    auto effect = make(0, -1.0f);
    // The angles are in degrees with yaw first.
    effect->setOrient({90.0f, 0.0f, 0.0f});
    Vector3<float> x{1, 0, 0};
    Vector3<float> turned{0, 0, 0};
    effect->orientMatrix().transform(x, turned);
    // Compared with a tolerance because the cosine of a right angle does not come out as exactly
    // zero in floating point.
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f) << "yaw turns x toward y";
}

}  // namespace
}  // namespace corelib
