/*
 * Keeps textures in a newest-first list with a case-insensitive name index, and creates, loads,
 * finds and releases them by reference count. A file load goes by extension to the DDS or the
 * image path; both decode to memory and end in CreateTextureWithData, which creates the texture
 * through CreateTexture2 and newTexture and then uploads its levels. The list, the index and the
 * reference counts are shared between threads and change under TextureManagerLock.
 * InstallTextureManagerHooks connects the context, material and shader code to the single manager
 * in TexMan, which needs a D3D11 context before it can be created.
 */
#include "HAL/d3d11/TextureManager.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/TextureCache.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "file/File.h"
#include "frame/RenderQueue.h"
#include "image/BmpUtils.h"
#include "image/DDSfile.h"
#include "image/ImageFile.h"
#include "image/ImageFormats.h"
#include "platform/gpu/Context.h"
#include "render/MatTexture.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace corelib {

// Null until CreateTextureManager runs and again after DeleteTextureManager; the hooks below test
// it at each call.
I_TextureManager* TexMan = nullptr;
// Worked out in CreateTextureManager from the adapter's memory, and turned into bytes when it is
// given to the cache.
uint32_t g_textureStreamBudgetMiB = 0;

namespace {

// Used when the adapter's share comes out as zero, which includes an unknown or negative memory
// size.
constexpr uint32_t kDefaultStreamMiB = 300;
// The words OpenTextureImage fills: width, height, four ones and the reader's format code.
constexpr int kInfoWords = 7;

// Zero is ruled out by hand, as the bit test alone would accept it. For 6, 6 & 5 is 4, so it
// fails; for 8, 8 & 7 is 0, so it passes.
bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

/// Bytes of one stored level of a 2D texture in the format.
size_t StoredLevelBytes(HALFORMAT format, uint32_t w, uint32_t h, uint32_t d) {
    // Partial blocks count as whole ones: a 5x4 level takes 2x1 blocks, and a 1x1 level still
    // takes one.
    if (IsBlockCompressed(format)) {
        return size_t((w + 3) / 4) * ((h + 3) / 4) * d * BlockBytes(format);
    }
    return size_t(w) * h * d * GetFormatBits(format) / 8;
}

// Exchanges bytes 0 and 2 of each four-byte pixel, leaving green and alpha alone. The count is in
// pixels, not bytes.
void SwapRedBlue(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
    }
}

}  // namespace

// Recursive because locked code calls other locking methods: FindSharedTexture holds it while
// FindTexture takes it again. The local static is built on first use, so the lock is ready however
// early it is asked for.
std::recursive_mutex& TextureManagerLock() {
    static std::recursive_mutex lock;
    return lock;
}

// IMF_BGRA32 maps to a red-first format, so whoever uploads such pixels must swap red and blue
// first. HALFMT_UNKNOWN tells LoadDdsFile to read the level through ReadStrip instead of in its
// stored form.
HALFORMAT HalFormatOfImage(int readerFormat) {
    switch (readerFormat) {
    case IMF_A8:
        return HALFMT_A8;
    case IMF_BGRA32:
        return HALFMT_R8G8B8A8;
    case IMF_DXT1:
        return HALFMT_DXT1;
    case IMF_DXT3:
        return HALFMT_DXT3;
    case IMF_DXT5:
        return HALFMT_DXT5;
    case IMF_L8:
        return HALFMT_L8;
    case IMF_A8L8:
        return HALFMT_A8L8;
    case IMF_L16:
        return HALFMT_L16;
    default:
        return HALFMT_UNKNOWN;
    }
}

// Makes the next smaller level, averaging each byte on its own, so it suits only formats whose
// channels are one byte wide. Sizes halve downwards, and an odd last row or column is left out: a
// width of 5 gives 2 texels, made from columns 0 to 3.
void DownsampleBox2x2(uint32_t width, uint32_t height, uint32_t bpp, const uint8_t* src, uint8_t* dst) {
    const uint32_t outW = std::max(1u, width / 2);
    const uint32_t outH = std::max(1u, height / 2);
    const size_t pitch = size_t(width) * bpp;
    const size_t outRow = size_t(outW) * bpp;
    // A single texel has no neighbour to average with, and the cases below would read past it.
    if (width == 1 && height == 1) {
        std::memcpy(dst, src, bpp);
        return;
    }
    if (height == 1) {
        // a row: each texel the mean of a pair, weighted as the square box would weigh it
        for (size_t i = 0; i < outRow; ++i) {
            const size_t x = i / bpp, c = i % bpp;
            const unsigned a = src[2 * x * bpp + c], b = src[(2 * x + 1) * bpp + c];
            dst[i] = static_cast<uint8_t>((a + b + a + b + 2) / 4);
        }
        return;
    }
    // A column has no right-hand neighbour, so only the texel below is averaged in. The added 1
    // rounds halves up: 1 and 2 give (3 + 1) / 2 = 2, the same as the row case gives.
    if (width == 1) {
        for (uint32_t y = 0; y < outH; ++y) {
            for (uint32_t c = 0; c < bpp; ++c) {
                const unsigned a = src[(2 * y) * pitch + c], b = src[(2 * y + 1) * pitch + c];
                dst[size_t(y) * bpp + c] = static_cast<uint8_t>((a + b + 1) / 2);
            }
        }
        return;
    }
    for (uint32_t y = 0; y < outH; ++y) {
        const uint8_t* top = src + 2 * size_t(y) * pitch;
        const uint8_t* bottom = top + pitch;
        uint8_t* out = dst + size_t(y) * outRow;
        for (uint32_t x = 0; x < outW; ++x, top += 2 * bpp, bottom += 2 * bpp, out += bpp) {
            for (uint32_t c = 0; c < bpp; ++c) {
                // The sum is at most 1020, so it needs more than a byte. Adding 2 before the
                // division rounds to nearest: 1, 2, 2, 2 sum to 7 and give 9 / 4 = 2.
                const unsigned sum = top[c] + top[bpp + c] + bottom[c] + bottom[bpp + c];
                out[c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}

// Counts how often the larger side can be halved before it reaches zero: 256x64 gives 9 levels,
// from 256 down to 1. A size of 0x0 gives 0.
uint32_t MipChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 0;
    for (uint32_t largest = std::max(width, height); largest; largest >>= 1) {
        ++levels;
    }
    return levels;
}

// The image must already hold the full level zero at byte offset levelZero; what comes before it
// is kept, and anything after it is overwritten or cut off. A 4x2 image with 4 bytes per texel and
// 3 levels takes 32 + 8 + 4 = 44 bytes.
void AppendMipChain(std::vector<uint8_t>& image, size_t levelZero, uint32_t width, uint32_t height, uint32_t bpp,
                    uint32_t levels) {
    size_t end = levelZero + size_t(width) * height * bpp;
    for (uint32_t level = 1, w = width, h = height; level < levels; ++level) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        end += size_t(w) * h * bpp;
    }
    image.resize(end);  // once, so that the levels being read stay where they are
    size_t from = levelZero;
    // Each level is made from the one just before it, so w, h and from describe the source and
    // move on only after the downsample.
    for (uint32_t level = 1, w = width, h = height; level < levels; ++level) {
        const size_t to = from + size_t(w) * h * bpp;
        DownsampleBox2x2(w, h, bpp, image.data() + from, image.data() + to);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        from = to;
    }
}

// Textures still listed are not deleted, since someone may hold a reference to them; they are only
// reported and cut loose from the manager.
I_TextureManager::~I_TextureManager() {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    for (I_Texture* texture = head; texture; texture = texture->prev) {
        WARNING("~I_TextureManager: Leak!!!: tex '%s' not deleted (%u ref)", texture->name.c_str(),
                static_cast<unsigned>(texture->refCount));
        // A late release of a survivor must not reach this manager.
        static_cast<TTexture_D3D11*>(texture)->owner = nullptr;
    }
    head = nullptr;
    count = 0;
    m_byName.clear();
}

// The newest texture becomes the head: prev leads to older textures, next to newer ones. The
// rising listedOrder lets FindTexture tell which of several equal names was listed last.
void I_TextureManager::Link(TTexture_D3D11* texture) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    texture->prev = head;
    texture->next = nullptr;
    if (head) {
        head->next = texture;
    }
    head = texture;
    texture->owner = this;
    texture->listedOrder = ++m_listed;
    indexName(texture);
    ++count;
}

// The texture must be in this manager's list, because the count drops without a check. A texture
// with no next is the newest, so the head moves to the one before it.
void I_TextureManager::Unlink(TTexture_D3D11* texture) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    if (texture->next) {
        texture->next->prev = texture->prev;
    } else {
        head = texture->prev;
    }
    if (texture->prev) {
        texture->prev->next = texture->next;
    }
    texture->next = texture->prev = nullptr;
    texture->owner = nullptr;
    unindexName(texture);
    --count;
}

// The hash is kept in the texture so that unindexName can find the entry later without looking at
// the name. The callers hold the lock.
void I_TextureManager::indexName(I_Texture* texture) {
    texture->nameHash = Str_NoCaseHash(texture->name.c_str());
    m_byName.emplace(texture->nameHash, texture);
}

void I_TextureManager::unindexName(I_Texture* texture) {
    auto [first, last] = m_byName.equal_range(texture->nameHash);
    for (auto entry = first; entry != last; ++entry) {
        // Other textures may share the hash, so the entry is matched by pointer. The search ends
        // at once because the erased iterator can't be advanced.
        if (entry->second == texture) {
            m_byName.erase(entry);
            return;
        }
    }
}

// The old entry must go before indexName overwrites the stored hash, or it could no longer be
// found. A texture without an owner just gets the new name.
void I_TextureManager::rename(I_Texture* texture, const String_<char, 32>& name) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    I_TextureManager* list = static_cast<TTexture_D3D11*>(texture)->owner;  // the manager that listed it
    if (list) {
        list->unindexName(texture);
    }
    texture->name = name;
    if (list) {
        list->indexName(texture);
    }
}

// Settles the size, level count and flags for the texture type before newTexture creates the
// resource. Returns null for a 3D texture with automatic mips, a cube whose sides aren't powers of
// two, an array of size zero, or when creation fails.
I_Texture* I_TextureManager::CreateTexture2(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height,
                                            uint32_t depth, HALFORMAT format, uint32_t flags,
                                            const HALTexSamplerState& sampler, const String_<char, 32>& name) {
    if (type >= 4) {
        CoreERROR("HAL: Texture: Bad texture type '%s': %i", name.c_str(), static_cast<int>(type));
    }
    switch (type) {
    case HALTEXTURE_2D:
        depth = 1;
        if (!(PowerOfTwo(width) && PowerOfTwo(height)) && (flags & HALUSAGE_AUTOGENMIPMAP)) {
            WARNING("HAL: Texture: autogenmipmap disabled for rect");
            flags &= ~HALUSAGE_AUTOGENMIPMAP;
            levels = 1;  // nothing would fill the lower levels
        }
        break;
    case HALTEXTURE_3D:
        if (flags & HALUSAGE_AUTOGENMIPMAP) {
            WARNING("HAL: Texture: autogenmipmap for 3D textures is not allowed");
            return nullptr;
        }
        break;
    // The height is replaced by the width, so 64x32 becomes 64x64, and depth counts the faces.
    case HALTEXTURE_CUBE:
        if (!(PowerOfTwo(width) && PowerOfTwo(height))) {
            return nullptr;
        }
        height = width;
        depth = kCubeFaces;
        break;
    default:
        if (depth == 0) {
            WARNING("HAL: Texture: texture array size 0.");
            return nullptr;
        }
        break;
    }
    // Comes after the switch, which may have cleared the flag and set one level for a 2D texture;
    // that choice must stand.
    if ((flags & HALUSAGE_AUTOGENMIPMAP) && levels != 0) {
        WARNING("HAL: Texture: levelCount should be 0 (found %i) for autogenmipmap", static_cast<int>(levels));
        levels = 0;
    }
    // Depth-stencil wins over render target. As this runs before the next test, a texture asked
    // for with both keeps its DYNAMIC flag.
    if (flags & HALUSAGE_DEPTHSTENCIL) {
        flags &= ~HALUSAGE_RENDERTARGET;
    }
    if ((flags & HALUSAGE_RENDERTARGET) && (flags & HALUSAGE_DYNAMIC)) {
        flags &= ~HALUSAGE_DYNAMIC;
        WARNING("HAL: Texture: D3D: Clearing DYNAMIC in rendertarget.");
    }
    I_Texture* texture = newTexture(type, levels, width, height, depth, format, flags, sampler);
    if (texture) {
        // Already listed: a search on another thread reads the names under the lock.
        rename(texture, name);
    }
    return texture;
}

// Gives up one reference and deletes the texture with the last one. The caller's pointer is
// cleared either way, even if others still hold the texture. The lock spans the count and the
// delete, so FindSharedTexture can't pick up a texture that is about to go.
void I_TextureManager::DeleteTexture(I_Texture** texture) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    if (!texture || !*texture) {
        return;
    }
    if (--(*texture)->refCount == 0) {
        delete *texture;
    }
    *texture = nullptr;
}

// Takes no reference, so the result may be deleted once the lock is free; FindSharedTexture is the
// counting form. The name is compared as well, since different names can share a hash.
I_Texture* I_TextureManager::FindTexture(const char* name) {
    if (!name) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    I_Texture* newest = nullptr;
    auto [first, last] = m_byName.equal_range(Str_NoCaseHash(name));
    for (auto entry = first; entry != last; ++entry) {
        I_Texture* texture = entry->second;
        if ((!newest || texture->listedOrder > newest->listedOrder) && Str_SameNoCase(texture->name.c_str(), name)) {
            newest = texture;
        }
    }
    return newest;
}

// Index 0 is the newest texture, so a texture's index shifts whenever a newer one is listed or
// removed. A negative index or one past the end gives null.
I_Texture* I_TextureManager::FindTextureByIdx(int n) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    I_Texture* texture = n >= 0 ? head : nullptr;
    for (int i = 0; texture && i < n; ++i) {
        texture = texture->prev;
    }
    return texture;
}

uint32_t I_TextureManager::getNumTextures() {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    return count;
}

// With levels at 0 the data holds only the first level and the chain is built here; otherwise the
// levels must lie one after another in the data, as many as the texture has. Null data gives a
// texture with nothing uploaded.
I_Texture* I_TextureManager::CreateTextureWithData(const void* data, HALFORMAT format, uint32_t flags,
                                                   const HALTexSamplerState& sampler, uint32_t width,
                                                   uint32_t height, uint32_t depth, const String_<char, 32>& name,
                                                   uint32_t levels) {
    depth = std::max(depth, 1u);
    // A block format needs at least one 4x4 block. Widening 2x8 to 4x8 leaves the first level's
    // byte count unchanged, as a partial block is stored whole; only that level is then used.
    if (IsBlockCompressed(format)) {
        if (width < 4) {
            width = 4;
            levels = 1;
        }
        if (height < 4) {
            height = 4;
            levels = 1;
        }
    }
    I_Texture* texture = CreateTexture2(HALTEXTURE_2D, levels, width, height, depth, format, flags, sampler, name);
    if (!texture || !data) {
        return texture;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (levels == 0) {
        const uint32_t bpp = format == HALFMT_R8G8B8A8 ? 4 : 1;
        std::vector<uint8_t> chain(bytes, bytes + size_t(width) * height * bpp);
        // The count comes from the created texture, so the buffer holds exactly the levels
        // uploaded below.
        AppendMipChain(chain, 0, width, height, bpp, texture->levels);
        const uint8_t* level = chain.data();
        for (uint32_t l = 0; l < texture->levels; ++l) {
            const uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
            texture->SetLevelData(l, level, w, h, 1, 6, HALFMT_UNKNOWN);
            level += size_t(w) * h * bpp;
        }
        return texture;
    }
    // The data pointer moves by the stored size of each level. DXT1 at 8x8 steps 32, 8, 8 and 8
    // bytes, because the levels below 4x4 still fill a block.
    for (uint32_t level = 0; level < texture->levels; ++level) {
        uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        uint32_t d = std::max(1u, depth >> level);
        texture->SetLevelData(level, bytes, w, h, d, 6, HALFMT_UNKNOWN);
        bytes += StoredLevelBytes(format, w, h, d);
    }
    return texture;
}

// The text after the last dot decides the path, in any letter case; a name without a dot goes to
// the image path. generateMips has no effect on DDS files, whose levels come from the file.
I_Texture* I_TextureManager::LoadTextureFile(const char* name, const HALTexSamplerState& sampler, bool generateMips,
                                             const TexParameters_t* parameters) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    const char* extension = dot ? dot + 1 : "";
    I_Texture* texture = strcasecmp(extension, "dds") == 0 ? LoadDdsFile(name, sampler, parameters)
                                                            : LoadImageFile(name, sampler, generateMips, parameters);
    if (texture) {
        texture->CreateSamplerState(sampler);
    }
    return texture;
}

I_Texture* I_TextureManager::LoadImageFile(const char* name, const HALTexSamplerState& sampler, bool generateMips,
                                           const TexParameters_t* parameters) {
    uint32_t info[kInfoWords] = {};
    std::unique_ptr<uint8_t[]> pixels = OpenTextureImage(name, info);
    // Zero asks CreateTextureWithData to build the chain, since OpenTextureImage reads only the
    // first level.
    uint32_t levels = generateMips || (parameters && parameters->downsizingAllowed) ? 0 : 1;
    return CreateTextureWithData(pixels.get(), HALFMT_R8G8B8A8, 0, sampler, info[0], info[1], 1, name, levels);
}

I_Texture* I_TextureManager::LoadDdsFile(const char* name, const HALTexSamplerState& sampler,
                                         const TexParameters_t* parameters) {
    // Held until return, so the texture is created with it locked and TextureManagerLock is taken
    // inside it. Code that needs both must take them in this order, or two threads can block each
    // other.
    std::lock_guard<std::recursive_mutex> hold(ImageLock());
    File file;
    file.Open(name);
    if (!file.IsOpen()) {
        CoreERROR("DDS: a call is out of place");
    }
    DDSfile dds(&picBuffSmall, &picBuffBig);
    if (dds.ParseHeader(&file) != 1) {
        CoreERROR("bad dds");
    }
    // Only needStoreMips set to 0 limits the load to the first level; without parameters the
    // file's levels are all read.
    int levels = parameters && parameters->needStoreMips == 0 ? 1 : dds.GetNumMips();
    HALFORMAT format = HalFormatOfImage(dds.GetFormat());
    uint32_t width = static_cast<uint32_t>(dds.GetWd()), height = static_cast<uint32_t>(dds.GetHg());
    std::vector<uint8_t> data;
    for (int level = 0; level < levels; ++level) {
        size_t offset = data.size();
        if (format == HALFMT_UNKNOWN) {
            unsigned bytes = dds.GetStoreSize(level);
            data.resize(offset + bytes);
            dds.ReadStrip(data.data() + offset, static_cast<int>(bytes), level, 0);
        } else {
            data.resize(offset + dds.GetNativeStoreSize(level));
            dds.ReadMip(data.data() + offset, level);
            if (dds.GetFormat() == IMF_BGRA32) {
                // Only the bytes just appended are swapped; swapping the whole buffer each time
                // would turn earlier levels back.
                SwapRedBlue(data.data() + offset, (data.size() - offset) / 4);
            }
        }
    }
    file.Close();
    // Must wait until the loop is over, because the unknown format is what sends each level
    // through ReadStrip.
    if (format == HALFMT_UNKNOWN) {
        format = HALFMT_R8G8B8A8;
    }
    return CreateTextureWithData(data.data(), format, 0, sampler, width, height, 1, name,
                                 static_cast<uint32_t>(levels));
}

// Returns the first level's pixels, owned by the caller, and fills all seven info words.
// Blue-first files are swapped to red first.
std::unique_ptr<uint8_t[]> I_TextureManager::OpenTextureImage(const char* name, uint32_t info[7]) {
    ImageFile image;
    image.Open(name);
    Image_File_Base* reader = image.Reader();
    if (!reader) {
        INTERNAL_ERROR("ImageFile: A call is out of place");
    }
    if (reader->GetTexType() != 0) {
        CoreERROR("Specified texture type is different from file %s", name);
    }
    uint32_t width = static_cast<uint32_t>(image.GetWd()), height = static_cast<uint32_t>(image.GetHg());
    unsigned bytes = image.GetStoreSize(0);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
    image.ReadStrip(pixels.get(), static_cast<int>(bytes), 0, 0);
    if (image.GetPixelOrder() == PixelOrder::BlueFirst) {
        SwapRedBlue(pixels.get(), bytes / 4);
    }
    // The format is taken from the reader before the image it came from is closed.
    uint32_t filled[kInfoWords] = {width, height, 1, 1, 1, 1, static_cast<uint32_t>(reader->GetFormat())};
    std::copy(filled, filled + kInfoWords, info);
    image.Close();
    return pixels;
}

// A missing resource is how CreateD3DTexture's failure shows; the half-made object is deleted and
// the caller gets null.
I_Texture* TTextureManager_D3D11::newTexture(HALTEXTURETYPE type, uint32_t levels, uint32_t width, uint32_t height,
                                             uint32_t depth, HALFORMAT format, uint32_t flags,
                                             const HALTexSamplerState& sampler) {
    auto* texture = new TTexture_D3D11(type);
    texture->CreateD3DTexture(flags, format, levels, width, height, depth, sampler);
    if (!texture->resource) {
        delete texture;
        return nullptr;
    }
    texture->CreateSamplerState(sampler);
    return texture;
}

// Rebuilds the lower levels only for automatic-mip textures marked dirty, so repeated binds cost
// nothing until the mark is set again. The device lock is held while the immediate context is
// used.
void TTextureManager_D3D11::PrepareForSampling(int, I_Texture* texture, int) {
    if (!texture || !texture->mipsDirty || !(texture->flags & HALUSAGE_AUTOGENMIPMAP)) {
        return;
    }
    auto* d3d = static_cast<TTexture_D3D11*>(texture);
    if (d3d->resource && d3d11context.device()) {
        auto hold = d3d11context.deviceLock();
        d3d11context.immediate().generateMips(*d3d->resource, 0);
    }
    texture->mipsDirty = 0;
}

I_TextureManager* CreateTextureManager() {
    if (!context || context->getRenderType() != D3D11context::kRenderType) {
        CoreERROR("%s : Unknown RenderType", "CreateTextureManager");
    }
    delete TexMan;
    TexMan = new TTextureManager_D3D11();
    // Streaming gets three tenths of the adapter's memory plus a tenth of that: 8192 MiB gives
    // 2457, then 2702. The default of 300 becomes 330. Clamping at zero keeps a negative size from
    // turning into a huge unsigned one.
    uint32_t share = static_cast<uint32_t>(std::max(context->adapterMemoryMiB(), 0)) * 3 / 10;
    g_textureStreamBudgetMiB = (share ? share : kDefaultStreamMiB) * 11 / 10;
    return TexMan;
}

void DeleteTextureManager() {
    delete TexMan;
    TexMan = nullptr;
}

// The srgb field is reduced to 0 or 1; record fields not set here keep their defaults.
HALTexSamplerState SamplerOf(const TexSamplerFields& fields) {
    HALTexSamplerState record;
    record.address = fields.address;
    record.magFilter = fields.magFilter;
    record.minFilter = fields.minFilter;
    record.mipFilter = fields.mipFilter;
    record.maxAnisotropy = fields.maxAnisotropy;
    record.srgb = fields.srgb ? 1 : 0;
    return record;
}

namespace {

// Finding and counting happen under one lock; otherwise another thread could delete the texture
// between the two steps. ReleaseSharedTexture gives the reference back.
I_Texture* FindSharedTexture(const char* name) {
    std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
    I_Texture* texture = TexMan ? TexMan->FindTexture(name) : nullptr;
    if (texture) {
        ++texture->refCount;
    }
    return texture;
}

I_Texture* LoadMaterialTexture(const char* file, const TexParameters_t* parameters) {
    if (!TexMan) {
        return nullptr;
    }
    HALTexSamplerState record = parameters ? SamplerOf(parameters->sampler) : HALTexSamplerState{};
    try {
        // A mip chain is asked for only if the sampler filters between levels. Only thrown C
        // strings are caught below; other exceptions pass to the caller.
        return TexMan->LoadTextureFile(file, record, record.mipFilter != HALTMIPFILTER_NONE, parameters);
    } catch (const char*) {
        return nullptr;  // the error is in the log; a material shows its blank texture instead
    }
}

// The pointer is a copy, so DeleteTexture clears only that; the caller must drop its own.
void ReleaseSharedTexture(I_Texture* texture) {
    if (TexMan) {
        TexMan->DeleteTexture(&texture);
    }
}

}  // namespace

// The hooks look up TexMan when they are called, so they keep working after the manager is
// replaced and need installing only once.
void InstallTextureManagerHooks() {
    g_textureManagerExists = [] { return TexMan != nullptr; };
    matTextureHooks().findTexture = FindSharedTexture;
    matTextureHooks().loadTexture = LoadMaterialTexture;
    matTextureHooks().releaseTexture = ReleaseSharedTexture;
    g_contextHooks.createTextureManager = [] {
        CreateTextureManager();
        // Must come before the budget is set, as g_pTextureCache is used right after. The budget
        // is widened to 64 bits before the shift to bytes, since 4096 MiB would already overflow
        // 32 bits.
        GetRenderQueue();  // the cache, its loader and the job queue live with the render queue
        g_pTextureCache->SetBudget(uint64_t(g_textureStreamBudgetMiB) << 20);
    };
    g_contextHooks.deleteTextureManager = DeleteTextureManager;
    InstallTextureCacheHooks();
    // The void pointer must have been made from an I_Texture pointer and must not be null. The
    // returned address lies inside the texture, so it is valid only while the texture lives; the
    // sampler hook works the same way.
    g_shaderTextureHooks.view = [](void* texture) -> const std::shared_ptr<dornel::platform::gpu::ShaderView>* {
        return &static_cast<TTexture_D3D11*>(static_cast<I_Texture*>(texture))->shaderView;
    };
    g_shaderTextureHooks.sampler = [](void* texture) -> const std::shared_ptr<dornel::platform::gpu::Sampler>* {
        return &static_cast<TTexture_D3D11*>(static_cast<I_Texture*>(texture))->sampler;
    };
    g_shaderTextureHooks.size = [](void* texture, float out[3]) {
        auto* t = static_cast<I_Texture*>(texture);
        out[0] = static_cast<float>(t->width);
        out[1] = static_cast<float>(t->height);
        out[2] = static_cast<float>(t->depth);
    };
    // A null texture is allowed here, as PrepareForSampling returns early for it.
    g_shaderTextureHooks.prepare = [](void* texture, int stage) {
        if (TexMan) {
            TexMan->PrepareForSampling(0, static_cast<I_Texture*>(texture), stage);
        }
    };
    g_contextHooks.textureManagerResize = [] {
        if (TexMan) {
            TexMan->Resize();
        }
    };
}

}  // namespace corelib
