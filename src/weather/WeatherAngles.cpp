/*
 * Holds the slow path of the wrapping cast and the table sine of whole degrees.
 */
#include "weather/WeatherAngles.h"

#include "core/FastMath.h"

#include <cmath>

namespace WeatherBase {

namespace {
constexpr double kTwoTo32 = 4294967296.0;
constexpr int kDegreesPerTurn = 360;
}  // namespace

uint32_t WrapLargeToUint32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    double wrapped = std::fabs(whole) < kTwoTo32 ? whole : std::fmod(whole, kTwoTo32);
    if (wrapped < 0) {
        // A negative remainder moves up one period, so -1 becomes 4294967295 and the cast below is
        // in range.
        wrapped += kTwoTo32;
    }
    return static_cast<uint32_t>(wrapped);
}

float SinWholeDegrees(int degrees) {
    int d = degrees % kDegreesPerTurn;
    // The remainder keeps the sign of its operand: -90 stays -90 and becomes index 270.
    if (d < 0) {
        d += kDegreesPerTurn;
    }
    return corelib::g_DegreeTable[d].sine;
}

}  // namespace WeatherBase
