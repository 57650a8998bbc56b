// The buffered joystick driver over virtual joysticks of the window system.

#include "input/InputState.h"
#include "input/JoyDX.h"
#include "platform/input/SystemJoysticks.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

namespace pin = dornel::platform::input;

// Keeps the low byte of each unit, so it suits ASCII text only. It makes a copy, which stays valid
// whatever later driver calls do to their buffer.
std::string narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

/// Every event the device has now: reads until the end-of-batch "none".
std::vector<rts::TAction> drain(int index) {
    std::vector<rts::TAction> events;
    rts::TAction action;
    // The 0 that ends the loop also uses up the end of the batch, so the next drain() starts with
    // a new one and sees just what happened since.
    while (rts::JoyDX_getMsg(index, &action)) {
        events.push_back(action);
    }
    return events;
}

// A test attaches virtual joysticks, creates the driver over them, moves axes, hats and buttons
// through the platform layer and reads the resulting events with drain() or JoyDX_getMsg.
// Joysticks are attached before JoyDX_create, and their order gives the driver's indexes.
class JoyDXTest : public ::testing::Test {
protected:
    void SetUp() override {
        rts::ResetInputState();
        rts::bCheckWinEnable = 0;  // no window here
    }
    void TearDown() override {
        // The driver lets go of the joysticks before they are detached below.
        rts::JoyDX_destroy();
        for (int device : devices) {
            pin::detachVirtualJoystick(device);
        }
        rts::ResetInputState();
    }
    // Answers -1 where the system offers no virtual joysticks, and the tests then skip themselves.
    // Only joysticks that were really made are noted for TearDown.
    int attach(int axes, int buttons, int hats, const char* name = nullptr) {
        const int device = pin::attachVirtualJoystick(axes, buttons, hats, name);
        if (device < 0) {
            return -1;
        }
        devices.push_back(device);
        return device;
    }
    std::vector<int> devices;
};

TEST_F(JoyDXTest, AxesHatsAndButtonsArriveWithTheirIdsAndRanges) {
    const int device = attach(8, 128, 4);
    if (device < 0) {
        GTEST_SKIP() << "no virtual joystick";
    }
    ASSERT_EQ(rts::JoyDX_create(0), nullptr);
    ASSERT_EQ(rts::JoyDX_amount(), 1);
    // Together 0xFFF: eight bits for the eight axes, then four for the four hats.
    EXPECT_EQ(rts::JoyDX_caps(0), 0x3F | 0xC0 | 0xF00);

    struct AxisCase {
        int axis, value, id, data;
    };
    // The id is 32 plus the axis, and the full range is scaled to -1000..1000: 16384 x 1000 /
    // 32767 gives 500. Each axis is moved once, from rest.
    const AxisCase axes[] = {{0, -32768, 32, -1000}, {1, 32767, 33, 1000}, {2, 16384, 34, 500},
                             {3, -16384, 35, -500},  {5, 1, 37, 0},        {6, 32767, 38, 1000},
                             {7, -32768, 39, -1000}};
    for (const AxisCase& c : axes) {
        pin::setVirtualJoystick(device, c.axis, c.value, -1, false);
        const auto events = drain(0);
        ASSERT_EQ(events.size(), c.data == 0 ? 0u : 1u) << c.axis;  // 1 of 32767 rounds to the rest: no change
        if (!events.empty()) {
            EXPECT_EQ(events[0].id, c.id);
            EXPECT_EQ(events[0].data, c.data);
        }
    }

    struct HatCase {
        int hat, degrees, id, data;
    };
    // The id is 40 plus the hat and the data is the angle in degrees, with -1 for a hat back at
    // its centre.
    const HatCase hats[] = {{0, 45, 40, 45}, {1, 270, 41, 270}, {3, 180, 43, 180}, {0, -1, 40, -1}};
    for (const HatCase& c : hats) {
        pin::setVirtualJoystickHat(device, c.hat, c.degrees);
        const auto events = drain(0);
        ASSERT_EQ(events.size(), 1u) << c.hat;
        EXPECT_EQ(events[0].id, c.id);
        EXPECT_EQ(events[0].data, c.data);
    }

    struct ButtonCase {
        int button, id;
    };
    // Ids 32 to 43 belong to the axes and hats, so the buttons make a jump: 0 to 31 keep their
    // number, and from 32 on 12 is added, which turns 32 into 44 and 127 into 139.
    const ButtonCase buttons[] = {{0, 0}, {31, 31}, {32, 44}, {127, 139}};
    for (const ButtonCase& c : buttons) {
        pin::setVirtualJoystick(device, -1, 0, c.button, true);
        auto events = drain(0);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, c.id);
        EXPECT_EQ(events[0].data, 1);
        pin::setVirtualJoystick(device, -1, 0, c.button, false);
        events = drain(0);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].data, 0);
    }
}

TEST_F(JoyDXTest, EachJoystickKeepsItsOwnBatch) {
    const int first = attach(2, 4, 0);
    const int second = attach(2, 4, 0);
    if (first < 0 || second < 0) {
        GTEST_SKIP() << "no virtual joystick";
    }
    ASSERT_EQ(rts::JoyDX_create(1), nullptr);
    ASSERT_EQ(rts::JoyDX_amount(), 2);
    // Two events wait on each joystick, with different ids (32 and 0 on the first, 33 and 1 on the
    // second), so an event handed to the wrong index is seen at once. The reads below alternate on
    // purpose, as one batch shared by both would lose events.
    pin::setVirtualJoystick(first, 0, 32767, 0, true);
    pin::setVirtualJoystick(second, 1, -32768, 1, true);
    rts::TAction action;
    ASSERT_EQ(rts::JoyDX_getMsg(0, &action), 1);  // the first joystick's batch is fetched: axis, then button
    EXPECT_EQ(action.id, 32);
    ASSERT_EQ(rts::JoyDX_getMsg(1, &action), 1);  // the second joystick answers with its own events
    EXPECT_EQ(action.id, 33);
    EXPECT_EQ(action.data, -1000);
    ASSERT_EQ(rts::JoyDX_getMsg(0, &action), 1);
    EXPECT_EQ(action.id, 0);
    EXPECT_EQ(rts::JoyDX_getMsg(0, &action), 0);  // the end of the batch answers "none" once
    ASSERT_EQ(rts::JoyDX_getMsg(1, &action), 1);
    EXPECT_EQ(action.id, 1);
    EXPECT_EQ(rts::JoyDX_getMsg(1, &action), 0);
}

TEST_F(JoyDXTest, NamesAreStableAndTellIdenticalDevicesApart) {
    const int first = attach(2, 2, 0);
    const int second = attach(2, 2, 0);
    if (first < 0 || second < 0) {
        GTEST_SKIP() << "no virtual joystick";
    }
    ASSERT_EQ(rts::JoyDX_create(0), nullptr);
    const std::string name0 = narrow(rts::JoyDX_GetName(0));
    const std::string name1 = narrow(rts::JoyDX_GetName(1));
    // A product part without spaces or plus signs, a dash, then one to eight upper-case
    // hexadecimal digits.
    EXPECT_TRUE(std::regex_match(name0, std::regex("[^ +]+-[0-9A-F]{1,8}"))) << name0;
    EXPECT_NE(name0, name1);
    // Cut at the last dash, since the product part may contain dashes too. Both devices share that
    // part, so the digits alone tell them apart.
    EXPECT_EQ(name0.substr(0, name0.rfind('-')), name1.substr(0, name1.rfind('-')));
    rts::JoyDX_destroy();
    ASSERT_EQ(rts::JoyDX_create(0), nullptr);
    EXPECT_EQ(narrow(rts::JoyDX_GetName(0)), name0);
}

TEST_F(JoyDXTest, ALongProductNameIsCutBetweenCharactersAndKeepsItsFingerprint) {
    // Two-byte characters after a prefix of one and of two bytes: whatever the length of the fingerprint,
    // one of the two names would be cut inside a character.
    const std::string prefixes[] = {"x", "xy"};
    for (const std::string& prefix : prefixes) {
        std::string product = prefix;
        for (int i = 0; i < 200; ++i) {
            // Every character takes two bytes. They start at odd offsets after "x" and at even
            // ones after "xy", so any fixed byte limit falls between characters in one name and
            // inside a character in the other.
            product += "\xC3\xA9";  // U+00E9: 400 bytes, more than the name can hold
        }
        if (attach(2, 2, 0, product.c_str()) < 0) {
            GTEST_SKIP() << "no virtual joystick";
        }
    }
    ASSERT_EQ(rts::JoyDX_create(0), nullptr);
    ASSERT_EQ(rts::JoyDX_amount(), 2);
    for (int index = 0; index < 2; ++index) {
        const std::u16string name = rts::JoyDX_GetName(index);
        const std::u16string prefix(prefixes[index].begin(), prefixes[index].end());
        EXPECT_LE(name.size(), 259u);
        const std::size_t dash = name.rfind(u'-');
        // Must hold before the loop below, which uses the dash as its end.
        ASSERT_NE(dash, std::u16string::npos);
        EXPECT_GE(name.size() - dash, 2u);  // a dash and at least one digit
        ASSERT_EQ(name.substr(0, prefix.size()), prefix);
        for (std::size_t i = prefix.size(); i < dash; ++i) {
            // One UTF-16 unit for each two-byte character; half a character left by the cut would
            // appear as something else before the dash.
            ASSERT_EQ(name[i], u'\u00E9') << index << " at " << i;  // whole characters only
        }
    }
}

TEST_F(JoyDXTest, WrongIndexesAndAnUnpluggedDeviceAnswerNothing) {
    const int device = attach(2, 4, 1);
    if (device < 0) {
        GTEST_SKIP() << "no virtual joystick";
    }
    ASSERT_EQ(rts::JoyDX_create(0), nullptr);
    rts::TAction action;
    // A negative index, the first one past the only joystick, 16 and a huge one: none may reach a
    // slot.
    for (int index : {-1, 1, 16, 1 << 30}) {
        EXPECT_EQ(rts::JoyDX_caps(index), 0) << index;
        EXPECT_EQ(rts::JoyDX_getMsg(index, &action), 0) << index;
        EXPECT_EQ(narrow(rts::JoyDX_GetName(index)), "JoystickNotDefinedYet") << index;
    }
    EXPECT_EQ(rts::JoyDX_getMsg(0, nullptr), 0);
    rts::bCheckWinEnable = 1;  // no window counts as disabled
    pin::setVirtualJoystick(device, -1, 0, 0, true);
    EXPECT_EQ(rts::JoyDX_getMsg(0, &action), 0);
    rts::bCheckWinEnable = 0;
    pin::detachVirtualJoystick(device);
    // Already detached above, so TearDown must not detach it a second time.
    devices.clear();
    EXPECT_EQ(rts::JoyDX_amount(), 1);  // the slot stays
    EXPECT_EQ(rts::JoyDX_getMsg(0, &action), 0);
}

TEST_F(JoyDXTest, DeactivationReleasesHeldButtonsAndBadLevelsFail) {
    const int device = attach(2, 4, 0);
    if (device < 0) {
        GTEST_SKIP() << "no virtual joystick";
    }
    EXPECT_STREQ(rts::JoyDX_create(4), "DirectX joystick driver: bad set cooperative level");
    // The refused level leaves the driver uncreated, which is why the creation below can still
    // succeed.
    EXPECT_EQ(rts::JoyDX_amount(), 0);
    ASSERT_EQ(rts::JoyDX_create(3), nullptr);
    EXPECT_EQ(rts::JoyDX_create(0), nullptr);  // a second creation does nothing
    pin::setVirtualJoystick(device, -1, 0, 2, true);
    // Takes the press out of the queue, so that the drain after the deactivation shows the release
    // alone.
    ASSERT_EQ(drain(0).size(), 1u);
    rts::bActive = 0;
    // Button 2 is still held on the device; the release is made up by the driver, so that a host
    // does not see the button stuck down while the window is inactive.
    rts::JoyDX_updateAcquire();
    const auto released = drain(0);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].id, 2);
    EXPECT_EQ(released[0].data, 0);
    pin::setVirtualJoystick(device, -1, 0, 3, true);  // not acquired: nothing is collected
    EXPECT_TRUE(drain(0).empty());
    rts::bActive = 1;
    rts::JoyDX_updateAcquire();
    EXPECT_TRUE(drain(0).empty());  // what is held on acquiring is the new base, not an event
}

}  // namespace
