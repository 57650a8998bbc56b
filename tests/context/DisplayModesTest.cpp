/*
 * Checks the list of modes offered to the user, the raw mode list of the device and the layout of
 * splash images. Context::initStartUp reads the desktop and getMode answers from it, so it has to
 * be called again whenever the display changes. Tests that need a certain display, or none, skip
 * themselves when that is not what they find.
 */
#include "ContextFixture.h"

#include "context/SplashLayout.h"
#include "platform/window/VideoSystem.h"
#include "support/VirtualDisplay.h"

namespace corelib::testing {
namespace {

// One row of the expected list; with result 0 the size columns are not looked at.
struct Expected {
    int index;
    int result;
    int cx, cy, changeScreenRes;
};

void expectModes(const std::vector<Expected>& table) {
    for (const Expected& e : table) {
        ContextMode mode{};
        // A marker no real mode has, which shows whether a failed call wrote to the record.
        mode.cx = -7;
        ASSERT_EQ(Context::getMode(e.index, &mode), e.result) << "index " << e.index;
        if (e.result) {
            EXPECT_EQ(mode.cx, e.cx) << "index " << e.index;
            EXPECT_EQ(mode.cy, e.cy) << "index " << e.index;
            EXPECT_EQ(mode.bChangeScreenRes, e.changeScreenRes) << "index " << e.index;
            EXPECT_EQ(mode.bEnableResize, 0);
            EXPECT_EQ(mode.bEnableClose, 0);
        } else {
            EXPECT_EQ(mode.cx, -7) << "left untouched";
        }
    }
}

TEST(DisplayModesTest, StandInDesktopHasThreePresetsAndItsOwnMode) {
    if (dornel::platform::window::VideoSystem::displayAvailable()) {
        GTEST_SKIP() << "a display is reachable";
    }
    Context::initStartUp();
    ContextMode startUp;
    Context::getStartupMode(&startUp);
    EXPECT_EQ(startUp.cx, 1920);
    EXPECT_EQ(startUp.cy, 1080);
    EXPECT_EQ(startUp.frequency, 60);
    EXPECT_EQ(startUp.bChangeScreenRes, 0);
    // The presets keep the screen resolution, and the desktop's own size follows as the entry that
    // changes it. The indices -1 and 4 lie just outside the list.
    expectModes({{-1, 0, 0, 0, 0},
                 {0, 1, 1024, 768, 0},
                 {1, 1, 800, 600, 0},
                 {2, 1, 640, 480, 0},
                 {3, 1, 1920, 1080, 1},
                 {4, 0, 0, 0, 0}});
}

/// On a display of its own size: the presets depend on the desktop, full-screen modes follow them.
TEST(DisplayModesTest, PresetsFollowTheDesktop) {
    struct Desktop {
        int width, height, presets;
    };
    for (Desktop d : {Desktop{1024, 768, 2}, Desktop{800, 600, 1}}) {
        dornel::test::VirtualDisplay display(d.width, d.height);
        if (!display.available()) {
            GTEST_SKIP() << display.reason();
        }
        Context::initStartUp();
        ContextMode startUp;
        Context::getStartupMode(&startUp);
        ASSERT_EQ(startUp.cx, d.width);
        ASSERT_EQ(startUp.cy, d.height);
        // 1024 x 768 is offered even on the 800 x 600 desktop. The number of presets is also the
        // index of the first full-screen mode: 2 on the larger desktop, 1 on the smaller.
        std::vector<Expected> table = {{0, 1, 1024, 768, 0}};
        if (d.presets == 2) {
            table.push_back({1, 1, 800, 600, 0});
        }
        table.push_back({d.presets, 1, d.width, d.height, 1});  // the display's first mode is its largest
        expectModes(table);
    }
    // The virtual displays are gone by now; reading the desktop again keeps their sizes from
    // reaching later tests.
    Context::initStartUp();
}

TEST(DisplayModesTest, DeviceModesOutsideTheListLeaveTheRecord) {
    d3d11context.enumAdapters();
    size_t count = d3d11context.displayModes().size();
    ASSERT_GT(count, 0u);
    ContextMode mode{};
    mode.StereoMode = 5;
    ASSERT_TRUE(d3d11context.enumDisplayMode(0, &mode));
    EXPECT_EQ(mode.bpp, 32);
    EXPECT_EQ(mode.bChangeScreenRes, 1);
    EXPECT_EQ(mode.StereoMode, 5) << "untouched";
    ContextMode before = mode;
    EXPECT_FALSE(d3d11context.enumDisplayMode(-1, &mode));
    // The count is the first index past the end.
    EXPECT_FALSE(d3d11context.enumDisplayMode(static_cast<int>(count), &mode));
    EXPECT_EQ(std::memcmp(&before, &mode, sizeof mode), 0);
}

TEST(SplashLayoutTest, ImagesStackFromTheTop) {
    // The bias is half the image's size in clip space and the offset its centre. The stack is 400
    // of 800 pixels high, so it reaches from 0.5 to -0.5. The first image has half height 100 /
    // 800 = 0.125 and centre 0.5 - 0.125 = 0.375; the second starts at 0.25 with half height
    // 0.375, so its centre is -0.125.
    std::vector<SplashPlacement> placed = splashLayout({{200, 100}, {50, 300}}, 1000, 800);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FLOAT_EQ(placed[0].offset[1], 0.375f);
    EXPECT_FLOAT_EQ(placed[1].offset[1], -0.125f);
    EXPECT_FLOAT_EQ(placed[0].bias[1], 0.125f);
    EXPECT_FLOAT_EQ(placed[1].bias[1], 0.375f);
    EXPECT_FLOAT_EQ(placed[0].bias[0], 0.2f);
    EXPECT_FLOAT_EQ(placed[1].bias[0], 0.05f);
    EXPECT_EQ(placed[1].offset[0], 0.0f);
}

}  // namespace
}  // namespace corelib::testing
