#pragma once
/// A coarse square root for distances where a few percent do not matter: the float whose bit pattern is the
/// mean of the bit patterns of x and of 1.0. Exact for 1 and for even powers of two (FloatSqrt(4) = 2);
/// FloatSqrt(2) = 1.5. One integer addition and one shift.

#include <bit>
#include <cstdint>

namespace corelib {

inline float FloatSqrt(float x) {
    constexpr uint32_t kOneBits = 0x3F800000u;  // bit pattern of 1.0f
    return std::bit_cast<float>((std::bit_cast<uint32_t>(x) + kOneBits) >> 1);
}

}  // namespace corelib
