#pragma once
/// Angles of the weather module. An angle in degrees becomes a 32-bit binary angle (degrees x 11930464.708333334,
/// truncated toward zero and wrapped to 32 bits, so a full turn is 2^32 - 1); its top 12 bits index the
/// engine's 4096-entry sine and cosine tables. Whole degrees have their own 360-entry sine.
///
/// Every conversion here is total: a non-finite angle is binary angle 0, any finite one wraps.

#include "core/FastMath.h"

#include <cstdint>

namespace WeatherBase {

/// Binary angle units per degree.
inline constexpr double kBinaryPerDegree = 11930464.708333334;

/// The float-to-integer cast of the weather module: truncation toward zero, wrapped to 32 bits; 0 for a
/// non-finite value.
uint32_t WrapToUint32(double value);
inline int32_t WrapToInt32(double value) {
    return static_cast<int32_t>(WrapToUint32(value));
}

/// Degrees as a binary angle.
uint32_t BinaryAngle(double degrees);

/// Table sine and cosine of a binary angle: its top 12 bits index the table.
inline float SinBinary(uint32_t angle) {
    return static_cast<float>(corelib::SinCosTable4096.sin[angle >> 20]);
}
inline float CosBinary(uint32_t angle) {
    return static_cast<float>(corelib::SinCosTable4096.cos[angle >> 20]);
}

/// Table sine and cosine of an angle in degrees.
inline float SinDeg(double degrees) {
    return SinBinary(BinaryAngle(degrees));
}
inline float CosDeg(double degrees) {
    return CosBinary(BinaryAngle(degrees));
}

/// Sine of whole degrees from the 360-entry table; the angle is first brought into 0 to 359.
float SinWholeDegrees(int degrees);

}  // namespace WeatherBase
