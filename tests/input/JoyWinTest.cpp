// The simple joystick driver over virtual joysticks of the window system.

#include "context/RenderWindow.h"
#include "input/InputState.h"
#include "input/JoyWin.h"
#include "input/MainWin32.h"
#include "platform/input/SystemJoysticks.h"

#include <gtest/gtest.h>

namespace {

namespace pin = dornel::platform::input;

class JoyWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        rts::ResetInputState();
        device = pin::attachVirtualJoystick(2, 4);
        if (device < 0) {
            GTEST_SKIP() << "no virtual joystick";
        }
    }
    void TearDown() override {
        if (device >= 0) {
            pin::detachVirtualJoystick(device);
        }
        rts::JoyWin_Create();
        rts::ResetInputState();
    }
    int device = -1;
};

TEST_F(JoyWinTest, AxesScaleToTheirRangeAndButtonsSetFlags) {
    rts::bCheckWinEnable = 0;  // no window: answers only without the check
    ASSERT_EQ(rts::JoyWin_Create(), 1);
    struct Case {
        int axisValue;  // the device's axis, -32768 .. 32767
        int scaled;     // x * 250 / 65535 - 125, x on 0 .. 65535 with the rest at 32767
    };
    // At rest the axis reads 32767, which scales to -1: the same value as a missing axis, told apart by the
    // flags only.
    const Case cases[] = {{-32768, -125}, {0, -1}, {1, 0}, {-1, -1}, {32767, 125}, {16384, 62}, {-16384, -63}};
    rts::TJoyAction action;
    for (const Case& c : cases) {
        pin::setVirtualJoystick(device, 0, c.axisValue, -1, false);
        pin::setVirtualJoystick(device, 1, c.axisValue, -1, false);
        ASSERT_EQ(rts::JoyWin_GetMsg(0, &action), 1);
        EXPECT_EQ(action.data1, c.scaled) << c.axisValue;
        EXPECT_EQ(action.data2, c.scaled) << c.axisValue;
        EXPECT_EQ(action.flags, 16 | 32);
    }
    pin::setVirtualJoystick(device, -1, 0, 0, true);
    pin::setVirtualJoystick(device, -1, 0, 3, true);
    ASSERT_EQ(rts::JoyWin_GetMsg(0, &action), 1);
    EXPECT_EQ(action.flags, 1 | 8 | 16 | 32);
    ASSERT_EQ(rts::JoyWin_GetMsg(0, &action), 1);  // a poll answers on every call
}

TEST_F(JoyWinTest, WrongIndexesNoWindowAndUnpluggingAnswerNothing) {
    ASSERT_EQ(rts::JoyWin_Create(), 1);
    rts::TJoyAction action;
    EXPECT_EQ(rts::JoyWin_GetMsg(0, &action), 0);  // no window, check on
    rts::bCheckWinEnable = 0;
    EXPECT_EQ(rts::JoyWin_GetMsg(0, &action), 1);
    EXPECT_EQ(rts::JoyWin_GetMsg(1, &action), 0);
    EXPECT_EQ(rts::JoyWin_GetMsg(-1, &action), 0);
    EXPECT_EQ(rts::JoyWin_GetMsg(2, &action), 0);
    pin::detachVirtualJoystick(device);
    device = -1;
    EXPECT_EQ(rts::JoyWin_GetMsg(0, &action), 0);
}

}  // namespace
