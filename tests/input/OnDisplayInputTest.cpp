// Keys, clicks, moves and the wheel sent from outside to a real window reach the window rings and the
// buffered keyboard and mouse with the engine's codes, in order.

#include "context/RenderWindow.h"
#include "input/InputState.h"
#include "input/KeyboardDX.h"
#include "input/MainWin32.h"
#include "input/MouseDX.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens a real window on a virtual display and lets xdotool send input to it. Events then pass
// from the window system through pump() into the window, and through takeEvents() into the hook
// that fills the rings and the buffered devices. Nothing arrives unless a test pumps. Without a
// display the tests are skipped.
class OnDisplayInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.available()) {
            GTEST_SKIP() << display.reason();
        }
        std::string error;
        corelib::RenderWindowDescription description;
        description.title = "input on display";
        description.width = 200;
        description.height = 150;
        window = corelib::RenderWindow::create(description, error);
        ASSERT_TRUE(window) << error;
        ASSERT_FALSE(window->headless());
        rts::ResetInputState();
        rts::MainWin32_Set(window.get(), 0);
        rts::ClearKeyActions();
        rts::ClearMouseActions();
        // The window is looked up by its title, which must match the description above; its number
        // goes into the xdotool commands as decimal text.
        xid = std::to_string(display.windowNamed("input on display"));
        window->show();
        window->activate();
        pumpFor(10);
    }
    // GoogleTest calls this even when SetUp skipped, so it must work with a null window. The hook
    // is removed before the window goes.
    void TearDown() override {
        rts::MainWin32_Set(nullptr, 0);
        window.reset();
        rts::ResetInputState();
    }

    // Each round sleeps 10 ms, so pumpFor(10) gives the window system at least 100 ms.
    void pumpFor(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            corelib::RenderWindow::pump();
            window->takeEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Declared before the window, so it is destroyed after it and the window never outlives its
    // display.
    dornel::test::VirtualDisplay display{640, 480};
    std::unique_ptr<corelib::RenderWindow> window;
    std::string xid;
};

TEST_F(OnDisplayInputTest, KeysReachBothKeyboardDriversInOrder) {
    ASSERT_EQ(rts::KeyboardDX_create(1), nullptr);
    display.run("xdotool key --window " + xid + " a Return minus 7");
    std::vector<rts::TKeybAction> keys;
    // Four keys make three records each, hence 12. The wait ends as soon as they are in, or after
    // 200 rounds, at least two seconds.
    for (int round = 0; round < 200 && keys.size() < 12; ++round) {
        pumpFor(1);
        while (const rts::TKeybAction* action = rts::GetKeyAction()) {
            keys.push_back(*action);
        }
    }
    const int expected[][2] = {{0, 65},  {2, 'a'}, {1, 65},  {0, 10},  {2, 13},  {1, 10},
                               {0, 523}, {2, '-'}, {1, 523}, {0, 55},  {2, '7'}, {1, 55}};
    ASSERT_EQ(keys.size(), std::size(expected));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].id, expected[i][0]) << i;
        EXPECT_EQ(keys[i].data, expected[i][1]) << i;
    }
    std::vector<rts::TAction> buffered;
    rts::TAction action;
    // A fixed number of reads, because a 0 may merely end a batch and more keys may follow;
    // stopping at the first 0 could lose them.
    for (int reads = 0; reads < 20; ++reads) {
        if (rts::KeyboardDX_getMsg(&action)) {
            buffered.push_back(action);
        }
    }
    const int codes[] = {65, 65, 10, 10, 523, 523, 55, 55};
    ASSERT_EQ(buffered.size(), std::size(codes));
    for (size_t i = 0; i < buffered.size(); ++i) {
        EXPECT_EQ(buffered[i].id, codes[i]) << i;
        // Even places are presses (0), odd ones releases (1).
        EXPECT_EQ(buffered[i].data, i % 2 == 0 ? 0 : 1) << i;
    }
}

TEST_F(OnDisplayInputTest, MovesClicksAndTheWheelReachBothMouseDrivers) {
    ASSERT_EQ(rts::MouseDX_create(0), nullptr);
    display.run("xdotool mousemove --window " + xid + " 20 30");
    // Lets the move arrive before the clicks are sent.
    pumpFor(5);
    // Under X11 buttons 1 and 3 are left and right, while 4 and 5 are one wheel notch up and down.
    display.run("xdotool click 1 click 3 click 4 click 5");
    std::vector<rts::TMouseAction> events;
    for (int round = 0; round < 200; ++round) {
        pumpFor(1);
        while (const rts::TMouseAction* action = rts::GetMouseAction()) {
            events.push_back(*action);
        }
        // The downward notch is sent last, so its -120 shows that everything before it has
        // arrived.
        if (!events.empty() && events.back().data3 == -120) {
            break;
        }
    }
    std::vector<rts::TMouseAction> kept;
    for (const rts::TMouseAction& event : events) {
        // How many moves the window system reports is not fixed, so only the first of a run is
        // kept. Wheel records also have id 2, but their data3 is not 0 and they all stay.
        if (!(event.id == 2 && event.data3 == 0 && !kept.empty() && kept.back().id == 2 && kept.back().data3 == 0)) {
            kept.push_back(event);  // runs of moves count once
        }
    }
    const int expected[][4] = {{2, 20, 30, 0}, {0, 0, 0, 0},     {1, 0, 0, 0},
                               {0, 1, 0, 0},   {1, 1, 0, 0},     {2, 20, 30, 120}, {2, 20, 30, -120}};
    ASSERT_EQ(kept.size(), std::size(expected));
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].id, expected[i][0]) << i;
        EXPECT_EQ(kept[i].data1, expected[i][1]) << i;
        EXPECT_EQ(kept[i].data2, expected[i][2]) << i;
        EXPECT_EQ(kept[i].data3, expected[i][3]) << i;
    }
    std::vector<rts::TAction> buffered;
    rts::TAction action;
    for (int reads = 0; reads < 40; ++reads) {
        // Movement records, ids 8 and 9, are left out because their amounts depend on where the
        // pointer was before.
        if (rts::MouseDX_getMsg(&action) && action.id != 8 && action.id != 9) {
            buffered.push_back(action);
        }
    }
    // For buttons data 1 is pressed and 0 released, the reverse of the buffered keyboard; id 10 is
    // the wheel.
    const int data[][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {10, 120}, {10, -120}};
    ASSERT_EQ(buffered.size(), std::size(data));
    for (size_t i = 0; i < buffered.size(); ++i) {
        EXPECT_EQ(buffered[i].id, data[i][0]) << i;
        EXPECT_EQ(buffered[i].data, data[i][1]) << i;
    }
}

}  // namespace
