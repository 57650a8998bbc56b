#pragma once
/// The buffered joystick driver: up to sixteen game controllers read as events, with eight axes on -1000 ..
/// 1000, four hats in whole degrees and 128 buttons. Each device keeps its own batch, so reading one joystick
/// in the middle of another's batch delivers only its own events. A device that is unplugged keeps its index
/// and answers nothing.

#include "input/InputRecords.h"

namespace rts {

inline constexpr int kJoystickSlots = 16;

/// Null on success (also with no joystick at all), else the reason. A second creation does nothing.
const char* JoyDX_create(int level);
void JoyDX_destroy();
int JoyDX_amount();
void JoyDX_setCoopLevel(int level);
/// The capability mask: 0x1 .. 0x20 the axes X, Y, Z, Rx, Ry, Rz, 0xC0 any slider, 0x100 << n hat n. 0 for
/// an index outside the devices.
int JoyDX_caps(int index);
/// 1 and the next event of the device in `out`, or 0 (none).
int JoyDX_getMsg(int index, TAction* out);
/// "JoystickNotDefinedYet" for an index without a device; else "<product>-<FINGERPRINT>" with blanks and '+'
/// turned into '_'. A static buffer, overwritten by the next call.
const char16_t* JoyDX_GetName(int index);

/// Acquires the devices while `bActive` is set; else delivers the release of every held button and lets go.
void JoyDX_updateAcquire();

}  // namespace rts
