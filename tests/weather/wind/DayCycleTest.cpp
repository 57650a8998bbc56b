// The day cycle: the three factors against their curves (continuous at the hours where the curves meet),
// the land temperature's scaling, the hour taken from the clock and the start time, and how often the
// full-detail queries look at the clock again.

#include "WindFixture.h"

namespace dornel::test {
namespace {

TEST(DayFactors, FollowTheirCurvesOverTheDay) {
    struct Case {
        float hour;
        double temperature;
        float sunZ;
        float breeze, thermic, line;
    } cases[] = {
        {12.5f, 30, 1, 0.5f, 1.0f, 0.1f + 5.5f * 0.9f / 8},
        {12.5f, 10, 1, 0.0f, 0.4f, 0.1f + 5.5f * 0.9f / 8},  // cool land: no breeze, weaker thermals
        {10.5f, 20, 1, 0.8f * 1.5f / 7, 0.8f * 0.5f, 0.1f + 3.5f * 0.9f / 8},
        {2, 30, 1, -1.0f, 0, 0.1f},
        {6.5f, 20, 1, -0.8f * 0.5f, 0, 0.1f},
        {4, 30, 1, -1.0f, 0, 0.1f},
        {9, 30, 1, 0.0f, 0, 0.1f + 2 * 0.9f / 8},
        {15, 30, 1, 6.0f / 7, 1.0f, 1.0f},  // where the line curves meet
        {16, 30, 1, 1.0f, 1.0f, 0.3f + 5 * 0.7f / 6},
        {17, 30, 1, 0.75f, 2.0f / 3, 0.3f + 4 * 0.7f / 6},
        {17, 30, 0.2f, 0.75f, 0, 0.3f + 4 * 0.7f / 6},  // sun too low for thermals
        {20, 30, 1, 0.0f, 0, 0.3f + 0.7f / 6},
        {21, 30, 1, -0.25f, 0, 0.3f},
        {22.5f, 30, 1, -0.625f, 0, 0.2f},
        {12, -5, 1, 0.0f, 0, 0.1f + 5 * 0.9f / 8},
    };
    for (const Case& c : cases) {
        WindMan::DayFactors f = WindMan::ComputeDayFactors(c.hour, c.temperature, c.sunZ);
        EXPECT_NEAR(f.breeze, c.breeze, 1e-5) << c.hour << " h, " << c.temperature << " degrees";
        EXPECT_NEAR(f.thermic, c.thermic, 1e-5) << c.hour << " h, " << c.temperature << " degrees";
        EXPECT_NEAR(f.line, c.line, 1e-5) << c.hour << " h";
    }
}

TEST_F(WindTest, TheHourComesFromTheClockAndTheStartTime) {
    WindMan::SetLandTemp(30);
    setHours(6);
    WindMan::SetStartGameTime(20);
    WindMan::DayFactors f = WindMan::GetDayFactors();
    EXPECT_NEAR(f.hour, 2.0f, 1e-4);
    EXPECT_NEAR(f.line, 0.1f, 1e-6);
    EXPECT_EQ(f.thermic, 0.0f);
    EXPECT_NEAR(f.breeze, -1.0f, 1e-6);

    // A mission that starts at 15:00 blows at full strength.
    WindMan::AddLineFlow(8, 0, 0, 0, 2000, 0, 0);
    WindMan::FinalizeLineFlows();
    setHours(0);
    WindMan::SetStartGameTime(15);
    EXPECT_NEAR(lodMax(0, 0, 500)[0], 8.0, 1e-4);
}

TEST_F(WindTest, TheFullDetailQueriesLookAtTheClockEvery1802ndCall) {
    WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0, 0);
    WindMan::FinalizeLineFlows();
    setHours(15);
    WindMan::SetStartGameTime(0);
    ASSERT_NEAR(lodMax(0, 0, 500)[0], 10.0, 1e-4);  // the refresh pending since the reset
    setHours(3);                                    // line factor 0.1 from the next refresh on
    int calls = 1;
    while (calls < 5000 && lodMax(0, 0, 500)[0] > 5.0f) {
        ++calls;
    }
    EXPECT_EQ(calls + 1, 1802);
    EXPECT_NEAR(lodMax(0, 0, 500)[0], 1.0, 1e-4);
    // The particles' query never refreshes.
    setHours(15);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_NEAR(lod2(0, 0, 500)[0], 1.0, 1e-4) << i;
    }
}

}  // namespace
}  // namespace dornel::test
