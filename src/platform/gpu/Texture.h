#pragma once
/// A texture (2D, cube, 2D array or volume, with mips) and the views through which it is sampled or drawn
/// into. A view keeps its texture alive. Made by Device; released from any thread.
#include "platform/gpu/Descriptions.h"

#include <memory>

namespace dornel::platform::gpu {

class Texture {
public:
    struct Impl;
    explicit Texture(std::unique_ptr<Impl> impl);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// The description as made: `levels` is the real count, a cube has 6 slices.
    const TextureDesc& desc() const;
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;
    uint32_t slices() const; ///< array slices (6 for a cube, 1 for 2D and volume)
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// Sampling view of a whole texture (or a range of its levels).
class ShaderView {
public:
    struct Impl;
    explicit ShaderView(std::unique_ptr<Impl> impl);
    ~ShaderView();
    ShaderView(const ShaderView&) = delete;
    ShaderView& operator=(const ShaderView&) = delete;
    const std::shared_ptr<Texture>& texture() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// Colour target view at mip 0: a 2D texture, one cube face or slice, or a whole array or volume.
class TargetView {
public:
    struct Impl;
    explicit TargetView(std::unique_ptr<Impl> impl);
    ~TargetView();
    TargetView(const TargetView&) = delete;
    TargetView& operator=(const TargetView&) = delete;
    const std::shared_ptr<Texture>& texture() const;
    uint32_t width() const;
    uint32_t height() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// Depth (and stencil) target view at mip 0 of one slice.
class DepthView {
public:
    struct Impl;
    explicit DepthView(std::unique_ptr<Impl> impl);
    ~DepthView();
    DepthView(const DepthView&) = delete;
    DepthView& operator=(const DepthView&) = delete;
    const std::shared_ptr<Texture>& texture() const;
    uint32_t width() const;
    uint32_t height() const;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dornel::platform::gpu
