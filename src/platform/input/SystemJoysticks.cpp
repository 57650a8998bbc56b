/*
 * Reads up to two system joysticks through SDL in the ranges of the simple joystick driver, and
 * manages virtual joysticks for tests. The two groups of functions keep their handles in separate
 * tables: real reads go by slot, virtual devices by their SDL device index. A virtual joystick is
 * read like a real one, by opening its index into a slot. The functions that count, open or attach
 * start SDL's joystick layer when it is not yet running.
 */
#include "platform/input/SystemJoysticks.h"

#include "platform/window/SdlStart.h"

#include <SDL.h>

#include <array>

namespace dornel::platform::input {
namespace {

constexpr int kSlots = 2;
constexpr int kButtons = 4;
constexpr int kAxisLowEnd = 32768;   // the device's axis runs from -32768 ...
constexpr int kAxisHighEnd = 32767;  // ... to 32767, with the rest at 0
constexpr int kRangeCentre = 32767;  // where the rest lies on 0 .. 65535, as the system's joysticks report it

std::array<SDL_Joystick*, kSlots> slots{};
// Handles for feeding the virtual devices, indexed by SDL device index; closeJoysticks leaves them
// open.
std::array<SDL_Joystick*, 8> virtualDevices{};

bool ensureLayer() {
    return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || window::startSdl(SDL_INIT_JOYSTICK);
}

bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }

/// -32768 .. 32767 onto 0 .. 65535 with both ends exact and the rest at 32767: each half is scaled on its own.
int rangeOf(int value) {
    if (value < 0) {
        // -32768 gives 0 and -1 gives 32766. The product stays below 2^31, so int is wide enough.
        return (value + kAxisLowEnd) * kRangeCentre / kAxisLowEnd;
    }
    // 0 gives 32767, and 32767 gives 32767 + 32768 = 65535. The upper half has one step more than
    // the lower, hence the + 1.
    return kRangeCentre + value * (kRangeCentre + 1) / kAxisHighEnd;
}

}  // namespace

int joystickCount() {
    if (!ensureLayer()) {
        return 0;
    }
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    return count < 0 ? 0 : count;
}

bool openJoystick(int slot, int index, int& axes) {
    if (!validSlot(slot) || !ensureLayer()) {
        return false;
    }
    // The old device is closed before the new one is tried, so a failed open leaves the slot
    // empty.
    if (slots[static_cast<size_t>(slot)]) {
        SDL_JoystickClose(slots[static_cast<size_t>(slot)]);
        slots[static_cast<size_t>(slot)] = nullptr;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        return false;
    }
    slots[static_cast<size_t>(slot)] = joystick;
    // Written on success alone; after a failure the caller's value is unchanged.
    axes = SDL_JoystickNumAxes(joystick);
    return true;
}

void closeJoysticks() {
    for (SDL_Joystick*& joystick : slots) {
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
    }
}

bool readJoystick(int slot, JoystickReading& reading) {
    if (!validSlot(slot) || !slots[static_cast<size_t>(slot)]) {
        return false;
    }
    SDL_Joystick* joystick = slots[static_cast<size_t>(slot)];
    SDL_JoystickUpdate();
    // An unplugged device keeps its slot and handle, so the read has to ask whether it is still
    // there.
    if (!SDL_JoystickGetAttached(joystick)) {
        return false;
    }
    reading.axes = SDL_JoystickNumAxes(joystick);
    // An axis the device lacks reads as 0, the low end of the range, and not as the centre.
    reading.x = reading.axes > 0 ? rangeOf(SDL_JoystickGetAxis(joystick, 0)) : 0;
    reading.y = reading.axes > 1 ? rangeOf(SDL_JoystickGetAxis(joystick, 1)) : 0;
    reading.buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int button = 0; button < kButtons && button < buttons; ++button) {
        if (SDL_JoystickGetButton(joystick, button)) {
            reading.buttons |= 1u << button;
        }
    }
    return true;
}

int attachVirtualJoystick(int axes, int buttons, int hats, const char* name) {
    if (!ensureLayer()) {
        return -1;
    }
    SDL_VirtualJoystickDesc desc;
    // Fields not set below, the optional callbacks among them, must be zero for SDL.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0 || index >= static_cast<int>(virtualDevices.size())) {
        return -1;
    }
    // SDL's calls for setting virtual controls take an open handle, so one is kept for as long as
    // the device is attached.
    virtualDevices[static_cast<size_t>(index)] = SDL_JoystickOpen(index);
    return index;
}

void setVirtualJoystick(int index, int axis, int value, int button, bool pressed) {
    if (index < 0 || index >= static_cast<int>(virtualDevices.size()) || !virtualDevices[static_cast<size_t>(index)]) {
        return;
    }
    SDL_Joystick* joystick = virtualDevices[static_cast<size_t>(index)];
    // A negative axis or button leaves that control as it is, so one call can set either or both.
    if (axis >= 0) {
        // SDL holds the new value until its next joystick update, which readJoystick makes itself.
        SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
    }
    if (button >= 0) {
        SDL_JoystickSetVirtualButton(joystick, button, pressed ? 1 : 0);
    }
}

void setVirtualJoystickHat(int index, int hat, int degrees) {
    if (index < 0 || index >= static_cast<int>(virtualDevices.size()) || !virtualDevices[static_cast<size_t>(index)]) {
        return;
    }
    static constexpr Uint8 kDirections[8] = {SDL_HAT_UP,   SDL_HAT_RIGHTUP,  SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                             SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,  SDL_HAT_LEFTUP};
    // 225 / 45 = 5 picks left-down, and 360 wraps round to up.
    const Uint8 value = degrees < 0 ? SDL_HAT_CENTERED : kDirections[(degrees / 45) % 8];
    SDL_JoystickSetVirtualHat(virtualDevices[static_cast<size_t>(index)], hat, value);
}

void detachVirtualJoystick(int index) {
    if (index < 0 || index >= static_cast<int>(virtualDevices.size())) {
        return;
    }
    // The handle is closed before the device behind it is detached.
    if (virtualDevices[static_cast<size_t>(index)]) {
        SDL_JoystickClose(virtualDevices[static_cast<size_t>(index)]);
        virtualDevices[static_cast<size_t>(index)] = nullptr;
    }
    SDL_JoystickDetachVirtual(index);
}

}  // namespace dornel::platform::input
