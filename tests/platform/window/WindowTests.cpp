/*
 * Drives real windows on a virtual X display and compares what the window class reports with what
 * the X server shows. Changes come from two sides: through the class's own calls, and from outside
 * through xdotool, as a user or window manager would cause them. The server answers
 * asynchronously, so the tests pump events until a condition holls or a time limit passes, and do
 * not expect a result right after a call. The fixture's display measures 1024 x 768, which the
 * centring and full-screen figures rely on.
 */
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/VirtualDisplay.h"

namespace dornel::platform::window {
namespace {

/// Pumps until the condition holds; X delivers asynchronously, so give it a bounded number of rounds.
template <class Condition>
bool pumpUntil(Condition condition) {
    // 300 rounds with a pause of 10 ms give a condition about three seconds before it counts as
    // failed.
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        // Pumping comes before the test of the condition, so events already waiting are seen
        // without a pause.
        pumpEvents();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// Collects a window's events while pumping until one of the kind arrives.
bool waitForEvent(Window& window, WindowEventKind kind, std::vector<WindowEvent>& seen) {
    // Taking events empties the window's queue, so everything taken is kept in the caller's list.
    // The search covers that whole list, including events from earlier waits: a caller that wants
    // a new event of a kind it has already seen must clear the list first.
    return pumpUntil([&] {
        for (const WindowEvent& event : window.takeEvents()) {
            seen.push_back(event);
        }
        for (const WindowEvent& event : seen) {
            if (event.kind == kind) {
                return true;
            }
        }
        return false;
    });
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_display.available()) {
            GTEST_SKIP() << m_display.reason();
        }
    }

    std::unique_ptr<Window> open(const std::string& title, int x, int y, int width, int height, bool vulkan = false) {
        WindowDescription description;
        description.title = title;
        description.x = x;
        description.y = y;
        description.width = width;
        description.height = height;
        description.vulkan = vulkan;
        description.resizable = true;
        std::string error;
        std::unique_ptr<Window> window = Window::create(description, error);
        // This records a failure but does not stop the test, so callers still have to check the
        // returned pointer.
        EXPECT_NE(window, nullptr) << error;
        if (window) {
            // Waits until the server knows the window by its title and the class reports it
            // visible, because the xdotool commands look it up by that title. The result is not
            // checked here; a window that never appears shows up in the caller's expectations.
            pumpUntil([&] { return m_display.windowNamed(title) != 0 && window->visible(); });
        }
        return window;
    }

    std::vector<uint8_t> solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
        // Four bytes a pixel in the order red, green, blue, alpha, without row padding. The cast
        // comes first so that the product is computed in size_t and not in int.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 255;
        }
        return pixels;
    }

    test::VirtualDisplay m_display;
};

TEST_F(WindowTest, OpensWhereAskedAndShowsFrames) {
    std::unique_ptr<Window> window = open("frames", 40, 30, 160, 120);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible());
    EXPECT_FALSE(window->minimised());
    EXPECT_EQ(window->title(), "frames");
    EXPECT_EQ(window->clientSize(), (Size{160, 120}));
    EXPECT_EQ(window->position(), (Point{40, 30}));
    EXPECT_NE(m_display.windowNamed("frames"), 0u);
    std::string error;
    // Frames of one colour, then of another: the screen follows.
    for (const auto& [r, g, b, expected] : {std::tuple{255, 0, 0, 0xff0000L}, std::tuple{0, 128, 255, 0x0080ffL}}) {
        // The frame has 16 x 12 pixels and the window 160 x 120, so presenting must also stretch
        // it.
        const std::vector<uint8_t> frame = solid(16, 12, r, g, b);
        EXPECT_TRUE(pumpUntil([&] {
            // Presented again in every round, so the test does not depend on a single frame
            // reaching the screen.
            EXPECT_TRUE(window->presentPixels(frame, 16, 12, error)) << error;
            // Screen coordinates of the window's centre: its position (40, 30) plus half its size
            // gives (120, 90).
            return m_display.pixel(40 + 80, 30 + 60) == expected;
        })) << std::hex
            << m_display.pixel(120, 90);
    }
    window->setTitle("renamed");
    EXPECT_TRUE(pumpUntil([&] { return m_display.windowNamed("renamed") != 0; }));
}

TEST_F(WindowTest, ReportsItsOwnAndOutsideResizes) {
    std::unique_ptr<Window> window = open("resize", 10, 10, 200, 150);
    ASSERT_NE(window, nullptr);
    std::vector<WindowEvent> seen;
    window->setClientSize(300, 200);
    ASSERT_TRUE(waitForEvent(*window, WindowEventKind::Resized, seen));
    EXPECT_EQ(window->clientSize(), (Size{300, 200}));
    // Without this the Resized event from setClientSize would end the next wait at once, before
    // the outside change arrives.
    seen.clear();
    m_display.run("xdotool windowsize " + std::to_string(m_display.windowNamed("resize")) + " 250 180");
    ASSERT_TRUE(waitForEvent(*window, WindowEventKind::Resized, seen));
    // Searches from the back, so that the latest size counts if several resizes were reported.
    auto resized = std::find_if(seen.rbegin(), seen.rend(),
                                [](const WindowEvent& e) { return e.kind == WindowEventKind::Resized; });
    EXPECT_EQ(resized->x, 250);  // a paint request may follow it
    EXPECT_EQ(resized->y, 180);
    EXPECT_EQ(window->clientSize(), (Size{250, 180}));
    // The outer size includes any frame around the client area, so it is only bounded from below.
    EXPECT_GE(window->outerSize().width, 250);
}

TEST_F(WindowTest, ReportsMoves) {
    std::unique_ptr<Window> window = open("move", 10, 10, 100, 100);
    ASSERT_NE(window, nullptr);
    std::vector<WindowEvent> seen;
    m_display.run("xdotool windowmove " + std::to_string(m_display.windowNamed("move")) + " 200 150");
    ASSERT_TRUE(waitForEvent(*window, WindowEventKind::Moved, seen));
    EXPECT_EQ(window->position(), (Point{200, 150}));
    window->setPosition(kCentred, kCentred);
    EXPECT_TRUE(pumpUntil([&] {
        // Half of what the window leaves free on each axis: (1024 - 100) / 2 = 462 and (768 - 100)
        // / 2 = 334.
        return window->position() == Point{(1024 - 100) / 2, (768 - 100) / 2};
    })) << window->position().x
        << "," << window->position().y;
}

TEST_F(WindowTest, GoesFullScreenAndBack) {
    std::unique_ptr<Window> window = open("full", 20, 20, 320, 240, true);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> extensions = window->vulkanInstanceExtensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), "VK_KHR_surface"), extensions.end());
    std::string error;
    uint64_t surface = 0;
    // Without a Vulkan instance the call must fail with a reason.
    EXPECT_FALSE(window->createVulkanSurface(nullptr, &surface, error));
    EXPECT_FALSE(error.empty());
    // Without a mode the screen keeps its own, so the window has to grow to 1024 x 768. The flag
    // changes at once, while the size follows through events and is waited for.
    ASSERT_TRUE(window->setFullScreen(true, std::nullopt, error)) << error;
    EXPECT_TRUE(window->fullScreen());
    EXPECT_TRUE(pumpUntil([&] {
        return window->clientSize() == Size{1024, 768};
    })) << window->clientSize().width
        << "x" << window->clientSize().height;
    EXPECT_EQ(window->drawableSize(), (Size{1024, 768}));
    ASSERT_TRUE(window->setFullScreen(false, std::nullopt, error)) << error;
    EXPECT_FALSE(window->fullScreen());
    EXPECT_TRUE(pumpUntil([&] {
        // Leaving full screen must bring back the size from before, not keep that of the screen.
        return window->clientSize() == Size{320, 240};
    })) << window->clientSize().width
        << "x" << window->clientSize().height;
}

TEST_F(WindowTest, ReportsACloseRequestAndStaysOpen) {
    std::unique_ptr<Window> window = open("close", 10, 10, 100, 100);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(m_display.requestClose(m_display.windowNamed("close")));
    std::vector<WindowEvent> seen;
    EXPECT_TRUE(waitForEvent(*window, WindowEventKind::Close, seen));
    // A close request is only reported. The window stays on the server until its owner acts on it.
    EXPECT_NE(m_display.windowNamed("close"), 0u);
    EXPECT_TRUE(window->visible());
}

TEST_F(WindowTest, ReportsFocusMovingBetweenWindows) {
    std::unique_ptr<Window> first = open("first", 10, 10, 100, 100);
    std::unique_ptr<Window> second = open("second", 200, 10, 100, 100);
    ASSERT_TRUE(first && second);
    // Each window queues its own events, so each needs its own list.
    std::vector<WindowEvent> firstSeen, secondSeen;
    first->activate();
    ASSERT_TRUE(waitForEvent(*first, WindowEventKind::FocusGained, firstSeen));
    EXPECT_TRUE(first->hasFocus());
    m_display.run("xdotool windowfocus " + std::to_string(m_display.windowNamed("second")));
    ASSERT_TRUE(waitForEvent(*second, WindowEventKind::FocusGained, secondSeen));
    // Waiting for the loss as well makes sure that the first window's list is complete before its
    // events are counted.
    EXPECT_TRUE(waitForEvent(*first, WindowEventKind::FocusLost, firstSeen));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(first->hasFocus());
    auto count = [](const std::vector<WindowEvent>& events, WindowEventKind kind) {
        return std::count_if(events.begin(), events.end(), [&](const WindowEvent& e) { return e.kind == kind; });
    };
    // The process became active once, when the first window took the focus; moving it between its own
    // windows is no deactivation. Focus on the desktop is.
    EXPECT_EQ(count(firstSeen, WindowEventKind::Activated), 1);
    EXPECT_EQ(count(firstSeen, WindowEventKind::Deactivated), 0);
    // A search of depth 0 finds only the root window, which stands for the desktop.
    const std::string root = m_display.run("xdotool search --maxdepth 0 --name ''");
    // strtoul drops the line end from the command's output, leaving a plain number for the next
    // command.
    m_display.run("xdotool windowfocus " + std::to_string(std::strtoul(root.c_str(), nullptr, 10)));
    EXPECT_TRUE(waitForEvent(*second, WindowEventKind::Deactivated, secondSeen));
    // Deactivation concerns the whole process, so the first window hears of it too, although the
    // focus was on the second.
    EXPECT_TRUE(waitForEvent(*first, WindowEventKind::Deactivated, firstSeen));
}

TEST_F(WindowTest, HidesShowsAndTakesAnIcon) {
    std::unique_ptr<Window> window = open("icon", 10, 10, 100, 100);
    ASSERT_NE(window, nullptr);
    std::vector<WindowEvent> seen;
    window->hide();
    EXPECT_TRUE(waitForEvent(*window, WindowEventKind::Hidden, seen));
    EXPECT_FALSE(window->visible());
    window->show();
    EXPECT_TRUE(waitForEvent(*window, WindowEventKind::Shown, seen));
    EXPECT_TRUE(window->visible());
    // 4 x 4 pixels are 64 bytes, but 4 x 5 would need 80, so the size does not match and the icon
    // is refused.
    EXPECT_FALSE(window->setIcon(solid(4, 4, 1, 2, 3), 4, 5));
    ASSERT_TRUE(window->setIcon(solid(4, 4, 0x11, 0x22, 0x33), 4, 4));
    // The window system stores an icon as width, height, then 0xAARRGGBB pixels.
    const std::string icon = m_display.run("xprop -f _NET_WM_ICON 32c -id " +
                                           std::to_string(m_display.windowNamed("icon")) + " _NET_WM_ICON");
    // Width 4, height 4, then the first pixel: opaque alpha 0xff with 0x112233 is 0xff112233, or
    // 4279312947 in decimal.
    EXPECT_NE(icon.find("4, 4, 4279312947"), std::string::npos) << icon;
}

TEST_F(WindowTest, InputReachesTheHookFirstUnlessTheWindowIsDisabled) {
    std::unique_ptr<Window> window = open("input", 10, 10, 200, 200);
    ASSERT_NE(window, nullptr);
    std::vector<InputEvent> keys;
    // The hook refers to the local list of events, so it is taken out again at the end of the
    // test.
    setInputHook([&](const InputEvent& event) {
        keys.push_back(event);
        return true;
    });
    std::vector<WindowEvent> seen;
    window->activate();
    // xdotool sends plain keys to the window that has the focus, so the focus must have arrived
    // before the first key.
    ASSERT_TRUE(waitForEvent(*window, WindowEventKind::FocusGained, seen));
    auto has = [&](InputKind kind) {
        for (const InputEvent& event : keys) {
            if (event.kind == kind && event.window == window->id()) {
                return true;
            }
        }
        return false;
    };
    m_display.run("xdotool key a");
    EXPECT_TRUE(pumpUntil([&] { return has(InputKind::KeyDown) && has(InputKind::KeyUp); }));
    // The pointer is placed relative to the window, so the event must report the same 50 and 60
    // and not screen coordinates.
    m_display.run("xdotool mousemove --window " + std::to_string(m_display.windowNamed("input")) + " 50 60 click 1");
    EXPECT_TRUE(pumpUntil([&] { return has(InputKind::MouseButtonDown) && has(InputKind::MouseButtonUp); }));
    for (const InputEvent& event : keys) {
        if (event.kind == InputKind::MouseButtonDown) {
            EXPECT_EQ(event.button, 1);
            EXPECT_EQ(event.x, 50);
            EXPECT_EQ(event.y, 60);
        }
    }
    // A disabled window's key goes nowhere. The move after it arrives after it, so once the move is seen the key
    // has been dropped; the key after that, enabled again, arrives alone.
    window->setEnabled(false);
    // Removes the events of the first key, so that any KeyDown found below could only come from
    // the disabled window.
    keys.clear();
    // One command sends both the key and the move, which fixes their order.
    m_display.run("xdotool key b windowmove " + std::to_string(m_display.windowNamed("input")) + " 30 40");
    seen.clear();
    ASSERT_TRUE(waitForEvent(*window, WindowEventKind::Moved, seen));
    EXPECT_FALSE(has(InputKind::KeyDown));
    window->setEnabled(true);
    m_display.run("xdotool key c");
    // The release comes after the press, so once it is seen both are in the list. A late event of
    // the dropped key would show up as a wrong scancode below.
    EXPECT_TRUE(pumpUntil([&] { return has(InputKind::KeyUp); }));
    constexpr int kScancodeC = 6;  // keys are numbered by USB usage: a is 4
    for (const InputEvent& event : keys) {
        if (event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp) {
            EXPECT_EQ(event.scancode, kScancodeC);
        }
    }
    setInputHook({});
}

TEST(WindowWithoutDisplay, IsRefusedWithAReason) {
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    setenv("DISPLAY", ":65000", 1);
    std::string error;
    WindowDescription description;
    std::unique_ptr<Window> window = Window::create(description, error);
    EXPECT_EQ(window, nullptr);
    // A caller can only report the failure through this text, so a null window without one is not
    // enough.
    EXPECT_FALSE(error.empty());
    if (saved) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

TEST_F(WindowTest, CreatedCentredOrFullScreen) {
    WindowDescription description;
    description.title = "centred";
    description.width = 200;
    description.height = 100;
    description.vulkan = false;
    std::string error;
    std::unique_ptr<Window> centred = Window::create(description, error);
    ASSERT_NE(centred, nullptr) << error;
    // No position was set, so the description's default must centre the window: (1024 - 200) / 2 =
    // 412 and (768 - 100) / 2 = 334.
    EXPECT_TRUE(pumpUntil([&] { return centred->position() == Point{(1024 - 200) / 2, (768 - 100) / 2}; }));
    description.title = "whole";
    // The description is reused, so the second window still carries the size 200 x 100, which it
    // takes on when it leaves full screen.
    description.fullScreen = true;
    description.bordered = false;
    std::unique_ptr<Window> whole = Window::create(description, error);
    ASSERT_NE(whole, nullptr) << error;
    EXPECT_TRUE(whole->fullScreen());
    EXPECT_TRUE(pumpUntil([&] { return whole->clientSize() == Size{1024, 768}; }));
    // Without a border there is no frame to add, so both sizes must agree.
    EXPECT_EQ(whole->outerSize(), whole->clientSize());
    // Acts on the process's windows without naming one: the full-screen window must leave that
    // state and shrink to its described size.
    restoreDesktopMode();
    EXPECT_FALSE(whole->fullScreen());
    EXPECT_TRUE(pumpUntil([&] { return whole->clientSize() == Size{200, 100}; }));
}

}  // namespace
}  // namespace dornel::platform::window
