// The render manager's settings: their order, states, statuses after start-up and device creation, hooks.
#include "render/RenderSettings.h"
#include "render/TSlidersList.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corelib;

namespace {

// The answer of both context hooks. Tests turn it on to act as if a device had been created.
bool g_context = false;
int g_distanceCalls = 0, g_terrainCalls = 0;
// The HDR and SSAO hook calls in order. The list is also the state behind hdrExists, so clearing
// it means that no HDR object exists.
std::vector<std::string> g_hdrCalls;

// Runs the settings without a device: every hook is replaced by a counter, a log entry or a
// switch. The slider list and the settings are global, so both are emptied before and after each
// test.
class RenderSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SlidersList.ClearAll();
        ResetRenderSettings();
        g_context = false;
        g_distanceCalls = g_terrainCalls = 0;
        g_hdrCalls.clear();
        RenderSettingsHooks& h = renderSettingsHooks();
        h.contextExists = [] { return g_context; };
        h.contextCreated = [] { return g_context; };
        h.renderDistancesChanged = [] { ++g_distanceCalls; };
        h.terrainTextureSizeChanged = [] { ++g_terrainCalls; };
        // The object exists once something has been logged and the last entry is not "delete".
        // After "create", "ssao on", "ssao off" it therefore still exists.
        h.hdrExists = [] { return !g_hdrCalls.empty() && g_hdrCalls.back() != "delete"; };
        h.createHdr = [](bool withScreen) { g_hdrCalls.push_back(withScreen ? "create+screen" : "create"); };
        h.deleteHdr = [] { g_hdrCalls.push_back("delete"); };
        h.enableSsao = [] { g_hdrCalls.push_back("ssao on"); };
        h.disableSsao = [] { g_hdrCalls.push_back("ssao off"); };
    }
    void TearDown() override {
        SlidersList.ClearAll();
        ResetRenderSettings();
        // A default-made table takes out the lambdas, so later tests in the program do not reach
        // this file's counters.
        renderSettingsHooks() = RenderSettingsHooks();
    }

    /// The start-up: the manager's sliders, then the two of the state dispatcher.
    static RenderManagerSettings& startUp() {
        RenderManagerSettings& s = renderManagerSettings();
        // The manager's sliders come first because the list keeps the order of creation:
        // DefaultShader and MegaTexture are expected as its last two rows.
        s.InitSliders();
        CreateStateSliders();
        return s;
    }
    static void deviceCreated() {
        // Set before InitSliders, since a repeated call without a context changes no status.
        g_context = true;
        renderManagerSettings().InitSliders();
        MakeStateSlidersAvailable();
    }
    static std::vector<int> statuses(GenericSlider* s) {
        std::vector<int> out;
        // Counts from firstState, which may be negative: Sky with first state -1 and five states
        // gives the statuses of -1 to 3.
        for (int st = s->firstState(); st < s->firstState() + s->countStates(); ++st) {
            out.push_back(s->getStateStatus(st));
        }
        return out;
    }
};

TEST_F(RenderSettingsTest, StartUpListsEverySettingInOrderWithItsStatesAndStatuses) {
    startUp();
    struct Row {
        const char* name;
        int first, count, defaultState;
        std::vector<int> status;
    };
    // Columns are name, first state, number of states, default state and the status of each state.
    // These are the values before a device exists; the next test checks those that change with it.
    const Row rows[] = {
        {"EffFlags", 0, 4, 0, {2, 2, 2, 2}},
        {"RenderTargetQual", 0, 4, 2, {1, 1, 3, 1}},
        {"TerrainTextureSize", 0, 2, 1, {3, 3}},
        {"TexQual", 0, 4, 3, {7, 7, 7, 7}},
        {"TexFlags", 0, 8, 0, {3, 3, 3, 3, 3, 3, 3, 3}},
        {"ExtendedClouds", 0, 2, 0, {3, 3}},
        {"StaticsShadows", 0, 2, 1, {3, 3}},
        {"Shadows", 0, 3, 2, {1, 1, 3}},
        {"Effects", 0, 3, 1, {3, 3, 3}},
        {"CordEffect", 0, 3, 1, {3, 3, 3}},
        {"Sky", -1, 5, 1, {3, 3, 3, 3, 3}},
        {"Water", -1, 5, 2, {3, 3, 3, 3, 3}},
        {"Forest", 0, 5, 1, {3, 3, 3, 3, 3}},
        {"FogHaze", 0, 5, 4, {2, 2, 2, 2, 2}},
        {"FogLow", 0, 3, 0, {2, 2, 2}},
        {"LandShading", 0, 4, 0, {3, 3, 3, 1}},
        {"LandDetails", 0, 3, 0, {0x13, 0x13, 0x13}},
        {"LandGeom", 0, 3, 0, {3, 3, 3}},
        {"Tessellation", 0, 2, 0, {0x13, 0x13}},
        {"VisDistActorStatics", 0, 4, 2, {3, 3, 3, 3}},
        {"DefaultShader", 0, 3, 0, {2, 0, 0}},
        {"MegaTexture", -1, 2, -1, {3, 1}},
    };
    // Has to be an ASSERT: the loop indexes rows by the list's count and would run past the table
    // if the list were longer.
    ASSERT_EQ(int(std::size(rows)), SlidersList.GetCount());
    for (int i = 0; i < SlidersList.GetCount(); ++i) {
        GenericSlider* s = SlidersList.Get(i);
        const Row& row = rows[i];
        EXPECT_STREQ(row.name, s->name());
        EXPECT_EQ(row.first, s->firstState()) << row.name;
        EXPECT_EQ(row.count, s->countStates()) << row.name;
        EXPECT_EQ(row.defaultState, s->defaultState()) << row.name;
        EXPECT_EQ(row.status, statuses(s)) << row.name;
    }
    EXPECT_TRUE(g_EffFlags->GetFlag(kEffRenderTransparent));
    // The whole word is 8, a single bit, so the transparent flag is the only one on by default.
    EXPECT_EQ(8u, g_EffFlags->flags());
}

TEST_F(RenderSettingsTest, DeviceCreationRenewsTheDeviceStatusesAndListsNothingTwice) {
    RenderManagerSettings& s = startUp();
    int count = SlidersList.GetCount();
    // The context hooks still answer false here, so the device-dependent statuses must stay at {1,
    // 1, 3, 1}.
    renderManagerSettings().InitSliders();  // a second start-up without a context: nothing
    EXPECT_EQ(std::vector<int>({1, 1, 3, 1}), statuses(s.RenderTargetQual));
    deviceCreated();
    CreateStateSliders();  // a second start-up handler lists nothing again
    EXPECT_EQ(count, SlidersList.GetCount());
    // Round brackets make this four elements of 0x13, not a list of two values.
    EXPECT_EQ(std::vector<int>(4, 0x13), statuses(s.RenderTargetQual));
    EXPECT_EQ(std::vector<int>(3, 0x13), statuses(s.Shadows));
    for (int flag = 0; flag < 8; ++flag) {
        // After device creation flags 0, 1 and 7 alone lack the permanent bit.
        bool permanent = s.TexFlags->getStateStatus(flag) & kStatusPermanent;
        EXPECT_EQ(!(flag == 0 || flag == 1 || flag == 7), permanent) << flag;
    }
    // Before the device these were {2, 0, 0} and, for MegaTexture, {3, 1};
    // MakeStateSlidersAvailable has raised the remaining states.
    EXPECT_EQ(std::vector<int>({2, 2, 2}), statuses(g_DefaultShaderSlider));
    EXPECT_EQ(std::vector<int>({3, 3}), statuses(g_MegaTextureSlider));
}

TEST_F(RenderSettingsTest, WithoutHooksTheCurrentContextDecides) {
    // Takes out the hooks that SetUp installed, so the built-in answer is tested. The second
    // InitSliders must then behave as it does without a device.
    renderSettingsHooks() = RenderSettingsHooks();  // no render context exists in this program
    RenderManagerSettings& s = startUp();
    renderManagerSettings().InitSliders();
    EXPECT_EQ(std::vector<int>({1, 1, 3, 1}), statuses(s.RenderTargetQual));
}

TEST_F(RenderSettingsTest, StatesThatAreNeverAvailableOrOutsideTheRangeAreNotTaken) {
    RenderManagerSettings& s = startUp();
    // State 3 has status 1 and cannot be taken; the call answers with the state that holds
    // instead, 2.
    EXPECT_EQ(2, s.LandShading->setState(3));
    // The range is -1 to 0, so 1 lies outside it, and 0 has status 1 before the device. That
    // leaves -1.
    EXPECT_EQ(-1, g_MegaTextureSlider->setState(1));
    EXPECT_STREQ("Invalid", g_MegaTextureSlider->nameState(1));
    EXPECT_EQ(8, s.TexFlags->countStates());
    EXPECT_STREQ("NoSkin", s.TexFlags->nameState(7));
    // Flag 8 lies past the eight listed states, 0 to 7, yet SetFlag accepts it and the cached copy
    // follows.
    s.TexFlags->SetFlag(8, 1);
    EXPECT_TRUE(s.TexFlags->flags() & kTexShowStats);
    EXPECT_EQ(s.TexFlags->flags(), g_cachedTexFlags);
}

TEST_F(RenderSettingsTest, QualityShiftsCountDownFromOriginal) {
    RenderManagerSettings& s = startUp();
    // Without the device the states of RenderTargetQual other than 2 have status 1 and would not
    // be taken, so the loop could not step through them.
    deviceCreated();
    // Three less the state: the highest state, 3, means no reduction and state 0 the largest.
    const int expected[] = {3, 2, 1, 0};
    for (int st = 0; st < 4; ++st) {
        s.RenderTargetQual->setState(st);
        s.TexQual->setState(st);
        EXPECT_EQ(expected[st], s.RenderTargetQualityShift());
        EXPECT_EQ(expected[st], s.TextureQualitySkip());
    }
}

TEST_F(RenderSettingsTest, ExtendedCloudsWritesTheRangePresets) {
    RenderManagerSettings& s = startUp();
    s.ExtendedClouds->setState(1);
    const CloudRangePresets& p = g_cloudRangePresets;
    EXPECT_EQ(80000.0f, p.visibleRange);
    // The fade runs 750 to each side of the visible range: 79250 to 80750, kept as squares. Their
    // difference is 160000 * 1500 = 240,000,000, whose inverse is the 4.1666666e-09 checked below.
    EXPECT_EQ(79250.0f * 79250.0f, p.innerFadeSq);
    EXPECT_EQ(80750.0f * 80750.0f, p.outerFadeSq);
    EXPECT_FLOAT_EQ(1.0f / (p.outerFadeSq - p.innerFadeSq), p.fadeScale);
    EXPECT_NEAR(4.1666666e-09, p.fadeScale, 1e-15);
    EXPECT_EQ(226273.6f, p.extent);
    EXPECT_EQ(21, p.count1);
    EXPECT_EQ(30, p.count2);
    EXPECT_EQ(40, p.count3);
    EXPECT_EQ(10, p.count4);
    EXPECT_EQ(20, p.count5);
    EXPECT_EQ(20, p.count6);
    s.ExtendedClouds->setState(0);
    EXPECT_EQ(20000.0f, p.visibleRange);
    // 19250 squared is 370562500; floats of this size are 32 apart, so the stored value is
    // 370562496. The outer square, 20750 * 20750, loses 4 in the same way, and the difference
    // stays 60,000,000.
    EXPECT_EQ(370562496.0f, p.innerFadeSq);
    EXPECT_EQ(430562496.0f, p.outerFadeSq);
    EXPECT_NEAR(1.6666666e-08, p.fadeScale, 1e-14);
    EXPECT_EQ(45254.72f, p.extent);
    EXPECT_EQ(6, p.count1);
    EXPECT_EQ(5, p.count6);
}

TEST_F(RenderSettingsTest, NotifiersRunOncePerRealChange) {
    RenderManagerSettings& s = startUp();
    // State 2 is the default, so this is no change and must not notify. The steps to 3 and then to
    // 1 are two changes.
    s.VisDistActorStatics->setState(2);
    EXPECT_EQ(0, g_distanceCalls);
    s.VisDistActorStatics->setState(3);
    s.VisDistActorStatics->setState(1);
    EXPECT_EQ(2, g_distanceCalls);
    s.TerrainTextureSize->setState(0);
    EXPECT_EQ(1, g_terrainCalls);
}

TEST_F(RenderSettingsTest, TheTexFlagsListenerFollowsHdrAndSsao) {
    RenderManagerSettings& s = startUp();
    dornel::test::LogCapture log(1);
    // Flag 3 brings the HDR object and flag 5 SSAO. Switching SSAO on and off with no object must
    // leave the list empty.
    s.TexFlags->SetFlag(5, 1);  // SSAO without an HDR object: nothing
    EXPECT_TRUE(g_hdrCalls.empty());
    s.TexFlags->SetFlag(5, 0);
    s.TexFlags->SetFlag(3, 1);
    s.TexFlags->SetFlag(5, 1);
    s.TexFlags->SetFlag(5, 0);
    s.TexFlags->SetFlag(3, 0);
    // Has four entries for six flag changes, as the first two, made without an HDR object, called
    // nothing.
    EXPECT_EQ(std::vector<std::string>({"create", "ssao on", "ssao off", "delete"}), g_hdrCalls);
    EXPECT_TRUE(log.contains("'vidrestart' is needed to apply TexFlags on ParticleSystem (Soft particles)."));
    // With a context present, creating the object also asks for its screen part, which the earlier
    // creation did not.
    g_context = true;
    s.TexFlags->SetFlag(3, 1);
    EXPECT_EQ("create+screen", g_hdrCalls.back());
}

}  // namespace
