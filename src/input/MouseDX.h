#pragma once
/// The buffered mouse: relative motion (ids 8, 9), the wheel (10, 120 a notch away from the user) and buttons
/// 0 to 7 (1 pressed, 0 released). It is fed by the main-window hook while acquired; the exclusive level
/// captures the mouse.

#include "input/InputRecords.h"

namespace rts {

const char* MouseDX_create(int level);
void MouseDX_destroy();
void MouseDX_setCoopLevel(int level);
int MouseDX_getMsg(TAction* out);

/// Whether the device hides the cursor over the client area (levels 1 and 2); false without the device.
bool MouseDX_hidesCursor();
void MouseDX_updateAcquire();
void MouseDX_feedMotion(int dx, int dy, int time);
void MouseDX_feedWheel(int delta, int time);
void MouseDX_feedButton(int button, bool pressed, int time);

}  // namespace rts
