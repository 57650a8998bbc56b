#pragma once
/// The fixed-function state of one draw: blending for eight render targets, depth test and write, a simple
/// stencil set-up, culling, colour write masks and polygon offset, all in the device's numbering (blend
/// factors zero 1 .. inverse destination colour 10, source alpha saturated 11, blend factor 14, inverse
/// blend factor 15; operations add 1 .. max 5; comparisons never 1 .. always 8; stencil operations keep 1
/// .. decrement 8; cull none 1, front 2, back 3). A plain value: the device layer turns it into a state
/// block (`I_RSData`) that it owns once built.
///
/// Built here: the fields, the defaults and the state block's ownership. The state-line reader and the
/// setters belong with the materials.

#include <cstdint>

namespace corelib {

class I_RSData;

/// The blend description of one render target.
struct MatBlendTarget_t {
    int32_t BlendOp = 1;
    int32_t BlendOpAlpha = 1;
    int32_t SrcBlend = 2;
    int32_t DestBlend = 1;
    int32_t SrcBlendAlpha = 2;
    int32_t DestBlendAlpha = 1;
};

struct MatRenderState_t {
    static constexpr int kTargets = 8;

    MatRenderState_t() { SetDefaults(); }
    MatRenderState_t(const MatRenderState_t&) = delete;
    MatRenderState_t& operator=(const MatRenderState_t&) = delete;
    ~MatRenderState_t();

    /// Every default of the record; marks the state changed.
    void SetDefaults();
    /// The eight blend targets back to add, one, zero; does not mark the state changed.
    void ResetBlendDesc();

    bool changed = true;
    I_RSData* stateBlock = nullptr;  ///< owned; null until first built
    MatBlendTarget_t blend[kTargets];
    bool DepthTestEnable = true;
    int32_t DepthFunc = 4;
    bool DepthMask = true;
    bool StencilEnable = false;
    int32_t StencilOp = 1;
    int32_t StencilFunc = 8;
    uint8_t colorMask[kTargets] = {15, 15, 15, 15, 15, 15, 15, 15};
    bool PolygonOffsetEnable = false;
    float PolygonOffset[2] = {0.0f, 0.0f};  ///< slope factor, constant units
    int32_t CullMode = 3;
    bool sRGBWrite = false;
    bool AlbedoOnly = false;
    bool NoWire = false;
};

}  // namespace corelib
