#pragma once
/// The per-object parameter record that every drawable object carries: up to seven values of its own
/// (registry ids 0 to 6) that override its material for that object, applied at the temporary level for
/// each draw. A mask bit says which are set; values lie at fixed word offsets after the mask. Id 6,
/// "preparedDiffuseTex", holds a texture object pointer, stored as the pointer itself.
///
/// Also the names of these parameters for the host (`TPersonalParameter`) and of the parameters an effect
/// can change (`EffectParameterName`).

#include <cstdint>

namespace corelib {

/// Per-object parameters the host may set (registry ids 0 to 5).
enum TPersonalParameter : int32_t {
    EPT_AgingKoef = 0,
    EPT_UVOffset = 1,
    EPT_UVOffset2 = 2,
    EPT_MultiplyColor = 3,
    EPT_OverlayColor = 4,
    EPT_GlassParams = 5,
};

/// Parameters of a particle effect that the host may change.
enum EffectParameterName : int32_t {
    ParticlesPerSec = 0,
    EmitterSize = 1,
    N_EffectParameterNames = 2,
};

class PersonalParams {
public:
    /// Ids with a place in the record: 0 to 6.
    static constexpr int kParams = 7;
    static constexpr int kPreparedDiffuseTex = 6;
    static constexpr int kValueWords = 17;

    /// The value of id, or null when its bit is clear or id has no place.
    const void* Get(int id) const;
    /// Sets the bit and copies the value (for id 6 the pointer value itself); ids without a place: nothing.
    void Set(int id, const void* value);
    void Clear() { mask = 0; }
    /// Sets the record's values at the temporary level of the registry (ids 0 to 5 copied with their
    /// registered counts, id 6 as the texture pointer); answers whether any of ids 0 to 5 was set, so that
    /// the caller marks its shaders' parameters as changed. The built-in parameters must be registered.
    bool Apply() const;
    /// Whether any of ids 0 to 5 is set.
    bool HasValues() const { return (mask & kValueMask) != 0; }

    /// The word count of id's value.
    static int WordCount(int id);

    uint32_t mask = 0;
    uint32_t words[kValueWords] = {};

private:
    static constexpr uint32_t kValueMask = 0x3F;
};

}  // namespace corelib
