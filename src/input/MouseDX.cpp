/*
 * Keeps a software mouse device whose records are pushed by the window hook and read one at a time
 * by MouseDX_getMsg. The feed functions store field offsets and values in the device buffer while
 * it is acquired, and deliverField turns each stored datum into an action id on the way out. All
 * state sits in the single `mouse` object, while bActive decides whether the device is acquired.
 * The held-button set links the two ends, filtering repeated changes and supplying the missing
 * releases on deactivation.
 */
#include "input/MouseDX.h"

#include "input/BufferedDevice.h"
#include "input/InputState.h"
#include "platform/input/InputSystem.h"

#include <bitset>
#include <cstddef>

namespace rts {
namespace {

namespace pin = dornel::platform::input;

/// Field offsets of the mouse state.
constexpr int kOffsetX = 0;
constexpr int kOffsetY = 4;
constexpr int kOffsetWheel = 8;
constexpr int kOffsetButton0 = 12;
constexpr int kButtons = 8;
constexpr int kPressedBit = 0x80;

constexpr int kIdX = 8;
constexpr int kIdY = 9;
constexpr int kIdWheel = 10;

struct Mouse {
    bool exists = false;
    bool hideCursor = false;
    bool exclusive = false;
    DeviceBuffer device;
    BatchReader batch;
    // Buttons whose press was pushed without a release yet.
    std::bitset<kButtons> held;
};

Mouse mouse;

/// Levels 0 (background), 1 (foreground) and 2 (foreground, exclusive); every other level sets no flags.
bool levelAccepted(int level) { return hWnd && level >= 0 && level <= 2; }

bool hidesCursorAt(int level) { return level == 1 || level == 2; }

void applyLevel(int level) {
    mouse.hideCursor = hidesCursorAt(level);
    mouse.exclusive = level == 2;
}

// Gives the reader a release for each button still down, since the real one may happen while the
// device is not collecting.
void releaseHeldButtons(int time) {
    for (int button = 0; button < kButtons; ++button) {
        if (mouse.held.test(static_cast<std::size_t>(button))) {
            mouse.device.push({kOffsetButton0 + button, 0, time});
        }
    }
    mouse.held.reset();
}

Delivery deliverField(const DeviceDatum& datum, TAction* out) {
    out->time = datum.time;
    switch (datum.offset) {
        case kOffsetX: out->id = kIdX; out->data = datum.data; return Delivery::Delivered;
        case kOffsetY: out->id = kIdY; out->data = datum.data; return Delivery::Delivered;
        case kOffsetWheel: out->id = kIdWheel; out->data = datum.data; return Delivery::Delivered;
        default: break;
    }
    // Offsets 12 to 19 are buttons 0 to 7: offset 14 gives button 2, while offset 20 gives 8 and
    // ends the batch.
    const int button = datum.offset - kOffsetButton0;
    if (button < 0 || button >= kButtons) {
        return Delivery::EndBatch;
    }
    // The first left-button datum after bWinMoved was set, press or release, is delivered as zero
    // x motion. Clearing the flag lets the next one through as a button.
    if (button == 0 && bWinMoved) {
        bWinMoved = 0;
        out->id = kIdX;
        out->data = 0;
        return Delivery::Delivered;
    }
    out->id = button;
    out->data = (datum.data & kPressedBit) ? 1 : 0;
    return Delivery::Delivered;
}

bool collecting() { return mouse.exists && mouse.device.acquired(); }

}  // namespace

const char* MouseDX_create(int level) {
    if (mouse.exists) {
        return nullptr;
    }
    if (!levelAccepted(level)) {
        return "DirectX mouse driver: bad set cooperative level";
    }
    // Starts from a blank state, so no held button or buffered datum survives from an earlier
    // device.
    mouse = Mouse{};
    mouse.exists = true;
    applyLevel(level);
    // Creation itself marks the input active, so the call below acquires the device at once.
    bActive = 1;
    MouseDX_updateAcquire();
    return nullptr;
}

void MouseDX_destroy() {
    // Tested before the reset, which would clear `exclusive` and leave the mouse captured.
    if (mouse.exclusive) {
        pin::setRelativeMouse(false);
    }
    mouse = Mouse{};
}

void MouseDX_setCoopLevel(int level) {
    if (!mouse.exists) {
        return;
    }
    if (!levelAccepted(level)) {
        // The device keeps its level, but the cursor follows the level asked for.
        mouse.hideCursor = hidesCursorAt(level);
        return;
    }
    // Read before applyLevel overwrites the flag.
    const bool wasExclusive = mouse.exclusive && mouse.device.acquired();
    applyLevel(level);
    // Going from level 2 to 1 must end the capture here, because MouseDX_updateAcquire touches
    // relative mode only at the exclusive level.
    if (wasExclusive && !mouse.exclusive) {
        pin::setRelativeMouse(false);
    }
    MouseDX_updateAcquire();
}

int MouseDX_getMsg(TAction* out) {
    if (!mouse.exists || !out || MainWindowDisabled()) {
        return 0;
    }
    return mouse.batch.read(mouse.device, [&](const DeviceDatum& datum) { return deliverField(datum, out); }) ? 1
                                                                                                            : 0;
}

bool MouseDX_hidesCursor() { return mouse.exists && mouse.hideCursor; }

void MouseDX_updateAcquire() {
    if (!mouse.exists) {
        return;
    }
    // The releases are pushed before the device is unacquired, and only on the change from
    // acquired to inactive, so repeated calls add nothing.
    if (!bActive && mouse.device.acquired()) {
        releaseHeldButtons(iActionTime);
    }
    mouse.device.setAcquired(bActive != 0);
    if (mouse.exclusive) {
        pin::setRelativeMouse(bActive != 0);
    }
}

void MouseDX_feedMotion(int dx, int dy, int time) {
    if (!collecting()) {
        return;
    }
    // An axis that did not move gets no record: dx = 3, dy = 0 pushes one datum.
    if (dx != 0) {
        mouse.device.push({kOffsetX, dx, time});
    }
    if (dy != 0) {
        mouse.device.push({kOffsetY, dy, time});
    }
}

void MouseDX_feedWheel(int delta, int time) {
    if (collecting() && delta != 0) {
        mouse.device.push({kOffsetWheel, delta, time});
    }
}

void MouseDX_feedButton(int button, bool pressed, int time) {
    if (!collecting() || button < 0 || button >= kButtons) {
        return;
    }
    const auto bit = static_cast<std::size_t>(button);
    // A change to the state already recorded is dropped, for instance the release of a button that
    // was pressed before the device was acquired.
    if (mouse.held.test(bit) == pressed) {
        return;
    }
    mouse.held.set(bit, pressed);
    mouse.device.push({kOffsetButton0 + button, pressed ? kPressedBit : 0, time});
}

}  // namespace rts
