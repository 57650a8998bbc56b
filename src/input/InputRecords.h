#pragma once
/// The event records the input drivers hand to the host. Every field is a 32-bit signed integer; times are
/// milliseconds.

#include <cstdint>

namespace rts {

/// A buffered device datum: the engine key code or the mouse field, the datum's time, its value.
struct TAction {
    int32_t id = 0;
    int32_t time = 0;
    int32_t data = 0;
};

/// A queued key of the main window: id 0 key down, 1 key up (data the engine key code), 2 character (data the
/// UTF-16 unit).
struct TKeybAction {
    int32_t id = 0;
    int32_t data = 0;
    int32_t time = 0;
};

/// A queued mouse event of the main window: id 0 button down, 1 button up (data1 the button), 2 move or wheel
/// (data1, data2 the client position, data3 the wheel).
struct TMouseAction {
    int32_t id = 0;
    int32_t time = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    int32_t data3 = 0;
};

/// A system joystick's state: button and axis flags, the two axes.
struct TJoyAction {
    int32_t flags = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
};

static_assert(sizeof(TAction) == 12 && sizeof(TKeybAction) == 12 && sizeof(TMouseAction) == 20 &&
              sizeof(TJoyAction) == 12);

}  // namespace rts
