#include "input/KeyboardDX.h"

#include "input/BufferedDevice.h"
#include "input/InputState.h"
#include "input/KeyCodes.h"

#include <bitset>
#include <cstddef>

namespace rts {
namespace {

constexpr int kPressedBit = 0x80;
constexpr int kScanCodes = 256;

/// The driver: present between creation and destruction.
struct Keyboard {
    bool exists = false;
    DeviceBuffer device;
    BatchReader batch;
    std::bitset<kScanCodes> held;
};

Keyboard keyboard;

/// Background or foreground, non-exclusive: levels 0 and 1; every other level sets no flags, which fails.
bool levelAccepted(int level) { return hWnd && (level == 0 || level == 1); }

void releaseHeldKeys(int time) {
    for (int scan = 0; scan < kScanCodes; ++scan) {
        if (keyboard.held.test(static_cast<std::size_t>(scan))) {
            keyboard.device.push({scan, 0, time});
        }
    }
    keyboard.held.reset();
}

Delivery deliverKey(const DeviceDatum& datum, TAction* out) {
    const int code = ScanCodeToKeyCode(datum.offset);
    if (code == 0) {
        return Delivery::Skipped;
    }
    out->id = code;
    out->time = datum.time;
    out->data = (datum.data & kPressedBit) ? 0 : 1;
    return Delivery::Delivered;
}

}  // namespace

const char* KeyboardDX_create(int level) {
    if (keyboard.exists) {
        return nullptr;
    }
    if (!levelAccepted(level)) {
        return "Keyboard DirectX driver: bad set cooperative level";
    }
    keyboard = Keyboard{};
    keyboard.exists = true;
    bActive = 1;
    KeyboardDX_updateAcquire();
    return nullptr;
}

void KeyboardDX_destroy() { keyboard = Keyboard{}; }

void KeyboardDX_setCoopLevel(int level) {
    if (keyboard.exists && levelAccepted(level)) {
        KeyboardDX_updateAcquire();
    }
}

int KeyboardDX_getMsg(TAction* out) {
    if (!keyboard.exists || !out || (bCheckWinEnable && MainWindowDisabled())) {
        return 0;
    }
    return keyboard.batch.read(keyboard.device, [&](const DeviceDatum& datum) { return deliverKey(datum, out); })
               ? 1
               : 0;
}

bool KeyboardDX_exists() { return keyboard.exists; }

void KeyboardDX_updateAcquire() {
    if (!keyboard.exists) {
        return;
    }
    if (!bActive && keyboard.device.acquired()) {
        releaseHeldKeys(iActionTime);
    }
    keyboard.device.setAcquired(bActive != 0);
}

void KeyboardDX_feed(int scanCode, bool pressed, int time) {
    if (!keyboard.exists || !keyboard.device.acquired() || scanCode <= 0 || scanCode >= kScanCodes) {
        return;
    }
    const auto bit = static_cast<std::size_t>(scanCode);
    if (keyboard.held.test(bit) == pressed) {
        return;  // auto-repeat, or a release of a key released on deactivation
    }
    keyboard.held.set(bit, pressed);
    keyboard.device.push({scanCode, pressed ? kPressedBit : 0, time});
}

}  // namespace rts
