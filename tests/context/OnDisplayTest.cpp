/*
 * Runs the context with a real window on a virtual display and checks what arrives on the screen.
 * The window system works asynchronously, so the tests repeat a step, pump messages and look again
 * until the result shows or the rounds run out. They cover presented frames, a close request from
 * outside and the capture preview. Without a display they are skipped.
 */
#include "ContextFixture.h"

#include "context/ContextCaptureHost.h"
#include "context/RenderWindow.h"
#include "platform/window/Window.h"
#include "support/VirtualDisplay.h"

#include <chrono>
#include <thread>

namespace corelib::testing {
namespace {

/// The context on a display of its own: a real window, presented frames on the screen.
class OnDisplayTest : public ContextTest {
protected:
    void SetUp() override {
        // Checked before the base SetUp, so nothing is prepared for a context that could not get a
        // window.
        if (!m_display.available()) {
            GTEST_SKIP() << m_display.reason();
        }
        ContextTest::SetUp();
    }
    /// Presents until the screen pixel has the colour (X delivers asynchronously).
    bool presentedAt(int x, int y, long rgb) {
        // At most 100 rounds with 20 ms between them, about two seconds. Presenting again in each
        // round also covers frames lost before the window was visible.
        for (int round = 0; round < 100; ++round) {
            d3d11context.loopMsgs(true);
            EXPECT_EQ(d3d11context.SwapBuffers(), 4096);
            if (m_display.pixel(x, y) == rgb) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A member, so the display exists before SetUp and before any window is made.
    dornel::test::VirtualDisplay m_display{640, 480};
};

TEST_F(OnDisplayTest, ClearedFramesReachTheWindow) {
    ContextMode mode = windowedMode(64, 48, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"on display", &mode, &caps, 0, 0), nullptr);
    ASSERT_FALSE(d3d11context.getWindowHandle()->headless());
    d3d11context.createdNoSplash();
    d3d11context.clear(true, 1, 0, 0, 1, true, 0, false);
    // Checks the render target first; if this holds and the screen check fails, the fault lies in
    // presenting and not in the clear.
    EXPECT_EQ(pixel(63, 47), 0xFFFF0000u);
    int left = 0, top = 0;
    // The window may not sit where create was asked to put it, so the screen position is taken
    // from the context.
    d3d11context.getWindowPos(&left, &top);
    EXPECT_TRUE(presentedAt(left + 10, top + 10, 0xFF0000));
    // A second colour shows that later frames replace the first one on the screen.
    d3d11context.clear(true, 0, 0, 1, 1, false, 0, false);
    EXPECT_TRUE(presentedAt(left + 10, top + 10, 0x0000FF));
    EXPECT_NE(m_display.windowNamed("on display"), 0ul);
    d3d11context.destroy(true);
    EXPECT_EQ(m_display.windowNamed("on display"), 0ul);
}

TEST_F(OnDisplayTest, CloseRequestReachesLoopMsgs) {
    ContextMode mode = windowedMode(32, 32, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"closing", &mode, &caps, 10, 10), nullptr);
    d3d11context.createdNoSplash();
    unsigned long window = 0;
    // The window can be found by its title only once the display knows it, so messages are pumped
    // until it appears, for about one second at most.
    for (int round = 0; round < 100 && !window; ++round) {
        d3d11context.loopMsgs(true);
        window = m_display.windowNamed("closing");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(window, 0ul);
    ASSERT_TRUE(m_display.requestClose(window));
    int events = 0;
    for (int round = 0; round < 200 && !(events & kWindowClose); ++round) {
        // Collected with |=, because the close bit may come in one call and be absent from the
        // next.
        events |= d3d11context.loopMsgs(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(events & kWindowClose);
    // The request is only reported: the window stays until the caller destroys the context.
    EXPECT_TRUE(d3d11context.hasWindowHandle());
}

TEST_F(OnDisplayTest, TheCapturePreviewDrawsTheFrameUprightInItsWindow) {
    namespace window = dornel::platform::window;
    window::WindowDescription description;
    description.title = "preview";
    description.x = 100;
    description.y = 60;
    description.width = 40;
    description.height = 40;
    std::string error;
    std::unique_ptr<window::Window> preview = window::Window::create(description, error);
    ASSERT_NE(preview, nullptr) << error;
    preview->show();
    // Two rows of 4 x 2 pixels, blue first, the bottom row first: red below, green above.
    std::vector<uint8_t> frame;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint8_t bgra[2][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}};
            frame.insert(frame.end(), bgra[y], bgra[y] + 4);
        }
    }
    ContextCaptureHost host;
    bool shown = false;
    // Draws again in every round, as a frame drawn before the window is on the screen may be lost.
    for (int round = 0; round < 200 && !shown; ++round) {
        window::pumpEvents();
        host.Preview(preview->native(), 4, 2, frame.data());
        const window::Point at = preview->position();
        // Row 0 of the window must show the last row of the data, green, and row 1 the first, red.
        // An upside-down copy would swap them.
        shown = m_display.pixel(at.x + 1, at.y) == 0x00FF00 && m_display.pixel(at.x + 1, at.y + 1) == 0xFF0000;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown) << "top row green, the row below red, unscaled";
    const window::Point at = preview->position();
    // The window is 40 x 40 and the frame 4 x 2. Stretched to fill it, the lower half from row 20
    // on would be red, so this point tells the two apart.
    EXPECT_NE(m_display.pixel(at.x + 20, at.y + 20), 0xFF0000) << "the frame is not stretched";
    int unknown = 0;
    host.Preview(&unknown, 4, 2, frame.data());  // no window of ours: a warning, nothing drawn
}

}  // namespace
}  // namespace corelib::testing
