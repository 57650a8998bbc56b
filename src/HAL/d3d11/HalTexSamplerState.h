#pragma once
/// The sampler record of a material's texture: addressing, filters, anisotropy and comparison, the sRGB
/// switch, and optionally a complete device sampler description that is then used unchanged.

#include "platform/gpu/Descriptions.h"

#include <cstdint>

namespace corelib {

enum HalTexAddress : uint32_t {
    HALTADDRESS_WRAP = 0,
    HALTADDRESS_CLAMP = 1,
    HALTADDRESS_CLAMPTOEDGE = 2,
    HALTADDRESS_CLAMPTOBORDER = 3,
    HALTADDRESS_MIRROREDREPEAT = 4,
};

enum HalTexFilter : uint32_t {
    HALTFILTER_NEAREST = 0,
    HALTFILTER_LINEAR = 1,
    HALTFILTER_ANISOTROPIC = 2,
    HALTFILTER_PYRAMIDALQUAD = 3,
    HALTFILTER_GAUSSIANQUAD = 4,
};

enum HalTexMipFilter : uint32_t {
    HALTMIPFILTER_NONE = 0,
    HALTMIPFILTER_NEAREST = 1,
    HALTMIPFILTER_LINEAR = 2,
};

struct HALTexSamplerState {
    uint32_t address = HALTADDRESS_WRAP;
    float borderColor[4] = {0, 0, 0, 0};
    uint32_t magFilter = HALTFILTER_LINEAR;
    uint32_t minFilter = HALTFILTER_LINEAR;
    uint32_t mipFilter = HALTMIPFILTER_LINEAR;
    float maxAnisotropy = 1;
    uint32_t comparison = 0;  ///< comparison sampler when > 0
    uint8_t srgb = 0;
    uint8_t hasNative = 0;    ///< `native` is used unchanged when set
    dornel::platform::gpu::SamplerDesc native;
};

}  // namespace corelib
