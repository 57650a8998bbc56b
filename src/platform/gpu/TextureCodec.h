#pragma once
/// Pixel conversion on the processor: any device format to and from RGBA floats (BC1-BC3 decoded, BC1 and
/// BC3 encoded, BC2 too), box-filtered halving and resizing. Serves format-converting copies, mip generation
/// for formats the device cannot filter, DDS loading and saving.
#include "platform/gpu/Format.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dornel::platform::gpu {

class Context;
class Texture;

using Rgba = std::array<float, 4>;

/// An image of RGBA floats, rows top first.
struct FloatImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgba> pixels;
    Rgba& at(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
    const Rgba& at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

/// Packed data of one slice in `format` (sliceBytes long) to floats; sRGB data are linearised.
FloatImage decode(Format format, uint32_t width, uint32_t height, std::span<const uint8_t> data);
/// Floats to packed data of `format`; throws GpuError for formats that cannot be written (depth-stencil).
std::vector<uint8_t> encode(Format format, const FloatImage& image);
/// Box filter to a new size (a plain average of the covered source pixels); point sampling when `point`.
FloatImage resize(const FloatImage& image, uint32_t width, uint32_t height, bool point = false);

/// Lower levels from `fromLevel` computed on the processor and uploaded.
void generateMipsOnHost(Context& context, Texture& texture, uint32_t fromLevel);

} // namespace dornel::platform::gpu

namespace dornel::platform::gpu {

/// One subresource of `source` converted into one of `dest`: decoded, resized to the destination level
/// (box filter, or point sampling), encoded in the destination's format and uploaded. Any formats.
void copyConverted(Context& context, Texture& dest, uint32_t destLevel, uint32_t destSlice, Texture& source,
                   uint32_t sourceLevel, uint32_t sourceSlice, bool point = false);

} // namespace dornel::platform::gpu
