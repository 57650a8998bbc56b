// The main-window hook driven by window-layer events made by hand, on the headless stand-in window.

#include "context/RenderWindow.h"
#include "input/InputState.h"
#include "input/KeyboardDX.h"
#include "input/MainWin32.h"
#include "input/MouseDX.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace pw = dornel::platform::window;

// Numbers of the window layer: physical keys in USB usage numbering, layout keys as characters, Control.
constexpr int kUsageA = 4;
constexpr int kUsageC = 6;
constexpr int kUsageReturn = 40;
constexpr int kUsageMinus = 45;
constexpr int kUsageLeftWindows = 227;
// Marks a layout key that has no character: the usage number is or-ed in, so the left Windows key
// becomes (1 << 30) | 227, far above the largest Unicode character.
constexpr int kLayoutKeyOfScanCode = 1 << 30;
constexpr uint16_t kLeftControl = 0x0040;

// Hooks a headless window into the input layer and passes hand-made events straight to
// MainWndProc. Tests read the results either from the key and mouse rings or from the buffered
// devices, which exist only once a test creates them. Both sides live in state shared by the whole
// process, so each test starts and ends with a reset.
class MainWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        window = corelib::RenderWindow::createHeadless({});
        rts::ResetInputState();
        rts::MainWin32_Set(window.get(), 0);
        // The rings are emptied after the hook is in place, so that a test counts only the records
        // of its own events.
        rts::ClearKeyActions();
        rts::ClearMouseActions();
    }
    // Runs before the fixture's members are destroyed, so the hook comes off while the window
    // still exists, unless the test itself destroyed it.
    void TearDown() override {
        rts::MainWin32_Set(nullptr, 0);
        rts::ResetInputState();
    }

    // Carries the physical key and the layout key separately, as the window layer does. No text
    // event follows by itself; a test that wants a typed character sends it with text().
    static void key(bool down, int usage, int layoutKey, uint16_t modifiers = 0, bool repeat = false) {
        pw::InputEvent event;
        event.kind = down ? pw::InputKind::KeyDown : pw::InputKind::KeyUp;
        event.scancode = usage;
        event.keycode = layoutKey;
        event.modifiers = modifiers;
        event.repeat = repeat;
        rts::MainWndProc(event);
    }
    static void text(const char* utf8) {
        pw::InputEvent event;
        event.kind = pw::InputKind::Text;
        event.text = utf8;
        rts::MainWndProc(event);
    }
    static void mouse(pw::InputKind kind, int x, int y, int button = 0, int dx = 0, int dy = 0) {
        pw::InputEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.dx = dx;
        event.dy = dy;
        event.button = button;
        rts::MainWndProc(event);
    }
    // Reads until the ring answers null. Each record is copied before the next read, so the result
    // does not depend on how long the returned pointer stays valid.
    static std::vector<rts::TKeybAction> drainKeys() {
        std::vector<rts::TKeybAction> out;
        while (const rts::TKeybAction* action = rts::GetKeyAction()) {
            out.push_back(*action);
        }
        return out;
    }
    static std::vector<rts::TMouseAction> drainMouse() {
        std::vector<rts::TMouseAction> out;
        while (const rts::TMouseAction* action = rts::GetMouseAction()) {
            out.push_back(*action);
        }
        return out;
    }
    // Stops at the first 0. For the keyboard that may be the end of a batch and not of all input,
    // so keys that arrive after a batch was begun need another call.
    static std::vector<rts::TAction> drainBuffered(int (*read)(rts::TAction*)) {
        std::vector<rts::TAction> out;
        rts::TAction action;
        while (read(&action)) {
            out.push_back(action);
        }
        return out;
    }

    std::unique_ptr<corelib::RenderWindow> window;
};

// An expected ring record: id 0 is a press, 1 a release and 2 a character. The data is an engine
// key code for the first two and a 16-bit character unit for the last.
struct KeyRecord {
    int id;
    int data;
};

// The ring keeps auto-repeats as further presses. Return and Control+C bring their characters 13
// and 3 without a text event, while minus gives only its key code, and the Windows key leaves no
// record. Text is split into UTF-16 units: the last character is U+1F600, and 0x1F600 - 0x10000 =
// 0xF600 gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
TEST_F(MainWin32Test, KeysAndCharactersQueueInOrder) {
    key(true, kUsageA, 'a');
    text("a");
    key(true, kUsageA, 'a', 0, true);
    key(false, kUsageA, 'a');
    key(true, kUsageReturn, '\r');
    key(true, kUsageMinus, '-');
    key(true, kUsageC, 'c', kLeftControl);
    text("\xC3\xA9\xF0\x9F\x98\x80");  // e acute, then a character beyond 16 bits
    key(true, kUsageLeftWindows, kLayoutKeyOfScanCode | kUsageLeftWindows);
    const KeyRecord expected[] = {{0, 65}, {2, 'a'},    {0, 65},    {1, 65},    {0, 10},
                                  {2, 13}, {0, 523},    {0, 67},    {2, 3},     {2, 0xE9},
                                  {2, 0xD83D}, {2, 0xDE00}};
    const std::vector<rts::TKeybAction> got = drainKeys();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << i;
        EXPECT_EQ(got[i].data, expected[i].data) << i;
    }
}

// Of 300 messages the first 44 are overwritten, so the oldest one left has index 44 and the newest
// index 299, whose character is '!' + 29.
TEST_F(MainWin32Test, AFullRingKeepsTheNewest256) {
    for (int i = 0; i < 300; ++i) {
        pw::InputEvent event;
        event.kind = pw::InputKind::Text;
        // The remainder keeps each character between '!' and 'z', one byte of plain ASCII, so one
        // event makes exactly one record.
        event.text = std::string(1, static_cast<char>('!' + i % 90));
        rts::MainWndProc(event);
    }
    const std::vector<rts::TKeybAction> got = drainKeys();
    ASSERT_EQ(got.size(), 256u);
    EXPECT_EQ(got.front().data, '!' + 44 % 90);  // the 45th message
    EXPECT_EQ(got.back().data, '!' + 299 % 90);
}

// The window layer counts left, middle and right as 1, 2 and 3; the ring stores them as 0, 2 and 1
// in data1, with no position. A wheel turn shares id 2 with moves and differs in data3, at 120 a
// notch: -2 gives -240. It repeats the position of the last move, 30 and 40, and not the 0, 0 of
// its own event.
TEST_F(MainWin32Test, MouseKeepsSignedPositionsButtonsAndWheel) {
    mouse(pw::InputKind::MouseMove, -12, -3);
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 1);
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 2);
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 3);
    mouse(pw::InputKind::MouseButtonUp, 0, 0, 3);
    mouse(pw::InputKind::MouseMove, 30, 40);
    mouse(pw::InputKind::MouseWheel, 0, -2);
    const int expected[][4] = {{2, -12, -3, 0}, {0, 0, 0, 0}, {0, 2, 0, 0},  {0, 1, 0, 0},
                               {1, 1, 0, 0},    {2, 30, 40, 0}, {2, 30, 40, -240}};
    const std::vector<rts::TMouseAction> got = drainMouse();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i][0]) << i;
        EXPECT_EQ(got[i].data1, expected[i][1]) << i;
        EXPECT_EQ(got[i].data2, expected[i][2]) << i;
        EXPECT_EQ(got[i].data3, expected[i][3]) << i;
    }
}

// Four events leave two records, since the repeat is dropped and the Windows key has no code. In
// this device data 0 means pressed and 1 released, the reverse of the buffered mouse.
TEST_F(MainWin32Test, BufferedKeyboardDropsRepeatsAndEndsEachBatchOnce) {
    ASSERT_EQ(rts::KeyboardDX_create(0), nullptr);
    key(true, kUsageA, 'a');
    key(true, kUsageA, 'a', 0, true);
    key(true, kUsageLeftWindows, kLayoutKeyOfScanCode | kUsageLeftWindows);
    key(false, kUsageA, 'a');
    rts::TAction action;
    ASSERT_EQ(rts::KeyboardDX_getMsg(&action), 1);
    EXPECT_EQ(action.id, 65);
    EXPECT_EQ(action.data, 0);  // pressed
    ASSERT_EQ(rts::KeyboardDX_getMsg(&action), 1);  // the Windows key is passed over
    EXPECT_EQ(action.id, 65);
    EXPECT_EQ(action.data, 1);
    // Return arrives after the batch was taken, so the next read still reports that batch's end
    // and only the one after it delivers the key. A caller that reads until 0 therefore gets a
    // finite batch.
    key(true, kUsageReturn, '\r');
    EXPECT_EQ(rts::KeyboardDX_getMsg(&action), 0);  // the end of the batch, once
    ASSERT_EQ(rts::KeyboardDX_getMsg(&action), 1);
    EXPECT_EQ(action.id, 10);
    rts::KeyboardDX_destroy();
}

// A trailing key without a code must be skipped within the same read that reports the end. If it
// gave a 0 of its own, the reader would see two ends and get Return one read late.
TEST_F(MainWin32Test, ABatchEndsInOneNoneEvenWhenItsLastKeyHasNoCode) {
    for (const bool lastHasNoCode : {false, true}) {
        SCOPED_TRACE(lastHasNoCode ? "the batch ends in the Windows key" : "the batch ends in a key");
        ASSERT_EQ(rts::KeyboardDX_create(0), nullptr);
        key(true, kUsageA, 'a');
        if (lastHasNoCode) {
            key(true, kUsageLeftWindows, kLayoutKeyOfScanCode | kUsageLeftWindows);
        }
        rts::TAction action;
        ASSERT_EQ(rts::KeyboardDX_getMsg(&action), 1);
        EXPECT_EQ(action.id, 65);
        EXPECT_EQ(rts::KeyboardDX_getMsg(&action), 0);  // the end of the batch
        key(true, kUsageReturn, '\r');                 // pressed meanwhile: the next read has it
        ASSERT_EQ(rts::KeyboardDX_getMsg(&action), 1);
        EXPECT_EQ(action.id, 10);
        EXPECT_EQ(rts::KeyboardDX_getMsg(&action), 0);
        // Dropping the device lets the second round begin with a new one and no batch under way.
        rts::KeyboardDX_destroy();
    }
}

// When focus goes, the devices add a release for whatever is still held, behind the presses
// already collected, so a reader never keeps a key stuck down. Those records stay readable
// although the window is inactive.
TEST_F(MainWin32Test, LosingFocusReleasesHeldKeysAndButtonsFirst) {
    ASSERT_EQ(rts::KeyboardDX_create(0), nullptr);
    ASSERT_EQ(rts::MouseDX_create(0), nullptr);
    key(true, kUsageA, 'a');
    key(true, kUsageMinus, '-');
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 3);
    rts::iActionTime = -5;  // no input time: the releases take the time of the focus change itself
    // post() only queues the event; takeEvents() delivers it to the hook, which is why bActive is
    // checked after both.
    window->post({pw::WindowEventKind::FocusLost, 0, 0});
    window->takeEvents();
    EXPECT_EQ(rts::bActive, 0);
    key(true, kUsageC, 'c');  // released devices collect nothing
    const std::vector<rts::TAction> keys = drainBuffered(rts::KeyboardDX_getMsg);
    // Two presses and two releases; the press of C after the focus change adds nothing.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[2].data, 1);
    EXPECT_EQ(keys[3].data, 1);
    // The order of the two releases is left open, so the sum of their codes is compared: 65 + 523
    // = 588.
    EXPECT_EQ(keys[2].id + keys[3].id, 65 + 523);
    EXPECT_GE(keys[2].time, keys[1].time);
    EXPECT_GE(keys[3].time, keys[1].time);
    const std::vector<rts::TAction> buttons = drainBuffered(rts::MouseDX_getMsg);
    ASSERT_EQ(buttons.size(), 2u);
    // Id 1 is the right button, and data 0 means released for the mouse.
    EXPECT_EQ(buttons[1].id, 1);
    EXPECT_EQ(buttons[1].data, 0);
    EXPECT_GE(buttons[1].time, buttons[0].time);
}

// The left press that follows a move loop is replaced by a record of no movement, {8, 0}, while
// its release and the next press come through as {0, 0} and {0, 1}. A move makes two records, id 8
// for x and id 9 for y; the wheel has id 10 and 120 a notch.
TEST_F(MainWin32Test, AfterAMoveLoopTheFirstLeftButtonIsSwallowed) {
    ASSERT_EQ(rts::MouseDX_create(1), nullptr);
    rts::MainWndLoop(rts::WindowLoop::EnterSizeMove);
    EXPECT_EQ(rts::bActive, 0);
    rts::MainWndLoop(rts::WindowLoop::ExitSizeMove);
    EXPECT_EQ(rts::bActive, 1);
    EXPECT_EQ(rts::bWinMoved, 1);
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 1);
    mouse(pw::InputKind::MouseButtonUp, 0, 0, 1);
    mouse(pw::InputKind::MouseButtonDown, 0, 0, 1);
    mouse(pw::InputKind::MouseMove, 0, 0, 0, 5, -7);
    mouse(pw::InputKind::MouseWheel, 0, 1);
    const int expected[][2] = {{8, 0}, {0, 0}, {0, 1}, {8, 5}, {9, -7}, {10, 120}};
    const std::vector<rts::TAction> got = drainBuffered(rts::MouseDX_getMsg);
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i][0]) << i;
        EXPECT_EQ(got[i].data, expected[i][1]) << i;
    }
}

// Position and size events delivered through the window leave bWinMoved alone; in the test above
// it was the end of a move loop that set it.
TEST_F(MainWin32Test, PlainMovesAndResizesDoNotMarkTheWindowMoved) {
    window->post({pw::WindowEventKind::Moved, 10, 10});
    window->post({pw::WindowEventKind::Resized, 300, 200});
    window->takeEvents();
    EXPECT_EQ(rts::bWinMoved, 0);
}

// Creation answers null on success and a text on failure. The devices accept different levels: 2
// is refused by the keyboard but accepted by the mouse.
TEST_F(MainWin32Test, LevelsWithoutFlagsFailWithTheDriversText) {
    struct Case {
        const char* (*create)(int);
        void (*destroy)();
        int level;
        const char* error;
    };
    const Case cases[] = {
        {rts::KeyboardDX_create, rts::KeyboardDX_destroy, 2, "Keyboard DirectX driver: bad set cooperative level"},
        {rts::KeyboardDX_create, rts::KeyboardDX_destroy, 7, "Keyboard DirectX driver: bad set cooperative level"},
        {rts::MouseDX_create, rts::MouseDX_destroy, 3, "DirectX mouse driver: bad set cooperative level"},
        {rts::MouseDX_create, rts::MouseDX_destroy, -1, "DirectX mouse driver: bad set cooperative level"},
        {rts::KeyboardDX_create, rts::KeyboardDX_destroy, 1, nullptr},
        {rts::MouseDX_create, rts::MouseDX_destroy, 2, nullptr},
    };
    for (const Case& c : cases) {
        const char* error = c.create(c.level);
        if (c.error) {
            ASSERT_NE(error, nullptr) << c.level;
            EXPECT_STREQ(error, c.error);
        } else {
            EXPECT_EQ(error, nullptr) << c.level;
        }
        // Called after a failed creation too, so destroying must cope with a device that was
        // refused, and no case inherits the device of the one before.
        c.destroy();
    }
}

TEST_F(MainWin32Test, TheBufferedMouseHidesTheCursorByTheLevelAskedFor) {
    ASSERT_EQ(rts::MouseDX_create(1), nullptr);
    EXPECT_TRUE(rts::MouseDX_hidesCursor());
    struct Step {
        int level;
        bool hides;
    };
    // Levels 1 and 2 hide it; a level that the device refuses still decides the cursor.
    const Step steps[] = {{3, false}, {2, true}, {0, false}, {-1, false}, {1, true}, {7, false}};
    for (const Step& step : steps) {
        rts::MouseDX_setCoopLevel(step.level);
        EXPECT_EQ(rts::MouseDX_hidesCursor(), step.hides) << step.level;
    }
    rts::MouseDX_destroy();
    EXPECT_FALSE(rts::MouseDX_hidesCursor());
}

// Both devices hold input from before the window was disabled. The mouse withholds it even with
// the check off, whereas the keyboard looks at the window only while bCheckWinEnable is set, and
// so still hands out its press at first.
TEST_F(MainWin32Test, ADisabledWindowGivesTheBufferedDevicesNothing) {
    ASSERT_EQ(rts::KeyboardDX_create(0), nullptr);
    ASSERT_EQ(rts::MouseDX_create(0), nullptr);
    key(true, kUsageA, 'a');
    mouse(pw::InputKind::MouseMove, 0, 0, 0, 3, 0);
    window->setEnabled(false);
    rts::bCheckWinEnable = 0;
    rts::TAction action;
    EXPECT_EQ(rts::MouseDX_getMsg(&action), 0);  // whatever the check says
    EXPECT_EQ(rts::KeyboardDX_getMsg(&action), 1);
    rts::bCheckWinEnable = 1;
    EXPECT_EQ(rts::KeyboardDX_getMsg(&action), 0);
}

// The window's destruction has to clear hWnd and end the keyboard device without a call to
// MainWin32_Set. An event that arrives later finds no hooked window and queues nothing.
TEST_F(MainWin32Test, DestroyingTheWindowUnhooksItAndEndsTheDrivers) {
    ASSERT_EQ(rts::KeyboardDX_create(0), nullptr);
    window.reset();
    EXPECT_EQ(rts::hWnd, nullptr);
    EXPECT_FALSE(rts::KeyboardDX_exists());
    key(true, kUsageA, 'a');
    EXPECT_EQ(rts::GetKeyAction(), nullptr);
}

// Id 0 hides the cursor; a reset goes back to id 1, the value at the start.
TEST_F(MainWin32Test, CursorIdsHideOnlyAtZero) {
    EXPECT_EQ(rts::MainWin32_CursorId(), 1);  // shown at the start
    rts::MainWin32_SetCursor(0);
    EXPECT_EQ(rts::MainWin32_CursorId(), 0);
    rts::MainWin32_ResetCursor();
    EXPECT_EQ(rts::MainWin32_CursorId(), 1);
}

}  // namespace
