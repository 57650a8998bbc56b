/*
 * Computes a wandering gust vector for each of two clocks. Get picks the record and hands its
 * clock, in seconds, to at, which works out the strength and calls turn for a new heading once the
 * interval has run out. Calls that fall within 10 ms share the stored vector.
 */
#include "effects3d/legacy/ParticleGust.h"

#include "core/Clock.h"
#include "effects3d/ParticleRandom.h"

#include <cmath>

namespace corelib {

namespace {

constexpr double kMinUpdate = 0.01;
constexpr float kMaxTurnSine = 0.35f;
constexpr float kPi = 3.14f;
constexpr float kSlowScale = 0.1f;
constexpr float kIntervalScale = 3.0f;
constexpr float kRandomFloor = 0.25f;
constexpr float kRandomSpan = 0.75f;
constexpr float kSwingBase = 0.6f;
constexpr float kSwingDepth = 0.2f;

float unit() { return static_cast<float>(ParticleRandom::next()) * 3.051851e-5f; }

ParticleGust g_gusts[2];

}  // namespace

const Vector3<float>& ParticleGust::Get(int clockKind) {
    const int k = clockKind ? 1 : 0;
    return g_gusts[k].at(static_cast<double>(GetTimeMs(k)) / 1000.0);
}

const Vector3<float>& ParticleGust::at(double now) {
    // The absolute difference lets a clock that was set back update the gust too.
    if (std::fabs(now - lastUpdate) <= kMinUpdate) {
        return gust;
    }
    lastUpdate = now;
    const double swing = std::sin(now * fastFrequency) * kSwingDepth + kSwingBase;
    // swing stays between 0.4 and 0.8, so the strength never quite reaches its limits: with -0.5
    // and 2 it runs from -0.25 to 1.75. A negative strength blows against the direction.
    const double strength =
        (swing * std::sin(now * slowFrequency) + 1.0) * (strengthHigh - strengthLow) * 0.5 + strengthLow;
    if (std::fabs(lastTurn - now) > interval) {
        turn(now);
    }
    gust = direction;
    gust.scale(static_cast<float>(strength));
    return gust;
}

void ParticleGust::turn(double now) {
    slowFrequency = 2.0f * (kRandomFloor + kRandomSpan * unit()) * kPi * kSlowScale;
    lastTurn = now;
    interval = kIntervalScale * (kRandomFloor + kRandomSpan * unit());
    // The turn is drawn as a sine, at most 0.35 either way (about 20 degrees) for draws from 0 to
    // 1, and the cosine follows from it.
    float s = (2.0f * unit() - 1.0f) * kMaxTurnSine;
    float c = std::sqrt(1.0f - s * s);
    const float len = std::sqrt(c * c + s * s);
    if (len > 0.0f) {
        c /= len;
        s /= len;
    }
    const float x = c * direction.x - s * direction.y;
    const float y = c * direction.y + s * direction.x;
    direction.set(x, y, direction.z);
    direction.normalize();
}

}  // namespace corelib
