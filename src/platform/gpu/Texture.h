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

/// What a view of a texture is for.
enum class ViewUse : uint8_t { Sample, Target, Depth };

/// A view of a texture. ShaderView samples a whole texture (or a range of its levels); TargetView draws colour
/// into mip 0 of a 2D texture, one cube face or slice, or a whole array or volume; DepthView draws depth (and
/// stencil) into mip 0 of one slice. Each use has its own hidden description.
template <ViewUse Use>
class TextureView {
public:
    struct Impl;
    explicit TextureView(std::unique_ptr<Impl> impl);
    ~TextureView();
    TextureView(const TextureView&) = delete;
    TextureView& operator=(const TextureView&) = delete;
    const std::shared_ptr<Texture>& texture() const;
    /// The size of the target: its texture's mip 0.
    uint32_t width() const
        requires(Use != ViewUse::Sample);
    uint32_t height() const
        requires(Use != ViewUse::Sample);
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

using ShaderView = TextureView<ViewUse::Sample>;
using TargetView = TextureView<ViewUse::Target>;
using DepthView = TextureView<ViewUse::Depth>;

} // namespace dornel::platform::gpu
