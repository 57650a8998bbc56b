#pragma once
/// The native half of the editor's texture (`ZEVAN.Texture`): an image file loaded into a one-level texture
/// of format 5 (with automatic mips when both sides are powers of two), and the file's pixels kept as
/// 32-bit red-first texels, bottom row first (the rows are flipped on load).
///
/// A missing or damaged file is the texture manager's fatal error; the texture held before is released
/// first either way. Width, height and size are 0 without a texture. Render thread only.

#include <cstdint>

#include "land/detail/TArray2D.h"

namespace corelib {
class I_Texture;
}

namespace land {

class WrappedTexture {
public:
    WrappedTexture() = default;
    ~WrappedTexture();
    WrappedTexture(const WrappedTexture&) = delete;
    WrappedTexture& operator=(const WrappedTexture&) = delete;

    /// Releases the texture through the texture manager; the pixels stay.
    void Destroy();
    void CreateFromFile(const char* fileName);
    /// The editor's in-memory images are not taken: these change nothing.
    void CreateFromMemory(const void* data, int width, int height, int channels, bool compress);
    void SetData(const void* data, int width, int height, int channels, bool compress);
    /// With a texture: width x height x 4 bytes of the pixels into dst.
    void CopyData(void* dst) const;

    int Width() const;
    int Height() const;
    /// Width x height x 4.
    int TextureSize() const;
    corelib::I_Texture* GetTexPtr() const { return m_texture; }
    const TArray2D<uint32_t>& pixels() const { return m_pixels; }

private:
    corelib::I_Texture* m_texture = nullptr;
    TArray2D<uint32_t> m_pixels;
};

}  // namespace land
