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
    // `fill` is out of date for the block being filled, whose live count is in g_values; it is
    // written back when the next block is selected. `owned` is false for the static block, which
    // must not be passed to mem_free.
    uint8_t* data;
    uint32_t size;
    uint32_t fill;
    bool owned;
};

alignas(16) uint8_t g_firstArenaBlock[ShaderParamRegistry::kArenaBytes];

using shader_param_detail::g_values;
using shader_param_detail::IdValues;
using shader_param_detail::stampCount;
using shader_param_detail::stampGeneration;
using shader_param_detail::stampOf;
using shader_param_detail::ValueStore;

// descs, values and used run in parallel and are indexed by the parameter id, so an entry must be
// added to all three together.
struct RegistryState {
    ArrayDynamic<ShaderParamDesc> descs;
    ArrayDynamic<char> names;
    ArrayDynamic<IdValues> values;  ///< mirrored in g_values for the inline paths
    ArrayDynamic<uint8_t> used;
    /// The ids whose used flag is set: clearing level 0 touches only these.
    ArrayDynamic<int32_t> usedIds;
    /// The arena's blocks; the fill of the block being filled is g_values.arenaFill.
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

// constinit sets this up at compile time, so static initialisers of other source files can
// register parameters whatever order they run in.
constinit RegistryState g_state;

uint32_t hashOf(const char* name) {
    return Finger_StrInt(name) & kHashMask;
}

bool typeMatches(int descType, int type) {
    return type == N_HAL_SHADER_PARAMETER_TYPES || descType == type;
}

// The negative test comes first, as the cast would otherwise turn -1 into a huge index.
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
    // The upper bound itself is allowed here, because N_HAL_SHADER_PARAMETER_TYPES stands for "any
    // type" in a lookup. Register refuses a bad type through IsValidParamType instead.
    if (type < 0 || type > N_HAL_SHADER_PARAMETER_TYPES) {
        INTERNAL_ERROR("ShaderParamRegistry: bad parameter type %i", type);
    }
}

/// Room for the value store of one more id.
void addValueSlots(const ShaderParamDesc& desc) {
    if (g_state.used.capacity == 0) {
        g_state.values.reserve(ShaderParamRegistry::kInitialIds);
        g_state.used.reserve(ShaderParamRegistry::kInitialIds);
    }
    IdValues values{};
    values.bytes = desc.bytes;
    values.type = static_cast<int8_t>(desc.type);
    values.texture = IsTextureParamType(desc.type);
    g_state.values.push_back(values);
    g_state.used.push_back(0);
    // Set again after each push, because growing the array may have moved it and the inline paths
    // would read the old memory.
    g_values.values = g_state.values.data();
    g_values.ids = g_state.values.size();
}

/// The block being filled becomes the one the inline paths fill.
void selectArenaBlock(uint32_t index) {
    // The caller must have saved the live fill of the block it leaves, since g_values.arenaFill is
    // overwritten here.
    g_state.arenaBlock = index;
    g_values.arenaBlock = index;
    ArenaBlock& block = g_state.arena[index];
    g_values.arena = block.data;
    g_values.arenaFill = block.fill;
    g_values.arenaSize = block.size;
}

/// Place for bytes in the arena: the current block, else the next one that fits, else a new block.
uint8_t* arenaPlace(uint32_t bytes) {
    if (g_state.arena.empty()) {
        // The static block enters the list on the first request, and again on the first one after
        // Destroy.
        g_state.arena.push_back(ArenaBlock{g_firstArenaBlock, ShaderParamRegistry::kArenaBytes, 0, false});
        selectArenaBlock(0);
    }
    // Written as a subtraction because fill does not exceed size, while fill + bytes could wrap.
    // In a block of 1000 bytes with 900 filled, a request for 200 finds 100 left and moves on;
    // those 100 stay unused until the arena is reset. Blocks stay where they are, so values placed
    // earlier keep their addresses.
    while (g_values.arenaSize - g_values.arenaFill < bytes) {
        g_state.arena[g_state.arenaBlock].fill = g_values.arenaFill;
        if (g_state.arenaBlock + 1 >= g_state.arena.size()) {
            // A request larger than a normal block gets a block of its own size, so the loop ends
            // at the latest with a new block.
            uint32_t size = std::max(ShaderParamRegistry::kArenaBytes, bytes);
            auto* data = static_cast<uint8_t*>(mem_alloc(size));
            if (!data) {
                NOT_ENOUGH_MEMORY("ShaderParamRegistry: arena block of %u bytes", size);
            }
            g_state.arena.push_back(ArenaBlock{data, size, 0, true});
        }
        // A block kept from an earlier round may still carry an old fill.
        g_state.arena[g_state.arenaBlock + 1].fill = 0;
        selectArenaBlock(g_state.arenaBlock + 1);
    }
    uint8_t* place = g_values.arena + g_values.arenaFill;
    g_values.arenaFill += bytes;
    return place;
}

// The memory is kept and filled again from the first block, so after some rounds the arena usually
// needs no new allocation. Pointers handed out earlier now lead to bytes that will be overwritten.
void resetArena() {
    for (auto& block : g_state.arena) {
        block.fill = 0;
    }
    if (!g_state.arena.empty()) {
        selectArenaBlock(0);
    }
}

void freeArena() {
    for (auto& block : g_state.arena) {
        if (block.owned) {
            mem_free(block.data);
        }
    }
    // The list and its mirror in g_values are reset together; otherwise the inline paths would go
    // on filling freed memory.
    g_state.arena = ArrayDynamic<ArenaBlock>();
    g_state.arenaBlock = 0;
    g_values.arenaBlock = 0;
    g_values.arena = nullptr;
    g_values.arenaFill = 0;
    g_values.arenaSize = 0;
}

IdValues& valuesOf(int id) {
    return g_state.values[static_cast<uint32_t>(id)];
}

/// The id's record made current at a level: values of an earlier generation are gone.
IdValues& valuesToSet(int level, int id) {
    IdValues& values = valuesOf(id);
    // Clearing a level normally just raises its generation and leaves the records alone. A record
    // last set in generation 7 is out of date once the level is at 8, and it is emptied here when
    // it is next set.
    if (stampGeneration(values.stamp[level]) != g_values.generation[level]) {
        values.stamp[level] = stampOf(g_values.generation[level], 0);
        values.value[level] = nullptr;
        values.held[level] = 0;
    }
    return values;
}

bool isCurrent(const IdValues& values, int level) {
    return stampGeneration(values.stamp[level]) == g_values.generation[level];
}

void markUsed(int id) {
    uint8_t& flag = g_state.used[static_cast<uint32_t>(id)];
    // The flag keeps an id from entering usedIds twice when several shaders share a parameter
    // between two clears.
    if (!flag) {
        flag = 1;
        g_state.usedIds.push_back(id);
    }
}

/// The level that supplies the effective value, or -1.
int effectiveLevel(const IdValues& values) {
    // The temporary level wins over the object level, and that over the global one. A null value
    // counts as not set, so setting null at a higher level uncovers the value below it.
    for (int level = ShaderParamRegistry::kTemporaryLevel; level >= 0; --level) {
        if (values.value[level] && isCurrent(values, level)) {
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
    // The comparison is by hash and type, so one name may be registered again with another type.
    // Two different names whose 31-bit hashes are equal are refused for the same type, which is
    // why FindByName can do without comparing the strings.
    if (FindByName(name, type) >= 0) {
        INTERNAL_ERROR("Similar parameter names: '%s'", name);
    }
    if (count > kMaxShaderParamCount) {
        INTERNAL_ERROR("ShaderParamRegistry: '%s' has %u elements, above %u", name, count, kMaxShaderParamCount);
    }
    // The names lie one after another with their terminators, and a descriptor keeps an offset
    // because the array may move as it grows. Registering "ab" and then "c" gives the offsets 0
    // and 3.
    auto nameOffset = static_cast<uint32_t>(g_state.names.size());
    for (const char* c = name;; ++c) {
        g_state.names.push_back(*c);
        if (*c == 0) {
            break;
        }
    }
    int id = static_cast<int>(g_state.descs.size());
    // A count of 0 is registered as one element, so a parameter is not left with an element count
    // of zero.
    unsigned registered = count ? count : 1u;
    g_state.descs.push_back(
        ShaderParamDesc{nameOffset, hashOf(name), type, provider, registered, ShaderParamBytes(type, registered)});
    addValueSlots(g_state.descs.back());
    return id;
}

// Goes through the descriptors in order of registration, so for "any type" the earliest parameter
// of that name is found.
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
    // Hashes cannot help when case is ignored, so every name of a matching type is compared until
    // one fits.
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
    // The reference lasts until the next Register, which may move the descriptors.
    return g_state.descs[static_cast<uint32_t>(id)];
}

const char* ShaderParamRegistry::GetName(const ShaderParamDesc& desc) {
    return GetName(desc.nameOffset);
}

const char* ShaderParamRegistry::GetName(uint32_t nameOffset) {
    if (nameOffset >= g_state.names.size()) {
        INTERNAL_ERROR("ShaderParamRegistry: bad name offset %u", nameOffset);
    }
    // Like a descriptor reference, the pointer may go stale when another name is registered.
    return g_state.names.data() + nameOffset;
}

// Shared with the inline paths of the header; this file has to keep its pointers and sizes in step
// with g_state.
ValueStore shader_param_detail::g_values;

void ShaderParamRegistry::setValueChecked(int level, int id, const void* value, unsigned count) {
    checkLevel(level);
    checkId(id);
    IdValues& target = valuesToSet(level, id);
    uint32_t bytes = target.bytes;
    // A count of 0 means the registered size. Any other count is kept in the stamp beside the
    // generation, where the getters find it again.
    if (count != 0) {
        bytes = ShaderParamBytes(target.type, count);
        target.stamp[level] = stampOf(g_values.generation[level], count);
    }
    // Temporary numbers are copied into the arena, so the caller's variable may go out of scope
    // right after the call. At the other levels, and for textures at each level, the pointer
    // itself is kept and what it points to must outlive the value.
    if (level == kTemporaryLevel && value && !target.texture) {
        uint8_t* copy = arenaPlace(bytes);
        shader_param_detail::copyValue(copy, value, bytes);
        value = copy;
    }
    target.value[level] = value;
    target.held[level] = bytes;
}

// Records how many bytes really lie behind the pointer, which may be fewer than the parameter was
// registered with, so that a later copy does not read past them.
void ShaderParamRegistry::SetHeldValue(int level, int id, const void* value, uint32_t heldBytes) {
    checkLevel(level);
    checkId(id);
    // This function keeps the caller's pointer, while numbers at the temporary level have to be
    // copies in the arena.
    if (level == kTemporaryLevel) {
        INTERNAL_ERROR("ShaderParamRegistry: SetHeldValue of '%s' at the temporary level",
                       GetName(g_state.descs[static_cast<uint32_t>(id)]));
    }
    IdValues& target = valuesToSet(level, id);
    target.value[level] = value;
    target.held[level] = heldBytes;
}

const void* ShaderParamRegistry::GetValue(int id, unsigned* bytes) {
    checkId(id);
    const IdValues& source = valuesOf(id);
    int level = effectiveLevel(source);
    if (level < 0) {
        return nullptr;
    }
    // bytes is written just when the value was set with a count of its own, so the caller should
    // preset it with the size it assumes otherwise.
    if (stampCount(source.stamp[level]) != 0 && bytes) {
        *bytes = ShaderParamBytes(source.type, stampCount(source.stamp[level]));
    }
    return source.value[level];
}

const void* ShaderParamRegistry::getValueForCopyChecked(int id, uint32_t declaredBytes, uint32_t* copyBytes) {
    checkId(id);
    const IdValues& source = valuesOf(id);
    int level = effectiveLevel(source);
    if (level < 0) {
        *copyBytes = 0;
        return nullptr;
    }
    // The smallest size wins. If the shader declares 64 bytes, the count is worth 48 and 16 are
    // held, 16 are copied.
    uint32_t bytes = declaredBytes;
    const uint32_t count = stampCount(source.stamp[level]);
    if (count != 0) {
        bytes = std::min(bytes, ShaderParamBytes(source.type, count));
    }
    *copyBytes = std::min(bytes, shader_param_detail::heldBytes(source, level, count));
    return source.value[level];
}

// Without an effective value the answer is 0 and the destination keeps its old bytes.
uint32_t ShaderParamRegistry::copyValueToChecked(int id, uint32_t declaredBytes, uint8_t* to) {
    uint32_t bytes = 0;
    const void* value = GetValueForCopy(id, declaredBytes, &bytes);
    if (value) {
        shader_param_detail::copyValue(to, value, bytes);
    }
    return bytes;
}

// Looks at this one level and does not fall through to a lower one, unlike GetValue.
const void* ShaderParamRegistry::GetLevelValue(int level, int id) {
    checkLevel(level);
    checkId(id);
    const IdValues& values = valuesOf(id);
    return isCurrent(values, level) ? values.value[level] : nullptr;
}

// An answer of 0 has two meanings: nothing current at this level, or a value set without a count
// of its own.
uint32_t ShaderParamRegistry::GetLevelCount(int level, int id) {
    checkLevel(level);
    checkId(id);
    const IdValues& values = valuesOf(id);
    return isCurrent(values, level) ? stampCount(values.stamp[level]) : 0;
}

void ShaderParamRegistry::clearLevelChecked(int level) {
    checkLevel(level);
    // Raising the generation makes all records of the level out of date at once, at the same cost
    // for ten parameters or thousands.
    if (++g_values.generation[level] == 0) {  // once in 65,536 clears: no record may keep an old number
        for (IdValues& values : g_state.values) {
            values.stamp[level] = 0;
            values.value[level] = nullptr;
        }
        // Restarts at 1 because the stamps were just set to 0 and would count as current in
        // generation 0.
        g_values.generation[level] = 1;
    }
    // The arena holds the numbers of this level alone, so it can start over as soon as they are
    // out of date.
    if (level == kTemporaryLevel) {
        resetArena();
    }
    // The used flags live as long as the global values: UpdateAutoParams sets both, and both start
    // afresh here.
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

// The address serves as an identity to compare with and is not read through, so the registry needs
// no knowledge of the source's type.
void ShaderParamRegistry::SetObjectLevelSource(const void* source) {
    g_state.objectLevelSource = source;
}

void ShaderParamRegistry::ReleaseObjectLevel(const void* source) {
    // A block that goes away after another one was bound must not wipe the other's values, hence
    // the comparison.
    if (source && g_state.objectLevelSource == source) {
        ClearLevel(kObjectLevel);
    }
}

bool ShaderParamRegistry::IsUsed(int id) {
    checkId(id);
    return g_state.used[static_cast<uint32_t>(id)] != 0;
}

// Skips the arena copy for a parameter that no shader has asked for since level 0 was last
// cleared. False tells the caller that nothing was stored.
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
        // A parameter without a provider is set to null, which the getters treat as having no
        // value at this level. The provider's pointer is kept and not copied, so it must stay
        // valid while the global value is in use.
        SetValue(kGlobalLevel, id, desc.provider ? desc.provider() : nullptr, 0);
        markUsed(id);
    };
    for (int32_t id : shader.own) {
        provide(id);
    }
    for (int32_t id : shader.resources) {
        provide(id);
    }
    // These are marked as used without a global value, which is enough for SetValueIfUsed to
    // accept them.
    for (int32_t id : shader.others) {
        checkId(id);
        markUsed(id);
    }
}

uint32_t ShaderParamRegistry::ArenaFill() {
    uint32_t fill = 0;
    // Stops before the current block, whose live fill is added from g_values; later blocks may
    // hold fills of an earlier round. With 900 bytes in block 0 and 200 so far in block 1 the
    // answer is 1100.
    for (uint32_t i = 0; i < g_state.arena.size() && i < g_state.arenaBlock; ++i) {
        fill += g_state.arena[i].fill;
    }
    return fill + g_values.arenaFill;
}

bool ShaderParamRegistry::HasBuiltIns() {
    return g_state.builtIns;
}

void ShaderParamRegistry::MarkBuiltInsRegistered() {
    g_state.builtIns = true;
    g_state.descs.reserve(g_state.descs.size());
}

// Assigning fresh arrays gives the memory back, where clearing them might keep it. Ids, names and
// descriptor references from before are invalid afterwards, and ids count from 0 again. The mirror
// in g_values is emptied too, so the inline paths do not reach the freed records.
void ShaderParamRegistry::Destroy() {
    freeArena();
    g_state.descs = ArrayDynamic<ShaderParamDesc>();
    g_state.names = ArrayDynamic<char>();
    g_state.values = ArrayDynamic<IdValues>();
    g_values.values = nullptr;
    g_values.ids = 0;
    g_state.used = ArrayDynamic<uint8_t>();
    g_state.usedIds = ArrayDynamic<int32_t>();
    g_state.objectLevelSource = nullptr;
    g_state.builtIns = false;
}

}  // namespace corelib
