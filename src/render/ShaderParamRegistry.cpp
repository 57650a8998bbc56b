// The shader-parameter registry: descriptors, names, the three value levels and the temporary arena.
#include "render/ShaderParamRegistry.h"

#include "core/Array.h"
#include "core/Error.h"
#include "core/Memory.h"
#include "sfs/Fingerprint.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstring>

namespace corelib {

namespace {

constexpr uint32_t kHashMask = 0x7FFFFFFFu;

/// One block of the temporary arena. The first lives in static storage; later ones are allocated once
/// and kept until Destroy.
struct ArenaBlock {
    uint8_t* data;
    uint32_t size;
    uint32_t fill;
    bool owned;
};

alignas(16) uint8_t g_firstArenaBlock[ShaderParamRegistry::kArenaBytes];

/// Per id and level: the value, the recorded count and the bytes behind the value.
struct LevelSlot {
    const void* value;
    uint32_t count;
    uint32_t held;
    bool listed;  ///< on the level's list of ids set since its last clear
};

struct RegistryState {
    ArrayDynamic<ShaderParamDesc> descs;
    ArrayDynamic<char> names;
    ArrayDynamic<LevelSlot> levels[ShaderParamRegistry::kLevels];
    ArrayDynamic<uint8_t> used;
    /// Per level the ids set since the last clear, and the ids whose used flag is set: a clear touches
    /// only these, so clearing after each draw costs what the draw set, not the registry's size.
    ArrayDynamic<int32_t> listed[ShaderParamRegistry::kLevels];
    ArrayDynamic<int32_t> usedIds;
    ArrayDynamic<ArenaBlock> arena;
    uint32_t arenaBlock = 0;  ///< the block being filled
    const void* objectLevelSource = nullptr;
    bool builtIns = false;

    constexpr RegistryState() = default;
    ~RegistryState() {
        for (auto& block : arena) {
            if (block.owned) {
                mem_free(block.data);
            }
        }
    }
};

constinit RegistryState g_state;

uint32_t hashOf(const char* name) {
    return Finger_StrInt(name) & kHashMask;
}

bool typeMatches(int descType, int type) {
    return type == N_HAL_SHADER_PARAMETER_TYPES || descType == type;
}

void checkId(int id) {
    if (id < 0 || static_cast<uint32_t>(id) >= g_state.descs.size()) {
        INTERNAL_ERROR("ShaderParamRegistry: bad parameter id %i (%u registered)", id, g_state.descs.size());
    }
}

void checkLevel(int level) {
    if (level < 0 || level >= ShaderParamRegistry::kLevels) {
        INTERNAL_ERROR("ShaderParamRegistry: bad level %i", level);
    }
}

void checkFindType(int type) {
    if (type < 0 || type > N_HAL_SHADER_PARAMETER_TYPES) {
        INTERNAL_ERROR("ShaderParamRegistry: bad parameter type %i", type);
    }
}

/// Room for the value store of one more id.
void addValueSlots() {
    if (g_state.used.capacity == 0) {
        for (auto& level : g_state.levels) {
            level.reserve(ShaderParamRegistry::kInitialIds);
        }
        g_state.used.reserve(ShaderParamRegistry::kInitialIds);
    }
    for (auto& level : g_state.levels) {
        level.push_back(LevelSlot{nullptr, 0, 0, false});
    }
    g_state.used.push_back(0);
}

ArenaBlock& currentBlock() {
    if (g_state.arena.empty()) {
        g_state.arena.push_back(ArenaBlock{g_firstArenaBlock, ShaderParamRegistry::kArenaBytes, 0, false});
        g_state.arenaBlock = 0;
    }
    return g_state.arena[g_state.arenaBlock];
}

/// Place for bytes in the arena: the current block, else the next one that fits, else a new block.
uint8_t* arenaPlace(uint32_t bytes) {
    if (!g_state.arena.empty()) {
        ArenaBlock& current = g_state.arena[g_state.arenaBlock];
        if (current.size - current.fill >= bytes) {
            uint8_t* place = current.data + current.fill;
            current.fill += bytes;
            return place;
        }
    }
    ArenaBlock* block = &currentBlock();
    while (block->size - block->fill < bytes) {
        if (g_state.arenaBlock + 1 >= g_state.arena.size()) {
            uint32_t size = std::max(ShaderParamRegistry::kArenaBytes, bytes);
            auto* data = static_cast<uint8_t*>(mem_alloc(size));
            if (!data) {
                NOT_ENOUGH_MEMORY("ShaderParamRegistry: arena block of %u bytes", size);
            }
            g_state.arena.push_back(ArenaBlock{data, size, 0, true});
        }
        ++g_state.arenaBlock;
        block = &g_state.arena[g_state.arenaBlock];
        block->fill = 0;
    }
    uint8_t* place = block->data + block->fill;
    block->fill += bytes;
    return place;
}

void resetArena() {
    for (auto& block : g_state.arena) {
        block.fill = 0;
    }
    g_state.arenaBlock = 0;
}

void freeArena() {
    for (auto& block : g_state.arena) {
        if (block.owned) {
            mem_free(block.data);
        }
    }
    g_state.arena = ArrayDynamic<ArenaBlock>();
    g_state.arenaBlock = 0;
}

LevelSlot& slot(int level, int id) {
    return g_state.levels[level][static_cast<uint32_t>(id)];
}

/// The slot of id at a level, put on the level's list when it is not there yet.
LevelSlot& slotToSet(int level, int id) {
    LevelSlot& target = slot(level, id);
    if (!target.listed) {
        target.listed = true;
        g_state.listed[level].push_back(id);
    }
    return target;
}

void markUsed(int id) {
    uint8_t& flag = g_state.used[static_cast<uint32_t>(id)];
    if (!flag) {
        flag = 1;
        g_state.usedIds.push_back(id);
    }
}

/// The level that supplies the effective value, or -1.
int effectiveLevel(int id) {
    for (int level = ShaderParamRegistry::kTemporaryLevel; level >= 0; --level) {
        if (slot(level, id).value) {
            return level;
        }
    }
    return -1;
}

}  // namespace

int ShaderParamRegistry::Register(const char* name, int type, ShaderParamProvider provider, unsigned count) {
    if (!name) {
        INTERNAL_ERROR("ShaderParamRegistry: Register with a null name");
    }
    if (!IsValidParamType(type)) {
        INTERNAL_ERROR("ShaderParamRegistry: '%s' has bad parameter type %i", name, type);
    }
    if (FindByName(name, type) >= 0) {
        INTERNAL_ERROR("Similar parameter names: '%s'", name);
    }
    if (count > kMaxShaderParamCount) {
        INTERNAL_ERROR("ShaderParamRegistry: '%s' has %u elements, above %u", name, count, kMaxShaderParamCount);
    }
    auto nameOffset = static_cast<uint32_t>(g_state.names.size());
    for (const char* c = name;; ++c) {
        g_state.names.push_back(*c);
        if (*c == 0) {
            break;
        }
    }
    int id = static_cast<int>(g_state.descs.size());
    unsigned registered = count ? count : 1u;
    g_state.descs.push_back(
        ShaderParamDesc{nameOffset, hashOf(name), type, provider, registered, ShaderParamBytes(type, registered)});
    addValueSlots();
    return id;
}

int ShaderParamRegistry::FindByName(const char* name, int type) {
    checkFindType(type);
    if (!name) {
        return -1;
    }
    uint32_t hash = hashOf(name);
    for (uint32_t id = 0; id < g_state.descs.size(); ++id) {
        const ShaderParamDesc& desc = g_state.descs[id];
        if (desc.hash == hash && typeMatches(desc.type, type)) {
            return static_cast<int>(id);
        }
    }
    return -1;
}

int ShaderParamRegistry::FindByNameNoCase(const char* name, int type) {
    checkFindType(type);
    if (!name) {
        return -1;
    }
    for (uint32_t id = 0; id < g_state.descs.size(); ++id) {
        const ShaderParamDesc& desc = g_state.descs[id];
        if (typeMatches(desc.type, type) && Str_SameNoCase(GetName(desc), name)) {
            return static_cast<int>(id);
        }
    }
    return -1;
}

int ShaderParamRegistry::GetCount() {
    return static_cast<int>(g_state.descs.size());
}

const ShaderParamDesc& ShaderParamRegistry::GetDesc(int id) {
    checkId(id);
    return g_state.descs[static_cast<uint32_t>(id)];
}

const char* ShaderParamRegistry::GetName(const ShaderParamDesc& desc) {
    return GetName(desc.nameOffset);
}

const char* ShaderParamRegistry::GetName(uint32_t nameOffset) {
    if (nameOffset >= g_state.names.size()) {
        INTERNAL_ERROR("ShaderParamRegistry: bad name offset %u", nameOffset);
    }
    return g_state.names.data() + nameOffset;
}

void ShaderParamRegistry::SetValue(int level, int id, const void* value, unsigned count) {
    checkLevel(level);
    checkId(id);
    const ShaderParamDesc& desc = g_state.descs[static_cast<uint32_t>(id)];
    uint32_t bytes = count ? ShaderParamBytes(desc.type, count) : desc.bytes;
    LevelSlot& target = slotToSet(level, id);
    if (count != 0) {
        target.count = count;
    }
    if (level == kTemporaryLevel && value && !IsTextureParamType(desc.type)) {
        uint8_t* copy = arenaPlace(bytes);
        std::memcpy(copy, value, bytes);
        value = copy;
    }
    target.value = value;
    target.held = bytes;
}

void ShaderParamRegistry::SetHeldValue(int level, int id, const void* value, uint32_t heldBytes) {
    checkLevel(level);
    checkId(id);
    if (level == kTemporaryLevel) {
        INTERNAL_ERROR("ShaderParamRegistry: SetHeldValue of '%s' at the temporary level",
                       GetName(g_state.descs[static_cast<uint32_t>(id)]));
    }
    LevelSlot& target = slotToSet(level, id);
    target.value = value;
    target.held = heldBytes;
}

const void* ShaderParamRegistry::GetValue(int id, unsigned* bytes) {
    checkId(id);
    int level = effectiveLevel(id);
    if (level < 0) {
        return nullptr;
    }
    const LevelSlot& source = slot(level, id);
    if (source.count != 0 && bytes) {
        *bytes = ShaderParamBytes(g_state.descs[static_cast<uint32_t>(id)].type, source.count);
    }
    return source.value;
}

const void* ShaderParamRegistry::GetValueForCopy(int id, uint32_t declaredBytes, uint32_t* copyBytes) {
    checkId(id);
    int level = effectiveLevel(id);
    if (level < 0) {
        *copyBytes = 0;
        return nullptr;
    }
    const LevelSlot& source = slot(level, id);
    uint32_t bytes = declaredBytes;
    if (source.count != 0) {
        bytes = std::min(bytes, ShaderParamBytes(g_state.descs[static_cast<uint32_t>(id)].type, source.count));
    }
    *copyBytes = std::min(bytes, source.held);
    return source.value;
}

const void* ShaderParamRegistry::GetLevelValue(int level, int id) {
    checkLevel(level);
    checkId(id);
    return slot(level, id).value;
}

uint32_t ShaderParamRegistry::GetLevelCount(int level, int id) {
    checkLevel(level);
    checkId(id);
    return slot(level, id).count;
}

void ShaderParamRegistry::ClearLevel(int level) {
    checkLevel(level);
    for (int32_t id : g_state.listed[level]) {
        slot(level, id) = LevelSlot{nullptr, 0, 0, false};
    }
    g_state.listed[level].clear();
    if (level == kTemporaryLevel) {
        resetArena();
    }
    if (level == kGlobalLevel) {
        for (int32_t id : g_state.usedIds) {
            g_state.used[static_cast<uint32_t>(id)] = 0;
        }
        g_state.usedIds.clear();
    }
    if (level == kObjectLevel) {
        g_state.objectLevelSource = nullptr;
    }
}

void ShaderParamRegistry::SetObjectLevelSource(const void* source) {
    g_state.objectLevelSource = source;
}

void ShaderParamRegistry::ReleaseObjectLevel(const void* source) {
    if (source && g_state.objectLevelSource == source) {
        ClearLevel(kObjectLevel);
    }
}

bool ShaderParamRegistry::IsUsed(int id) {
    checkId(id);
    return g_state.used[static_cast<uint32_t>(id)] != 0;
}

bool ShaderParamRegistry::SetValueIfUsed(int id, const void* value, unsigned count) {
    if (!IsUsed(id)) {
        return false;
    }
    SetValue(kTemporaryLevel, id, value, count);
    return true;
}

void ShaderParamRegistry::UpdateAutoParams(const ShaderParamIds& shader) {
    auto provide = [](int32_t id) {
        checkId(id);
        const ShaderParamDesc& desc = g_state.descs[static_cast<uint32_t>(id)];
        SetValue(kGlobalLevel, id, desc.provider ? desc.provider() : nullptr, 0);
        markUsed(id);
    };
    for (int32_t id : shader.own) {
        provide(id);
    }
    for (int32_t id : shader.resources) {
        provide(id);
    }
    for (int32_t id : shader.others) {
        checkId(id);
        markUsed(id);
    }
}

uint32_t ShaderParamRegistry::ArenaFill() {
    uint32_t fill = 0;
    for (uint32_t i = 0; i < g_state.arena.size() && i <= g_state.arenaBlock; ++i) {
        fill += g_state.arena[i].fill;
    }
    return fill;
}

bool ShaderParamRegistry::HasBuiltIns() {
    return g_state.builtIns;
}

void ShaderParamRegistry::MarkBuiltInsRegistered() {
    g_state.builtIns = true;
    g_state.descs.reserve(g_state.descs.size());
}

void ShaderParamRegistry::Destroy() {
    freeArena();
    g_state.descs = ArrayDynamic<ShaderParamDesc>();
    g_state.names = ArrayDynamic<char>();
    for (auto& level : g_state.levels) {
        level = ArrayDynamic<LevelSlot>();
    }
    g_state.used = ArrayDynamic<uint8_t>();
    for (auto& list : g_state.listed) {
        list = ArrayDynamic<int32_t>();
    }
    g_state.usedIds = ArrayDynamic<int32_t>();
    g_state.objectLevelSource = nullptr;
    g_state.builtIns = false;
}

}  // namespace corelib
