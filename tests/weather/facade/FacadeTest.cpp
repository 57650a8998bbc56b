/*
 * Exercises the weather facade through `I_Weather`: its answers without clouds, loading and
 * replacing the engine, front definitions, wind queries and sprite fog. Where the interface gives
 * no view of the state, the tests read the cloud, wind and front namespaces directly. Identifiers
 * link the calls: adding a flow or activating a front returns a positive id, and 0 means refusal.
 * Output buffers are often filled with marker values first, so that a refused query can be seen to
 * leave them alone.
 */
#include "FacadeFixture.h"

#include "support/LogCapture.h"
#include "weather/facade/CloudEngine.h"

#include <limits>

namespace dornel::test {
namespace {

using FacadeTest = WeatherTest;

// The markers tell a written default from an output left alone: the base shifts are overwritten
// with 0, while the random position keeps its 9 and the density its 3.
TEST_F(FacadeTest, AnswersItsDefaultsWhileNoCloudsExist) {
    corelib::I_Weather& w = weather();
    float rgb[3] = {0.25f, 0.5f, 0.75f};
    float shifts[2] = {7, 8};
    float out[5] = {9, 9, 9, 9, 9};
    float density = 3;
    w.weatherGetBaseShifts(&shifts[0], &shifts[1]);
    EXPECT_EQ(shifts[0], 0.0f);
    EXPECT_EQ(shifts[1], 0.0f);
    EXPECT_EQ(w.cloudsGetHeight(), 1000.0f);
    EXPECT_EQ(w.cloudsGetEngineScale(), 1.0f);
    EXPECT_EQ(w.cloudsGetSunFactor(), 1.0f);
    EXPECT_EQ(w.cloudsGetVisibility(0, 0, 0, 1000, 1000, 3000), 1.0f);
    EXPECT_EQ(w.weatherAskVisibilityOnHeight(200), 1.0f);
    EXPECT_EQ(w.cloudsGetCameraDensity(), 0.0f);
    EXPECT_EQ(w.cloudsGetType(), 0);
    EXPECT_EQ(w.cloudsGetParam41(), 1.0f);
    EXPECT_EQ(w.cloudsPreRender(), 0);
    EXPECT_FALSE(w.CloudsIsValid());
    EXPECT_FALSE(w.CloudsIsCloudsShowed());
    EXPECT_FALSE(w.weatherGetIsMissionStartingFlg());
    EXPECT_FALSE(w.cloudsCellQuery28(0, 0, 0));
    EXPECT_FALSE(w.cloudsGetLightAtPoint(rgb, 0));
    EXPECT_FALSE(w.cloudsGetRandomCloudPos(out));
    EXPECT_EQ(out[0], 9.0f);  // untouched
    EXPECT_FALSE(w.cloudsIsInCloud(0, 0, 500, &density));
    EXPECT_EQ(density, 3.0f);
    EXPECT_FALSE(w.windGetWindInPointLOD2(0, 0, 100, out));
    EXPECT_TRUE(w.weatherIsAvailable());
    // Setters have nothing to set.
    w.cloudsSetHeightValue(2500);
    w.cloudsSetTypeValue(3);
    w.cloudsSetParam42(5);
    w.cloudsSetCameraDensity(0.5f);
    EXPECT_EQ(w.cloudsGetHeight(), 1000.0f);
    EXPECT_EQ(w.cloudsGetType(), 0);
    // This getter reads the value that `cloudsSetParam42` sets, so an answer of 1 instead of 5
    // shows that the call above was dropped.
    EXPECT_EQ(w.cloudsGetParam41(), 1.0f);
    EXPECT_EQ(w.cloudsGetCameraDensity(), 0.0f);
}

// The values are held outside the engine, in `cloudValues()`, and stay there when the engine is
// destroyed. The getters differ in what they do then: the height still comes from the kept values,
// while the type is answered only for a live engine.
TEST_F(FacadeTest, CloudValuesOutliveTheEngine) {
    corelib::I_Weather& w = weather();
    ASSERT_EQ(w.cloudsLoad(2, 1800), 1);
    EXPECT_TRUE(w.CloudsIsValid());
    EXPECT_EQ(w.cloudsGetHeight(), 1800.0f);
    EXPECT_EQ(w.cloudsGetType(), 2);
    w.cloudsSetCameraDensity(0.25f);
    w.cloudsSetParam42(77);
    EXPECT_EQ(w.cloudsGetParam41(), 77.0f);
    w.cloudsDestroy();
    EXPECT_FALSE(w.CloudsIsValid());
    EXPECT_EQ(w.cloudsGetHeight(), 1800.0f);
    EXPECT_EQ(w.cloudsGetType(), 0);  // no clouds: the type query answers 0
    EXPECT_EQ(WeatherBase::cloudValues().type, 2);
    EXPECT_EQ(WeatherBase::cloudValues().cameraDensity, 0.25f);
}

// A flag set with no engine is remembered and handed to the engine made later, though the getter
// answers false until that engine exists.
TEST_F(FacadeTest, TheMissionFlagReachesEveryEngineMade) {
    corelib::I_Weather& w = weather();
    w.weatherSetIsMissionStartingFlg(true);
    EXPECT_FALSE(w.weatherGetIsMissionStartingFlg());
    ASSERT_EQ(w.cloudsLoad(1, 1000), 1);
    EXPECT_TRUE(w.weatherGetIsMissionStartingFlg());
    w.weatherSetIsMissionStartingFlg(false);
    EXPECT_FALSE(w.weatherGetIsMissionStartingFlg());
}

TEST_F(FacadeTest, ASecondLoadReplacesTheEngineAndRebuildsLeakNothing) {
    corelib::I_Weather& w = weather();
    for (int i = 0; i < 3; ++i) {
        // Loads types 1, 2 and 3 at heights 1000, 1500 and 2000 with no destroy in between, so the
        // second and third loads must dispose of the engine before them.
        ASSERT_EQ(w.cloudsLoad(i + 1, 1000 + 500 * i), 1);
        // The wind side holds a pointer to the current manager, which has to move with each
        // replacement or it would point at a destroyed object. The cast converts to the base type
        // so that the same subobject is compared.
        EXPECT_EQ(WindMan::GetCloudsWind(), static_cast<CloudsMan::CCloudsWind*>(manager()));
        for (int type = 0; type < 7; ++type) {
            w.cloudsSetType(type);
            w.cloudsSetHeight(800.0f + 100 * type);
        }
    }
    w.cloudsDestroy();
    EXPECT_EQ(WindMan::GetCloudsWind(), nullptr);
}

// A thrown string is logged as it stands; anything else gets one general line. Either way the load
// returns 0 instead of letting the exception out.
TEST_F(FacadeTest, AThrownTextOrAnythingElseFailsTheLoadWithItsLine) {
    struct Case {
        CloudsMan::CloudFieldFactory factory;
        const char* line;
    };
    const Case cases[] = {
        {[]() -> std::unique_ptr<CloudsMan::CloudFieldModel> { throw "Mem!"; }, "Mem!"},
        {[]() -> std::unique_ptr<CloudsMan::CloudFieldModel> { throw 42; }, "QVWeather: Unknown exception in clouds"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged by one case cannot satisfy the next.
        LogCapture log(1);
        CloudsMan::SetCloudFieldFactory(c.factory);
        EXPECT_EQ(weather().cloudsLoad(1, 1000), 0);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_FALSE(weather().CloudsIsValid());
        // The failed load must leave nothing half made behind: neither an engine nor a wind
        // pointer to one.
        EXPECT_EQ(WeatherBase::CloudEngine(), nullptr);
        EXPECT_EQ(WindMan::GetCloudsWind(), nullptr);
    }
}

TEST_F(FacadeTest, InCloudMeansADensityOfAtLeastOneTwentieth) {
    useSpheres();
    // Squares are 4000 units wide, hence the inverse as scale. The sphere reaches x = 2400 and the
    // farthest query x = 2500, so this one square answers every case.
    const uint32_t key = CloudsMan::SquareKeyOf(100, 100, 1.0f / 4000);
    SphereField::planned[key] = {{{2000, 2000, 1500}, 400}};
    ASSERT_EQ(weather().cloudsLoad(1, 1000), 1);
    // The load alone builds no sphere; a frame has to run for the planned square to enter the
    // model.
    frames(1);
    struct Case {
        float distance;
        bool inCloud;
    };
    // density = 1 - d / r
    const Case cases[] = {{0, true}, {370, true}, {380, true}, {381, false}, {399, false}, {500, false}};
    for (const Case& c : cases) {
        float density = -1;
        const bool in = weather().cloudsIsInCloud(2000 + c.distance, 2000, 1500, &density);
        EXPECT_EQ(in, c.inCloud) << c.distance;
        // With clouds loaded the density is written even when the answer is false: 0.0475 at
        // distance 381, and 0 in place of the -1 at 500.
        EXPECT_NEAR(density, std::max(0.0f, 1.0f - c.distance / 400), 1e-5) << c.distance;
    }
}

// The order is start, add, stop, activate. Activation answers 0 while the definition is open and
// again once it has been used, so each front needs a definition of its own.
TEST_F(FacadeTest, FrontDefinitionsFollowTheirProtocol) {
    corelib::I_Weather& w = weather();
    // Outside a definition nothing is stored, except one geometry.
    EXPECT_FALSE(w.frontAddWindSpeedData(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_FALSE(w.frontAddVerticalData(1500, 2000));
    EXPECT_FALSE(w.frontAddAttributes(1, true, true, false));
    EXPECT_FALSE(w.frontAddCumulusAttributes(1, 300, 10));
    EXPECT_FALSE(w.frontAddFlatDensityData(4));
    EXPECT_TRUE(w.frontAddEllipticGeometry(0, 0, 20000, 10000, 0, 1, 3));
    EXPECT_FALSE(w.frontAddEllipticGeometry(0, 0, 20000, 10000, 0, 1, 3));
    EXPECT_EQ(w.frontActivateElliptic(), 0);  // never stopped

    ASSERT_EQ(w.cloudsLoad(1, 1000), 1);
    EXPECT_TRUE(w.frontStartDefinition());
    EXPECT_FALSE(w.frontStartDefinition());
    // Type 7 is accepted, yet the record holds generator type 0. The next call gives the
    // attributes again within the same definition and replaces them.
    EXPECT_TRUE(w.frontAddAttributes(7, true, false, false));
    EXPECT_EQ(WeatherBase::Facade().FrontRecord().generatorType, 0);
    EXPECT_TRUE(w.frontAddAttributes(FrontMan::kThunderGenerator, true, true, false));
    EXPECT_TRUE(w.frontAddWindSpeedData(20, 4, 6, 2, 3, 0.5f, 0.7f, 0.9f));
    EXPECT_TRUE(w.frontAddVerticalData(1500, 3000));
    EXPECT_TRUE(w.frontAddCumulusAttributes(2, 300, 10));
    // Accepted although a geometry was stored before the definition began; that earlier one does
    // not block it.
    EXPECT_TRUE(w.frontAddEllipticGeometry(5000, -3000, 20000, 10000, 0.5f, 1, 3));
    EXPECT_EQ(w.frontActivateElliptic(), 0);  // still open
    w.frontStopDefinition();
    const int id = w.frontActivateElliptic();
    EXPECT_GT(id, 0);
    EXPECT_EQ(FrontMan::SystemCount(), 1);
    EXPECT_EQ(w.frontActivateElliptic(), 0);  // the definition is spent
    EXPECT_TRUE(w.frontDeleteSystemByID(id));
    EXPECT_FALSE(w.frontDeleteSystemByID(id));
    EXPECT_EQ(FrontMan::SystemCount(), 0);
}

// Flows and fronts both have ids, but shifts belong to fronts alone. The loop tries a live id of
// the wrong kind and one that names nothing; both calls must fail and leave x and y as they were.
TEST_F(FacadeTest, ShiftsByIdReachOnlyFronts) {
    corelib::I_Weather& w = weather();
    ASSERT_EQ(w.cloudsLoad(1, 1000), 1);
    const int flow = w.windAddLineFlow(5, 0, 0, 0, 3000, 0, 0);
    ASSERT_GT(flow, 0);
    w.frontStartDefinition();
    w.frontAddAttributes(FrontMan::kOvercastGenerator, false, false, false);
    w.frontAddVerticalData(1200, 2000);
    w.frontAddEllipticGeometry(0, 0, 20000, 10000, 0, 1, 3);
    w.frontStopDefinition();
    const int front = w.frontActivateElliptic();
    ASSERT_GT(front, 0);

    EXPECT_TRUE(w.weatherSetShiftsByID(front, 120, -40));
    float x = 1, y = 2;
    EXPECT_TRUE(w.weatherGetShiftsByID(front, &x, &y));
    EXPECT_EQ(x, 120.0f);
    EXPECT_EQ(y, -40.0f);
    for (int id : {flow, 999}) {
        x = 1, y = 2;
        EXPECT_FALSE(w.weatherSetShiftsByID(id, 5, 5)) << id;
        EXPECT_FALSE(w.weatherGetShiftsByID(id, &x, &y)) << id;
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(y, 2.0f);
    }
    w.weatherSetBaseShifts(30, 40);
    w.weatherGetBaseShifts(&x, &y);
    EXPECT_EQ(x, 30.0f);
    EXPECT_EQ(y, 40.0f);
}

TEST_F(FacadeTest, WindQueriesCopyFiveValuesAndNeedCloudsOnlyForTheParticlesQuery) {
    corelib::I_Weather& w = weather();
    // A flow with both speed components 0 is refused and not counted.
    EXPECT_EQ(w.windAddLineFlow(0, 0, 0, 0, 1000, 0, 0), 0);
    EXPECT_EQ(WindMan::FlowCount(), 0);
    ASSERT_GT(w.windAddLineFlow(8, 6, 0, 0, 5000, 0, 0), 0);
    w.windFinalizeLineFlows();
    w.windSetStartGameTime(15);

    const float p[3] = {100, 200, 600};
    float expected[WindMan::kSampleValues];
    ASSERT_TRUE(WindMan::GetWindInPointLODMAX(p, expected));
    float out[5] = {};
    ASSERT_TRUE(w.windGetWindInPointLODMAX(p[0], p[1], p[2], out));
    // The facade's five values skip sample index 3, so `out[3]` is sample 4 and `out[4]` is sample
    // 5. Copying the first five in a row would fail here.
    const float want[5] = {expected[0], expected[1], expected[2], expected[4], expected[5]};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i], want[i]) << i;
    }
    // The facade keeps the point of the last query; its third component is the height asked for.
    EXPECT_EQ(WeatherBase::Facade().LastWindPoint()[2], 600.0f);

    float untouched[5] = {7, 7, 7, 7, 7};
    EXPECT_FALSE(w.windGetWindInPointLOD2(p[0], p[1], p[2], untouched));
    // This query works without clouds, so it is the coordinate that is not a number that makes it
    // fail, with the buffer left alone.
    EXPECT_FALSE(w.windGetWindInPointLOD1(std::numeric_limits<float>::quiet_NaN(), 0, 0, untouched));
    EXPECT_EQ(untouched[0], 7.0f);
    ASSERT_EQ(w.cloudsLoad(1, 1000), 1);
    EXPECT_TRUE(w.windGetWindInPointLOD2(p[0], p[1], p[2], out));

    float stat[3] = {};
    EXPECT_TRUE(w.windGetStatisticalWindOnHeight(500, stat));
    EXPECT_FLOAT_EQ(stat[0], 8.0f);
    EXPECT_FLOAT_EQ(stat[1], 6.0f);
    w.windSetLandTemp(20);
    // Temperature falls by 6.5 degrees per 1000 units of height: 20 - 6.5 = 13.5.
    EXPECT_NEAR(w.weatherAskTemperatureOnHeight(1000), 13.5, 1e-9);
}

TEST_F(FacadeTest, SpriteFogExistsOnlyAfterItsLoad) {
    corelib::I_Weather& w = weather();
    w.spritefogSetShow(true);
    EXPECT_FALSE(w.spritefogIsShowed());
    EXPECT_EQ(w.spritefogPreRender(), 0);
    EXPECT_TRUE(w.spritefogLoad());
    w.spritefogSetShow(true);
    EXPECT_TRUE(w.spritefogIsShowed());
    // A second load is refused and does not disturb the existing fog, which stays shown.
    EXPECT_FALSE(w.spritefogLoad());
    EXPECT_TRUE(w.spritefogIsShowed());
    EXPECT_EQ(w.spritefogPreRender(), 0);  // no device: no material
    w.spritefogRender();
}

// The clear takes the fronts away and sets the id counter back to 0, so an id kept from before
// finds no entity. The flow count is checked only after the reset that follows.
TEST_F(FacadeTest, ResetAndClearRemoveFlowsAndFronts) {
    corelib::I_Weather& w = weather();
    ASSERT_EQ(w.cloudsLoad(1, 1000), 1);
    w.windAddLineFlow(5, 0, 0, 0, 3000, 0, 0);
    w.frontStartDefinition();
    w.frontAddAttributes(FrontMan::kOvercastGenerator, false, false, false);
    w.frontAddVerticalData(1200, 2000);
    w.frontAddEllipticGeometry(0, 0, 20000, 10000, 0, 1, 3);
    w.frontStopDefinition();
    const int front = w.frontActivateElliptic();
    ASSERT_GT(front, 0);
    w.weatherClearWeatherInfo();
    EXPECT_EQ(FrontMan::SystemCount(), 0);
    EXPECT_EQ(WeatherBase::LastEntityId(), 0);
    EXPECT_EQ(WeatherBase::FindEntity(front), nullptr);
    w.SendResetToQVCore();
    EXPECT_EQ(WindMan::FlowCount(), 0);
}

}  // namespace
}  // namespace dornel::test
