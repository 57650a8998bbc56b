#pragma once
/// Texture references: the shared file object behind every texture-typed parameter of a material. Its
/// name is "{MatTexture_t @AsIs " + parameters name + " " + texture name, where the parameters name is a
/// `.tep` file of "$core/painters/" without its extension and the texture name is a full virtual path or a
/// "$$" name of a texture the texture manager already holds. Every material that names the same
/// parameters and texture shares one reference. After a load exactly one of texture and cache entry is
/// set; a texture file that cannot be loaded becomes the blank texture, with a warning.
///
/// A reference follows the device: when the device goes it gives its texture back to the texture manager,
/// and when the device is back it loads its texture again (priority 20: after the render targets and the
/// render manager's default textures, before the materials). A cache entry stays, since the cache keeps its
/// entries across the device and loads them again itself.
///
/// The texture manager, the texture cache and the render manager are reached through `MatTextureHooks`;
/// with no hook a reference holds nothing and `getPTex` answers null. Loading this file installs the
/// parameter blocks' `TextureRefHooks`, so material values resolve to these references.
/// Render thread only.

#include "context/DeviceResources.h"
#include "core/FObj.h"
#include "core/String.h"

#include <cstdint>

namespace corelib {

class I_Texture;
class TexParameters_t;
struct TextToken;

/// What texture references need of the texture manager, the texture cache and the render manager. Every
/// hook may be null. Textures handed out carry one reference for the reference that receives them.
struct MatTextureHooks {
    /// The texture of that name the manager holds, with one more reference; null when none.
    I_Texture* (*findTexture)(const char* name) = nullptr;
    /// Loads a texture file with the parameters (their sampler included); null when it cannot.
    I_Texture* (*loadTexture)(const char* file, const TexParameters_t* parameters) = nullptr;
    /// Gives one reference of a texture back.
    void (*releaseTexture)(I_Texture* texture) = nullptr;
    /// A texture-cache entry streaming the file for reference, or null.
    void* (*acquireCacheEntry)(const char* file, const TexParameters_t* parameters, FObj* reference) = nullptr;
    void (*releaseCacheEntry)(void* entry) = nullptr;
    /// Lowers the entry's requested top mip level to at most level (a negative level leaves it), records
    /// the frame of last use and counts one use; answers the entry's texture, null while not loaded.
    I_Texture* (*touchCacheEntry)(void* entry, float level, int frame) = nullptr;
    /// Whether the entry's file gave no texture: it is not loaded again until the device comes back.
    bool (*cacheEntryFailed)(void* entry) = nullptr;
    /// The render manager's blank texture, with one more reference.
    I_Texture* (*blankTexture)() = nullptr;
    /// The render manager's blank texture without a reference (drawn while a cached texture loads).
    I_Texture* (*peekBlankTexture)() = nullptr;
    /// Top mip levels that the texture-quality setting skips.
    int (*qualitySkip)() = nullptr;
    /// The render manager's frame counter.
    int (*frameCounter)() = nullptr;
};

MatTextureHooks& matTextureHooks();

/// Points the parameter blocks' `TextureRefHooks` at texture references (done once when the library
/// loads; again after something replaced them).
void InstallTextureRefHooks();

class MatTexture_t : public FObj {
public:
    /// Longest parameters or texture word of a reference name.
    static constexpr int kMaxWord = 512;
    /// Longest texture word of a material value.
    static constexpr int kMaxValueTexture = 256;
    /// Place among the device-resource holders.
    static constexpr int kDevicePriority = 20;

    MatTexture_t();
    ~MatTexture_t() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    GObj* Clone() override { return nullptr; }
    int Load() override;
    int reLoad() override { return 0; }

    /// The full reference name of a material's texture value ("@", a word, parameters, texture) relative
    /// to the material base; false, with a warning, for a value of another shape or an overlong texture.
    static bool MakeFullName(const char* base, const char* text, String_<char, 256>& out);
    /// The texture to bind: without a cache entry the texture; else, for mipBias >= 0, the entry's request
    /// is lowered to the quality skip + mipBias, its use is recorded and its texture (or the blank texture
    /// while it loads) is answered. Null reference: null.
    static I_Texture* getPTex(MatTexture_t* reference, float mipBias);
    /// Copies a token into buffer and terminates it; a token that does not fit is reported (fatal when
    /// fatal is set) and nothing is copied. The number of characters copied.
    static int CopyToken(char* buffer, int size, const TextToken& token, const char* text, bool fatal);

    /// Hands back the texture and the cache entry.
    void Release();

    I_Texture* texture() const { return m_texture; }
    void* cacheEntry() const { return m_cacheEntry; }
    /// True when the texture streams from a file that gave no texture: it shows the blank texture, and
    /// waiting for it is in vain until the device comes back.
    bool WillNotLoad() const;

private:
    static void releaseDevice(void* self);
    static void restoreDevice(void* self);
    void read();
    void takeTexture(const char* textureWord, const TexParameters_t* parameters);

    I_Texture* m_texture = nullptr;
    void* m_cacheEntry = nullptr;
    accessorContext m_device{kDevicePriority};
};

}  // namespace corelib
