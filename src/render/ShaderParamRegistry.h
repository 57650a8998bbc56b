#pragma once
/// The one process-wide table of named, typed shader parameters, and the values code sets for them.
///
/// A parameter's id is its registration index: ids are dense from 0 and never reused while the registry
/// lives. Names are case-sensitive and looked up by a 31-bit hash (two names of one hash and type are one
/// parameter); one name may be registered once per type. A parameter may have a provider, a function that
/// answers a pointer to its current global value (for texture types: the texture object), or null.
///
/// Values are pointers set at three levels; a shader receives the first non-null one of level 2, 1, 0:
///  - 0, global: provider results, stored by `UpdateAutoParams` when a program is bound;
///  - 1, object: a material's parameter block, pointing into the block (`ShaderParamBlock`);
///  - 2, temporary: values for one draw. Values of number types are copied into an arena at once, so the
///    caller may reuse its buffer; the render queue clears the level after every draw.
/// Level 0 and 1 values point into their owners' storage and stay valid until the level is cleared; a
/// block that is released or changes size clears level 1 when it is the level's source. Each level
/// records, per id, the element count given with the value (0: none, the registered count applies) and
/// the bytes the value really holds, so that a constant buffer is filled by one plain copy
/// (`GetValueForCopy`). Byte sizes follow `ShaderParamBytes`: arrays lie as a constant buffer holds them.
///
/// The value store starts with room for 1024 ids and a 262,144-byte arena and grows beyond both; a value
/// handed out never moves, and once grown a steady frame allocates nothing. The render type of every
/// context here is 2, so resource views stay resource views.
///
/// Setting a value at level 2 with the registered count, reading or copying a value for a constant buffer and
/// the clear of level 2 after a draw are inline: a draw's parameters cost a few loads and stores and the two
/// copies (into the arena, out to the buffer), with no call; everything else, and
/// every case those paths do not take (a first arena block, a full block, a count, a bad id), goes to the
/// checked out-of-line form. A clear moves the level's generation on instead of visiting its values.
///
/// Render thread only; nothing is locked (texture references change their counts under the object lock).
/// A wrong id or level, a null name or a bad type is an internal error naming the value.

#include "render/ShaderParamTypes.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace corelib {

namespace shader_param_detail {

inline constexpr int kLevels = 3;
inline constexpr int kDrawLevel = 2;  ///< the temporary level

/// One id's values at the three levels, with what setting and reading them need of its descriptor. A
/// level's value, count and held bytes count only while the level's generation is the registry's. The
/// generation and the count of a level share one word (`stampOf`), so that a draw's first value for an id
/// makes both current with one store and a copy checks both with one compare.
struct IdValues {
    const void* value[kLevels];
    uint64_t stamp[kLevels];  ///< the level's generation and recorded element count (0: none)
    uint32_t held[kLevels];   ///< bytes behind the value; at level 2 only while a count is recorded
    uint32_t bytes;           ///< the registered count's size
    int8_t type;
    bool texture;  ///< a texture type: values are the texture objects
};

/// A level's stamp: its generation above its recorded element count.
inline constexpr uint64_t stampOf(uint16_t generation, uint32_t count) {
    return uint64_t{generation} << 32 | count;
}
inline constexpr uint16_t stampGeneration(uint64_t stamp) {
    return static_cast<uint16_t>(stamp >> 32);
}
inline constexpr uint32_t stampCount(uint64_t stamp) {
    return static_cast<uint32_t>(stamp);
}

/// What the inline paths read and write; the registry's code keeps it, nothing else touches it.
struct ValueStore {
    IdValues* values = nullptr;
    uint32_t ids = 0;
    uint16_t generation[kLevels] = {1, 1, 1};
    uint8_t* arena = nullptr;  ///< the arena block being filled, its fill and size
    uint32_t arenaFill = 0;
    uint32_t arenaSize = 0;
    uint32_t arenaBlock = 0;  ///< its index among the arena's blocks
};
extern ValueStore g_values;

// Inlined into a caller that passes a short array for an id the compiler cannot see, the fixed sizes below
// look like over-reads or over-writes of that array; the id's sizes decide, as for any value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
/// The bytes behind a current level's value. At level 2 a value set without a count since the draw began
/// holds the registered size (every such value is), so only a counted one keeps its size in the record.
inline uint32_t heldBytes(const IdValues& values, int level, uint32_t count) {
    return level == kDrawLevel && count == 0 ? values.bytes : values.held[level];
}

/// A value's bytes, with the sizes of single values copied in place instead of by a library call.
inline void copyValue(uint8_t* to, const void* from, uint32_t bytes) {
    // Most values are one register (float4), then matrices and single numbers: test in that order.
    if (bytes == 16) {
        std::memcpy(to, from, 16);
        return;
    }
    switch (bytes) {
        case 4:
            std::memcpy(to, from, 4);
            return;
        case 8:
            std::memcpy(to, from, 8);
            return;
        case 12:
            std::memcpy(to, from, 12);
            return;
        case 64:
            std::memcpy(to, from, 64);
            return;
        default:
            std::memcpy(to, from, bytes);
            return;
    }
}
#pragma GCC diagnostic pop

}  // namespace shader_param_detail

/// Answers a pointer to a parameter's current global value, or null.
using ShaderParamProvider = const void* (*)();

/// One registered parameter.
struct ShaderParamDesc {
    uint32_t nameOffset;  ///< where the name starts in the name store
    uint32_t hash;        ///< Finger_StrInt of the name with bit 31 cleared
    int32_t type;         ///< halShaderParameterType2
    ShaderParamProvider provider;
    uint32_t count;  ///< registered number of elements, at least 1
    uint32_t bytes;  ///< ShaderParamBytes of the type and the registered count
};

/// The registry ids a bound shader uses: its own-parameter buffer's variables, its resources, and the
/// variables of its other constant buffers.
struct ShaderParamIds {
    std::span<const int32_t> own;
    std::span<const int32_t> resources;
    std::span<const int32_t> others;
};

class ShaderParamRegistry {
public:
    enum Level : int { kGlobalLevel = 0, kObjectLevel = 1, kTemporaryLevel = 2 };
    static constexpr int kLevels = 3;
    static constexpr uint32_t kInitialIds = 1024;
    static constexpr uint32_t kArenaBytes = 262144;
    /// The id count after the built-in parameters.
    static constexpr int kBuiltInCount = 108;

    /// Appends a parameter and answers its id. A name already registered with this type (or of the same
    /// hash) is the internal error "Similar parameter names: '%s'". A count of 0 registers 1.
    static int Register(const char* name, int type, ShaderParamProvider provider, unsigned count);
    /// The first id in id order with the name's hash and the type (N_HAL_SHADER_PARAMETER_TYPES: any), or -1.
    static int FindByName(const char* name, int type);
    /// The same comparing the names themselves without regard to case.
    static int FindByNameNoCase(const char* name, int type);

    /// Number of registered parameters.
    static int GetCount();
    static const ShaderParamDesc& GetDesc(int id);
    static const char* GetName(const ShaderParamDesc& desc);
    static const char* GetName(uint32_t nameOffset);

    /// Stores value at a level. count 0 means the registered count and leaves the level's recorded count
    /// as it was; another count is recorded. At level 2 a number value of ShaderParamBytes(type, count)
    /// bytes is copied into the arena.
    static inline void SetValue(int level, int id, const void* value, unsigned count);
    /// Stores a pointer at level 0 or 1 that holds heldBytes (a block's single element), recording no count.
    static void SetHeldValue(int level, int id, const void* value, uint32_t heldBytes);
    /// The effective value; writes its byte size to bytes only when its level recorded a count.
    static const void* GetValue(int id, unsigned* bytes);
    /// The effective value and, in copyBytes, how much of it goes into a variable of declaredBytes: the
    /// recorded count's size (else declaredBytes), no more than the variable and the value hold.
    static inline const void* GetValueForCopy(int id, uint32_t declaredBytes, uint32_t* copyBytes);
    /// GetValueForCopy's bytes copied to to, the sizes of single values in place; answers how many (0: no value).
    static inline uint32_t CopyValueTo(int id, uint32_t declaredBytes, uint8_t* to);
    /// The value at one level, or null.
    static const void* GetLevelValue(int level, int id);
    /// The count recorded at one level (0: none).
    static uint32_t GetLevelCount(int level, int id);

    /// Clears a level's values and counts; level 2 also empties the arena, level 0 the used flags.
    static inline void ClearLevel(int level);
    /// Level 1 now points into source (a parameter block).
    static void SetObjectLevelSource(const void* source);
    /// Clears level 1 when source is what it points into.
    static void ReleaseObjectLevel(const void* source);

    static bool IsUsed(int id);
    /// SetValue at level 2 when the bound program uses id; answers whether it did.
    static bool SetValueIfUsed(int id, const void* value, unsigned count);
    /// For the own variables and the resources: the provider's result (null without one) becomes the
    /// level-0 value and the id is used. For the other buffers' variables: the id is used.
    static void UpdateAutoParams(const ShaderParamIds& shader);

    /// Bytes in use in the arena.
    static uint32_t ArenaFill();

    /// Registers the 38 per-object parameters (ids 0 to 37) and the global ones (ids 38 to 107), once for
    /// the life of the registry; later calls do nothing.
    static void RegisterPersonalParams();
    /// Whether RegisterPersonalParams has registered them.
    static bool HasBuiltIns();
    /// The end of RegisterPersonalParams: records it and trims the descriptor array to its count.
    static void MarkBuiltInsRegistered();

    /// Empties the registry and frees its memory; it can be used again afterwards.
    static void Destroy();

private:
    static void setValueChecked(int level, int id, const void* value, unsigned count);
    static const void* getValueForCopyChecked(int id, uint32_t declaredBytes, uint32_t* copyBytes);
    static uint32_t copyValueToChecked(int id, uint32_t declaredBytes, uint8_t* to);
    static void clearLevelChecked(int level);
};

inline void ShaderParamRegistry::SetValue(int level, int id, const void* value, unsigned count) {
    using namespace shader_param_detail;
    ValueStore& store = g_values;
    // Read once: the stores below could otherwise be taken to change the store.
    IdValues* const values = store.values;
    const uint32_t fill = store.arenaFill;
    const uint16_t generation = store.generation[kTemporaryLevel];
    if (level != kTemporaryLevel || count != 0 || static_cast<uint32_t>(id) >= store.ids) {
        setValueChecked(level, id, value, count);
        return;
    }
    IdValues& target = values[id];
    const uint64_t stamp = target.stamp[kTemporaryLevel];
    const uint64_t fresh = stampOf(generation, 0);
    const uint32_t bytes = target.bytes;
    const bool copies = value && !target.texture;
    // A count recorded in this draw stays, and with it the held size only the checked form keeps.
    const bool counted = stamp != fresh && stampGeneration(stamp) == generation;
    if (counted || (copies && store.arenaSize - fill < bytes)) {
        setValueChecked(level, id, value, count);
        return;
    }
    target.stamp[kTemporaryLevel] = fresh;
    if (copies) {
        uint8_t* copy = store.arena + fill;
        store.arenaFill = fill + bytes;
        copyValue(copy, value, bytes);
        value = copy;
    }
    target.value[kTemporaryLevel] = value;
}

inline const void* ShaderParamRegistry::GetValueForCopy(int id, uint32_t declaredBytes, uint32_t* copyBytes) {
    using namespace shader_param_detail;
    const ValueStore& store = g_values;
    if (static_cast<uint32_t>(id) >= store.ids) {
        return getValueForCopyChecked(id, declaredBytes, copyBytes);
    }
    const IdValues& source = store.values[id];
    auto current = [&](int level) {
        return source.value[level] && stampGeneration(source.stamp[level]) == store.generation[level];
    };
    const int level = current(kTemporaryLevel) ? kTemporaryLevel
                      : current(kObjectLevel)  ? kObjectLevel
                      : current(kGlobalLevel)  ? kGlobalLevel
                                               : -1;
    if (level < 0) {
        *copyBytes = 0;
        return nullptr;
    }
    uint32_t bytes = declaredBytes;
    const uint32_t count = stampCount(source.stamp[level]);
    if (count != 0) {
        const uint32_t counted = ShaderParamBytes(source.type, count);
        bytes = counted < bytes ? counted : bytes;
    }
    const uint32_t held = heldBytes(source, level, count);
    *copyBytes = held < bytes ? held : bytes;
    return source.value[level];
}

inline uint32_t ShaderParamRegistry::CopyValueTo(int id, uint32_t declaredBytes, uint8_t* to) {
    using namespace shader_param_detail;
    const ValueStore& store = g_values;
    // A draw's own value without a count, the usual case, in one compare; every other goes the whole way.
    if (static_cast<uint32_t>(id) < store.ids) {
        const IdValues& source = store.values[id];
        const void* value = source.value[kTemporaryLevel];
        if (value && source.stamp[kTemporaryLevel] == stampOf(store.generation[kTemporaryLevel], 0)) {
            const uint32_t bytes = source.bytes < declaredBytes ? source.bytes : declaredBytes;
            copyValue(to, value, bytes);
            return bytes;
        }
    }
    return copyValueToChecked(id, declaredBytes, to);
}

inline void ShaderParamRegistry::ClearLevel(int level) {
    using namespace shader_param_detail;
    ValueStore& store = g_values;
    // The clear after every draw: a new generation and an empty first arena block.
    if (level == kTemporaryLevel && store.arenaBlock == 0 && store.generation[kTemporaryLevel] != UINT16_MAX) {
        ++store.generation[kTemporaryLevel];
        store.arenaFill = 0;
        return;
    }
    clearLevelChecked(level);
}

}  // namespace corelib
