/*
 * Translates a pass render state into rasterizer, depth-stencil and blend descriptors and keeps
 * the device objects made from them. build checks and renumbers the fields, derives the variants
 * and takes the objects from the context's shared caches, so equal states end up with the same
 * object. apply picks a variant and hands its three objects to ApplyStates, which compares their
 * addresses with those bound last. Blocks link themselves into a list on construction, through
 * which ReleaseAllBlocks empties them when the device goes; build must then run again before
 * apply.
 */
#include "context/RSData11.h"

#include "context/D3D11context.h"
#include "core/Error.h"
#include "render/MatRenderState.h"

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

/// A device-numbered value (first .. first + count - 1) as the platform's enumeration.
template <class E>
E enumOf(int32_t value, int32_t first, int32_t count, const char* field) {
    // With first 1 and count 3, the values 1 to 3 become 0 to 2, while 0 and 4 are reported.
    if (value < first || value >= first + count) {
        CoreERROR("render state: %s %d is not a valid value", field, value);
    }
    return static_cast<E>(value - first);
}

// Values 1 to 11 map in sequence to 0 to 10, while 14 and 15 lie outside that run and are matched
// one by one. 12 and 13 therefore end in enumOf's error.
gpu::BlendFactor blendFactorOf(int32_t value, const char* field) {
    constexpr int32_t kBlendFactorValue = 14, kInvBlendFactorValue = 15;
    if (value == kBlendFactorValue) {
        return gpu::BlendFactor::BlendFactor;
    }
    if (value == kInvBlendFactorValue) {
        return gpu::BlendFactor::InvBlendFactor;
    }
    return enumOf<gpu::BlendFactor>(value, 1, 11, field);
}

gpu::Compare compareOf(int32_t value, const char* field) { return enumOf<gpu::Compare>(value, 1, 8, field); }

/// The comparison for the reversed depth range: less and greater, less-equal and greater-equal swap.
int32_t mirroredComparison(int32_t value) {
    switch (value) {
        case 2: return 5;
        case 4: return 7;
        case 5: return 2;
        case 7: return 4;
        // Values outside the swap pass through, invalid ones too, so compareOf still reports the
        // number as given.
        default: return value;
    }
}

gpu::RasterizerDesc rasterizerOf(const MatRenderState_t& s) {
    gpu::RasterizerDesc d;
    d.wireframe = false;
    d.cull = enumOf<gpu::Cull>(s.CullMode, 1, 3, "cull mode");
    d.frontCounterClockwise = true;
    // Both offsets change sign to suit the reversed depth range. The cast drops the fraction: 1.5
    // becomes -1, and anything below 1 in size becomes 0.
    d.depthBias = static_cast<int32_t>(-s.PolygonOffset[1]);
    d.depthBiasClamp = 0.0f;
    d.slopeScaledDepthBias = -s.PolygonOffset[0];
    d.depthClip = true;
    return d;
}

gpu::DepthStencilDesc depthStencilOf(const MatRenderState_t& s, bool mirrored) {
    gpu::DepthStencilDesc d;
    d.depthTest = s.DepthTestEnable;
    d.depthWrite = s.DepthMask;
    d.depthCompare = compareOf(mirrored ? mirroredComparison(s.DepthFunc) : s.DepthFunc, "depth comparison");
    d.stencil = s.StencilEnable;
    d.stencilReadMask = 0x00;
    d.stencilWriteMask = 0xFF;
    // The stencil fields are checked even with the stencil test off, so they must hold 1 to 8 in
    // either case.
    gpu::StencilOp op = enumOf<gpu::StencilOp>(s.StencilOp, 1, 8, "stencil operation");
    gpu::StencilFace face{op, op, op, compareOf(s.StencilFunc, "stencil comparison")};
    d.front = face;
    d.back = face;
    return d;
}

gpu::BlendDesc blendOf(const MatRenderState_t& s) {
    constexpr int32_t kZeroFactor = 1;
    gpu::BlendDesc d;
    for (int t = 0; t < MatRenderState_t::kTargets; ++t) {
        const MatBlendTarget_t& b = s.blend[t];
        gpu::TargetBlend& out = d.targets[static_cast<size_t>(t)];
        out.op = enumOf<gpu::BlendOp>(b.BlendOp, 1, 5, "blend operation");
        out.opAlpha = enumOf<gpu::BlendOp>(b.BlendOpAlpha, 1, 5, "alpha blend operation");
        out.src = blendFactorOf(b.SrcBlend, "source factor");
        out.dest = blendFactorOf(b.DestBlend, "destination factor");
        out.srcAlpha = blendFactorOf(b.SrcBlendAlpha, "alpha source factor");
        out.destAlpha = blendFactorOf(b.DestBlendAlpha, "alpha destination factor");
        // Blending is on exactly when the colour destination factor is not zero; the alpha factors
        // play no part.
        out.enable = b.DestBlend != kZeroFactor;
        out.writeMask = static_cast<uint8_t>(s.colorMask[t] & gpu::ColorMask::All);
    }
    return d;
}

StateObjectCache& caches() { return d3d11context.stateCaches(); }

/// The newest block; the list is constant-initialised, so blocks of static objects may come and go in any order.
constinit RSData11* g_newestBlock = nullptr;

}  // namespace

RSData11::RSData11() : m_next(g_newestBlock) {
    if (m_next) {
        m_next->m_prev = this;
    }
    g_newestBlock = this;
}

RSData11::~RSData11() {
    // A block with no predecessor is the head of the list, so the head pointer moves on instead.
    if (m_prev) {
        m_prev->m_next = m_next;
    } else {
        g_newestBlock = m_next;
    }
    if (m_next) {
        m_next->m_prev = m_prev;
    }
}

void RSData11::ReleaseAllBlocks() {
    for (RSData11* block = g_newestBlock; block; block = block->m_next) {
        block->release();
        block->m_outlived = true;
    }
}

// Drops this block's references only; the cache holds its own to each object until it is cleared.
void RSData11::release() {
    for (int v = 0; v < kStateVariants; ++v) {
        rasterizer[v].reset();
        depthStencil[v].reset();
        blend[v].reset();
    }
}

void RSData11::build(const MatRenderState_t* s) {
    // Clearing first leaves null each entry that is not filled below, so no object of an earlier
    // state survives, such as a wireframe one when NoWire is now set.
    release();
    m_outlived = false;
    gpu::Device* device = d3d11context.device();
    if (!device) {
        CoreERROR("render state: %s", "no device to build a state block on");
    }
    gpu::RasterizerDesc r = rasterizerOf(*s);
    gpu::DepthStencilDesc ds = depthStencilOf(*s, true);
    gpu::BlendDesc b = blendOf(*s);
    rasterizer[kStateSolid] = caches().getRasterizerState(*device, r);
    if (!s->NoWire) {
        gpu::RasterizerDesc wire = r;
        wire.wireframe = true;
        rasterizer[kStateWireframe] = caches().getRasterizerState(*device, wire);
    }
    gpu::RasterizerDesc shadow = r;
    shadow.wireframe = false;
    shadow.cull = gpu::Cull::None;
    shadow.depthBias = kShadowDepthBias;
    shadow.slopeScaledDepthBias = kShadowSlopeBias;
    rasterizer[kStateShadow] = caches().getRasterizerState(*device, shadow);
    depthStencil[kStateSolid] = caches().getDepthStencilState(*device, ds);
    depthStencil[kStateShadow] = caches().getDepthStencilState(*device, depthStencilOf(*s, false));
    blend[kStateSolid] = caches().getBlendState(*device, b);
    for (gpu::TargetBlend& target : b.targets) {
        target.writeMask = 0;
    }
    blend[kStateShadow] = caches().getBlendState(*device, b);
}

void RSData11::apply(int variant) {
    if (variant < 0 || variant >= kStateVariants) {
        CoreERROR("render state: variant %d is not 0, 1 or 2", variant);
    }
    // Each kind falls back by itself: variant 1 binds the wireframe rasterizer with variant 0's
    // depth-stencil and blend objects.
    auto orSolid = [](const auto& entries, int v) -> const auto& { return entries[v] ? entries[v] : entries[0]; };
    ApplyStates(orSolid(rasterizer, variant), orSolid(depthStencil, variant), orSolid(blend, variant));
}

void RSData11::ApplyStates(const std::shared_ptr<RasterizerState>& r, const std::shared_ptr<DepthStencilState>& ds,
                           const std::shared_ptr<BlendState>& b) {
    if (!d3d11context.device()) {
        return;
    }
    StateObjectCache& bound = caches();
    // Held across comparison and binding, so that the record of bound objects matches what the
    // context received.
    std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
    if (r.get() != bound.boundRasterizer) {
        bound.boundRasterizer = r.get();
        d3d11context.immediate().setRasterizerState(r);
    }
    if (ds.get() != bound.boundDepthStencil) {
        bound.boundDepthStencil = ds.get();
        // The reference is the same for all blocks, so comparing the object alone is enough to
        // skip a call.
        d3d11context.immediate().setDepthStencilState(ds, kStencilReference);
    }
    if (b.get() != bound.boundBlend) {
        bound.boundBlend = b.get();
        // With a constant of 1 in each channel, BlendFactor multiplies by 1 and InvBlendFactor by
        // 0.
        d3d11context.immediate().setBlendState(b, {1.0f, 1.0f, 1.0f, 1.0f});
    }
}

}  // namespace corelib
