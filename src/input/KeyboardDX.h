#pragma once
/// The buffered keyboard: physical keys as engine key codes, pressed (data 0) and released (data 1), without
/// auto-repeat. It is fed by the main-window hook while acquired.

#include "input/InputRecords.h"

namespace rts {

/// Null on success, else the reason. A second creation succeeds and does nothing.
const char* KeyboardDX_create(int level);
void KeyboardDX_destroy();
void KeyboardDX_setCoopLevel(int level);
/// 1 and the next key in `out`, or 0 (no event).
int KeyboardDX_getMsg(TAction* out);

bool KeyboardDX_exists();
/// Acquires the device while `bActive` is set, else releases every held key and unacquires it.
void KeyboardDX_updateAcquire();
/// A physical key (scan code) went down or up.
void KeyboardDX_feed(int scanCode, bool pressed, int time);

}  // namespace rts
