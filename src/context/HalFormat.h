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
};

inline constexpr int kHalFormatCount = 21;

}  // namespace corelib
