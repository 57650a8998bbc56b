#include "weather/WeatherAngles.h"

#include "core/FastMath.h"

#include <cmath>

namespace WeatherBase {

namespace {
constexpr double kTwoTo32 = 4294967296.0;
constexpr int kDegreesPerTurn = 360;
}  // namespace

uint32_t WrapToUint32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // An integer below 2^32 in size is its own remainder: only larger ones pay for the division.
    const double whole = std::trunc(value);
    double wrapped = std::fabs(whole) < kTwoTo32 ? whole : std::fmod(whole, kTwoTo32);
    if (wrapped < 0) {
        wrapped += kTwoTo32;
    }
    return static_cast<uint32_t>(wrapped);
}

uint32_t BinaryAngle(double degrees) {
    return WrapToUint32(degrees * kBinaryPerDegree);
}

float SinWholeDegrees(int degrees) {
    int d = degrees % kDegreesPerTurn;
    if (d < 0) {
        d += kDegreesPerTurn;
    }
    return corelib::g_DegreeTable[d].sine;
}

}  // namespace WeatherBase
