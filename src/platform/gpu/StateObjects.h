#pragma once
/// Immutable state objects: sampler, rasterizer, depth-stencil and blend. The device keeps one object for
/// each distinct description, so asking twice for the same description returns the same object.
#include "platform/gpu/Descriptions.h"
#include "platform/shader/ShaderCode.h"

#include <memory>

namespace dornel::platform::gpu {

class Sampler {
public:
    struct Impl;
    explicit Sampler(std::unique_ptr<Impl> impl);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;
    const SamplerDesc& desc() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// A rasterizer, depth-stencil or blend state: its description and a small identity for pipeline keys.
template <class Desc>
class StateObject {
public:
    StateObject(const Desc& desc, uint32_t id) : desc_(desc), id_(id) {}
    const Desc& desc() const { return desc_; }
    uint32_t id() const { return id_; }

private:
    Desc desc_;
    uint32_t id_;
};

/// The sampler a `SamplerState` block of a shader source describes.
SamplerDesc samplerDescOf(const shader::SamplerDescription& description);

using RasterizerState = StateObject<RasterizerDesc>;
using DepthStencilState = StateObject<DepthStencilDesc>;
using BlendState = StateObject<BlendDesc>;

} // namespace dornel::platform::gpu
