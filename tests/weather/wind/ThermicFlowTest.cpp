// Thermals: rising air under and in clouds, sinking air beside them, the column that leans with the wind,
// the day factor, and a cell grid that disappears with the clouds.

#include "weather/wind/ThermicFlow.h"

#include "WindFixture.h"

#include <cmath>

namespace dornel::test {
namespace {

class ThermicTest : public WindTest {
protected:
    void SetUp() override {
        WindTest::SetUp();
        clouds.height = 1000;
        clouds.thickness = 400;
        WindMan::SetCloudsWind(&clouds);
        WindMan::SetLandTemp(30);
        setHours(12.5);  // thermic factor 1
        WindMan::SetStartGameTime(0);
        WindMan::AddLineFlow(5, 0, 0, 0, 3000, 0, 0);
        WindMan::FinalizeLineFlows();
    }
    float vertical(float x, float y, float z) { return lodMax(x, y, z)[2]; }

    FakeClouds clouds;
};

TEST_F(ThermicTest, NeedsCloudsWithAGridAndALayerAtTwoHundredMetres) {
    WindMan::SetCloudsWind(nullptr);
    EXPECT_FALSE(WindMan::SetCloudThermicParams(2));
    clouds.hasGrid = false;
    WindMan::SetCloudsWind(&clouds);
    EXPECT_FALSE(WindMan::SetCloudThermicParams(2));
    clouds.hasGrid = true;
    int before = WindMan::FlowCount();
    EXPECT_TRUE(WindMan::SetCloudThermicParams(2));
    EXPECT_TRUE(WindMan::SetCloudThermicParams(3)) << "a second one takes the first one's place";
    EXPECT_EQ(WindMan::FlowCount(), before + 1);
}

TEST_F(ThermicTest, AirRisesUnderCloudsAndSinksBesideThem) {
    ASSERT_TRUE(WindMan::SetCloudThermicParams(2));
    struct Case {
        int shade, around;
        float z, expected;
    } cases[] = {
        {63, 0, 100, 0.6f * 2},  // under a cloud: d = 63 / 105
        {40, 0, 300, 40.0f / 105 * 2},
        {20, 520, 100, -2 * 0.25f * 2},  // beside clouds: m = 0.25, q = 0.5
        {0, 0, 100, 0},                  // clear sky
        {0, 0, 1100, 0},                 // in the layer, no cloud
        {10, 0, 1500, 0},                // above the layer the thermals end
    };
    for (const Case& c : cases) {
        clouds.grid.at = [&](float, float) { return c.shade; };
        clouds.grid.around = [&](float, float) { return c.around; };
        EXPECT_NEAR(vertical(0, 0, c.z), c.expected, 1e-5) << c.shade << " at " << c.z;
    }
}

TEST_F(ThermicTest, TheColumnLeansWithTheWindAndMovesWithTheClouds) {
    ASSERT_TRUE(WindMan::SetCloudThermicParams(2));
    // The column at 100 m reads the cloud (500 - 100) x (5 / 2) = 1000 m downwind.
    clouds.grid.at = [](float x, float) { return x > 900 && x < 1100 ? 63 : 0; };
    EXPECT_NEAR(vertical(0, 0, 100), 1.2, 1e-5);
    EXPECT_NEAR(vertical(0, 0, 300), 0.0, 1e-5);
    clouds.shiftX = 2000;  // the field has drifted: its cloud now stands over x = 3000
    EXPECT_NEAR(vertical(0, 0, 100), 0.0, 1e-5);
    EXPECT_NEAR(vertical(2000, 0, 100), 1.2, 1e-5);
}

TEST_F(ThermicTest, NoThermalsAtNightAndNoneFromCloudsThatAreGone) {
    ASSERT_TRUE(WindMan::SetCloudThermicParams(2));
    clouds.grid.at = [](float, float) { return 63; };
    EXPECT_NEAR(vertical(0, 0, 100), 1.2, 1e-5);
    WindMan::SetCloudsWind(nullptr);
    EXPECT_EQ(vertical(0, 0, 100), 0.0f);
    WindMan::SetCloudsWind(&clouds);
    setHours(22);
    WindMan::SetStartGameTime(0);
    EXPECT_EQ(vertical(0, 0, 100), 0.0f);
}

TEST_F(WindTest, ThermalsDriftWithTheLayerThatHoldsTwoHundredMetres) {
    FakeClouds clouds;
    WindMan::SetCloudsWind(&clouds);
    WindMan::SetLandTemp(30);
    setHours(12.5);
    WindMan::SetStartGameTime(0);
    WindMan::AddLineFlow(5, 0, 0, 150, 1000, 0, 0);  // holds 200 m
    WindMan::AddLineFlow(0, 5, 0, 0, 100, 0, 0);     // the band's last layer
    WindMan::FinalizeLineFlows();
    ASSERT_TRUE(WindMan::SetCloudThermicParams(2));
    // Drift (2.5, 0): the column over (0, 0) at 100 m reads the grid at (1000, 0).
    clouds.grid.at = [](float x, float y) { return std::fabs(x - 1000) < 100 && std::fabs(y) < 100 ? 63 : 0; };
    EXPECT_NEAR(lodMax(0, 0, 100)[2], 1.2, 1e-5);
}

}  // namespace
}  // namespace dornel::test
