#pragma once
/// The system's game controllers for the buffered joystick driver: up to sixteen opened in their order, each
/// read as its state (eight axes, four hats, 128 buttons). The driver compares states itself; reading updates
/// the devices and dispatches no window event. A device that goes away keeps its slot and reads as gone.

#include <array>
#include <cstdint>
#include <string>

namespace dornel::platform::input {

inline constexpr int kControllerSlots = 16;
inline constexpr int kControllerAxes = 8;
inline constexpr int kControllerHats = 4;
inline constexpr int kControllerButtons = 128;

/// What the driver learns about a device when it is opened.
struct ControllerInfo {
    std::string name;    ///< the product name
    std::string guid;    ///< the device's GUID as 32 hexadecimal digits
    std::string serial;  ///< empty when the device has none
    int axes = 0;        ///< at most kControllerAxes: X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
    int hats = 0;        ///< at most kControllerHats
    int buttons = 0;     ///< at most kControllerButtons
};

/// The state of a device. Axes run from -32768 to 32767 with the rest at 0; a hat is -1 when centred, else
/// its direction in whole degrees clockwise from north (multiples of 45).
struct ControllerState {
    std::array<int, kControllerAxes> axes{};
    std::array<int, kControllerHats> hats{-1, -1, -1, -1};
    std::array<bool, kControllerButtons> buttons{};
};

/// Closes what was open and opens up to kControllerSlots devices; how many were opened, or -1 when the
/// joystick layer cannot start. Devices that cannot be opened are passed over.
int openControllers();
void closeControllers();
/// False for an empty slot.
bool controllerInfo(int slot, ControllerInfo& info);
/// False when the slot is empty or its device has gone.
bool readController(int slot, ControllerState& state);
/// Milliseconds since the input layer started: the time stamp of a datum.
uint32_t controllerTicks();

}  // namespace dornel::platform::input
