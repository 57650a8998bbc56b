#pragma once
/// State blocks: the device state objects one pass render state needs, in three variants. Variant 0 is the
/// state as described (with depth comparisons mirrored for the reversed depth range), variant 1 its
/// wireframe form (a rasterizer state only), variant 2 the form for shadow-map passes (no culling, a fixed
/// depth bias, comparisons as written, no colour writes). A null entry of variant 1 or 2 falls back to
/// variant 0's. The objects come from the context's state-object caches; binding skips each object that
/// is already the one bound. When the device goes every block gives its objects back at once and is built
/// again, on the new device, before it is next bound. Render thread only; binding takes the device lock.

#include "platform/gpu/StateObjects.h"

#include <memory>

namespace corelib {

struct MatRenderState_t;

enum StateVariant : int { kStateSolid = 0, kStateWireframe = 1, kStateShadow = 2, kStateVariants = 3 };

/// An abstract state block.
class I_RSData {
public:
    virtual void apply(int variant) = 0;
    virtual void release() = 0;
    virtual void build(const MatRenderState_t* state) = 0;
    /// True once its device objects went with their device: build it again before binding it.
    virtual bool outlived() const { return false; }
    virtual ~I_RSData() = default;
};

class RSData11 : public I_RSData {
public:
    using RasterizerState = dornel::platform::gpu::RasterizerState;
    using DepthStencilState = dornel::platform::gpu::DepthStencilState;
    using BlendState = dornel::platform::gpu::BlendState;

    /// Stencil reference the depth-stencil states are bound with.
    static constexpr uint32_t kStencilReference = 1;
    /// Depth bias and slope of the shadow variant.
    static constexpr int32_t kShadowDepthBias = 4;
    static constexpr float kShadowSlopeBias = 2.0f;

    RSData11();
    ~RSData11() override;
    RSData11(const RSData11&) = delete;
    RSData11& operator=(const RSData11&) = delete;

    /// Binds the variant's three objects (a variant outside 0..2 is a fatal error).
    void apply(int variant) override;
    /// Drops the nine objects.
    void release() override;
    /// Rebuilds the entries from a pass render state; a value outside its enumeration is a fatal error
    /// naming the field and the value.
    void build(const MatRenderState_t* state) override;
    bool outlived() const override { return m_outlived; }
    /// The device goes: every block drops its objects and counts as outlived until it is built again.
    static void ReleaseAllBlocks();

    /// Binds each of the three that differs from the one bound last.
    static void ApplyStates(const std::shared_ptr<RasterizerState>& rasterizer,
                            const std::shared_ptr<DepthStencilState>& depthStencil,
                            const std::shared_ptr<BlendState>& blend);

    std::shared_ptr<RasterizerState> rasterizer[kStateVariants];
    std::shared_ptr<DepthStencilState> depthStencil[kStateVariants];
    std::shared_ptr<BlendState> blend[kStateVariants];

private:
    // Every block is listed, so that a device release reaches those whose owners outlive the device.
    RSData11* m_prev = nullptr;
    RSData11* m_next = nullptr;
    bool m_outlived = false;
};

}  // namespace corelib
