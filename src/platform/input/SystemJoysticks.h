#pragma once
/// The system's joysticks for the simple joystick driver: up to two opened by their order, each read as its
/// first two axes on 0 to 65535 and its first four buttons. Reading updates the devices itself. Virtual
/// joysticks can be attached for tests.

namespace dornel::platform::input {

struct JoystickReading {
    int axes = 0;      ///< how many axes the device has
    int x = 0, y = 0;  ///< 0 .. 65535, 32767 at rest
    unsigned buttons = 0;  ///< bit n: button n held (n < 4)
};

/// Starts the joystick layer when needed; the number of joysticks present.
int joystickCount();
/// Opens the joystick at `index` into slot 0 or 1 (closing what the slot held); false when it cannot.
bool openJoystick(int slot, int index, int& axes);
void closeJoysticks();
/// False when the slot is empty or its device has gone.
bool readJoystick(int slot, JoystickReading& reading);

/// Test devices: a new virtual joystick's index, or -1. Virtual joysticks are seen by both joystick drivers.
int attachVirtualJoystick(int axes, int buttons, int hats = 0, const char* name = nullptr);
void setVirtualJoystick(int index, int axis, int value, int button, bool pressed);
/// Sets a hat to -1 (centred) or a multiple of 45 degrees clockwise from north.
void setVirtualJoystickHat(int index, int hat, int degrees);
void detachVirtualJoystick(int index);

}  // namespace dornel::platform::input
