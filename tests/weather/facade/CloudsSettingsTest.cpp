/*
 * Checks the two cloud render settings: their registration, the refresh of their state statuses,
 * and the flag word derived from them. The tests share one global slider list, so registration,
 * refresh and release act on the same two objects that the accessors read.
 */
#include "FacadeFixture.h"

#include "render/GenericSlider.h"
#include "render/RenderSettings.h"
#include "render/TFlagStates.h"

namespace dornel::test {
namespace {

using CloudsSettingsTest = WeatherTest;
using namespace WeatherBase;

TEST_F(CloudsSettingsTest, RegistersBothSettingsOnceWithTheirNamesAndDefaults) {
    RegisterCloudsSliders();  // a second registration makes nothing new
    ASSERT_NE(CloudsSlider(), nullptr);
    ASSERT_NE(CloudsFlagsSlider(), nullptr);
    EXPECT_EQ(corelib::SlidersList.GetCount(), 2);
    EXPECT_STREQ(CloudsSlider()->name(), "Clouds");
    EXPECT_STREQ(CloudsFlagsSlider()->name(), "CloudsFlags");
    EXPECT_EQ(CloudsLevel(), 1);
    EXPECT_STREQ(CloudsSlider()->nameState(0), "Clouds off");
    EXPECT_STREQ(CloudsSlider()->nameState(1), "Clouds On");
    EXPECT_EQ(CloudsSlider()->getStateStatus(-1), 1);
    EXPECT_EQ(CloudsSlider()->getStateStatus(0), 1);
    EXPECT_EQ(CloudsSlider()->getStateStatus(1), 3);
    // 383 is 256 + 127: bits 0 to 6 and bit 8 start set, and bit 7, named CamSpace, starts clear.
    EXPECT_EQ(CloudsFlagsWord(), 383u);
    EXPECT_STREQ(CloudsFlagsSlider()->nameState(7), "CamSpace");
    for (int flag = 0; flag <= 8; ++flag) {
        EXPECT_EQ(CloudsFlagsSlider()->getStateStatus(flag), 2) << flag;
    }
}

TEST_F(CloudsSettingsTest, TheRefreshLeavesOnlyCloudsOnAvailableAndDetailedPermanent) {
    CloudsSlider()->SetStatus(0, 3);
    CloudsFlagsSlider()->SetStatus(2, 0);
    CloudsFlagsSlider()->SetStatus(5, 0);
    UpdateCloudsSliderStates();
    const int levelStatus[] = {1, 1, 3};
    for (int level = -1; level <= 1; ++level) {
        EXPECT_EQ(CloudsSlider()->getStateStatus(level), levelStatus[level + 1]) << level;
    }
    // The refresh puts flag 2 back to 2 and raises flag 8 to 3, but leaves flag 5 at the 0 set
    // above.
    const int flagStatus[] = {2, 2, 2, 2, 2, 0, 2, 2, 3};
    for (int flag = 0; flag <= 8; ++flag) {
        EXPECT_EQ(CloudsFlagsSlider()->getStateStatus(flag), flagStatus[flag]) << flag;
    }
    // State 0 has status 1 again, so asking for it yields 1 and the level does not move.
    EXPECT_EQ(CloudsSlider()->setState(0), 1);
    EXPECT_EQ(CloudsLevel(), 1);
}

TEST_F(CloudsSettingsTest, EffectiveFlagsDropFarAndNeedTheLevel) {
    struct Case {
        uint32_t word;
        uint32_t effective;
    };
    // 383 loses bit 2 and becomes 379; the far bit alone leaves nothing.
    const Case cases[] = {{383, 379}, {kCloudsFar, 0}, {kCloudsNear | kCloudsFar, kCloudsNear}, {0, 0}};
    for (const Case& c : cases) {
        for (int flag = 0; flag <= 8; ++flag) {
            CloudsFlagsSlider()->SetFlag(flag, (c.word >> flag) & 1);
        }
        EXPECT_EQ(CloudsFlagsWord(), c.word);
        EXPECT_EQ(EffectiveCloudsFlags(), c.effective) << c.word;
    }
    corelib::ReleaseRenderSettings();
    ResetCloudsSliders();
    // With the sliders gone the level is the caller's fallback, -1 by default.
    EXPECT_EQ(CloudsLevel(), -1);
    EXPECT_EQ(CloudsLevel(-2), -2);
    EXPECT_EQ(EffectiveCloudsFlags(), 0u);
    EXPECT_FALSE(CloudsDetailed());
}

}  // namespace
}  // namespace dornel::test
