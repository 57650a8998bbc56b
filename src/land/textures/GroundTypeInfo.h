#pragma once
/// The answer to "what ground lies here": global texture type, its kind, the sub-type from the texture's
/// sub-type map and a colour. -1 in a field means unknown.

#include <cstdint>

namespace land {

struct GroundTypeInfo {
    static constexpr uint32_t kColour = 0xFF7F7F7F;
    /// Flag bits of the type queries: the sub-type is wanted.
    static constexpr int kWantSubType = 4;
    static constexpr int kWantSubTypeAlso = 8;

    int32_t globalType = -1;
    int32_t kind = -1;
    int32_t subType = -1;
    uint32_t colour = kColour;
};
static_assert(sizeof(GroundTypeInfo) == 16);

/// Where a texture lies on the ground: its repeat scale and offset (offsets in block units).
struct TextureTiling {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

}  // namespace land
