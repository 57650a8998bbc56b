#pragma once
/// The engine clock. Only the host sets it, once a frame (dornel.rts.TimeCurrent.set): game time and real
/// time in seconds, 0 until first set. The object clock is a copy of real time taken at each frame begin, so
/// that every reader within one frame sees one value.
///
/// Any thread may read; each value is one 64-bit double, written and read whole, without a lock. Every
/// accessor is a load, at most one multiply and a truncation.
///
/// Callers with an object-clock flag (drawable effects keep one per object) get the object clock in whole
/// milliseconds, not seconds, and keep values of one kind only.

#include <atomic>
#include <cstdint>

namespace rts {

extern std::atomic<double> gameTime;
extern std::atomic<double> realTime;

/// Stores both values; nothing else (no check, no lock, no event).
void SetTime(double game, double real);

double GetGameTime();
double GetRealTime();

/// Game time in whole milliseconds, truncated toward zero.
int64_t GetGameTimeMs();

}  // namespace rts

namespace corelib {

extern std::atomic<double> objectTime;

/// objectTime = real time; the render manager's frame begin does the same.
void SyncObjectTime();

/// With the flag: the object clock in whole milliseconds; without: rts::GetGameTimeMs.
int64_t GetTimeMs(int useObjectClock);

/// With the flag: the object clock in whole milliseconds (as a double); without: game time in seconds.
double GetGameTimeSec(int useObjectClock);

/// The time since last on the chosen clock; when it is positive, last becomes now. 0 for a clock that stands
/// still or runs back (last then stays at the latest time reached).
double UpdateObjectTime(int useObjectClock, double& last);

}  // namespace corelib
