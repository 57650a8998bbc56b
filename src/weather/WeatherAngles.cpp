#include "weather/WeatherAngles.h"

#include "core/FastMath.h"

#include <cmath>

namespace WeatherBase {

namespace {
constexpr double kTwoTo32 = 4294967296.0;
constexpr int kTableShift = 20;
constexpr int kDegreesPerTurn = 360;
}  // namespace

uint32_t WrapToUint32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    double wrapped = std::fmod(std::trunc(value), kTwoTo32);
    if (wrapped < 0) {
        wrapped += kTwoTo32;
    }
    return static_cast<uint32_t>(wrapped);
}

uint32_t BinaryAngle(double degrees) {
    return WrapToUint32(degrees * kBinaryPerDegree);
}

float SinBinary(uint32_t angle) {
    return static_cast<float>(corelib::SinCosTable4096.sin[angle >> kTableShift]);
}

float CosBinary(uint32_t angle) {
    return static_cast<float>(corelib::SinCosTable4096.cos[angle >> kTableShift]);
}

float SinWholeDegrees(int degrees) {
    int d = degrees % kDegreesPerTurn;
    if (d < 0) {
        d += kDegreesPerTurn;
    }
    return corelib::g_DegreeTable[d].sine;
}

}  // namespace WeatherBase
