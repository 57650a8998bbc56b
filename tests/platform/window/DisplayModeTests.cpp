/*
 * Checks how screen modes are listed, matched and switched, against a virtual X display of 800 x
 * 600. The fixture gives each of its tests a display of its own and skips the test when none is
 * available. One further test runs without the fixture and points DISPLAY at a server that does
 * not answer, where the queries must come back empty.
 */
#include "platform/window/DisplayModes.h"

#include <gtest/gtest.h>

#include "platform/window/Window.h"
#include "support/VirtualDisplay.h"

namespace dornel::platform::window {
namespace {

class DisplayModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the bodies can rely on
        // the display.
        if (!m_display.available()) {
            GTEST_SKIP() << m_display.reason();
        }
    }
    test::VirtualDisplay m_display{800, 600};
};

TEST_F(DisplayModeTest, DesktopModeIsTheScreensAndIsListed) {
    const std::optional<DisplayMode> desktop = desktopMode();
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(desktop->width, 800);
    EXPECT_EQ(desktop->height, 600);
    EXPECT_EQ(desktop->bitsPerPixel, 32);
    const std::vector<DisplayMode> modes = displayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_NE(std::find(modes.begin(), modes.end(), *desktop), modes.end());
    EXPECT_TRUE(testMode(*desktop));
    // The refresh rate is the desktop's own, so it is the size that makes this mode unavailable.
    EXPECT_FALSE(testMode({123, 45, 32, desktop->refreshRate}));
}

TEST_F(DisplayModeTest, ClosestModeCoversTheWish) {
    const std::optional<DisplayMode> desktop = desktopMode();
    ASSERT_TRUE(desktop.has_value());
    const std::optional<DisplayMode> small = closestMode({640, 480, 32, 0});
    ASSERT_TRUE(small.has_value());
    // The match may be larger than the wish but never smaller, so it is compared by bounds and not
    // by equality.
    EXPECT_GE(small->width, 640);
    EXPECT_GE(small->height, 480);
    EXPECT_TRUE(testMode(*small));
    // Nothing is larger than the screen: the largest mode comes back.
    const std::optional<DisplayMode> huge = closestMode({10000, 10000, 32, 0});
    ASSERT_TRUE(huge.has_value());
    EXPECT_EQ(huge->width, 800);
}

TEST_F(DisplayModeTest, FullScreenInAListedModeAndBack) {
    WindowDescription description;
    description.title = "mode";
    description.width = 200;
    description.height = 100;
    description.vulkan = false;
    std::string error;
    std::unique_ptr<Window> window = Window::create(description, error);
    ASSERT_NE(window, nullptr) << error;
    // Kept from before the switch, to compare with the desktop mode at the end.
    const DisplayMode desktop = *desktopMode();
    EXPECT_TRUE(window->setFullScreen(true, desktop, error)) << error;
    EXPECT_TRUE(window->fullScreen());
    // An unlisted mode is refused even while the window is already full screen, and the error
    // names the size asked for.
    EXPECT_FALSE(window->setFullScreen(true, DisplayMode{123, 45, 32, 0}, error));
    EXPECT_NE(error.find("123 x 45"), std::string::npos) << error;
    EXPECT_TRUE(window->setFullScreen(false, std::nullopt, error)) << error;
    EXPECT_FALSE(window->fullScreen());
    EXPECT_EQ(desktopMode(), desktop);
}

TEST(DisplayModeWithoutDisplay, ListsNothing) {
    const char* saved = std::getenv("DISPLAY");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    setenv("DISPLAY", ":65000", 1);
    EXPECT_FALSE(desktopMode().has_value());
    EXPECT_TRUE(displayModes().empty());
    EXPECT_FALSE(closestMode({640, 480, 32, 60}).has_value());
    // The environment belongs to the whole process, so later tests need it back, including the
    // case where DISPLAY was not set at all.
    if (saved) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace
}  // namespace dornel::platform::window
