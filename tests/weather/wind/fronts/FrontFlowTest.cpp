// The wind of fronts: an overcast front never changes the wind; a thunderstorm draws and pushes air across
// its transition ring and flows out below its base, rotated with its ellipse, rises ahead of its towers and
// moves with its own speed above the base.

#include "engine/Engine.h"
#include "weather/SquareKey.h"
#include "weather/WeatherAngles.h"
#include "weather/wind/FrontFlow.h"

#include "FrontFixture.h"

#include <cmath>
#include <cstdlib>

namespace dornel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

/// The thunderstorm's cell function written out, in whole degrees.
double towers(int i, int j) {
    auto s = [](int degrees) { return std::sin(degrees * kPi / 180.0); };
    int a = (15 * i) % 359, b = (15 * j) % 359;
    return 0.5 * (s(b) + s(3 * b) + s(a) + s(3 * a));
}

class StormTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        // Major axis along y: rotated by 90 degrees. The storm moves east (+x) with the layer.
        id = activate(FrontMan::kThunderGenerator, ellipse(0, 0, 10000, 5000, 90, 1, 4), 1500, 3000, true);
        ASSERT_GT(id, 0);
    }
    int id = 0;
};

TEST_F(FrontTest, AnOvercastFrontNeverChangesTheWind) {
    const float points[][3] = {{0, 0, 300}, {0, 0, 2500}, {7000, 3000, 200}, {20000, 0, 200}};
    std::vector<std::vector<float>> before;
    for (const auto& p : points) {
        before.push_back(lodMax(p[0], p[1], p[2]));
    }
    for (int type : {FrontMan::kOvercastGenerator, FrontMan::kFlatOvercastGenerator, FrontMan::kCumulusGenerator}) {
        FrontMan::DeleteAllSystems();
        ASSERT_GT(activate(type, ellipse(0, 0, 10000, 10000)), 0);
        for (size_t k = 0; k < before.size(); ++k) {
            auto after = lodMax(points[k][0], points[k][1], points[k][2]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(after[i], before[k][i]) << type << ", point " << k;
            }
        }
    }
}

TEST_F(StormTest, TheTransitionRingDrawsAirInAheadAndPushesItOutBehind) {
    // (8000, 0) lies on the storm's minor axis: depth 2.56, outward normal +x, facing the motion.
    struct Case {
        float x;
        float expectedX;
    } cases[] = {{8000, 1.0f - 0.48f * 20}, {-8000, 1.0f - 0.48f * 20 * 0.5f}, {12000, 1.0f}};
    for (const Case& c : cases) {
        auto w = lodMax(c.x, 0, 200);
        EXPECT_NEAR(w[0], c.expectedX, 1e-3) << c.x;
        EXPECT_NEAR(w[1], 0.0, 1e-3) << c.x;
    }
    EXPECT_TRUE(WindMan::InFront() == false) << "in the ring but not inside the ellipse";
}

TEST_F(StormTest, BelowItsBaseTheStormFlowsOutwardAlongItsOwnAxes) {
    clouds.grid.at = [](float, float) { return 0; };
    // (0, -2500): on the major axis, depth 0.0625; outflow h = 0.0625 x (1500 - 300) / 1500 x 20 = 1.
    auto w = lod2(0, -2500, 300);
    EXPECT_NEAR(w[0], 1.0, 1e-4);
    EXPECT_NEAR(w[1], -1.0, 1e-4);
    EXPECT_NEAR(w[2], 0.0, 1e-6);
    EXPECT_TRUE(WindMan::InFront());
    // Above the base the storm carries the air with it.
    auto above = lod2(0, -2500, 2000);
    EXPECT_NEAR(above[0], 1.0 + 10.0, 1e-4);
    EXPECT_NEAR(above[1], 0.0, 1e-4);
    // Leaving every front clears the in-front flag.
    lod2(60000, 0, 300);
    EXPECT_FALSE(WindMan::InFront());
}

TEST_F(StormTest, AirRisesAheadOfTheTowersAndSinksBehindThem) {
    clouds.grid.at = [](float, float) { return 66; };
    for (float y : {-2500.0f, 1200.0f, 3700.0f, -4300.0f}) {
        const int j = static_cast<int>(std::fabs(y) / 1000);
        double f0 = towers(0, j), ahead = towers(1, j), behind = towers(-1, j);
        bool rising = ahead >= f0;
        double expected = rising ? (66 - 16) * 4 * 0.005 : -(66 - 16) * 6 * 0.005;
        auto w = lod2(0, y, 300);
        EXPECT_NEAR(w[2], expected, 1e-4) << "cell row " << j << (behind > f0 ? " (valley)" : "");
    }
}

TEST_F(StormTest, DeletingTheStormLeavesTheLayerAlone) {
    EXPECT_NE(lod2(0, -2500, 300)[1], 0.0f);
    EXPECT_TRUE(FrontMan::DeleteSystemByID(id));
    auto w = lod2(0, -2500, 300);
    EXPECT_NEAR(w[0], 1.0, 1e-5);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_FALSE(WindMan::InFront());
}

/// Starts the engine, defines a storm and ends the process with it alive: 0 when all went well so far.
[[noreturn]] void exitWithAStorm() {
    if (!dornel::engine::attach()) {
        std::_Exit(2);
    }
    WindMan::SetCloudsWind(new FakeClouds);  // lives to the end, as the clouds would
    WindMan::AddLineFlow(10, 0, 0, 0, 5000, 0, 0);
    WindMan::FinalizeLineFlows();
    FrontMan::EllipticGeometry g;
    g.centerX = 20000, g.a = 8000, g.b = 4000, g.flatLayers = 1, g.layers = 3;
    FrontMan::FrontDefinition d;
    d.generatorType = FrontMan::kThunderGenerator;
    const float wind[FrontMan::kWindValues] = {20, 4, 6, 2, 3, 0.5f, 0.7f, 0.9f};
    std::copy(wind, wind + FrontMan::kWindValues, d.windData);
    d.baseHeight = 1500;
    d.thickness = 3000;
    d.thunder = true;
    d.middleCloudSize = 300;
    d.cloudDensity = 10;
    d.geometry = &g;
    std::exit(FrontMan::ActivateElliptic(d) > 0 ? 0 : 3);
}

// The engine's detach deletes the fronts at exit, after the statics made since the engine started are
// gone: a storm left to the end of the process must not take the front list down with them.
TEST(FrontLifetime, AStormLeftToTheEndOfTheProcessIsDeletedCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithAStorm(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StormTest, PointsFarOutOfRangeGetFiniteWinds) {
    WindMan::AddLineFlow(3, 1, 0, 0, 30000, 0.8f, 0.4f);
    WindMan::FinalizeLineFlows();
    ASSERT_TRUE(WindMan::SetCloudThermicParams(1.5f));
    const float big = 3e38f;
    const float points[][3] = {{big, 0, 300},      {-big, big, 300}, {0, 0, big},        {0, 0, -big},
                               {1e9f, -1e9f, 500}, {0, 0, 1e-30f},   {-2500, 2500, 200}, {big, big, big}};
    using Query = bool (*)(const float*, float*);
    for (Query q : {&WindMan::GetWindInPointLODMAX, &WindMan::GetWindInPointLOD3, &WindMan::GetWindInPointLOD2,
                    &WindMan::GetWindInPointLOD1}) {
        for (const auto& p : points) {
            float r[WindMan::kSampleValues];
            EXPECT_TRUE(q(p, r));
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(std::isfinite(r[i])) << p[0] << ", " << p[1] << ", " << p[2];
            }
        }
    }
    FrontMan::AdvanceDrift(1e300);
    EXPECT_EQ(FrontMan::SystemAt(0)->DriftX(), 0.0f) << "a clock far beyond any map moves nothing";
    std::vector<FrontMan::FrontOnSquare> fronts;
    const int farKey = static_cast<int>(CloudsMan::PackSquareKey(16000, -16000));
    EXPECT_FALSE(FrontMan::FindFrontsOnSquare(farKey, false, &fronts));
    FrontMan::PlacementList list;
    EXPECT_FALSE(FrontMan::SystemAt(0)->GetGenerator()->GenerateSquare(farKey, &list));
    EXPECT_EQ(list.RecordCount(), 0);
}

}  // namespace
}  // namespace dornel::test
