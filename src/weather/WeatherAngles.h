#pragma once
/// Angles of the weather module. An angle in degrees becomes a 32-bit binary angle (degrees x 11930464.708333334,
/// truncated toward zero and wrapped to 32 bits, so a full turn is 2^32 - 1); its top 12 bits index the
/// engine's 4096-entry sine and cosine tables. Whole degrees have their own 360-entry sine.
///
/// Every conversion here is total: a non-finite angle is binary angle 0, any finite one wraps.

#include "core/FastMath.h"

#include <cmath>
#include <cstdint>

namespace WeatherBase {

/// Binary angle units per degree.
inline constexpr double kBinaryPerDegree = 11930464.708333334;

/// The cast of values of 2^63 and more in size, and of non-finite ones (0): the remainder of 2^32.
uint32_t WrapLargeToUint32(double value);

/// The float-to-integer cast of the weather module: truncation toward zero, wrapped to 32 bits; 0 for a
/// non-finite value. Below 2^63 in size the truncating cast to 64 bits is exact and its low 32 bits are the
/// wrapped value: the many angles of a frame of animated clouds are an inline compare and cast.
inline uint32_t WrapToUint32(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::fabs(value) < kTwoTo63) {
        return static_cast<uint32_t>(static_cast<int64_t>(value));
    }
    return WrapLargeToUint32(value);
}
inline int32_t WrapToInt32(double value) {
    return static_cast<int32_t>(WrapToUint32(value));
}

/// Degrees as a binary angle.
inline uint32_t BinaryAngle(double degrees) {
    return WrapToUint32(degrees * kBinaryPerDegree);
}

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
