// Texture references: names, loading through the texture manager or the texture cache, and binding.
#include "render/MatTexture.h"

#include "core/Error.h"
#include "core/FObjLink.h"
#include "render/ShaderParamTypes.h"
#include "render/TexParameters.h"
#include "render/TextTokens.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

// Turns a texture name into something that can be bound. MakeFullName writes the full name under
// which a reference is looked up; Load parses that name, gets the parameters object it mentions
// and leaves a texture or a cache entry behind. getPTex then answers what to bind, asking the
// cache on each call when there is an entry. The work on textures goes through one shared record
// of hooks, each tested before it is called because it may be unset. A device node lets plain
// textures be dropped and loaded again.
CppClass g_matTextureClass("MatTexture_t");
WrapClass g_matTextureWrap("dornel.core.WFObj");
TFObjLink<MatTexture_t> g_matTextureLink(&g_matTextureClass, nullptr);

MatTextureHooks g_matTextureHooks;

constexpr const char kNamePrefix[] = "{MatTexture_t ";
constexpr const char kLoadPrefix[] = "{MatTexture_t @";
constexpr const char kPaintersBase[] = "$core/painters/a.a";
constexpr int kValueTokens = 4;
// `{MatTexture_t @AsIs stone $$lamp` splits into six tokens: the brace, the class name, the at
// sign, then AsIs (3), stone (4) and $$lamp (5). MakeFullName adds no closing brace, and read
// insists on exactly six.
constexpr int kNameTokens = 6;
constexpr int kMaxNameTokens = 20;
constexpr int kParametersToken = 4;
constexpr int kTextureToken = 5;
constexpr int kParametersPath = 256;

bool isStoredName(const char* word) {
    return word[0] == '$' && word[1] == '$';
}

/// The parameter blocks resolve texture values to shared references.
GObj* resolveReference(FObj* owner, const char* text) {
    String_<char, 256> name;
    // Without an owner only texture names starting with $$ can be resolved, since MakeFullName
    // raises an error for others that lack a base.
    if (!MatTexture_t::MakeFullName(owner ? owner->Name() : nullptr, text, name)) {
        return nullptr;
    }
    return FObj::Get(name.c_str());
}

/// A value that holds some other object (not a texture reference) is bound as it is.
void* chooseTexture(GObj* reference, float mipBias) {
    auto* texture = dynamic_cast<MatTexture_t*>(reference);
    return texture ? static_cast<void*>(MatTexture_t::getPTex(texture, mipBias)) : static_cast<void*>(reference);
}

// Passes the level as given, without the quality skip that getPTex adds, and ignores the texture
// returned. References without a cache entry are left alone.
void requestMip(GObj* reference, float level) {
    auto* texture = dynamic_cast<MatTexture_t*>(reference);
    const MatTextureHooks& hooks = matTextureHooks();
    if (texture && texture->cacheEntry() && hooks.touchCacheEntry) {
        hooks.touchCacheEntry(texture->cacheEntry(), level, hooks.frameCounter ? hooks.frameCounter() : 0);
    }
}

/// The hooks record is constant-initialised, so installing from a static initialiser is order-safe.
struct TextureRefInstaller {
    TextureRefInstaller() { InstallTextureRefHooks(); }
} g_textureRefInstaller;

}  // namespace

MatTextureHooks& matTextureHooks() {
    return g_matTextureHooks;
}

void InstallTextureRefHooks() {
    TextureRefHooks& hooks = textureRefHooks();
    hooks.resolve = resolveReference;
    hooks.choose = chooseTexture;
    hooks.requestMip = requestMip;
}

MatTexture_t::MatTexture_t() {
    m_device.Register();
    // The node keeps a raw pointer to this object, and the static callbacks cast it back, so the
    // object must not move while registered.
    m_device.node().target = this;
    m_device.node().release = &MatTexture_t::releaseDevice;
    m_device.node().restore = &MatTexture_t::restoreDevice;
}

// With noexcept(false) an exception from a release hook can leave the destructor instead of ending
// the program at once.
MatTexture_t::~MatTexture_t() noexcept(false) {
    Release();
}

// Drops only the plain texture. A cache entry stays, and restoreDevice then does not reload. The
// pointer is cleared even without a hook, because restoreDevice loads only when it is null.
void MatTexture_t::releaseDevice(void* self) {
    auto* reference = static_cast<MatTexture_t*>(self);
    const MatTextureHooks& hooks = matTextureHooks();
    if (reference->m_texture && hooks.releaseTexture) {
        hooks.releaseTexture(reference->m_texture);
    }
    reference->m_texture = nullptr;
}

void MatTexture_t::restoreDevice(void* self) {
    auto* reference = static_cast<MatTexture_t*>(self);
    if (!reference->m_texture && !reference->m_cacheEntry) {
        reference->Load();
    }
}

CppClass* MatTexture_t::GetCppClass() const {
    return &g_matTextureClass;
}

WrapClass* MatTexture_t::GetWrapClass() const {
    return &g_matTextureWrap;
}

bool MatTexture_t::MakeFullName(const char* base, const char* text, String_<char, 256>& out) {
    // On failure `out` is left holding just this prefix, since the rest is appended only after the
    // checks have passed.
    out = kNamePrefix;
    TextToken tokens[kValueTokens];
    const int count = SplitTokens(text, kValueTokens, tokens, nullptr);
    if (count != kValueTokens || tokens[0].kind != kTokenAt || tokens[1].kind != kTokenWord ||
        tokens[2].kind != kTokenWord || tokens[3].kind != kTokenWord) {
        WARNING("Bad syntax for MatTexture_t: '%s'", text ? text : "");
        return false;
    }
    const TextToken& textureToken = tokens[3];
    // kMaxValueTexture must not exceed kMaxWord, because the word and its terminator are copied
    // into a buffer of that size.
    if (textureToken.length >= kMaxValueTexture) {
        WARNING("Too big token for MatTexture_t: '%s'", text);
        return false;
    }
    char texture[kMaxWord];
    std::memcpy(texture, text + textureToken.start, static_cast<size_t>(textureToken.length));
    texture[textureToken.length] = '\0';
    char resolved[kMaxWord];
    if (isStoredName(texture)) {
        std::strcpy(resolved, texture);
    } else {
        if (!base) {
            CoreERROR("FObj: bad input parameters in method FObj::MakeFullName");
        }
        bool built = false;
        try {
            built = FObj::MakeFullName(base, texture, resolved, kMaxWord);
        } catch (const char*) {
            // A failure thrown while resolving ends in the same warning as a plain false. The
            // missing base is raised outside this try and does leave the method.
            built = false;
        }
        if (!built) {
            WARNING("Too big token for MatTexture_t: '%s'", text);
            return false;
        }
    }
    // AsIs is written whatever word followed the at sign, so texts that differ only there get the
    // same full name.
    out.append("@AsIs ");
    out.append(text + tokens[2].start, static_cast<unsigned>(tokens[2].length));
    out.append(" ");
    out.append(resolved);
    return true;
}

int MatTexture_t::CopyToken(char* buffer, int size, const TextToken& token, const char* text, bool fatal) {
    // The terminator needs a place too: with size 4, three characters fit and four are refused. A
    // refused token that is not fatal gives an empty string and 0.
    if (token.length >= size) {
        if (fatal) {
            CoreERROR("Too big token for MatTexture_t: '%s'", text);
        }
        WARNING("Too big token for MatTexture_t: '%s'", text);
        if (size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    std::memcpy(buffer, text + token.start, static_cast<size_t>(token.length));
    buffer[token.length] = '\0';
    return token.length;
}

// Clearing both pointers makes a repeated call harmless, which matters because read and the
// destructor both start here.
void MatTexture_t::Release() {
    const MatTextureHooks& hooks = matTextureHooks();
    if (m_texture && hooks.releaseTexture) {
        hooks.releaseTexture(m_texture);
    }
    if (m_cacheEntry && hooks.releaseCacheEntry) {
        hooks.releaseCacheEntry(m_cacheEntry);
    }
    m_texture = nullptr;
    m_cacheEntry = nullptr;
}

int MatTexture_t::Load() {
    try {
        read();
    } catch (...) {
        // Errors raised in read end here as 0, so callers learn of a failure from the result and
        // not from an exception.
        return 0;
    }
    return 1;
}

void MatTexture_t::read() {
    // Comes first, so a bad name or missing parameters leave the reference empty and not with its
    // old texture.
    Release();
    const char* name = Name() ? Name() : "";
    TextToken tokens[kMaxNameTokens];
    const int count = SplitTokens(name, kMaxNameTokens, tokens, nullptr);
    if (std::strncmp(name, kLoadPrefix, sizeof kLoadPrefix - 1) != 0 || count != kNameTokens ||
        tokens[3].kind != kTokenWord || tokens[kParametersToken].kind != kTokenWord ||
        tokens[kTextureToken].kind != kTokenWord) {
        CoreERROR("Bad syntax for MatTexture_t: '%s'", name);
    }
    char parametersWord[kMaxWord];
    char textureWord[kMaxWord];
    CopyToken(parametersWord, kMaxWord, tokens[kParametersToken], name, true);
    CopyToken(textureWord, kMaxWord, tokens[kTextureToken], name, true);

    char parametersFile[kMaxWord];
    Str_CopySafe(parametersFile, parametersWord, kMaxWord);
    Str_AddSafe(parametersFile, ".tep", kMaxWord);
    char parametersPath[kParametersPath];
    FObj* object = nullptr;
    try {
        // Parameter files are resolved against the fixed painters base and not against the owner:
        // `stone` is looked up as stone.tep there.
        if (FObj::MakeFullName(kPaintersBase, parametersFile, parametersPath, kParametersPath)) {
            object = FObj::Get(parametersPath);
        }
    } catch (const char*) {
        object = nullptr;
    }
    auto* parameters = dynamic_cast<TexParameters_t*>(object);
    if (!parameters) {
        // An object of another type has to be given back before the error, because nothing after
        // CoreERROR runs.
        GObj::UnlinkB(object);
        CoreERROR("Can't load texture parameters: %s", parametersFile);
    }
    takeTexture(textureWord, parameters);
    // The parameters stay linked until takeTexture is done, since the hooks are handed the bare
    // pointer.
    parameters->Unlink();
}

void MatTexture_t::takeTexture(const char* textureWord, const TexParameters_t* parameters) {
    const MatTextureHooks& hooks = matTextureHooks();
    // Names starting with $$ are looked up among existing textures, and the parameters play no
    // part.
    if (isStoredName(textureWord)) {
        m_texture = hooks.findTexture ? hooks.findTexture(textureWord) : nullptr;
    } else {
        if (parameters->needStoreMips && hooks.acquireCacheEntry) {
            m_cacheEntry = hooks.acquireCacheEntry(textureWord, parameters, this);
        }
        // Also the fallback when the cache gives no entry, so a reference ends up with a texture
        // or an entry, not both.
        if (!m_cacheEntry && hooks.loadTexture) {
            m_texture = hooks.loadTexture(textureWord, parameters);
        }
    }
    if (!m_texture && !m_cacheEntry) {
        WARNING("Can't load texture %s. Blank texture will be used.", textureWord);
        // This blank is kept and later goes to releaseTexture like a loaded texture, so
        // blankTexture must return one that may be released. getPTex uses peekBlankTexture
        // instead, as it hands the texture out without releasing it.
        m_texture = hooks.blankTexture ? hooks.blankTexture() : nullptr;
    }
}

bool MatTexture_t::WillNotLoad() const {
    const MatTextureHooks& hooks = matTextureHooks();
    // Only a cache entry can report failure; a reference holding the blank texture in m_texture
    // answers false.
    return m_cacheEntry && hooks.cacheEntryFailed && hooks.cacheEntryFailed(m_cacheEntry);
}

I_Texture* MatTexture_t::getPTex(MatTexture_t* reference, float mipBias) {
    if (!reference) {
        return nullptr;
    }
    if (!reference->m_cacheEntry) {
        return reference->m_texture;
    }
    const MatTextureHooks& hooks = matTextureHooks();
    if (!hooks.touchCacheEntry) {
        return nullptr;
    }
    // A quality skip of 2 and a bias of 0.5 ask for level 2.5. Any negative bias becomes exactly
    // -1, and the skip is not added.
    const float level = mipBias >= 0.0f ? static_cast<float>(hooks.qualitySkip ? hooks.qualitySkip() : 0) + mipBias
                                        : -1.0f;
    I_Texture* texture =
        hooks.touchCacheEntry(reference->m_cacheEntry, level, hooks.frameCounter ? hooks.frameCounter() : 0);
    // The cache may have no texture to give yet, so the blank one is bound for this call and the
    // entry is asked again next time.
    if (!texture && hooks.peekBlankTexture) {
        return hooks.peekBlankTexture();
    }
    return texture;
}

}  // namespace corelib
