// The wind manager: bands and their edges, finalising again, the statistical wind and direction, the
// point cache, the height profile, orographic lift, the breeze replacement, temperatures and bad input.

#include "WindFixture.h"

#include "support/LogCapture.h"

#include <cmath>
#include <limits>

namespace dornel::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The step lies at 0.5 m, between a point at x = 0 and the spot one metre downwind of it, so the
// ground under the point stays at 0 while the ground ahead is 100 m high.
float stepGround(float x, float y) {
    return x > 0.5f ? 100.0f : 0.0f;
}
float flatGround(float, float) {
    return 0.0f;
}
float highGround(float, float) {
    return 100.0f;
}

TEST_F(WindTest, WithoutFlowsEveryQueryIsCalm) {
    const float p[3] = {100, 200, 300};
    float r[WindMan::kSampleValues];
    using Query = bool (*)(const float*, float*);
    for (Query q : {&WindMan::GetWindInPointLODMAX, &WindMan::GetWindInPointLOD3, &WindMan::GetWindInPointLOD2,
                    &WindMan::GetWindInPointLOD1}) {
        // A value no calm answer holds, so the zeros below show that the query wrote the whole
        // sample and did not just leave the array alone.
        std::fill(std::begin(r), std::end(r), 7.0f);
        EXPECT_TRUE(q(p, r));
        for (float v : r) {
            EXPECT_EQ(v, 0.0f);
        }
    }
    float s[3] = {1, 1, 1};
    EXPECT_TRUE(WindMan::GetStatisticalWindOnHeight(300, s));
    EXPECT_EQ(s[0], 0.0f);
}

TEST_F(WindTest, ABoundaryHeightBelongsToTheBandAboveAndNothingBlowsOutsideTheBands) {
    // The layers overlap from 500 to 1000 m, which cuts the heights at 0, 500, 1000 and 30000:
    // four boundaries and three bands. Height 500 is the lower edge of band 1, not the top of band
    // 0.
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::AddLineFlow(0, 10, 0, 500, 30000, 0, 0);
    WindMan::FinalizeLineFlows();
    const WindMan::CHeightBands& bands = WindMan::Bands();
    ASSERT_EQ(bands.BoundaryCount(), 4);
    EXPECT_FLOAT_EQ(bands.Boundary(1), 500);
    EXPECT_FLOAT_EQ(bands.Boundary(2), 1000);
    float s[3];
    WindMan::GetStatisticalWindOnHeight(500, s);
    EXPECT_EQ(WindMan::Bands().Current(), 1);
    // One height below the lowest boundary, one exactly on the top one and one above it. The top
    // boundary has no band above to belong to, so 30000 m is already calm while 29999 m still
    // blows.
    for (float z : {-0.5f, 30000.0f, 31000.0f}) {
        auto w = lodMax(0, 0, z);
        EXPECT_EQ(w[0], 0.0f) << z;
        EXPECT_EQ(w[1], 0.0f) << z;
    }
    // The point queries give a tenth of the layer's figure, 1 for a layer of 10, whereas the
    // statistical queries give the figure itself.
    EXPECT_NEAR(lodMax(0, 0, 29999)[1], 1.0, 1e-5);
}

TEST_F(WindTest, FinalisingAgainRebuildsTheBandsInsteadOfDoublingTheWind) {
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    auto once = lodMax(0, 0, 300);
    WindMan::FinalizeLineFlows();
    auto twice = lodMax(0, 0, 300);
    EXPECT_NEAR(once[0], 1.0, 1e-5);
    EXPECT_FLOAT_EQ(twice[0], once[0]);
    // One layer has two edges, 0 and 1000. A second finalising that added to the old bands would
    // leave more boundaries or count the layer twice.
    EXPECT_EQ(WindMan::Bands().BoundaryCount(), 2);
}

TEST_F(WindTest, StatisticalDirectionIsTheWindsBearingInWholeDegrees) {
    // The bearing is the angle of (x, y) from +x, counterclockwise and negative below the axis.
    // Its fraction is dropped, not rounded: (2, 1) lies at 26.57 degrees and gives 26. The last
    // case is so weak that its speed counts as 0 within the tolerance.
    struct Case {
        float x, y;
        int degrees;
        float speed;
    } cases[] = {{0, 5, 90, 5},   {1, 1, 45, std::sqrt(2.0f)},   {-3, 0, 180, 3},
                 {0, -2, -90, 2}, {-1, 1, 135, std::sqrt(2.0f)}, {2, 1, 26, std::sqrt(5.0f)},
                 {1e-5f, 0, 0, 0}};
    for (const Case& c : cases) {
        // Without the reset the layers of earlier cases would stay and add to the one under test.
        WindMan::Reset();
        WindMan::AddLineFlow(c.x, c.y, 0, 0, 1000, 0, 0);
        WindMan::FinalizeLineFlows();
        int direction = -1;
        float speed = -1;
        EXPECT_TRUE(WindMan::GetStatisticalWindDirection(300, &direction, &speed));
        EXPECT_EQ(direction, c.degrees) << c.x << ", " << c.y;
        EXPECT_NEAR(speed, c.speed, 1e-5) << c.x << ", " << c.y;
    }
}

TEST_F(WindTest, StatisticalWindTakesTheLayerThatHoldsTheHeight) {
    // Layers that do not overlap share one band.
    WindMan::AddLineFlow(4, 0, 0, 0, 1000, 0, 0);
    WindMan::AddLineFlow(0, 9, 0, 2000, 3000, 0, 0);
    WindMan::FinalizeLineFlows();
    // Height 1500 lies in the gap, inside neither layer; the answer there is that of the layer
    // added first, (4, 0), and not calm.
    struct Case {
        float height, x, y;
    } cases[] = {{500, 4, 0}, {2500, 0, 9}, {1500, 4, 0}};
    for (const Case& c : cases) {
        float s[3];
        WindMan::GetStatisticalWindOnHeight(c.height, s);
        EXPECT_FLOAT_EQ(s[0], c.x) << c.height;
        EXPECT_FLOAT_EQ(s[1], c.y) << c.height;
    }
    int direction = 0;
    float speed = 0;
    WindMan::GetStatisticalWindDirection(500, &direction, &speed);
    EXPECT_EQ(direction, 0);
    WindMan::GetStatisticalWindDirection(2500, &direction, &speed);
    EXPECT_EQ(direction, 90);
}

TEST_F(WindTest, ACachedAnswerIsRescaledByTheNewPointsProfile) {
    WindMan::SetGroundHeightHook(&flatGround);
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    auto first = lod2(0, 0, 20);
    // The point is 30 m below the 50 m at which the smooth profile reaches 1, so the factor is 1 -
    // 30 x 0.0022 = 0.934.
    EXPECT_NEAR(first[0], 1.0 * (1.0 - 30 * 0.0022), 1e-5);
    // The ground under the second point would now put it below ground, but it is within 20 m of the
    // first: the cached wind comes back, scaled by its own height over the last ground.
    WindMan::SetGroundHeightHook(&highGround);
    // From (0, 0, 20) to (10, 0, 4) is the root of 100 + 256, about 18.9 m, just inside the
    // cache's reach. The last ground was 0, so the height counts as 4 m and the factor is 0.825.
    auto near = lod2(10, 0, 4);
    EXPECT_NEAR(near[0], 1.0 * (0.9 - 1 * 0.075), 1e-5);
    // Once the start time is set every query computes anew.
    WindMan::SetStartGameTime(0);
    // Computed anew, the point lies 96 m under the new ground, where the profile is 0.
    EXPECT_EQ(lod2(10, 0, 4)[0], 0.0f);
}

TEST_F(WindTest, TheCacheMeasuresInThreeDimensions) {
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::AddLineFlow(0, 20, 0, 2000, 4000, 0, 0);
    WindMan::FinalizeLineFlows();
    auto low = lod2(0, 0, 100);
    // This point has the same x and y as the one before but lies 2900 m higher. A cache that
    // measured only across the ground would see a distance of 0 and return the lower layer's wind.
    auto high = lod2(0, 0, 3000);
    EXPECT_NEAR(low[0], 1.0, 1e-5);
    EXPECT_EQ(high[0], 0.0f);
    EXPECT_NEAR(high[1], 2.0, 1e-5);
}

TEST_F(WindTest, TheHeightProfileWeakensTheWindNearTheSurface) {
    // Expected values are written as the value at the profile's next knot above, less the distance
    // down to the point times the slope. The rough profile at 20 m starts from 0.7 at 30 m: 0.7 -
    // 10 x 0.0139 = 0.561. At the ground and below it both profiles are exactly 0, though at 1 m
    // the smooth one still gives about 0.48.
    struct Case {
        float d, smooth, rough;
    } cases[] = {{80, 1, 1},
                 {60, 1, 1 - 10 * 0.005f},
                 {50, 1, 0.9f},
                 {20, 1 - 30 * 0.0022f, 0.7f - 10 * 0.0139f},
                 {4, 0.9f - 0.075f, 0.45f - 8 * 0.0375f},
                 {1, 0.75f - 2 * 0.1333f, 0.45f - 11 * 0.0375f},
                 {0, 0, 0},
                 {-3, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(WindMan::SmoothProfile(c.d), c.smooth, 1e-6) << c.d;
        EXPECT_NEAR(WindMan::RoughProfile(c.d), c.rough, 1e-6) << c.d;
    }
    // Over water the profile counts from the sea surface.
    WindMan::SetGroundHeightHook([](float, float) { return -30.0f; });
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    // Counted from the sea bed the height would be 34 m and the factor about 0.96; 0.825 is the
    // factor for 4 m above the surface.
    EXPECT_NEAR(lodMax(0, 0, 4)[0], 0.825, 1e-5);
}

TEST_F(WindTest, WindTowardRisingGroundLiftsTheAir) {
    WindMan::SetGroundHeightHook(&stepGround);
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    auto w = lodMax(0, 0, 50);  // wind 1 m/s: the ground one metre downwind is 100 m high
    EXPECT_NEAR(w[0], 1.0, 1e-5);
    // The lift here is 100 x 100 / 150, about 66.7, and it shrinks as the point climbs. At 50 m
    // the profile is 1, which leaves the horizontal wind at its full 1 m/s.
    EXPECT_NEAR(w[2], (150.0 - 50.0) * 100.0 / 150.0, 1e-3);
    EXPECT_NEAR(lodMax(0, 0, 200)[2], 0.0, 1e-6) << "above the reach of the slope";
    EXPECT_NEAR(lod2(0, 50, 50)[2], 0.0, 1e-6) << "the particles' query has no lift";
}

TEST_F(WindTest, ASecondBreezeReplacesTheFirstAndWithoutACoastGridItIsCalm) {
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    auto before = lodMax(0, 0, 100);
    ASSERT_TRUE(WindMan::SetBreezeParams(3));
    // Counted with the first breeze already in place, so an equal count after the second call
    // means that the flow was replaced and not added.
    int count = WindMan::FlowCount();
    ASSERT_TRUE(WindMan::SetBreezeParams(5));
    EXPECT_EQ(WindMan::FlowCount(), count);
    int breezes = 0;
    for (int i = 0; i < count; ++i) {
        if (WindMan::FlowAt(i)->GetFlowType() == WindMan::kBreezeFlow) {
            ++breezes;
            EXPECT_FLOAT_EQ(WindMan::FlowAt(i)->GetPower(), 5.0f);
            EXPECT_FLOAT_EQ(static_cast<WindMan::CBreezeFlow*>(WindMan::FlowAt(i))->UpperHeight(), 250.0f);
        }
    }
    EXPECT_EQ(breezes, 1);
    // There is no coast grid, so even a breeze of power 5 has to leave the wind as it was before
    // either call.
    auto after = lodMax(0, 0, 100);
    EXPECT_FLOAT_EQ(after[0], before[0]);
    EXPECT_FLOAT_EQ(after[1], before[1]);
}

TEST_F(WindTest, ABreezeOnACoastGridBlowsFromTheSeaByDay) {
    // Water west of x = 2000, land east of it; one 1000 m cell per code.
    WindMan::CoastGrid& grid = WindMan::GetCoastGrid();
    grid.width = 4, grid.height = 3;
    // Row by row from the south-west corner: in each row the first two cells, x from 0 to 2000,
    // are water and the last two are land.
    grid.cells = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    grid.valid = true;
    WindMan::SetLandTemp(30);
    setHours(12.5);
    WindMan::SetStartGameTime(0);  // breeze factor 0.5
    ASSERT_TRUE(WindMan::SetBreezeParams(1));
    // The full breeze here is 0.5. At x = 800 the point is 200 m from the cell edge at 1000, so a
    // third of the edge's 0.25 is left, about 0.083. At 240 m height it is 10 m under the top of
    // 250, which leaves 10 / 62.5 = 0.16 of the full breeze, 0.08.
    struct Case {
        float x, y, z, wind;
    } cases[] = {
        {1500, 1500, 60, 0.5f},                             // the water cell by the shore
        {500, 1500, 60, 0.0f},                              // open water: no land around
        {1000, 1500, 60, 0.25f},                            // half and half on the edge between them
        {800, 1500, 60, 0.5f * 0.5f * (1 - 200 / 300.0f)},  // blending in from 300 m
        {1500, 1500, 240, 0.5f * (250 - 240) / 62.5f},      // fading near its top
        {1500, 1500, 260, 0.0f},
    };
    for (const Case& c : cases) {
        auto w = lodMax(c.x, c.y, c.z);
        EXPECT_NEAR(w[0], c.wind, 1e-5) << c.x << ", " << c.z;
        EXPECT_NEAR(w[1], 0.0, 1e-5) << c.x << ", " << c.z;
    }
    // At the edge both cells count half, so a point 0.1 m to either side must stay close to 0.25.
    EXPECT_NEAR(lodMax(999.9f, 1500, 60)[0], lodMax(1000.1f, 1500, 60)[0], 1e-3) << "no step at the edge";
    setHours(22.5);
    WindMan::SetStartGameTime(0);
    // The point is in the land cell next to the shore. Water lies to the west, so a negative x
    // blows from land to sea.
    EXPECT_NEAR(lodMax(2500, 1500, 60)[0], -0.625, 1e-5) << "by night from the land";
}

TEST_F(WindTest, TemperatureFallsWithHeightUpToElevenKilometres) {
    WindMan::SetLandTemp(20);
    // The fall is 6.5 degrees per 1000 m: 20 - 6.5 = 13.5 at 1000 m and 20 - 71.5 = -51.5 at 11000
    // m, a value that holds from there up. Below 0 m the land temperature applies unchanged.
    struct Case {
        double height, temperature;
    } cases[] = {{-10, 20}, {0, 20}, {1000, 13.5}, {11000, -51.5}, {20000, -51.5}};
    for (const Case& c : cases) {
        EXPECT_NEAR(WindMan::GetTemperatureOnHeight(c.height), c.temperature, 1e-9) << c.height;
    }
    // An infinite height is refused with 0 and does not count as a point above eleven kilometres.
    EXPECT_EQ(WindMan::GetTemperatureOnHeight(std::numeric_limits<double>::infinity()), 0.0);
}

TEST_F(WindTest, NonFiniteArgumentsGiveCalmAndFalse) {
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();
    // One bad coordinate is enough to refuse the query. The result starts as ones, so the zero
    // checked below shows that a refused query still clears it.
    const float p[3] = {0, kNaN, 100};
    float r[WindMan::kSampleValues] = {1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(WindMan::GetWindInPointLOD2(p, r));
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_FALSE(WindMan::GetWindInPointLODMAX(p, r));
    float s[3] = {1, 1, 1};
    EXPECT_FALSE(WindMan::GetStatisticalWindOnHeight(kNaN, s));
    EXPECT_EQ(s[0], 0.0f);
    int direction = 5;
    float speed = 5;
    EXPECT_FALSE(WindMan::GetStatisticalWindDirection(kNaN, &direction, &speed));
    EXPECT_EQ(WindMan::AddLineFlow(kNaN, 1, 0, 0, 1000, 0, 0), 0);
    EXPECT_EQ(WindMan::AddLineFlow(1, 1, 0, 0, 1000, kNaN, 0), 0);
    // A refused layer returns id 0 and must leave nothing behind: the one good layer is still the
    // only flow.
    EXPECT_EQ(WindMan::FlowCount(), 1);
}

TEST_F(WindTest, AHostThatAddsLayersWithoutEndIsStoppedAtThirtyTwo) {
    LogCapture log(1);
    // The tops run from 1000 to 1031 m, so the layers differ but share the heights from 0 to 1000,
    // and the query at 500 m passes through 32 of them. Finalising must still work at the limit.
    for (int i = 0; i < 32; ++i) {
        ASSERT_GT(WindMan::AddLineFlow(10, 0, 0, 0, 1000 + static_cast<float>(i), 0.2f, 0), 0) << i;
    }
    EXPECT_EQ(WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0, 0), 0);
    EXPECT_TRUE(log.contains("there are 32 already"));
    WindMan::FinalizeLineFlows();
    EXPECT_GT(lodMax(0, 0, 500)[0], 0.0f);
}

TEST_F(WindTest, LineFlowsAreRegisteredEntitiesUntilTheReset) {
    int id = WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    ASSERT_NE(WeatherBase::FindEntity(id), nullptr);
    EXPECT_EQ(WeatherBase::FindEntity(id)->GetKind(), 2);
    WindMan::Reset();
    EXPECT_EQ(WeatherBase::FindEntity(id), nullptr);
    EXPECT_EQ(WeatherBase::RegisteredEntityCount(), 0);
}

TEST_F(WindTest, TheLevelOneQueryAsksOnlyTheLayers) {
    WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    WindMan::AddLineFlow(10, 0, 0, 500, 2000, 0, 0);
    WindMan::FinalizeLineFlows();
    rts::SetTime(4.2, 0);
    // Height 750 is midway through the overlap from 500 to 1000. Each layer gives 1 at full
    // strength, so the halves add up to 1 again.
    const float p[3] = {30, 40, 750};  // in the overlap: both layers at half strength
    float r[WindMan::kSampleValues];
    ASSERT_TRUE(WindMan::GetWindInPointLOD1(p, r));
    EXPECT_NEAR(r[0], 1.0, 1e-5);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 0.0f);
    // The fuller query adds the turbulence zone's swirl.
    const float q[3] = {30, 40, 760};
    ASSERT_TRUE(WindMan::GetWindInPointLODMAX(q, r));
    // A swirl may turn in any of three planes and so leave one axis untouched; the sum of the
    // deviations over the three axes catches it whichever plane it is in.
    EXPECT_GT(std::fabs(r[0] - 1.0f) + std::fabs(r[1]) + std::fabs(r[2]), 1e-4);
}

TEST_F(WindTest, UnloadingLeavesTheWindAsAtLoad) {
    // The wind manager holds a pointer to this local. `TearDown` runs only after the local is
    // gone, so the `Unload` in the test body also ends the pointer's use in time.
    FakeClouds clouds;
    WindMan::SetCloudsWind(&clouds);
    WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0.5f, 0);
    WindMan::FinalizeLineFlows();
    WindMan::SetLandTemp(25);
    setHours(3);
    WindMan::SetStartGameTime(14);
    FrontMan::EllipticGeometry g;
    g.a = g.b = 5000;
    g.flatLayers = 1, g.layers = 3;
    FrontMan::FrontDefinition d;
    d.generatorType = FrontMan::kThunderGenerator;
    d.baseHeight = 1500;
    d.thickness = 3000;
    d.geometry = &g;
    ASSERT_GT(FrontMan::ActivateElliptic(d), 0);

    WindMan::Unload();
    EXPECT_EQ(WindMan::FlowCount(), 0);
    EXPECT_EQ(FrontMan::SystemCount(), 0);
    EXPECT_EQ(WeatherBase::RegisteredEntityCount(), 0);
    EXPECT_EQ(WeatherBase::LastEntityId(), 0);
    EXPECT_EQ(WindMan::GetCloudsWind(), nullptr);
    // At heights under 0 the answer is the land temperature itself, so this reads back that the 25
    // set above is gone.
    EXPECT_EQ(WindMan::GetTemperatureOnHeight(-1), 0.0);
    WindMan::DayFactors f = WindMan::GetDayFactors();
    EXPECT_EQ(f.line, 1.0f);
    EXPECT_EQ(f.thermic, 1.0f);
    // The start time is forgotten too: the first full query refreshes the factors at hour 3.
    WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0, 0);
    WindMan::FinalizeLineFlows();
    EXPECT_NEAR(WindMan::GetDayFactors().hour, 3.0f, 1e-4);
}

}  // namespace
}  // namespace dornel::test
