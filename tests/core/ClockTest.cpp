/*
 * Checks the conversions between the game clock, the real clock and the object clock, and the time
 * steps derived from them. Selector 0 reads game time and selector 1 the object clock, which
 * SyncObjectTime fills from real time.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

class ClockTest : public ::testing::Test {
protected:
    // The clocks are global, so they go back to zero for ReadsZeroUntilSet to hold in whatever
    // order the tests run.
    void TearDown() override {
        rts::SetTime(0.0, 0.0);
        objectTime = 0.0;
    }
};

TEST_F(ClockTest, ReadsZeroUntilSet) {
    EXPECT_EQ(rts::GetGameTime(), 0.0);
    EXPECT_EQ(rts::GetRealTime(), 0.0);
    EXPECT_EQ(rts::GetGameTimeMs(), 0);
}

TEST_F(ClockTest, MillisecondsTruncateTowardZero) {
    struct Case {
        double seconds;
        int64_t ms;
    };
    // -0.0015 s is -1.5 ms and gives -1, where rounding down would give -2; 1e9 s needs more than
    // 32 bits.
    const Case cases[] = {{1.9999, 1999}, {-0.0015, -1}, {2.0, 2000}, {-2.9999, -2999}, {1e9, 1000000000000}};
    for (const Case& c : cases) {
        rts::SetTime(c.seconds, 0.0);
        EXPECT_EQ(rts::GetGameTimeMs(), c.ms) << c.seconds;
        EXPECT_EQ(GetTimeMs(0), c.ms) << c.seconds;
        objectTime = c.seconds;
        EXPECT_EQ(GetTimeMs(1), c.ms) << c.seconds;
    }
}

TEST_F(ClockTest, ObjectClockCopiesRealTimeInWholeMilliseconds) {
    rts::SetTime(7.5, 3.0004);
    SyncObjectTime();
    EXPECT_EQ(objectTime.load(), 3.0004);
    EXPECT_EQ(GetGameTimeSec(1), 3000.0);
    EXPECT_EQ(GetGameTimeSec(0), 7.5);
}

TEST_F(ClockTest, UpdateObjectTimeNeverStepsBack) {
    // Game time in seconds.
    double last = 10.0;
    struct Step {
        double game;
        double expected;
        double lastAfter;
    };
    // A step back yields 0 and keeps last: after 5.0 it is still 10.25, so 10.5 counts as 0.25 and
    // not 5.5.
    const Step steps[] = {{10.25, 0.25, 10.25}, {10.25, 0.0, 10.25}, {5.0, 0.0, 10.25},
                          {10.0, 0.0, 10.25},   {10.5, 0.25, 10.5},  {NAN, 0.0, 10.5}};
    for (const Step& step : steps) {
        rts::SetTime(step.game, 0.0);
        EXPECT_EQ(UpdateObjectTime(0, last), step.expected) << step.game;
        EXPECT_EQ(last, step.lastAfter) << step.game;
    }
    // The object clock in whole milliseconds.
    last = 2000.0;
    // 2016.6 ms is cut to 2016, which is 16 past last.
    objectTime = 2.0166;
    EXPECT_EQ(UpdateObjectTime(1, last), 16.0);
    EXPECT_EQ(last, 2016.0);
}

}  // namespace
}  // namespace corelib
