/*
 * Loads an image file into a DXT5 texture and keeps its uncompressed pixels beside it for
 * CopyData. The size getters look at the texture first, so they give 0 when the pixels are there
 * but no texture could be made.
 */
#include "land/tool/WrappedTexture.h"

#include <cstring>
#include <memory>

#include "HAL/d3d11/TextureManager.h"

namespace land {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr corelib::HALFORMAT kTextureFormat = corelib::HALFMT_DXT5;

}  // namespace

WrappedTexture::~WrappedTexture() {
    Destroy();
    m_pixels.Destroy();
}

void WrappedTexture::Destroy() {
    if (m_texture && corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&m_texture);
    }
    m_texture = nullptr;
}

void WrappedTexture::CreateFromFile(const char* fileName) {
    Destroy();
    uint32_t info[7] = {};
    std::unique_ptr<uint8_t[]> image = corelib::I_TextureManager::OpenTextureImage(fileName, info);
    const int width = int(info[0]), height = int(info[1]);
    m_pixels.Create(width, height);
    std::memcpy(m_pixels.data(), image.get(), size_t(width) * size_t(height) * kBytesPerPixel);
    // Flipped before the upload, so that the texture and the kept pixels have the same row order.
    m_pixels.FlipVertical();
    if (!corelib::TexMan) {
        return;
    }
    // One level with automatic mips: the manager turns them off (and warns) for a side that is no power of
    // two, and otherwise asks for the whole chain (and warns about the level count).
    corelib::HALTexSamplerState sampler;
    m_texture = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, uint32_t(width), uint32_t(height), 1,
                                                kTextureFormat, corelib::HALUSAGE_AUTOGENMIPMAP, sampler, "");
    // The format passed here is that of m_pixels, four bytes per texel, and not the texture's own
    // DXT5.
    if (m_texture) {
        m_texture->SetLevelData(0, m_pixels.data(), uint32_t(width), uint32_t(height), 1, 0,
                                corelib::HALFMT_R8G8B8A8);
    }
}

void WrappedTexture::CreateFromMemory(const void*, int, int, int, bool) {}

void WrappedTexture::SetData(const void*, int, int, int, bool) {}

// The caller's buffer must hold TextureSize() bytes: a 512 x 256 image needs 512 * 256 * 4 =
// 524,288. Without a texture dst is left untouched.
void WrappedTexture::CopyData(void* dst) const {
    if (m_texture && dst) {
        std::memcpy(dst, m_pixels.data(), size_t(TextureSize()));
    }
}

int WrappedTexture::Width() const { return m_texture ? m_pixels.width() : 0; }

int WrappedTexture::Height() const { return m_texture ? m_pixels.height() : 0; }

int WrappedTexture::TextureSize() const { return Width() * Height() * kBytesPerPixel; }

}  // namespace land
