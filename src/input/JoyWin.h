#pragma once
/// The simple joystick driver: up to two system joysticks, each polled as four buttons and two axes scaled
/// to -125 .. 125.

#include "input/InputRecords.h"

namespace rts {

/// The number of joysticks taken (0 to 2).
int JoyWin_Create();
/// 1 and the state when any flag is set; 0 for an absent entry, an index outside 0 .. 1, or a device gone.
int JoyWin_GetMsg(int index, TJoyAction* out);

}  // namespace rts
