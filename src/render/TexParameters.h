#pragma once
/// Texture parameters: the `.tep` section file that says how a texture is sampled, which internal format
/// each kind of source image decodes to, and whether the texture streams through the texture cache with its
/// mip levels. A shared file object (class "TexParameters_t", extension "tep"); the texture loaders read its
/// fields. Not reloaded.
///
/// Every value is reset before a load. A missing required key or `[Common]` section, a missing decoding
/// section, or a word outside its table ends the load with false (after the error's log lines). Render
/// thread only.

#include "core/FObj.h"

#include <cstdint>

namespace corelib {

/// The sampler fields a `.tep` file sets, in the device layer's numbering: addressing wrap 0, clamp 1,
/// clamp to edge 2, clamp to border 3, mirrored repeat 4; filters nearest 0, linear 1, anisotropic 2,
/// pyramidal quad 3, gaussian quad 4; mip filters none 0, nearest 1, linear 2.
struct TexSamplerFields {
    TexSamplerFields() { SetDefaults(); }
    /// Wrap, linear magnification, nearest minification, no mips, anisotropy 1, no sRGB.
    void SetDefaults();

    uint32_t address = 0;
    uint32_t magFilter = 1;
    uint32_t minFilter = 0;
    uint32_t mipFilter = 0;
    float maxAnisotropy = 1.0f;
    uint32_t reserved[2] = {0, 0};
    bool srgb = false;
};

/// Source-image kinds, the order of `InternalFormat`.
enum TexDecodingKind : int { kDecodingBW = 0, kDecodingPal = 1, kDecodingColor = 2, kDecodingColorAlpha = 3, kDecodingKinds = 4 };

class TexParameters_t : public FObj {
public:
    TexParameters_t() { SetDefaults(); }

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    GObj* Clone() override { return nullptr; }
    int Load() override;
    int reLoad() override { return 0; }

    /// The values before a load: streamed, downsizing allowed, no border, no load event, formats 0.
    void SetDefaults();
    /// Red in bits 0..7, green 8..15, blue 16..23, alpha 24..31, each clamped to 0..255.
    static uint32_t PackBorderColor(int r, int g, int b, int a);

    int32_t needStoreMips = 1;
    int32_t downsizingAllowed = 1;
    int32_t needClearBorder = 0;
    uint32_t clearBorderColor = 0;
    int32_t raiseLoadEvent = 0;
    int32_t InternalFormat[kDecodingKinds] = {0, 0, 0, 0};
    TexSamplerFields sampler;

private:
    void read();
};

}  // namespace corelib
