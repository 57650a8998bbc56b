#include "input/JoyWin.h"

#include "input/InputState.h"
#include "platform/input/SystemJoysticks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace rts {
namespace {

namespace pin = dornel::platform::input;

constexpr int kEntries = 2;
constexpr int kButtons = 4;
constexpr int kFlagX = 16;
constexpr int kFlagY = 32;
constexpr uint32_t kAxisMax = 65535;
constexpr uint32_t kSteps = 250;
constexpr int kHalfSteps = 125;

/// A taken joystick: present, and the range of each axis (empty when the device lacks it).
struct Entry {
    bool present = false;
    uint32_t xMin = 0, xMax = 0;
    uint32_t yMin = 0, yMax = 0;
};

std::array<Entry, kEntries> entries;

/// (value - min) * 250 / (max - min) - 125, in unsigned 32 bits before the subtraction; the value is first
/// clamped into the range.
int scaled(int value, uint32_t low, uint32_t high) {
    const uint32_t clamped = std::clamp(static_cast<uint32_t>(std::max(value, 0)), low, high);
    return static_cast<int>((clamped - low) * kSteps / (high - low)) - kHalfSteps;
}

}  // namespace

int JoyWin_Create() {
    pin::closeJoysticks();
    entries = {};
    const int devices = pin::joystickCount();
    int taken = 0;
    for (int id = 0; id < kEntries && id < devices; ++id) {
        int axes = 0;
        if (!pin::openJoystick(taken, id, axes)) {
            continue;
        }
        Entry& entry = entries[static_cast<std::size_t>(taken++)];
        entry.present = true;
        entry.xMax = axes > 0 ? kAxisMax : 0;
        entry.yMax = axes > 1 ? kAxisMax : 0;
    }
    return taken;
}

int JoyWin_GetMsg(int index, TJoyAction* out) {
    if (index < 0 || index >= kEntries || !out || !entries[static_cast<std::size_t>(index)].present) {
        return 0;
    }
    if (bCheckWinEnable && MainWindowDisabled()) {
        return 0;
    }
    pin::JoystickReading reading;
    if (!pin::readJoystick(index, reading)) {
        return 0;
    }
    const Entry& entry = entries[static_cast<std::size_t>(index)];
    TJoyAction action{0, -1, -1};
    for (int button = 0; button < kButtons; ++button) {
        if (reading.buttons & (1u << button)) {
            action.flags |= 1 << button;
        }
    }
    if (entry.xMin < entry.xMax) {
        action.flags |= kFlagX;
        action.data1 = scaled(reading.x, entry.xMin, entry.xMax);
    }
    if (entry.yMin < entry.yMax) {
        action.flags |= kFlagY;
        action.data2 = scaled(reading.y, entry.yMin, entry.yMax);
    }
    *out = action;
    return action.flags != 0 ? 1 : 0;
}

}  // namespace rts
