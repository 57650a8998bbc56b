#pragma once
/// The one owner of textures: `TexMan`, made by the render context's create (through its hook) and deleted
/// by its release of device objects. Every texture is made by it, sits in its list (newest first) from
/// construction to destruction and is deleted by `DeleteTexture` when its last reference is dropped.
///
/// The list, the count and reference changes made through the manager run under the texture-manager lock
/// (re-entrant); holders that share a texture take it around their own reference changes. Textures are
/// made and loaded from any thread. Image files are read under the image lock.
///
/// File loading: DDS files keep their stored levels (32-bit blue-first pixels become red-first, the other
/// RGB layouts are converted to 32-bit red-first pixels); other image files give level 0 as 32-bit red-first
/// pixels, with a mip chain made on the processor when asked. A missing or damaged file is a fatal error.

#include "HAL/d3d11/HalTexSamplerState.h"
#include "render/TexParameters.h"
#include "HAL/d3d11/Texture.h"
#include "context/HalFormat.h"
#include "core/Event.h"
#include "core/String.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace corelib {

class I_TextureManager {
public:
    I_TextureManager() = default;
    I_TextureManager(const I_TextureManager&) = delete;
    I_TextureManager& operator=(const I_TextureManager&) = delete;

    virtual I_Texture* newTexture(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height,
                                  uint32_t depth, HALFORMAT format, uint32_t flags,
                                  const HALTexSamplerState& sampler) = 0;
    /// Reports the textures still alive; deletes none.
    virtual ~I_TextureManager();
    /// Regenerates the mips of an automatic-mip texture that was drawn into.
    virtual void PrepareForSampling(int slot, I_Texture* texture, int stage) = 0;
    virtual void Resize() {}

    /// Validates and makes a texture; null when refused or when the device refused it.
    I_Texture* CreateTexture2(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height,
                              uint32_t depth, HALFORMAT format, uint32_t flags, const HALTexSamplerState& sampler,
                              const String_<char, 32>& name);
    /// Drops one reference; deletes the texture at 0 and nulls the caller's pointer.
    void DeleteTexture(I_Texture** texture);
    /// Texture lifetime is by reference: nothing is deleted here.
    void DeleteAllTextures() {}
    /// The newest texture of that name ignoring case, through a hashed index of the names beside the list.
    I_Texture* FindTexture(const char* name);
    /// The n-th texture from the newest; null out of range.
    I_Texture* FindTextureByIdx(int n);
    uint32_t getNumTextures();

    /// A 2D texture from pixels: levels 0 makes the chain on the processor from level 0 (32-bit HALFMT_R8G8B8A8
    /// pixels, or one byte a pixel for other formats); n > 0 takes n stored levels one after another.
    I_Texture* CreateTextureWithData(const void* data, HALFORMAT format, uint32_t flags,
                                     const HALTexSamplerState& sampler, uint32_t width, uint32_t height,
                                     uint32_t depth, const String_<char, 32>& name, uint32_t levels);
    /// A texture from a file; fatal for a missing or damaged file, null when the device refused it.
    I_Texture* LoadTextureFile(const char* name, const HALTexSamplerState& sampler, bool generateMips,
                               const TexParameters_t* parameters);
    /// Level 0 of an image file as 32-bit red-first pixels; info: width, height, 1, 1, 1, 1, reader format.
    static std::unique_ptr<uint8_t[]> OpenTextureImage(const char* name, uint32_t info[7]);

    /// List upkeep of texture construction and destruction (under the texture-manager lock).
    void Link(TTexture_D3D11* texture);
    void Unlink(TTexture_D3D11* texture);

    I_Texture* head = nullptr;  ///< the newest texture
    uint32_t count = 0;

private:
    /// Gives a listed texture its name and moves it to that name in the index.
    void rename(I_Texture* texture, const String_<char, 32>& name);
    void indexName(I_Texture* texture);
    void unindexName(I_Texture* texture);

    /// The listed textures by Str_NoCaseHash of their names (under the lock); each knows its hash and the
    /// order it was listed in, so that a search finds the newest of a name as the list walk would.
    std::unordered_multimap<uint32_t, I_Texture*> m_byName;
    uint64_t m_listed = 0;

    I_Texture* LoadDdsFile(const char* name, const HALTexSamplerState& sampler, const TexParameters_t* parameters);
    I_Texture* LoadImageFile(const char* name, const HALTexSamplerState& sampler, bool generateMips,
                             const TexParameters_t* parameters);
};

class TTextureManager_D3D11 : public I_TextureManager, public accessor {
public:
    I_Texture* newTexture(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height, uint32_t depth,
                          HALFORMAT format, uint32_t flags, const HALTexSamplerState& sampler) override;
    void PrepareForSampling(int slot, I_Texture* texture, int stage) override;
};

/// The one texture manager; null before the device exists and after it is released.
extern I_TextureManager* TexMan;

/// The texture-manager lock.
std::recursive_mutex& TextureManagerLock();

/// Makes TexMan (the context's render type must be the device's) and sets the streaming budget.
I_TextureManager* CreateTextureManager();
/// Deletes TexMan and clears it.
void DeleteTextureManager();
/// Sets the texture manager's entries of the context's hooks, the shader layer's texture hooks and the
/// material layer's find, load and release of textures (a load that fails answers null there).
void InstallTextureManagerHooks();

/// The streaming cache's budget in MiB, set when the manager is made.
extern uint32_t g_textureStreamBudgetMiB;

/// The next level of a chain: 2 x 2 blocks averaged byte by byte, (a + b + c + d + 2) / 4; an odd last row
/// or column is dropped; a one-pixel-high source averages horizontal pairs, a one-pixel-wide one vertical
/// pairs as (a + b + 1) / 2.
void DownsampleBox2x2(uint32_t width, uint32_t height, uint32_t bytesPerPixel, const uint8_t* source,
                      uint8_t* destination);

/// The levels of a whole chain from width x height down to 1 x 1.
uint32_t MipChainLevels(uint32_t width, uint32_t height);

/// Appends levels 1 to levels - 1 of the chain that `DownsampleBox2x2` makes from level 0, which is the last
/// thing in `image` and starts at `levelZero`; the levels follow one after another, tightly packed.
void AppendMipChain(std::vector<uint8_t>& image, size_t levelZero, uint32_t width, uint32_t height,
                    uint32_t bytesPerPixel, uint32_t levels);

/// The sampler record of a parameter file's sampler settings.
HALTexSamplerState SamplerOf(const TexSamplerFields& fields);

/// The reader's pixel-format code as a texture format (HALFMT_UNKNOWN for the formats that are converted).
HALFORMAT HalFormatOfImage(int readerFormat);

}  // namespace corelib
