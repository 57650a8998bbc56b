#pragma once
/// The force-feedback driver: the attached force-feedback devices (wheels excepted) and the force effects
/// loaded for each of them from effect files. An effect is known to the host by a handle, an id that is
/// looked up and never used again; an unknown handle does nothing and answers 0 or false.
///
/// An effect file is a section file read through the virtual file system, one section an effect, named by its
/// kind: [Constant], [Ramp], [Periodic] or [Condition]. Times are microseconds ("infinite" for endless),
/// levels and coefficients -10000 .. 10000 (10000 is full force), gains 0 .. 10000. Keys, all optional:
///   every kind:  Duration, StartDelay, Gain, SamplePeriod, Direction x y
///   Constant:    Level
///   Ramp:        Start, End
///   Periodic:    Wave (Sine, Square, Triangle, SawtoothUp, SawtoothDown), Magnitude, Offset, Phase
///                (hundredths of a degree), Period
///   Condition:   Kind (Spring, Damper, Inertia, Friction), and for the axes X and Y: OffsetX,
///                PositiveCoefficientX, NegativeCoefficientX, PositiveSaturationX, NegativeSaturationX, DeadBandX
/// The last effect of a file is the one each device keeps.
///
/// Cooperative levels 0 to 3 as for the joysticks. Under every level but 0 (background, non-exclusive) the
/// acquisition update gives the devices up while the application is not active: their effects stop, and
/// none starts until the devices are acquired again (nothing restarts by itself).

#include <cstdint>

namespace rts {

using ForceHandle = int64_t;

/// 1 when at least one force-feedback device other than a wheel is attached. Starts the haptic layer, which
/// `JoyFF_create` needs.
int isAttached();
/// Null on success, else the reason.
const char* JoyFF_create(int level);
void JoyFF_destroy();
int JoyFF_amount();
/// Sets the level without acquiring again; a level outside 0 .. 3 is not applied.
void JoyFF_setCoopLevel(int level);
void JoyFF_updateAcquire();
void setAutoCenter(int on);

/// The handle of the file's effects on every device, or 0.
ForceHandle newEffect(const char16_t* fileName);
void delEffect(ForceHandle handle);
/// Microseconds; 0 for an unknown handle or when no device holds the effect.
uint32_t getEffectDuration(ForceHandle handle);
void effectStart(ForceHandle handle);
void effectStop(ForceHandle handle);
/// 0 for an unknown handle; 1 with no device; else 1 while every copy of the effect still runs.
int effectIsPlaying(ForceHandle handle);

void setEffectDuration(ForceHandle handle, uint32_t microseconds);
void setEffectSamplePeriod(ForceHandle handle, uint32_t microseconds);
void setEffectGain(ForceHandle handle, int gain);
void setEffectDirection(ForceHandle handle, int x, int y);
/// Condition effects only: the offset of the X and of the Y condition.
void setEffectOffset(ForceHandle handle, int x, int y);
/// Condition effects only: both coefficients of the X and of the Y condition.
void setEffectCoefficient(ForceHandle handle, int x, int y);

}  // namespace rts
