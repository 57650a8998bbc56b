/*
 * Turns time into an offset on an upright circle: the sine gives height and factor, the cosine the
 * horizontal reach.
 */
#include "weather/wind/CircleFlowerInterpolator.h"

#include "weather/WeatherAngles.h"

namespace QVInterpolators {

void CCircleFlowerInterpolator::Interpolate(float time, float offset[3], float* factor) {
    uint32_t a = WeatherBase::BinaryAngle(static_cast<double>(time * angularSpeed + phase));
    float s = WeatherBase::SinBinary(a);
    float c = WeatherBase::CosBinary(a);
    *factor = (s + 1.0f) * 0.5f;
    // With radius 10, an angle of 90 degrees gives 10 up and factor 1.
    offset[2] = radius * s;
    float h = radius * c;
    offset[0] = h * WeatherBase::CosBinary(orientation);
    offset[1] = -h * WeatherBase::SinBinary(orientation);
}

}  // namespace QVInterpolators
