// Line flows: the layer's bounds, the gust term against its closed form, the ground-attached weakening, and
// how two layers overlap and fade each other.

#include "weather/wind/LineFlow.h"
#include "weather/wind/TurbulenceZone.h"

#include "WindFixture.h"

#include <cmath>

namespace dornel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

double sinDeg(double degrees) {
    return std::sin(degrees * kPi / 180.0);
}

/// The gust factor written out: three waves along the heading, moving with time, clamped.
double expectedGust(double sAlongHeading, double p) {
    double g =
        (2 * sinDeg(sAlongHeading * 0.3333) + 2 * sinDeg(sAlongHeading * 0.2) + 3 * sinDeg(sAlongHeading * 0.25)) *
        0.25;
    // The waves can add up to 7 x 0.25 = 1.75 either way, so the clamp does cut in. It is
    // lopsided: for p = 0.7 the factor runs from -0.84 to 0.7, so lulls go deeper than gusts.
    return std::clamp(g, -1.2 * p, p);
}

// Looks a flow up by the id AddLineFlow returned, which is not its index in the list. Turbulence
// zones share that list, so the cast holds only for ids of line flows. Gives null when no flow has
// the id.
WindMan::CLineFlow* lineFlow(int id) {
    for (int i = 0; i < WindMan::FlowCount(); ++i) {
        if (WindMan::FlowAt(i)->GetId() == id) {
            return static_cast<WindMan::CLineFlow*>(WindMan::FlowAt(i));
        }
    }
    return nullptr;
}

// Samples one flow directly, past the lodMax query, so the caller decides through fades whether
// the height counts as lying in a band where layers fade. The buffer starts at zero, and only the
// x component is returned.
float sampleX(WindMan::CWindFlow* flow, float x, float y, float z, float ground, bool fades, bool* answer) {
    WindMan::QueryContext context;
    context.ground = ground;
    context.bandTimeVarying = fades;
    const float p[3] = {x, y, z};
    float r[WindMan::kSampleValues] = {};
    *answer = flow->Sample(p, context, r);
    return r[0];
}

TEST_F(WindTest, CalmLayerBlowsItsWindTimesTheLineFactorInsideItsBoundsOnly) {
    int id = WindMan::AddLineFlow(3, 4, 0, 0, 1000, 0, 0);
    WindMan::FinalizeLineFlows();  // hour 0: line factor 0.1
    auto* flow = lineFlow(id);
    ASSERT_NE(flow, nullptr);
    struct Case {
        float z;
        bool inside;
    } cases[] = {{0, true}, {1, true}, {500, true}, {1000, true}, {1000.5f, false}, {-0.5f, false}};
    // Both bounds belong to the layer: 0 and 1000 are inside, half a metre beyond either is not.
    // The expected wind is (3, 4) x 0.1.
    for (const Case& c : cases) {
        WindMan::QueryContext context;
        const float p[3] = {123, -456, c.z};
        float r[WindMan::kSampleValues] = {};
        EXPECT_EQ(flow->Sample(p, context, r), c.inside) << c.z;
        if (c.inside) {
            EXPECT_FLOAT_EQ(r[0], 0.3f) << c.z;
            EXPECT_FLOAT_EQ(r[1], 0.4f) << c.z;
            EXPECT_FLOAT_EQ(r[2], 0.0f) << c.z;
        }
    }
    EXPECT_EQ(WindMan::AddLineFlow(0, 0, 0, 0, 1000, 0, 0), 0) << "a zero vector makes no flow";
    EXPECT_EQ(WindMan::FlowCount(), 1);
}

TEST_F(WindTest, GustsFollowTheirWavesAndAPowerAboveOneActsAsPointSeven) {
    // The waves move with the time since the flow was created, so the clock is set to zero before
    // the layers are added.
    rts::SetTime(0, 0);
    int strong = WindMan::AddLineFlow(10, 0, 0, 100, 1100, 1.5f, 0);
    // This layer lies well apart from the first one, so no zone forms between them and neither
    // fades the other.
    int seven = WindMan::AddLineFlow(10, 0, 0, 3000, 4000, 0.7f, 0);
    auto* a = lineFlow(strong);
    auto* b = lineFlow(seven);
    rts::SetTime(12.0, 0);  // 12 s after creation
    for (float x : {0.0f, 250.0f, 777.0f, -1500.0f}) {
        // Gust direction along the wind (angle 0): heading (1, 0), phase speed 0.7 x 10 x 0.001 m/ms.
        double s = x - 12000.0 * 0.7 * 10 * 0.001;
        EXPECT_NEAR(a->GustFactor(x, 0, rts::GetGameTimeMs()), expectedGust(s, 0.7), 0.01) << x;
        EXPECT_FLOAT_EQ(a->GustFactor(x, 0, 12000), b->GustFactor(x, 0, 12000)) << x;
        // Layer not on the ground: f = 1 - (z - bottom) / thickness, here 0.75 at 350 m; base 10, gust 7.
        bool in = false;
        float wind = sampleX(a, x, 0, 350, 0, false, &in);
        EXPECT_TRUE(in);
        // At x = 0 the waves have moved 84 m, so s = -84 and the gust factor is about -0.648: 10 -
        // 0.75 x 0.648 x 7 = 6.6. FinalizeLineFlows is not called here, and the base is expected
        // at its full 10, not at the tenth seen in the calm layer's test.
        EXPECT_NEAR(wind, 10.0 + 0.75 * expectedGust(s, 0.7) * 7.0, 0.1) << x;
    }
}

TEST_F(WindTest, AGroundAttachedLayerWeakensItsGustsWithHeightAboveTheGround) {
    int id = WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0.5f, 0);
    auto* flow = lineFlow(id);
    rts::SetTime(3.0, 0);
    const double g = expectedGust(-3000.0 * 0.5 * 10 * 0.001, 0.5);  // at x = 0, 3 s after creation
    // With a zero gust the height factor f would drop out of the result and the cases below would
    // prove nothing.
    ASSERT_GT(std::fabs(g), 0.0);
    struct Case {
        float z, ground, f;
    } cases[] = {{500, 200, 0.7f}, {500, -50, 0.5f}, {500, 0, 0.5f}, {900, 400, 0.5f}};
    for (const Case& c : cases) {
        bool in = false;
        float wind = sampleX(flow, 0, 0, c.z, c.ground, false, &in);
        // g is about -0.119 here, so f = 0.7 and f = 0.5 lie about 0.12 apart in wind, more than
        // the tolerance.
        EXPECT_NEAR(wind, 10.0 + c.f * g * 5.0, 0.05) << c.z << " over " << c.ground;
    }
}

TEST_F(WindTest, OverlappingLayersMakeOneZoneAndFadeAcrossIt) {
    struct Case {
        float firstBottom, firstTop, secondBottom, secondTop;
        bool overlap;
        float zoneBottom, zoneTop;
    } cases[] = {
        {0, 1000, 500, 2000, true, 500, 1000}, {500, 2000, 0, 1000, true, 500, 1000},
        {0, 1000, 1000, 2000, false, 0, 0},  // touching layers do not overlap
        {1000, 2000, 0, 1000, false, 0, 0},    {0, 1000, 3000, 4000, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Flows stay in the list until a reset; without it the counts and the index of the zone
        // would carry over from the case before.
        WindMan::Reset();
        WindMan::AddLineFlow(10, 0, 0, c.firstBottom, c.firstTop, 0, 0);
        WindMan::AddLineFlow(0, 10, 0, c.secondBottom, c.secondTop, 0, 0);
        // The zone is already there once the second layer has been added, before
        // FinalizeLineFlows.
        ASSERT_EQ(WindMan::FlowCount(), c.overlap ? 3 : 2) << c.firstBottom << " " << c.secondBottom;
        if (!c.overlap) {
            WindMan::FinalizeLineFlows();
            // Each height gets its own layer at full strength (line factor 0.1 at hour 0).
            auto low = lodMax(0, 0, (c.firstBottom + c.firstTop) / 2);
            // The sample is taken in the middle of the layer added first, which is the upper one
            // in one of these cases. That layer blows along x only, so any y here would have
            // leaked in from the second layer.
            EXPECT_NEAR(low[0], 1.0, 1e-5);
            EXPECT_NEAR(low[1], 0.0, 1e-5);
            continue;
        }
        // The zone sits between its two layers in the list, whichever of them was added first.
        auto* zone = static_cast<WindMan::CTurbulenceZone*>(WindMan::FlowAt(1));
        EXPECT_EQ(zone->GetFlowType(), WindMan::kTurbulenceZone);
        EXPECT_FLOAT_EQ(zone->Bottom(), c.zoneBottom);
        EXPECT_FLOAT_EQ(zone->Top(), c.zoneTop);
    }
}

TEST_F(WindTest, AcrossTheOverlapTheLowerLayerFadesOutAndTheUpperFadesIn) {
    int lower = WindMan::AddLineFlow(10, 0, 0, 0, 1000, 0, 0);
    int upper = WindMan::AddLineFlow(10, 0, 0, 500, 2000, 0, 0);
    WindMan::FinalizeLineFlows();
    // The shares run linearly over the zone from 500 to 1000 m: at 600 m the upper layer has (600
    // - 500) / 500 = 0.2 and the lower one the other 0.8.
    struct Case {
        float z, lowerShare, upperShare;
    } cases[] = {{500, 1.0f, 0.0f}, {600, 0.8f, 0.2f}, {750, 0.5f, 0.5f}, {1000, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        bool in = false;
        // The wind of 10 times the line factor 0.1 is 1, so the sampled x is the share itself.
        EXPECT_NEAR(sampleX(lineFlow(lower), 0, 0, c.z, 0, true, &in), c.lowerShare, 1e-5) << c.z;
        EXPECT_NEAR(sampleX(lineFlow(upper), 0, 0, c.z, 0, true, &in), c.upperShare, 1e-5) << c.z;
    }
    // Outside the zone's band no fading applies.
    bool in = false;
    EXPECT_FLOAT_EQ(sampleX(lineFlow(lower), 0, 0, 300, 0, false, &in), 1.0f);
    EXPECT_FLOAT_EQ(sampleX(lineFlow(upper), 0, 0, 1500, 0, false, &in), 1.0f);
    // lodMax takes no fading flag, so these two lines check that the query itself leaves a layer
    // at full strength outside the overlap.
    EXPECT_NEAR(lodMax(0, 0, 300)[0], 1.0, 1e-5);
    EXPECT_NEAR(lodMax(0, 0, 1500)[0], 1.0, 1e-5);
}

}  // namespace
}  // namespace dornel::test
