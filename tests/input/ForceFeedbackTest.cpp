// The force-feedback driver over a stand-in for the system's haptic devices: what crosses to the devices.

#include "input/ForceFeedback.h"
#include "input/InputState.h"
#include "platform/input/ForceDevices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pin = dornel::platform::input;

/// Devices that take every effect and remember what they were given.
class RecordingDevices final : public pin::ForceDevices {
public:
    // The test fills in name, driving and failUploads before the driver sees the device; the other
    // fields record what the driver did with it.
    struct Device {
        std::string name;
        bool driving = false;
        bool open = false;
        bool failUploads = false;
        std::map<int, pin::ForceEffect> effects;  ///< by id, as last uploaded or updated
        // Ids stay here after their effect has left `effects`, so a test can still count the
        // releases.
        std::vector<int> released;
        std::set<int> running;  ///< effects run and not stopped since
        // Starts on, so that a driver which switches it off leaves a visible change.
        bool autocentre = true;
    };
    std::vector<Device> devices;
    // One counter serves all devices, so an id never names effects on two of them. A driver that
    // mixed up its devices would use an id the other device does not hold.
    int nextId = 100;

    bool start() override { return true; }
    int count() override { return static_cast<int>(devices.size()); }
    bool open(int index, pin::ForceDeviceInfo& info) override {
        devices[index].open = true;
        info.name = devices[index].name;
        info.driving = devices[index].driving;
        return true;
    }
    void close(int index) override { devices[index].open = false; }
    // The effect is stored under the id that is returned: the first upload is kept as 100, answers
    // 100 and leaves the counter at 101. A failing device answers -1 and stores nothing.
    int upload(int index, const pin::ForceEffect& effect) override {
        if (devices[index].failUploads) {
            return -1;
        }
        devices[index].effects[nextId] = effect;
        return nextId++;
    }
    bool update(int index, int effect, const pin::ForceEffect& values) override {
        // at() throws for an id that was never uploaded or is already released, which fails the
        // test; operator[] would quietly create the entry.
        devices[index].effects.at(effect) = values;
        return true;
    }
    bool run(int index, int effect) override {
        // A set, so starting a running effect again still counts as one.
        devices[index].running.insert(effect);
        return true;
    }
    void stop(int index, int effect) override { devices[index].running.erase(effect); }
    // Leaves `running` alone: an effect released without a stop before it would go on counting as
    // running.
    void release(int index, int effect) override {
        devices[index].effects.erase(effect);
        devices[index].released.push_back(effect);
    }
    void setAutocenter(int index, bool on) override { devices[index].autocentre = on; }

    // For tests that expect exactly one effect on the device; a replaced effect that was not
    // released shows up here as a second one. The reference points into the map and lasts until
    // that effect is released.
    const pin::ForceEffect& only(int device) const {
        EXPECT_EQ(devices[device].effects.size(), 1u);
        return devices[device].effects.begin()->second;
    }
};

// The driver's functions are free functions over shared state, so each test begins by resetting
// the input state and putting the recorder in place of the system's devices. A test then plugs its
// devices, calls start() and loads effect files written to a temporary folder. What the driver
// passes on is read back from `system`.
class ForceFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        rts::ResetInputState();
        pin::setForceDevices(&system);
    }
    void TearDown() override {
        // The driver goes first, while the recorder is still installed, so that whatever it
        // releases or closes reaches the devices it was created on.
        rts::JoyFF_destroy();
        pin::setForceDevices(nullptr);
        rts::ResetInputState();
    }
    void plug(const std::string& name, bool driving = false) {
        RecordingDevices::Device device;
        device.name = name;
        device.driving = driving;
        system.devices.push_back(device);
    }
    // Devices have to be plugged before this, since isAttached must already answer 1. An ASSERT
    // that fails here leaves only this helper, and the test runs on.
    void start() {
        ASSERT_EQ(rts::isAttached(), 1);
        ASSERT_EQ(rts::JoyFF_create(1), nullptr);
    }
    rts::ForceHandle load(const std::string& file, const std::string& text) {
        folder.write(file, text);
        const std::string path = folder.file(file);
        // Each byte of the path becomes one UTF-16 unit, which gives the same path as long as it
        // is plain ASCII.
        const std::u16string name(path.begin(), path.end());
        return rts::newEffect(name.c_str());
    }
    // A member rather than a local, because setForceDevices is given its address and the driver
    // still uses it in TearDown.
    RecordingDevices system;
    dornel::test::TempFolder folder;
};

TEST_F(ForceFeedbackTest, WheelsAreNotCounted) {
    struct Case {
        std::vector<std::pair<std::string, bool>> devices;
        int counted;
    };
    // Two signs mark a wheel, and either is enough: the driving flag ("Racing set" has no wheel in
    // its name) or "wheel" in the name in any case and position, as in "Big WHEEL pro" and
    // "SteeringWheel", whose flags are off.
    const Case cases[] = {
        {{{"Stick", false}}, 1},
        {{{"Racing set", true}, {"Stick", false}}, 1},
        {{{"Big WHEEL pro", false}, {"SteeringWheel", false}}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // The driver of the previous case is taken down before its devices vanish from the list.
        rts::JoyFF_destroy();
        system.devices.clear();
        for (const auto& [name, driving] : c.devices) {
            plug(name, driving);
        }
        EXPECT_EQ(rts::isAttached(), c.counted > 0 ? 1 : 0);
        for (const RecordingDevices::Device& device : system.devices) {
            EXPECT_FALSE(device.open) << device.name << ": counting leaves no device open";
        }
        const char* error = rts::JoyFF_create(0);
        if (c.counted == 0) {
            EXPECT_STREQ(error, "DirectX8 joystickFF driver: device not attached");
        } else {
            EXPECT_EQ(error, nullptr);
        }
        EXPECT_EQ(rts::JoyFF_amount(), c.counted);
    }
}

TEST_F(ForceFeedbackTest, StockEffectsReachEveryDeviceWithTheirValues) {
    plug("Stick A");
    plug("Stick B");
    start();
    EXPECT_FALSE(system.devices[0].autocentre);  // creation switches auto-centring off
    const rts::ForceHandle spring = rts::newEffect(u"assets/core/input/spring.ffe");
    ASSERT_NE(spring, 0);
    for (int device = 0; device < 2; ++device) {
        // only() also checks that the file left a single effect on each device, so both sticks
        // hold a copy of their own under one handle.
        const pin::ForceEffect& e = system.only(device);
        EXPECT_EQ(e.kind, pin::ForceKind::Condition);
        EXPECT_EQ(e.condition, pin::ForceCondition::Spring);
        EXPECT_EQ(e.duration, pin::kForceInfinite);
        EXPECT_EQ(e.axes[0].positiveCoefficient, 6000);
        EXPECT_EQ(e.axes[1].negativeCoefficient, 6000);
        EXPECT_EQ(e.axes[1].deadBand, 300);
    }
    EXPECT_EQ(rts::getEffectDuration(spring), pin::kForceInfinite);
    // From here each device holds two effects and only() no longer applies.
    const rts::ForceHandle shake = rts::newEffect(u"assets/core/input/shake.ffe");
    ASSERT_NE(shake, 0);
    EXPECT_NE(shake, spring);
    // Durations are in microseconds: 0.4 seconds.
    EXPECT_EQ(rts::getEffectDuration(shake), 400000u);
}

TEST_F(ForceFeedbackTest, GainDirectionOffsetAndCoefficientCrossAsSet) {
    plug("Stick");
    start();
    const rts::ForceHandle constant = load("push.ffe", "[Constant]\nLevel 8000\nGain 5000\nDirection 0 1\n");
    const rts::ForceHandle spring = load("spring.ffe", "[Condition]\nKind Damper\nPositiveCoefficientX 4000\n");
    ASSERT_NE(constant, 0);
    ASSERT_NE(spring, 0);
    // The device holds one constant force and one condition. The comparison matches when both
    // sides are true or both false, so the constant's handle finds the constant force and the
    // other handle the condition. It returns a copy, so it has to be called again after each
    // setter to see the new values.
    auto effectOf = [&](rts::ForceHandle handle) {
        for (const auto& [id, effect] : system.devices[0].effects) {
            if ((effect.kind == pin::ForceKind::Constant) == (handle == constant)) {
                return effect;
            }
        }
        return pin::ForceEffect{};
    };
    // Gains count in ten-thousandths: 8000 x 5000 / 10000 = 4000.
    EXPECT_EQ(effectOf(constant).level, 4000);  // the file's gain scales the level
    EXPECT_EQ(effectOf(constant).directionY, 1);
    // The new gain replaces the file's and works on the unscaled level: 8000 x 2500 / 10000 =
    // 2000. Scaling the already scaled 4000 would give 1000.
    rts::setEffectGain(constant, 2500);
    rts::setEffectDirection(constant, -1, 0);
    rts::setEffectOffset(constant, 300, 400);  // not a condition: unchanged
    EXPECT_EQ(effectOf(constant).level, 2000);
    EXPECT_EQ(effectOf(constant).directionX, -1);
    EXPECT_EQ(effectOf(constant).offset, 0);

    rts::setEffectOffset(spring, 300, -400);
    rts::setEffectCoefficient(spring, 7000, -2000);
    // Set last, the gain still reaches the coefficients set before it: 7000 becomes 3500 and -2000
    // becomes -1000. Offsets are not scaled, so 300 and -400 arrive unchanged. One coefficient per
    // axis serves both of its sides.
    rts::setEffectGain(spring, 5000);
    const pin::ForceEffect damper = effectOf(spring);
    EXPECT_EQ(damper.condition, pin::ForceCondition::Damper);
    EXPECT_EQ(damper.axes[0].offset, 300);
    EXPECT_EQ(damper.axes[1].offset, -400);
    EXPECT_EQ(damper.axes[0].positiveCoefficient, 3500);
    EXPECT_EQ(damper.axes[0].negativeCoefficient, 3500);
    EXPECT_EQ(damper.axes[1].positiveCoefficient, -1000);
}

TEST_F(ForceFeedbackTest, HandlesAreLookedUpAndNeverUsedAgain) {
    plug("Stick");
    start();
    const std::string text = "[Constant]\nLevel 1000\nDuration 1500\n";
    const rts::ForceHandle first = load("a.ffe", text);
    ASSERT_NE(first, 0);
    EXPECT_EQ(load("a.ffe", text), first);  // the same file shares its entry
    EXPECT_EQ(system.devices[0].effects.size(), 1u);  // the replaced effect was released
    rts::delEffect(first);
    EXPECT_TRUE(system.devices[0].effects.empty());
    // The handle just deleted, zero, a negative one, and one whose low 32 bits are all zero, which
    // would turn into 0 if it were cut to 32 bits. Each call has to ignore them without touching
    // the device.
    for (rts::ForceHandle stale : {first, rts::ForceHandle{0}, rts::ForceHandle{-5}, rts::ForceHandle{1} << 40}) {
        rts::effectStart(stale);
        rts::setEffectGain(stale, 10);
        rts::delEffect(stale);
        EXPECT_EQ(rts::effectIsPlaying(stale), 0);
        EXPECT_EQ(rts::getEffectDuration(stale), 0u);
    }
    // Deleting ended the sharing by file name, so the same file now gets a fresh handle and the
    // stale one cannot reach the new effect.
    const rts::ForceHandle again = load("a.ffe", text);
    EXPECT_NE(again, first);
    EXPECT_EQ(rts::getEffectDuration(again), 1500u);
}

TEST_F(ForceFeedbackTest, TheLastEffectOfAFileWinsAndFailuresAnswerZero) {
    plug("Stick");
    start();
    const rts::ForceHandle two = load("two.ffe", "[Constant]\nLevel 100\n[Ramp]\nStart -200\nEnd 300\n");
    ASSERT_NE(two, 0);
    EXPECT_EQ(system.only(0).kind, pin::ForceKind::Ramp);
    EXPECT_EQ(system.only(0).rampEnd, 300);
    // The constant force was uploaded first and released when the ramp after it took its place.
    EXPECT_EQ(system.devices[0].released.size(), 1u);

    EXPECT_EQ(load("bad.ffe", "[Constant]\nLevel 20000\n"), 0);       // out of range
    EXPECT_EQ(load("none.ffe", "[Other]\nLevel 1\n"), 0);             // no effect
    // Capturing spans just this call; GetCapturedStderr ends it. The text is searched for, not
    // compared whole, so other output around it does no harm.
    testing::internal::CaptureStderr();
    EXPECT_EQ(rts::newEffect(u"/no/such/folder/effect.ffe"), 0);       // missing
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\nFailed to enumerate effects in file for device: Stick\n"),
              std::string::npos);
    EXPECT_EQ(rts::newEffect(nullptr), 0);
    // Stays set for the rest of the test, so it comes last. With a single device, one refused
    // upload means that nobody holds the effect.
    system.devices[0].failUploads = true;
    EXPECT_EQ(load("c.ffe", "[Constant]\nLevel 1\n"), 0);  // no device holds it
}

TEST_F(ForceFeedbackTest, PlayingFollowsStartStopAndDuration) {
    plug("Stick");
    start();
    // Without a Duration line the effect runs until it is stopped.
    const rts::ForceHandle endless = load("e.ffe", "[Constant]\nLevel 1\n");
    const rts::ForceHandle brief = load("b.ffe", "[Constant]\nLevel 1\nDuration 1\n");
    EXPECT_EQ(rts::effectIsPlaying(endless), 0);
    rts::effectStart(endless);
    rts::effectStart(brief);
    EXPECT_EQ(rts::effectIsPlaying(endless), 1);
    // 2 ms against a duration of 1 microsecond leaves a wide margin. Nothing is asserted about the
    // brief effect right after its start, when it may or may not have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(rts::effectIsPlaying(brief), 0);  // its one microsecond has passed
    rts::effectStop(endless);
    EXPECT_EQ(rts::effectIsPlaying(endless), 0);

    rts::JoyFF_destroy();  // no device: a host must not restart the effect every frame
    // The answer is 1 although the effect was stopped just above: without a device the state of
    // the effect no longer counts.
    EXPECT_EQ(rts::effectIsPlaying(endless), 1);
}

/// Under a foreground or an exclusive level the devices are released when the window loses focus, and a
/// released device plays nothing: its effects stop, and stay stopped until the host starts them again once the
/// devices are acquired. Only the background non-exclusive level plays on without focus.
TEST_F(ForceFeedbackTest, LosingFocusStopsEffectsUnderForegroundAndExclusiveLevels) {
    plug("Stick");
    struct Case {
        int created;  ///< the level of creation
        int changed;  ///< the level set afterwards, or -1
        bool playsWithoutFocus;
    };
    // The level in force decides, not the one of creation: {0, 3} stops and {3, 0} plays on. In
    // {1, 9} the change is refused, so level 1 stays and the effect stops.
    const Case cases[] = {
        {0, -1, true}, {1, -1, false}, {2, -1, false}, {3, -1, false}, {0, 3, false}, {3, 0, true}, {1, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.created) + " then " + std::to_string(c.changed));
        ASSERT_EQ(rts::isAttached(), 1);
        ASSERT_EQ(rts::JoyFF_create(c.created), nullptr);
        if (c.changed >= 0) {
            rts::JoyFF_setCoopLevel(c.changed);  // 9 sets no flags and is not applied
        }
        const rts::ForceHandle endless = load("e.ffe", "[Constant]\nLevel 1\n");
        rts::effectStart(endless);
        ASSERT_EQ(rts::effectIsPlaying(endless), 1);

        rts::bActive = 0;  // the window lost focus
        // Changing bActive does nothing to the devices by itself; this call compares it with the
        // level and acquires or releases them.
        rts::JoyFF_updateAcquire();
        EXPECT_EQ(rts::effectIsPlaying(endless), c.playsWithoutFocus ? 1 : 0);
        EXPECT_EQ(system.devices[0].running.size(), c.playsWithoutFocus ? 1u : 0u);
        rts::effectStart(endless);  // a released device plays nothing
        // Where the effect played on, the second start leaves the count at 1, as an id is in the
        // set once.
        EXPECT_EQ(system.devices[0].running.size(), c.playsWithoutFocus ? 1u : 0u);

        rts::bActive = 1;
        rts::JoyFF_updateAcquire();
        EXPECT_EQ(rts::effectIsPlaying(endless), c.playsWithoutFocus ? 1 : 0);  // not restarted by itself
        rts::effectStart(endless);
        EXPECT_EQ(rts::effectIsPlaying(endless), 1);
        EXPECT_EQ(system.devices[0].running.size(), 1u);
        // Deleted while it runs: the recorder must be left with nothing running, or the counts of
        // the next case would be off by one.
        rts::delEffect(endless);
        rts::JoyFF_destroy();
    }
}

}  // namespace
