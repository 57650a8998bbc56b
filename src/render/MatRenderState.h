#pragma once
/// The fixed-function state of one draw: blending for eight render targets, depth test and write, a simple
/// stencil set-up, culling, colour write masks and polygon offset, all in the device's numbering (blend
/// factors zero 1 .. inverse destination colour 10, source alpha saturated 11; operations add 1, subtract
/// 2, reverse subtract 3, min 4, max 5; comparisons never 1 .. always 8; stencil operations keep 1 ..;
/// cull none 1, front 2, back 3). A plain value with no virtual operations.
///
/// `Activate` hands the state to the current context, which turns it into a state block (`I_RSData`,
/// owned by the state, built by the device layer) of device objects in three variants: solid, wireframe
/// and shadow. A context that
/// makes no blocks is served with single numbered render states. Mirrored views (bit 0 of the render-pass
/// mode word) exchange front and back culling on both paths; with blocks a second block, built from the
/// exchanged culling, serves them.
///
/// State lines of painter files (`ParseStateParam`) store fields directly; the setters compare, store and
/// mark the state changed only when a value differs, so a state set to the same values is not rebuilt.
/// Render thread only.

#include <cstdint>

namespace corelib {

class SectValueReader;
class I_RSData;

/// Device enumeration values the state uses by name.
enum MatBlendValue : int32_t { kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6 };
enum MatBlendOpValue : int32_t { kBlendOpAdd = 1, kBlendOpMax = 5 };
enum MatCompareValue : int32_t {
    kCompareLess = 2,
    kCompareEqual = 3,
    kCompareLessEqual = 4,
    kCompareGreater = 5,
    kCompareGreaterEqual = 7,
    kCompareAlways = 8
};
enum MatCullValue : int32_t { kCullNone = 1, kCullFront = 2, kCullBack = 3 };

/// The blend description of one render target; each setter answers whether anything differed.
struct MatBlendTarget_t {
    bool SetBlendOp(int32_t op, int32_t opAlpha);
    bool SetColorBlendFunc(int32_t src, int32_t dst);
    bool SetAlphaBlendFunc(int32_t srcAlpha, int32_t dstAlpha);
    bool SetBlendFuncSeparate(int32_t src, int32_t dst, int32_t srcAlpha, int32_t dstAlpha);
    /// Add, one, zero for colour and alpha.
    bool Reset();
    /// (source alpha, inverse source alpha) when on, (one, zero) when off.
    bool EnableBlending(bool on);
    /// A target blends exactly when its destination factor is not zero.
    bool IsBlendEnabled() const { return DestBlend != kBlendZero; }

    int32_t BlendOp = kBlendOpAdd;
    int32_t BlendOpAlpha = kBlendOpAdd;
    int32_t SrcBlend = kBlendOne;
    int32_t DestBlend = kBlendZero;
    int32_t SrcBlendAlpha = kBlendOne;
    int32_t DestBlendAlpha = kBlendZero;
};

struct MatRenderState_t {
    static constexpr int kTargets = 8;
    static constexpr uint8_t kAllChannels = 0x0F;

    MatRenderState_t() { SetDefaults(); }
    MatRenderState_t(const MatRenderState_t&) = delete;
    MatRenderState_t& operator=(const MatRenderState_t&) = delete;
    ~MatRenderState_t();

    /// Every default; marks the state changed.
    void SetDefaults();
    /// The eight blend targets back to add, one, zero; does not mark the state changed.
    void ResetBlendDesc();
    /// Every description field but NoWire; the copy has no state block and is marked changed.
    void CopyFrom(const MatRenderState_t& other);
    /// Applies the state to the current context (nothing without one).
    void Activate();
    /// Reads one state line of a painter pass: its name, then its values, from the reader. Unknown names
    /// are skipped; words outside their table warn and change nothing; missing values are the reader's
    /// fatal errors.
    void ParseStateParam(SectValueReader& reader, char* line);
    /// Destroys the state blocks (the next Activate builds new ones on the current device).
    void ReleaseStateBlocks();

    void EnableBlending(bool on);
    /// srcAlpha is not used: the alpha source is always one.
    void SetBlendFunc(int32_t src, int32_t dst, int32_t srcAlpha, int32_t dstAlpha);
    void SetColorBlendFunc(int32_t src, int32_t dst);
    void SetAlphaBlendFunc(int32_t srcAlpha, int32_t dstAlpha);
    void SetBlendOp(int32_t op, int32_t opAlpha);
    bool EnableZTest(bool on);
    void SetDepthFunc(int32_t func);
    bool SetDepthMask(bool on);
    bool EnableStencil();
    bool SetStencilOp(int32_t op);
    bool SetStencilFuncEqual();
    void SetColorWriteMask(uint8_t mask);
    /// A target of 8 or more is ignored.
    void SetTargetColorWriteMask(int target, uint8_t mask);
    void SetCullMode(int32_t mode);
    bool EnablePolygonOffset();
    bool SetPolygonOffset(float slope, float units);
    void SetNoWire();

    bool IsBlendEnabled() const { return blend[0].IsBlendEnabled(); }
    int32_t GetBlendOp() const { return blend[0].BlendOp; }
    int32_t GetBlendOpAlpha() const { return blend[0].BlendOpAlpha; }
    int32_t GetSrcBlend() const { return blend[0].SrcBlend; }
    int32_t GetDestBlend() const { return blend[0].DestBlend; }
    int32_t GetSrcBlendAlpha() const { return blend[0].SrcBlendAlpha; }
    int32_t GetDestBlendAlpha() const { return blend[0].DestBlendAlpha; }
    bool IsZTestEnabled() const { return DepthTestEnable; }
    bool GetDepthMask() const { return DepthMask; }
    bool IsStencilEnabled() const { return StencilEnable; }
    uint8_t GetColorWriteMask() const { return colorMask[0]; }

    /// The comparison that gives the same result with depth reversed (less <-> greater, less-equal <->
    /// greater-equal); others unchanged.
    static int32_t ReverseDepthFunc(int32_t func);
    /// Whether colour writes are cleared in the shadow pass on the single-state path (true at load).
    static bool shadowColourOff;

    bool changed = true;
    I_RSData* stateBlock = nullptr;  ///< owned; null until first built
    MatBlendTarget_t blend[kTargets];
    bool DepthTestEnable = true;
    int32_t DepthFunc = kCompareLessEqual;
    bool DepthMask = true;
    bool StencilEnable = false;
    int32_t StencilOp = 1;
    int32_t StencilFunc = kCompareAlways;
    uint8_t colorMask[kTargets] = {15, 15, 15, 15, 15, 15, 15, 15};
    bool PolygonOffsetEnable = false;
    float PolygonOffset[2] = {0.0f, 0.0f};  ///< slope factor, constant units
    int32_t CullMode = kCullBack;
    bool sRGBWrite = false;
    bool AlbedoOnly = false;
    bool NoWire = false;
    I_RSData* mirroredBlock = nullptr;  ///< owned; the block with exchanged culling, for mirrored views
    bool mirroredChanged = true;

private:
    int chooseVariant() const;
    bool shadowCondition() const;
    I_RSData* blockFor(bool mirrored);
    void applySingleStates() const;
};

}  // namespace corelib
