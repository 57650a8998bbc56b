/*
 * Checks how the context turns window events and stop signals into loopMsgs flags, resizes and
 * paints. A test opens the headless window, posts events to it and calls loopMsgs, which handles
 * what was posted and returns the flags; the tests then look at the flags, the mode, the screen
 * bundle or the back buffer. Resizes are counted by a listener that SetUp subscribes to the
 * context's resize event.
 */
#include "ContextFixture.h"

#include "context/RenderWindow.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/SwapChain.h"
#include "platform/signals/StopSignals.h"
#include "platform/window/VideoSystem.h"
#include "support/LogCapture.h"
#include "support/SignalActions.h"

#include <csignal>
#include <string>
#include <unistd.h>

namespace corelib::testing {
namespace {

using dornel::platform::signals::StopSignals;
using dornel::test::actionOf;
using dornel::test::setAction;
using pw::WindowEvent;
using pw::WindowEventKind;

// Does nothing; its address is compared to see whose action is installed.
void hostHandler(int) {}

// The fixture doubles as the resize listener's target: the callback gets it as a plain pointer and
// adds to m_resizes.
class WindowProcedureTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // With a real display the window system would add events of its own and the exact flags
        // could not be predicted. Skipping in SetUp also keeps the test body from running.
        if (pw::VideoSystem::displayAvailable()) {
            GTEST_SKIP() << "drives the headless window";
        }
        d3d11context.resizeEvent().Subscribe(&m_listener, this,
                                             [](void* self) { ++static_cast<WindowProcedureTest*>(self)->m_resizes; });
    }
    void post(WindowEventKind kind, int x = 0, int y = 0) { d3d11context.getWindowHandle()->post({kind, x, y}); }
    accessor m_listener;
    int m_resizes = 0;
};

TEST_F(WindowProcedureTest, LoopMsgsWithoutWindowSaysClose) { EXPECT_EQ(d3d11context.loopMsgs(true), 4); }

TEST_F(WindowProcedureTest, CloseIsReportedOnlyWhenEnabled) {
    open(16, 16);
    d3d11context.mode().bEnableClose = 0;
    post(WindowEventKind::Close);
    // This call also uses up the first request, so the one reported below is the second. The mask
    // leaves out other flags that opening the window may raise.
    EXPECT_EQ(d3d11context.loopMsgs(true) & kWindowClose, 0);
    d3d11context.mode().bEnableClose = 1;
    post(WindowEventKind::Close);
    EXPECT_EQ(d3d11context.loopMsgs(true) & kWindowClose, kWindowClose);
    EXPECT_TRUE(d3d11context.hasWindowHandle()) << "the host decides";
}

// SIGINT and SIGTERM reach a host that reads its close requests as one: the next loopMsgs reports it, pumping or
// not, and the window stays (the host decides). A second signal then has its default action.
TEST_F(WindowProcedureTest, AStopSignalIsACloseRequest) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(StopSignals::name(signal));
        open(16, 16);
        // The first loopMsgs arms the stop signals; before it the signals still have their old
        // action.
        EXPECT_EQ(d3d11context.loopMsgs(true) & kWindowClose, 0);
        // An ASSERT, because an unarmed signal would end the whole test process at the kill below.
        ASSERT_TRUE(StopSignals::armed());
        dornel::test::LogCapture log;
        kill(getpid(), signal);
        EXPECT_EQ(d3d11context.loopMsgs(false), kWindowClose);
        EXPECT_EQ(d3d11context.loopMsgs(true) & kWindowClose, 0) << "reported once";
        EXPECT_TRUE(log.contains(std::string(StopSignals::name(signal)) + ": the host is asked to close"));
        EXPECT_TRUE(d3d11context.hasWindowHandle());
        // One signal gives both back their default action, so a second of either kind ends a host
        // that no longer responds.
        EXPECT_EQ(actionOf(SIGINT), SIG_DFL);
        EXPECT_EQ(actionOf(SIGTERM), SIG_DFL);
        // Closes the window so that the second signal starts from a newly opened, unarmed context.
        dornel::test::closeOffscreen();
    }
}

// Until the host's first loopMsgs, for a mode that reports no closing, and after destroy, the signals keep the
// action the host gave them.
TEST_F(WindowProcedureTest, SignalsKeepTheHostsActionUnlessItReadsCloseRequests) {
    // Installed before the window opens, so it is the action the context has to save and give
    // back.
    setAction(SIGINT, &hostHandler);
    open(16, 16);
    EXPECT_EQ(actionOf(SIGINT), &hostHandler) << "before the first loopMsgs";
    d3d11context.loopMsgs(true);
    EXPECT_NE(actionOf(SIGINT), &hostHandler);
    dornel::test::closeOffscreen();
    EXPECT_EQ(actionOf(SIGINT), &hostHandler) << "destroy gives it back";
    dornel::test::openOffscreen(u"no close", windowedMode(16, 16, false));
    ASSERT_EQ(d3d11context.mode().bEnableClose, 0);
    d3d11context.loopMsgs(true);
    EXPECT_EQ(actionOf(SIGINT), &hostHandler);
    // Signal actions belong to the process, so the handler is removed for the tests that follow.
    setAction(SIGINT, SIG_DFL);
}

TEST_F(WindowProcedureTest, MovesToTheOldPlaceReportNothing) {
    open(16, 16);
    int left = 0, top = 0;
    d3d11context.getWindowPos(&left, &top);
    // Both moves are handled by one loopMsgs, and the window ends where it began, so no move is
    // reported. The later move by 5 and 6 ends elsewhere and is.
    post(WindowEventKind::Moved, left + 30, top);
    post(WindowEventKind::Moved, left, top);
    EXPECT_EQ(d3d11context.loopMsgs(true), 0);
    post(WindowEventKind::Moved, left + 5, top + 6);
    EXPECT_EQ(d3d11context.loopMsgs(true), kWindowMoved);
}

TEST_F(WindowProcedureTest, MinimiseThenRestoreResizesOnceEvenWithoutFocus) {
    open(16, 16);
    EXPECT_EQ(d3d11context.isFocused(), 1);
    post(WindowEventKind::FocusLost);
    post(WindowEventKind::Minimised);
    d3d11context.loopMsgs(true);
    // Minimising alone must not resize. The restore below does, once, although the focus has not
    // come back; a plain size change, tested next, waits for it.
    EXPECT_EQ(m_resizes, 0);
    EXPECT_EQ(d3d11context.isFocused(), 0);
    post(WindowEventKind::Restored);
    d3d11context.loopMsgs(true);
    EXPECT_EQ(m_resizes, 1);
}

TEST_F(WindowProcedureTest, SizeChangeWithoutFocusWaitsForTheFocus) {
    open(16, 16);
    post(WindowEventKind::FocusLost);
    post(WindowEventKind::Resized, 24, 10);
    // kWindowFocus marks a change of focus in either direction: it is returned here for the loss
    // and again below for the gain. The new size is held back without a flag.
    EXPECT_EQ(d3d11context.loopMsgs(true), kWindowFocus);
    EXPECT_EQ(m_resizes, 0);
    EXPECT_EQ(d3d11context.screenBundle()->width, 16u);
    post(WindowEventKind::FocusGained);
    // The size of 24 by 10 posted earlier is applied now, without a second Resized event.
    EXPECT_EQ(d3d11context.loopMsgs(true), kWindowFocus | kWindowSized);
    EXPECT_EQ(m_resizes, 1);
    EXPECT_EQ(d3d11context.screenBundle()->width, 24u);
    EXPECT_EQ(d3d11context.screenBundle()->height, 10u);
    EXPECT_EQ(d3d11context.mode().cx, 24);
}

TEST_F(WindowProcedureTest, WindowPositionsBelowMinusThousandCentre) {
    open(16, 16);
    struct Case {
        int left, top, x, y;
    };
    // Centring needs both coordinates below -1000. For a 16 by 16 window on a 1920 by 1080 desktop
    // it gives (952, 532). With top at exactly -1000 the pair is taken as it stands, even though
    // left is -1001.
    for (Case c : {Case{-1001, -1001, (1920 - 16) / 2, (1080 - 16) / 2}, Case{-1001, -1000, -1001, -1000},
                   Case{40, 50, 40, 50}}) {
        d3d11context.setWindowPos(c.left, c.top);
        int x = 0, y = 0;
        d3d11context.getWindowPos(&x, &y);
        EXPECT_EQ(x, c.x) << c.left << "," << c.top;
        EXPECT_EQ(y, c.y) << c.left << "," << c.top;
    }
}

/// Every byte of the back buffer, as the window would show it.
std::vector<uint8_t> backBufferBytes() {
    auto hold = d3d11context.deviceLock();
    return d3d11context.immediate().readBack(*d3d11context.swapChain()->backBuffer());
}

// Fills with an opaque grey; 1.0 makes all four bytes of a pixel 255.
void fillBackBuffer(float value) {
    auto hold = d3d11context.deviceLock();
    d3d11context.immediate().clearTarget(*d3d11context.swapChain()->backBufferView(), {value, value, value, 1.0f});
}

TEST_F(WindowProcedureTest, PaintingBeforeCreatedShowsBlackAndAfterItLeavesTheFrame) {
    // Calls create directly instead of open, to stop in the state between create and
    // createdNoSplash.
    ContextMode mode = windowedMode(8, 6, true);
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"paint", &mode, &caps, 0, 0), nullptr);
    ASSERT_FALSE(d3d11context.isCreated());
    // White first, so that black afterwards can only come from handling the Exposed event.
    fillBackBuffer(1.0f);
    post(WindowEventKind::Exposed);
    d3d11context.loopMsgs(true);
    std::vector<uint8_t> before = backBufferBytes();
    ASSERT_EQ(before.size(), 8u * 6 * 4);
    for (size_t i = 0; i < before.size(); ++i) {
        // Every fourth byte is alpha, which stays 255 while the three colour bytes become 0; 8 by
        // 6 pixels make 192 bytes.
        ASSERT_EQ(before[i], i % 4 == 3 ? 255 : 0) << "byte " << i << " of the uncreated window";
    }
    // From here the same fill and the same event must leave the white untouched.
    d3d11context.createdNoSplash();
    fillBackBuffer(1.0f);
    post(WindowEventKind::Exposed);
    d3d11context.loopMsgs(true);
    for (uint8_t byte : backBufferBytes()) {
        ASSERT_EQ(byte, 255) << "a created context leaves painting to the host's frames";
    }
}

TEST_F(WindowProcedureTest, HeadsetSizeHoldsAgainstWindowSizes) {
    // Stands in for a headset: returning true starts VR with an eye size of 40 by 30, in place of
    // the 16 by 16 the mode asks for.
    g_contextHooks.startVR = [](uint32_t* w, uint32_t* h) {
        *w = 40;
        *h = 30;
        return true;
    };
    ContextMode mode = windowedMode(16, 16, true);
    mode.StereoMode = kStereoModeVR;
    ContextCaps caps{};
    context = &d3d11context;
    ASSERT_EQ(d3d11context.create(u"vr", &mode, &caps, 0, 0), nullptr);
    d3d11context.createdNoSplash();
    EXPECT_EQ(d3d11context.screenBundle()->width, 40u);
    post(WindowEventKind::Resized, 64, 64);
    d3d11context.loopMsgs(true);
    // The 64 by 64 of the event does not stay in the mode either; it keeps the eye size, in
    // agreement with the buffers.
    EXPECT_EQ(d3d11context.mode().cx, 40);
    EXPECT_EQ(d3d11context.mode().cy, 30);
    EXPECT_EQ(d3d11context.screenBundle()->width, 40u) << "the buffers keep the eye size";
    EXPECT_EQ(d3d11context.screenBundle()->height, 30u);
}

}  // namespace
}  // namespace corelib::testing
