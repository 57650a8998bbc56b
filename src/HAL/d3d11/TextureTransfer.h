#pragma once
/// Helpers of texture uploads and locks: packed rows into pitched memory, and one-level staging textures.

#include "HAL/d3d11/Texture.h"
#include "platform/gpu/Device.h"

#include <cstddef>
#include <memory>

namespace corelib {

/// `rows` rows of (format bits * width / 8) bytes from packed memory into rows `pitch` bytes apart.
void CopyRows(HALFORMAT format, void* dest, size_t pitch, uint32_t width, uint32_t rows, const void* source);

/// A one-level staging texture (a volume for HALTEXTURE_3D, else 2D) readable and writable by the processor,
/// with optional initial data; null, with a warning, when the device refuses it.
std::shared_ptr<dornel::platform::gpu::Texture> CreateStagingTex(dornel::platform::gpu::Device& device,
                                                                 HALTEXTURETYPE type, uint32_t width, uint32_t height,
                                                                 uint32_t depth, dornel::platform::gpu::Format format,
                                                                 const void* initial, size_t pitch);

}  // namespace corelib
