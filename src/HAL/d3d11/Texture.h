#pragma once
/// Textures of the device layer: `I_Texture` and its one implementation `TTexture_D3D11`, a device texture
/// (2D, volume, cube or 2D array) with its sampling view, its target views and a sampler of its own.
///
/// Only the texture manager makes textures (TextureManager.h); construction links the texture into the
/// manager's list and destruction unlinks it, both under the texture-manager lock. Textures are made and
/// filled from any thread: device objects are made without the device lock, every use of the immediate
/// context takes it. Views and the resource are shared with the device's bindings, so a texture that is
/// still bound or in flight is released safely; the device keeps what it needs until it is done.
///
/// Level, slice and rectangle arguments are checked: a wrong one is a fatal error naming the value. One
/// lock through a staging copy may exist at a time in the process (Lock/Unlock); locks run on one thread.

#include "HAL/d3d11/HalTexSamplerState.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "context/HalFormat.h"
#include "core/String.h"
#include "platform/gpu/StateObjects.h"
#include "platform/gpu/Texture.h"

#include <cstdint>
#include <memory>

namespace corelib {

class I_TextureManager;

enum HALTEXTURETYPE : uint32_t {
    HALTEXTURE_2D = 0,
    HALTEXTURE_3D = 1,
    HALTEXTURE_CUBE = 2,
    HALTEXTURE_ARRAY = 3,
};

/// Usage flags given at creation (with HALUSAGE_DYNAMIC, shared with the buffers); other bits pass through
/// unused. The lock flags are the buffers' HALLOCK_READONLY, HALLOCK_WRITEONLY and HALLOCK_READWRITE; any
/// other value is a discarding write lock.
inline constexpr uint32_t HALUSAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t HALUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t HALUSAGE_DEPTHREADABLE = 0x4;
inline constexpr uint32_t HALUSAGE_AUTOGENMIPMAP = 0x400;
inline constexpr uint32_t HALUSAGE_STAGING = 0x400000;

inline constexpr uint32_t kCubeFaces = 6;
inline constexpr int kTargetViews = 6;

class I_Texture {
public:
    I_Texture() = default;
    I_Texture(const I_Texture&) = delete;
    I_Texture& operator=(const I_Texture&) = delete;
    virtual ~I_Texture() = default;

    /// Uploads one level (of one face or slice; an array's slice equal to `depth` fills slices 0 to depth - 1
    /// from one buffer). HALFMT_UNKNOWN as source: the texture's own format. Null data does nothing.
    virtual void SetLevelData(uint32_t level, const void* data, uint32_t width, uint32_t height, uint32_t depth,
                              uint32_t face, HALFORMAT source) = 0;
    /// The level as packed 8-bit red, green, blue, alpha pixels; a volume level slice after slice.
    virtual void GetDataCopy(uint32_t level, void* out) = 0;
    /// Fills a slice (or every slice for -1) of a texture from a DDS file: 0, or 1 when the file gives no texture.
    virtual uint32_t LoadSliceFromFile(const char* name, uint32_t slice) = 0;
    virtual void* Lock(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t flags, uint32_t* pitch) = 0;
    virtual void Unlock() = 0;
    virtual bool GenerateMips(uint32_t sourceLevel, uint32_t filter) = 0;
    /// Saves every level and slice as a DDS file; true when the file was written.
    virtual bool SaveToFileA(const char* name) = 0;
    virtual bool SaveToFileW(const char16_t* name) = 0;
    virtual void ResolveRenderTarget() {}
    /// 0 when the sampler was made, else a negative code.
    virtual int CreateSamplerState(const HALTexSamplerState& record) = 0;
    virtual bool HasShaderView() = 0;

    uint32_t GetType() const { return type; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetDepth() const { return depth; }
    const String_<char, 32>& getName() const { return name; }

    uint32_t type = HALTEXTURE_2D;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t levels = 0;
    uint32_t format = HALFMT_UNKNOWN;
    String_<char, 32> name;
    int32_t refCount = 1;
    uint32_t flags = 0;
    uint32_t mipsDirty = 0;
    I_Texture* next = nullptr;  ///< the newer neighbour in the manager's list
    I_Texture* prev = nullptr;  ///< the older neighbour
    uint64_t listedOrder = 0;   ///< rises with each texture the manager lists
    uint32_t nameHash = 0;      ///< Str_NoCaseHash of the name the manager indexed it under
    /// Changes whenever the content changes (an upload, a written lock, a slice load, mips made).
    uint32_t contentCounter = 0;
    /// The mip level wanted by the materials that use the texture (the streaming cache reads it).
    float requestedMip = 0;
};

class TTexture_D3D11 : public I_Texture {
public:
    using GpuTexture = dornel::platform::gpu::Texture;

    explicit TTexture_D3D11(HALTEXTURETYPE kind);
    ~TTexture_D3D11() override;

    /// Makes the resource and its views; on failure logs and leaves the texture without them.
    void CreateD3DTexture(uint32_t usage, HALFORMAT halFormat, uint32_t levelCount, uint32_t w, uint32_t h,
                          uint32_t d, const HALTexSamplerState& record);

    void SetLevelData(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t d, uint32_t face,
                      HALFORMAT source) override;
    void GetDataCopy(uint32_t level, void* out) override;
    uint32_t LoadSliceFromFile(const char* fileName, uint32_t slice) override;
    void* Lock(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t lockFlags, uint32_t* pitch) override;
    void Unlock() override;
    bool GenerateMips(uint32_t sourceLevel, uint32_t filter) override;
    bool SaveToFileA(const char* fileName) override;
    bool SaveToFileW(const char16_t* fileName) override;
    void ResolveRenderTarget() override;
    int CreateSamplerState(const HALTexSamplerState& record) override;
    bool HasShaderView() override { return shaderView != nullptr; }

    /// Subresource of a level of a slice (a cube face counts as a slice).
    uint32_t Subresource(uint32_t level, uint32_t slice) const { return levels * slice + level; }

    dornel::platform::gpu::Format storageFormat = dornel::platform::gpu::Format::Unknown;
    uint8_t srgb = 0;
    std::shared_ptr<GpuTexture> resource;
    std::shared_ptr<dornel::platform::gpu::ShaderView> shaderView;
    /// One per cube face, else the first entry only.
    std::shared_ptr<dornel::platform::gpu::TargetView> targetViews[kTargetViews];
    /// A depth-stencil texture's target view.
    std::shared_ptr<dornel::platform::gpu::DepthView> depthView;
    std::shared_ptr<dornel::platform::gpu::Sampler> sampler;
    /// The manager whose list holds the texture; null once that manager is gone.
    I_TextureManager* owner = nullptr;

private:
    void CreateViews();
    void UploadSlice(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t slice, HALFORMAT source);
    void UploadVolume(uint32_t level, const void* data, uint32_t w, uint32_t h, uint32_t d, HALFORMAT source);
    void GenerateMipsAfterUpload(uint32_t level);
    void CheckLevel(uint32_t level, const char* operation) const;
    bool SaveBytes(const char* fileName);
    /// Ends a lock that the texture still holds as it goes, writing nothing back, so that the process's one
    /// lock is free for the next texture.
    void EndLockOnRelease();
};

/// A depth-stencil surface that is not a texture; render bundles accept one as their depth target.
class I_DepthStencilBuffer {
public:
    virtual ~I_DepthStencilBuffer() = default;
    uint32_t width = 0;
    uint32_t height = 0;
    String_<char, 32> name;
};

class TDepthStencilBuffer_D3D11 : public I_DepthStencilBuffer {
public:
    /// Releases the view; warns "HAL: Can't release depthstencil buffer '%s', someone references it" when a
    /// bundle still holds it.
    ~TDepthStencilBuffer_D3D11() override;
    std::shared_ptr<dornel::platform::gpu::DepthView> view;
};

/// The device storage of a format: the context's table, with the sRGB twins of RGBA8 and BC1 to BC3 when
/// `srgb` is set. HALFMT_A8L8 is stored in two channels.
dornel::platform::gpu::Format StorageFormatOf(HALFORMAT format, bool srgb);

/// "HAL Error: %s: %s(%d)" with the texture source's name.
[[noreturn]] void TextureError(const char* message, int line);

}  // namespace corelib
