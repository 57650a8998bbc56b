/*
 * Keeps a process-wide table of open SDL joysticks and turns each one into plain capability and
 * state structures. openControllers fills the table from slot 0 without gaps. controllerInfo and
 * readController then look a device up by its slot and return false where the slot is empty, so
 * nothing can be read before openControllers has run. The handles belong to the table until
 * closeControllers gives them back to SDL, which openControllers also does before it fills the
 * slots again.
 */
#include "platform/input/GameControllers.h"

#include "platform/window/SdlStart.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace dornel::platform::input {
namespace {

std::array<SDL_Joystick*, kControllerSlots> slots{};

bool ensureLayer() {
    return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || window::startSdl(SDL_INIT_JOYSTICK);
}

// Null for a slot number out of range as well as for an empty slot, so callers need one test for
// both.
SDL_Joystick* slotDevice(int slot) {
    if (slot < 0 || slot >= kControllerSlots) {
        return nullptr;
    }
    return slots[static_cast<std::size_t>(slot)];
}

std::string guidText(SDL_Joystick* joystick) {
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
    std::string text;
    // Two hexadecimal digits and the terminator that snprintf writes.
    char digits[3];
    for (Uint8 byte : guid.data) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

/// -1 for the centre, else whole degrees clockwise from north.
int hatDegrees(Uint8 value) {
    switch (value) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 45;
    case SDL_HAT_RIGHT: return 90;
    case SDL_HAT_RIGHTDOWN: return 135;
    case SDL_HAT_DOWN: return 180;
    case SDL_HAT_LEFTDOWN: return 225;
    case SDL_HAT_LEFT: return 270;
    case SDL_HAT_LEFTUP: return 315;
    // Takes the centre and also a combination with no direction, such as up and down together.
    default: return -1;
    }
}

}  // namespace

int openControllers() {
    // Gives back the old handles first; otherwise they would be overwritten below and stay open.
    closeControllers();
    if (!ensureLayer()) {
        return -1;
    }
    // Lets SDL notice devices that came or went since the last update before they are counted.
    SDL_JoystickUpdate();
    const int devices = SDL_NumJoysticks();
    int opened = 0;
    for (int index = 0; index < devices && opened < kControllerSlots; ++index) {
        if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
            // The slot advances on success alone: if device 1 of three fails to open, device 2
            // lands in slot 1.
            slots[static_cast<std::size_t>(opened++)] = joystick;
        }
    }
    return opened;
}

void closeControllers() {
    for (SDL_Joystick*& joystick : slots) {
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
    }
}

bool controllerInfo(int slot, ControllerInfo& info) {
    SDL_Joystick* joystick = slotDevice(slot);
    if (!joystick) {
        return false;
    }
    const char* name = SDL_JoystickName(joystick);
    const char* serial = SDL_JoystickGetSerial(joystick);
    // SDL gives null for a text it does not have, which a std::string must not be built from.
    info.name = name ? name : "";
    info.serial = serial ? serial : "";
    info.guid = guidText(joystick);
    // The lower bound turns SDL's negative error result into 0.
    info.axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kControllerAxes);
    info.hats = std::clamp(SDL_JoystickNumHats(joystick), 0, kControllerHats);
    info.buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kControllerButtons);
    return true;
}

bool readController(int slot, ControllerState& state) {
    SDL_Joystick* joystick = slotDevice(slot);
    if (!joystick) {
        return false;
    }
    SDL_JoystickUpdate();
    // The handle stays valid after the device is unplugged, so its presence has to be asked for.
    if (!SDL_JoystickGetAttached(joystick)) {
        return false;
    }
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kControllerAxes);
    const int hats = std::clamp(SDL_JoystickNumHats(joystick), 0, kControllerHats);
    const int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kControllerButtons);
    // Controls the device lacks stay at rest: axes 0, hats -1, buttons up.
    state = ControllerState{};
    for (int axis = 0; axis < axes; ++axis) {
        state.axes[static_cast<std::size_t>(axis)] = SDL_JoystickGetAxis(joystick, axis);
    }
    for (int hat = 0; hat < hats; ++hat) {
        state.hats[static_cast<std::size_t>(hat)] = hatDegrees(SDL_JoystickGetHat(joystick, hat));
    }
    for (int button = 0; button < buttons; ++button) {
        state.buttons[static_cast<std::size_t>(button)] = SDL_JoystickGetButton(joystick, button) != 0;
    }
    return true;
}

uint32_t controllerTicks() { return SDL_GetTicks(); }

}  // namespace dornel::platform::input
