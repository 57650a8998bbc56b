#pragma once
/// The fixed tables of the DEFLATE format (RFC 1951, section 3.2.5 and 3.2.7) that the compressor and the
/// decompressor share: the base value and the extra-bit count of each length code (257 to 285) and each
/// distance code, and the order in which the code-length code's lengths are stored.

#include <cstdint>

namespace sfslib::deflate {

inline constexpr int kLengthCodeCount = 29;
inline constexpr int kDistanceCodeCount = 30;
inline constexpr int kCodeLengthCodes = 19;

inline constexpr uint16_t kLengthBase[kLengthCodeCount] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr uint8_t kLengthExtra[kLengthCodeCount] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint16_t kDistanceBase[kDistanceCodeCount] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr uint8_t kDistanceExtra[kDistanceCodeCount] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
/// The order in which code-length code lengths are stored.
inline constexpr uint8_t kLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

}  // namespace sfslib::deflate
