#pragma once
/// DDS files: read from memory into a texture of a given size and format, and written from a texture with all
/// its levels and slices. Reads the classic header (DXT1/3/5, 8-, 16-, 24- and 32-bit masks, luminance and
/// alpha, the float FourCC codes) and the DX10 header (the device's formats, arrays). A damaged or truncated
/// file is refused with GpuError naming what is wrong; sizes are checked against the file before anything is
/// allocated.
#include "platform/gpu/Descriptions.h"
#include "platform/gpu/Format.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dornel::platform::gpu {

class Context;
class Device;
class Texture;

/// A DDS file's contents: packed subresources, slice-major (slice 0 levels 0..n, slice 1 ...); a volume has one
/// slice whose levels hold all their depth slices.
struct DdsImage {
    TextureKind kind = TextureKind::Tex2D;
    Format format = Format::Unknown;
    uint32_t width = 0, height = 0, depthOrSlices = 1, levels = 1;
    std::vector<std::vector<uint8_t>> subresources;
};

DdsImage readDds(std::span<const uint8_t> file);
std::vector<uint8_t> writeDds(const DdsImage& image);

struct DdsLoad {
    uint32_t width = 0, height = 0; ///< 0: the file's
    Format format = Format::Unknown; ///< Unknown: the file's
    uint32_t levels = 0;            ///< 0: the file's count when the size is the file's, else the full chain
    Usage usage = Usage::Default;
    uint32_t bind = Bind::ShaderResource;
    bool pointFilter = false;
};

/// A texture from a DDS file in memory, resized and converted as asked (lower levels filtered again when the
/// size changes or the file has fewer).
std::shared_ptr<Texture> loadDds(Device& device, std::span<const uint8_t> file, const DdsLoad& load = {});
/// The texture as a DDS file, every level and slice.
std::vector<uint8_t> saveDds(Context& context, Texture& texture);

} // namespace dornel::platform::gpu
