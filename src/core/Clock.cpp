/*
 * Keeps the game, real and object clocks in separate atomics; a time given to SetTime reaches
 * object-clock readers only once real time is copied to objectTime, so SetTime comes before
 * SyncObjectTime.
 */
#include "core/Clock.h"

namespace rts {

constinit std::atomic<double> gameTime = 0.0;
constinit std::atomic<double> realTime = 0.0;

void SetTime(double game, double real) {
    // Two separate stores: another thread may read the new game time beside the old real time.
    gameTime.store(game, std::memory_order_relaxed);
    realTime.store(real, std::memory_order_relaxed);
}

double GetGameTime() {
    return gameTime.load(std::memory_order_relaxed);
}

double GetRealTime() {
    return realTime.load(std::memory_order_relaxed);
}

int64_t GetGameTimeMs() {
    return static_cast<int64_t>(GetGameTime() * 1000.0);
}

}  // namespace rts

namespace corelib {
namespace {

constexpr double kMsPerSecond = 1000.0;

int64_t objectTimeMs() {
    return static_cast<int64_t>(objectTime.load(std::memory_order_relaxed) * kMsPerSecond);
}

}  // namespace

constinit std::atomic<double> objectTime = 0.0;

void SyncObjectTime() {
    objectTime.store(rts::GetRealTime(), std::memory_order_relaxed);
}

int64_t GetTimeMs(int useObjectClock) {
    return useObjectClock ? objectTimeMs() : rts::GetGameTimeMs();
}

double GetGameTimeSec(int useObjectClock) {
    // At 1.2345 s the object clock gives 1234.0, the game clock 1.2345.
    return useObjectClock ? static_cast<double>(objectTimeMs()) : rts::GetGameTime();
}

double UpdateObjectTime(int useObjectClock, double& last) {
    const double now = GetGameTimeSec(useObjectClock);
    const double step = now - last;
    // With last at 10, readings of 8 then 11 return 0 then 1, so no stretch counts twice.
    if (step > 0) {
        last = now;
        return step;
    }
    return 0.0;
}

}  // namespace corelib
