// Material parameter blocks: parsing, lookups, the sRGB rewrite of texture names, references and binding.
#include "render/ShaderParamBlock.h"

#include "core/Error.h"
#include "core/GObj.h"
#include "file/SectValueReader.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

// Must exceed kMaxValueText plus its terminator, because ParseValue copies an unchanged value into
// a buffer of this size with strcpy.
constexpr int kRewriteBuffer = 512;
constexpr int kAnyType = -1;
constexpr const char* kRewriteItem = "error";
constexpr const char* kSrgbOption = "SRGB";
constexpr const char* kDiffuseParam = "diffuseTexture";

// The block's callers pass a negative number for "any type", while the registry expects
// N_HAL_SHADER_PARAMETER_TYPES for that and treats a negative type as an internal error.
int registryType(int type) {
    return type < 0 ? N_HAL_SHADER_PARAMETER_TYPES : type;
}

bool wantsSrgb(const char* name, int type) {
    return IsTextureParamType(type) &&
           (Str_WildMatchNoCase(name, "*diffuse*") || Str_WildMatchNoCase(name, "*overlay*"));
}

/// T1, a space, T2 with "SRGB" behind it, then a space and each further value.
void rewriteForSrgb(const char* text, char* out) {
    // Works on a copy, so the caller's const text is not handed to the reader. The first GetString
    // call starts on this copy and the calls with null go on from there. "rock.dds wrap 2" becomes
    // "rock.dds wrapSRGB 2".
    char source[ShaderParamBlock::kMaxValueText + 1];
    std::strncpy(source, text, sizeof source - 1);
    source[sizeof source - 1] = 0;
    SectValueReader reader;
    out[0] = 0;
    Str_AddSafe(out, reader.GetString(kRewriteItem, source), kRewriteBuffer);
    Str_AddSafe(out, " ", kRewriteBuffer);
    Str_AddSafe(out, reader.GetString(kRewriteItem, nullptr), kRewriteBuffer);
    Str_AddSafe(out, kSrgbOption, kRewriteBuffer);
    while (reader.HasValue(nullptr)) {
        Str_AddSafe(out, " ", kRewriteBuffer);
        Str_AddSafe(out, reader.GetString(kRewriteItem, nullptr), kRewriteBuffer);
    }
}

}  // namespace

ShaderParamBlock::ShaderParamBlock(const ShaderParamBlock& other)
    : m_ids(other.m_ids), m_offsets(other.m_offsets), m_textureOffsets(other.m_textureOffsets),
      m_bytes(other.m_bytes) {
    // The copied bytes hold the same texture pointers as the source block, so each needs a
    // reference of its own before either block releases.
    addTextureReferences();
}

ShaderParamBlock& ShaderParamBlock::operator=(const ShaderParamBlock& other) {
    // Without this test a self-assignment would null its own textures in ReleaseAll and then copy
    // the nulls. The old references are given back first, while the old offsets still say where
    // they are.
    if (this != &other) {
        ReleaseAll();
        forgetObjectLevel();
        m_ids = other.m_ids;
        m_offsets = other.m_offsets;
        m_textureOffsets = other.m_textureOffsets;
        m_bytes = other.m_bytes;
        addTextureReferences();
    }
    return *this;
}

ShaderParamBlock::~ShaderParamBlock() {
    ReleaseAll();
}

void ShaderParamBlock::forgetObjectLevel() const {
    ShaderParamRegistry::ReleaseObjectLevel(this);
}

// Values are packed without alignment, so the pointer is copied out bytewise; reading it through a
// cast could be a misaligned access.
GObj* ShaderParamBlock::textureAt(unsigned offset) const {
    GObj* texture = nullptr;
    std::memcpy(&texture, m_bytes.data() + offset, sizeof texture);
    return texture;
}

void ShaderParamBlock::addTextureReferences() {
    for (uint32_t offset : m_textureOffsets) {
        if (GObj* texture = textureAt(offset)) {
            texture->Link();
        }
    }
}

// Appends to the lists without looking for an earlier entry of the same id; lookups then find the
// first one.
void ShaderParamBlock::Add(const char* name, int type, char* text, FObj* owner) {
    if (!name || !IsValidParamType(type)) {
        CoreERROR("shader parameter '%s' has bad type %i", name ? name : "(null)", type);
    }
    int id = ShaderParamRegistry::FindByName(name, type);
    if (id < 0) {
        id = ShaderParamRegistry::Register(name, type, nullptr, 1);
    } else if (ShaderParamRegistry::GetDesc(id).type != type) {
        CoreERROR("shader parameter type mismatch: '%s'", name);
    }
    const ShaderParamTypeInfo& info = ShaderParamTypeInfo::of(type);
    // The parser writes into an aligned, zeroed buffer, since the packed slot may not be aligned
    // for the type. The lists change after it has returned, so they stay in step while it runs.
    alignas(16) uint8_t element[64] = {};
    info.parse(owner, text, element);
    forgetObjectLevel();  // the value bytes may move
    // The size before the append is the new value's offset: after a first value of 12 bytes, the
    // second one starts at 12.
    auto offset = static_cast<uint32_t>(m_bytes.size());
    m_ids.push_back(static_cast<uint32_t>(id));
    m_offsets.push_back(offset);
    if (IsTextureParamType(type)) {
        m_textureOffsets.push_back(offset);
    }
    m_bytes.append(element, info.size);
}

// A negative id, which is how the registry reports an unknown name, passes straight through to -1,
// so `find` needs no test of its own.
int ShaderParamBlock::indexOfId(int id) const {
    for (uint32_t i = 0; id >= 0 && i < m_ids.size(); ++i) {
        if (m_ids[i] == static_cast<uint32_t>(id)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ShaderParamBlock::find(const char* name, int type) const {
    if (!name) {
        return -1;
    }
    // The second lookup also runs when the registry knows the exact name but this block does not
    // hold that id, for example when the block's entry is spelled in another case.
    int index = indexOfId(ShaderParamRegistry::FindByName(name, registryType(type)));
    if (index < 0) {
        index = indexOfId(ShaderParamRegistry::FindByNameNoCase(name, registryType(type)));
    }
    return index;
}

// The type comes from the registry entry and not from the caller, so the new value has the same
// size as the old one and fits its slot.
int ShaderParamBlock::ParseValue(const char* name, const char* text, FObj* owner) {
    int index = find(name, kAnyType);
    if (index < 0) {
        return 0;
    }
    // A null text takes the same error path. The limit also bounds the strcpy below: at most 256
    // of the buffer's 512 bytes are used.
    if (!text || std::strlen(text) > static_cast<size_t>(kMaxValueText)) {
        CoreERROR("meshmat: value for param '%s' is too long: '%s'", name, text ? text : "(null)");
    }
    int type = ShaderParamRegistry::GetDesc(static_cast<int>(m_ids[static_cast<unsigned>(index)])).type;
    const ShaderParamTypeInfo& info = ShaderParamTypeInfo::of(type);
    char buffer[kRewriteBuffer];
    if (wantsSrgb(name, type)) {
        rewriteForSrgb(text, buffer);
    } else {
        std::strcpy(buffer, text);
    }
    // Types with a release function hold something in their slot, which has to be given back
    // before the slot is overwritten.
    if (info.release) {
        info.release(valueAt(index));
    }
    alignas(16) uint8_t element[64] = {};
    info.parse(owner, buffer, element);
    // The value is replaced in place, so no offset changes and level 1 pointers to number values
    // in this block stay valid and see the new number.
    std::memcpy(valueAt(index), element, info.size);
    return 1;
}

// The pointer leads into the packed bytes: it may be unaligned, and the next Add can move it.
void* ShaderParamBlock::FindValue(const char* name, int type) {
    int index = find(name, type);
    return index < 0 ? nullptr : valueAt(index);
}

// For an index outside the block id is left unwritten, so a caller must look at the result first.
void* ShaderParamBlock::GetValueAt(int index, unsigned* id) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    if (id) {
        *id = m_ids[static_cast<unsigned>(index)];
    }
    return valueAt(index);
}

int ShaderParamBlock::SetDiffuseTexture(GObj* texture) {
    int index = find(kDiffuseParam, kAnyType);
    if (index < 0) {
        return 0;
    }
    int type = ShaderParamRegistry::GetDesc(static_cast<int>(m_ids[static_cast<unsigned>(index)])).type;
    // The name was looked up for any type, and writing a pointer over a number value would damage
    // the block.
    if (!IsTextureParamType(type)) {
        return 0;
    }
    uint8_t* slot = valueAt(index);
    GObj* old = textureAt(m_offsets[static_cast<unsigned>(index)]);
    if (old == texture) {
        return 1;
    }
    // The new texture is linked and stored before the old one is unlinked, so the slot does not
    // refer to a texture that has lost its reference.
    if (texture) {
        texture->Link();
    }
    std::memcpy(slot, &texture, sizeof texture);
    GObj::UnlinkB(old);
    return 1;
}

void ShaderParamBlock::RequestMipLevels(float mipBias) {
    if (mipBias < 0.0f || !textureRefHooks().requestMip) {
        return;
    }
    // With a quality skip of 1 and a bias of 0.5 each texture is asked for level 1.5.
    float level = static_cast<float>(renderManagerSettings().TextureQualitySkip()) + mipBias;
    for (uint32_t offset : m_textureOffsets) {
        if (GObj* texture = textureAt(offset)) {
            textureRefHooks().requestMip(texture, level);
        }
    }
}

void ShaderParamBlock::ReleaseAll() {
    // Level 1 is cleared first, so the registry does not go on pointing at textures that may
    // vanish with their last reference. Each slot is set to null before its unlink, which lets
    // ReleaseAll run again, as Clear followed by the destructor does, without dropping a reference
    // twice.
    forgetObjectLevel();
    GObj* none = nullptr;
    for (uint32_t offset : m_textureOffsets) {
        GObj* texture = textureAt(offset);
        std::memcpy(m_bytes.data() + offset, &none, sizeof none);
        GObj::UnlinkB(texture);
    }
}

void ShaderParamBlock::Clear() {
    // Has to come before the lists are emptied, because the texture offsets are what finds the
    // references.
    ReleaseAll();
    m_ids.clear();
    m_offsets.clear();
    m_textureOffsets.clear();
    m_bytes.clear();
}

// Numbers are bound as pointers into m_bytes and textures as the texture pointer itself. The block
// must therefore stay alive and unmoved while it is the source of level 1.
bool ShaderParamBlock::Bind(float mipBias) {
    ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kObjectLevel);
    bool anyNumber = false;
    for (uint32_t i = 0; i < m_ids.size(); ++i) {
        int id = static_cast<int>(m_ids[i]);
        int type = ShaderParamRegistry::GetDesc(id).type;
        if (IsTextureParamType(type)) {
            GObj* reference = textureAt(m_offsets[i]);
            void* texture = reference;
            // Without the hook, or for a null reference, the stored pointer is bound as it is.
            if (reference && textureRefHooks().choose) {
                texture = textureRefHooks().choose(reference, mipBias);
            }
            ShaderParamRegistry::SetHeldValue(ShaderParamRegistry::kObjectLevel, id, texture,
                                              ShaderParamTypeInfo::of(type).size);
        } else {
            ShaderParamRegistry::SetHeldValue(ShaderParamRegistry::kObjectLevel, id, valueAt(static_cast<int>(i)),
                                              ShaderParamTypeInfo::of(type).size);
            anyNumber = true;
        }
    }
    // Comes last because clearing level 1, done at the top, also forgets the source. From here on
    // this block clears the level by itself when its bytes move or go away.
    ShaderParamRegistry::SetObjectLevelSource(this);
    return anyNumber;
}

}  // namespace corelib
