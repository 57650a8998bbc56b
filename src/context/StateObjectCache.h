#pragma once
/// The process's caches of device state objects: one each for rasterizer, depth-stencil and blend states,
/// so that equal descriptions share one object. A lookup prints the whole description (every field, every
/// render target, floats exactly) and files it under the text's fingerprint; entries of one fingerprint are
/// told apart by their text, so two descriptions share an object only when they are equal. The caches only
/// grow while a device exists and are emptied with it.
///
/// Also the three state objects bound last (by address, without references), so that binding an equal
/// object again costs no device call; forgotten at device creation and after every presented frame.
/// Render thread only; no lock.

#include "core/Hash.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/StateObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corelib {

/// One cache entry: the first of the stored objects filed under a fingerprint.
struct StateObjectEntry {
    int first = -1;
};

template <class State>
class StateKindCache {
public:
    using Desc = std::remove_cvref_t<decltype(std::declval<State>().desc())>;

    /// The cached object for a description, made on the device when it is new.
    std::shared_ptr<State> lookup(dornel::platform::gpu::Device& device, const Desc& desc, uint32_t* hits);
    void clear();
    size_t size() const { return m_stored.size(); }

private:
    struct Stored {
        std::string description;
        std::shared_ptr<State> object;
        int next = -1;  ///< the next entry of the same fingerprint
    };
    IHash<StateObjectEntry> m_byKey;
    std::vector<Stored> m_stored;
};

/// The printed whole descriptions the caches key on.
std::string describe(const dornel::platform::gpu::RasterizerDesc& desc);
std::string describe(const dornel::platform::gpu::DepthStencilDesc& desc);
std::string describe(const dornel::platform::gpu::BlendDesc& desc);

class StateObjectCache {
public:
    using RasterizerState = dornel::platform::gpu::RasterizerState;
    using DepthStencilState = dornel::platform::gpu::DepthStencilState;
    using BlendState = dornel::platform::gpu::BlendState;

    std::shared_ptr<RasterizerState> getRasterizerState(dornel::platform::gpu::Device& device,
                                                        const dornel::platform::gpu::RasterizerDesc& desc);
    std::shared_ptr<DepthStencilState> getDepthStencilState(dornel::platform::gpu::Device& device,
                                                            const dornel::platform::gpu::DepthStencilDesc& desc);
    std::shared_ptr<BlendState> getBlendState(dornel::platform::gpu::Device& device,
                                              const dornel::platform::gpu::BlendDesc& desc);
    /// Empties the three caches (the device is going).
    void release();
    /// Lookups answered from a cache, over all three.
    uint32_t hits() const { return m_hits; }
    size_t objectCount() const { return m_rasterizer.size() + m_depthStencil.size() + m_blend.size(); }

    /// The objects bound last; binding skips each that is already bound.
    const RasterizerState* boundRasterizer = nullptr;
    const DepthStencilState* boundDepthStencil = nullptr;
    const BlendState* boundBlend = nullptr;
    void forgetBound() { boundRasterizer = nullptr, boundDepthStencil = nullptr, boundBlend = nullptr; }

private:
    StateKindCache<RasterizerState> m_rasterizer;
    StateKindCache<DepthStencilState> m_depthStencil;
    StateKindCache<BlendState> m_blend;
    uint32_t m_hits = 0;
};

}  // namespace corelib
