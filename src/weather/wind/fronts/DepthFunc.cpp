/*
 * Computes the wavy depth value; `HarmonicDepth` shares one stateless instance, built on first
 * use.
 */
#include "weather/wind/fronts/DepthFunc.h"

#include "weather/WeatherAngles.h"

#include <algorithm>

namespace FrontMan {

namespace {
constexpr float kK1 = 0.05f;
constexpr float kK2 = 0.0833333f;
constexpr float kK3 = 0.125f;
constexpr float kK4 = 0.025f;
constexpr float kWave = 2000.0f;
}  // namespace

float CGarmonicDepthFunc_1::Value(float x, float y) const {
    using WeatherBase::CosDeg;
    using WeatherBase::SinDeg;
    float X = x + kWave * CosDeg(y * kK4);
    // The halved sum can lie between -2 and 2, so the clamp leaves stretches of exactly 0 and 1.
    float v = (2.0f * SinDeg(X * kK1) + CosDeg(X * kK2) + SinDeg(X * kK3)) * 0.5f;
    return std::clamp(v, 0.0f, 1.0f);
}

const CDepthFunc& HarmonicDepth() {
    static const CGarmonicDepthFunc_1 instance;
    return instance;
}

}  // namespace FrontMan
