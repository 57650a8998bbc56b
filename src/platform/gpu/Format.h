#pragma once
/// Pixel formats of the device, their block sizes and the byte layout of tightly packed data.
/// Packed data of a level: rows of whole blocks (4 x 4 pixels for the BC formats, one pixel otherwise),
/// `rowBytes` apart, `blockRows` of them; slices follow one another.
#include <cstddef>
#include <cstdint>

namespace dornel::platform::gpu {

enum class Format : uint8_t {
    Unknown,
    RGBA8,
    RGBA8_SRGB,
    BGRA8,
    BC1,
    BC1_SRGB,
    BC2,
    BC2_SRGB,
    BC3,
    BC3_SRGB,
    A8,
    R8,
    R8_SNORM,
    RG8,
    RG8_SNORM,
    R16,
    R8_UINT,
    R16F,
    RG16F,
    RGBA16F,
    R32F,
    RG32F,
    RGBA32F,
    D32F,
    D16,
    D24S8,
    Count
};

struct FormatInfo {
    const char* name;
    uint8_t blockSize;     ///< 4 for the BC formats, else 1
    uint8_t bytesPerBlock; ///< bytes of one block (one pixel when blockSize is 1)
    uint8_t channels;      ///< colour channels stored (0 for depth formats)
    bool depth;
    bool stencil;
    bool srgb;
    bool integer;
};

const FormatInfo& formatInfo(Format format);
inline bool isCompressed(Format f) { return formatInfo(f).blockSize == 4; }
inline bool isDepth(Format f) { return formatInfo(f).depth; }

/// Bytes of one packed row of blocks of a level of the given width.
size_t rowBytes(Format format, uint32_t width);
/// Rows of blocks of a level of the given height.
uint32_t blockRows(Format format, uint32_t height);
/// Bytes of one packed slice of a level.
size_t sliceBytes(Format format, uint32_t width, uint32_t height);
/// The sRGB twin of a format (or the format itself), and the linear twin.
Format srgbOf(Format format);
Format linearOf(Format format);

} // namespace dornel::platform::gpu
