/*
 * Answers layout questions about pixel formats from one constant table indexed by the enum's
 * value. The size functions look up a format's block size and bytes per block through the checked
 * accessor, so an out-of-range format throws GpuError from each of them. A slice's size is built
 * from the row and row-count functions, which keeps the three consistent. The sRGB and linear
 * mappings are plain switches that do not consult the table.
 */
#include "platform/gpu/Format.h"

#include "platform/gpu/GpuError.h"

namespace dornel::platform::gpu {

namespace {

// Entries must stand in the order of the Format enum, since lookup is by position. Every block
// size is at least 1 because the size functions divide by it.
constexpr FormatInfo kFormats[] = {
    {"Unknown", 1, 0, 0, false, false, false, false},
    {"RGBA8", 1, 4, 4, false, false, false, false},
    {"RGBA8_SRGB", 1, 4, 4, false, false, true, false},
    {"BGRA8", 1, 4, 4, false, false, false, false},
    {"BC1", 4, 8, 4, false, false, false, false},
    {"BC1_SRGB", 4, 8, 4, false, false, true, false},
    {"BC2", 4, 16, 4, false, false, false, false},
    {"BC2_SRGB", 4, 16, 4, false, false, true, false},
    {"BC3", 4, 16, 4, false, false, false, false},
    {"BC3_SRGB", 4, 16, 4, false, false, true, false},
    {"A8", 1, 1, 1, false, false, false, false},
    {"R8", 1, 1, 1, false, false, false, false},
    {"R8_SNORM", 1, 1, 1, false, false, false, false},
    {"RG8", 1, 2, 2, false, false, false, false},
    {"RG8_SNORM", 1, 2, 2, false, false, false, false},
    {"R16", 1, 2, 1, false, false, false, false},
    {"R8_UINT", 1, 1, 1, false, false, false, true},
    {"R16F", 1, 2, 1, false, false, false, false},
    {"RG16F", 1, 4, 2, false, false, false, false},
    {"RGBA16F", 1, 8, 4, false, false, false, false},
    {"R32F", 1, 4, 1, false, false, false, false},
    {"RG32F", 1, 8, 2, false, false, false, false},
    {"RGBA32F", 1, 16, 4, false, false, false, false},
    {"D32F", 1, 4, 0, true, false, false, false},
    {"D16", 1, 2, 0, true, false, false, false},
    {"D24S8", 1, 4, 0, true, true, false, false},
};
// Catches a missing or extra entry only; two swapped entries still compile.
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == size_t(Format::Count));

} // namespace

const FormatInfo& formatInfo(Format format)
{
    // Unknown passes this check and has 0 bytes per block, so its sizes come out as 0 rather than
    // throwing.
    if (format >= Format::Count)
        throw GpuError("unknown format " + std::to_string(int(format)));
    return kFormats[size_t(format)];
}

size_t rowBytes(Format format, uint32_t width)
{
    const FormatInfo& info = formatInfo(format);
    // Rounds up to whole blocks: BC1 at width 10 gives (10 + 3) / 4 = 3 blocks, 24 bytes. The cast
    // makes the product size_t.
    return size_t((width + info.blockSize - 1) / info.blockSize) * info.bytesPerBlock;
}

uint32_t blockRows(Format format, uint32_t height)
{
    const uint32_t block = formatInfo(format).blockSize;
    return (height + block - 1) / block;
}

size_t sliceBytes(Format format, uint32_t width, uint32_t height)
{
    // BC1 at 10 x 5 is 24 bytes times 2 block rows, 48.
    return rowBytes(format, width) * blockRows(format, height);
}

Format srgbOf(Format format)
{
    switch (format) {
    case Format::RGBA8: return Format::RGBA8_SRGB;
    case Format::BC1: return Format::BC1_SRGB;
    case Format::BC2: return Format::BC2_SRGB;
    case Format::BC3: return Format::BC3_SRGB;
    // Formats without a twin here, such as BGRA8, and those already sRGB come back unchanged, so
    // repeating the call is harmless.
    default: return format;
    }
}

Format linearOf(Format format)
{
    switch (format) {
    case Format::RGBA8_SRGB: return Format::RGBA8;
    case Format::BC1_SRGB: return Format::BC1;
    case Format::BC2_SRGB: return Format::BC2;
    case Format::BC3_SRGB: return Format::BC3;
    default: return format;
    }
}

} // namespace dornel::platform::gpu
