#pragma once
/// Angle units of the math types: yaw, pitch and roll are given in degrees and turned into radians with the
/// single-precision factor kDegToRad, so that every caller converts exactly alike.

#include <cmath>

namespace corelib {

/// Radians per degree, as the single-precision value every angle conversion uses.
inline constexpr float kDegToRad = 0.017453292f;

/// Tangent of an angle in degrees.
inline float tanDeg(float degrees) {
    return std::tan(degrees * kDegToRad);
}

}  // namespace corelib
