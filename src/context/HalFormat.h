#pragma once
/// Texture formats of the device layer, numbered as stored files and callers know them. The context maps
/// each to the device's own format (`Context::getNativeFormat`).

namespace corelib {

enum HALFORMAT : int {
    HALFMT_R8G8B8A8 = 0,
    HALFMT_A8 = 1,
    HALFMT_R8G8_SNORM = 2,
    HALFMT_DXT1 = 3,
    HALFMT_DXT3 = 4,
    HALFMT_DXT5 = 5,
    HALFMT_D32A = 6,
    HALFMT_D32B = 7,
    HALFMT_D32C = 8,
    HALFMT_D16 = 9,
    HALFMT_D24S8 = 10,
    HALFMT_G16R16F = 11,
    HALFMT_A16B16G16R16F = 12,
    HALFMT_R32F = 13,
    HALFMT_G32R32F = 14,
    HALFMT_A32B32G32R32F = 15,
    HALFMT_L8 = 16,
    HALFMT_A8L8 = 17,
    HALFMT_L16 = 18,
    HALFMT_R8UI = 19,
    HALFMT_R16F = 20,
    HALFMT_UNKNOWN = 21,  ///< no format yet; as an upload's source, the texture's own
};

inline constexpr int kHalFormatCount = 21;

/// Bits of one pixel as packed rows count them (row bytes = bits * width / 8); 0 for the two formats that
/// only serve as targets and for HALFMT_UNKNOWN.
inline constexpr unsigned GetFormatBits(HALFORMAT format) {
    constexpr unsigned kBits[kHalFormatCount] = {32, 8,  16, 4,  8,  8,  32, 32, 32, 16, 32,
                                                 32, 64, 32, 64, 128, 8, 16, 16, 0,  0};
    return format >= 0 && format < kHalFormatCount ? kBits[format] : 0;
}

/// DXT1, DXT3 and DXT5: 4 x 4 blocks of 8 or 16 bytes.
inline constexpr bool IsBlockCompressed(HALFORMAT format) { return format >= HALFMT_DXT1 && format < HALFMT_D32A; }
inline constexpr unsigned BlockBytes(HALFORMAT format) { return format == HALFMT_DXT1 ? 8 : 16; }

}  // namespace corelib
