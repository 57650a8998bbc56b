// Device objects: creation from their descriptions, and their release.
#include "platform/gpu/detail/Objects.h"

#include "platform/gpu/Context.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace dornel::platform::gpu {

// ---- release -------------------------------------------------------------------------------------------

Buffer::Impl::~Impl() { core->pool.release(slot, core->recording.load()); }

// Pool slots go back together with the current value of `recording`, and the image is destroyed
// through `defer`, because commands already recorded may still use both. A staging texture has no
// image and skips the last part.
Texture::Impl::~Impl()
{
    core->pool.release(staging, core->recording.load());
    for (auto& [key, slot] : pendingMaps)
        core->pool.release(slot, core->recording.load());
    if (image) {
        VkDevice device = core->device;
        // Copied into locals because the deferred call may run after this object is gone; it must
        // not capture `this`.
        VkImage i = image;
        VkDeviceMemory m = memory;
        core->defer([device, i, m] {
            vkDestroyImage(device, i, nullptr);
            vkFreeMemory(device, m, nullptr);
        });
    }
}

namespace {

// Shared by the three view destructors. The device core is reached through the texture, which
// works because a view holds its texture until its destructor body has finished.
void deferView(Texture& texture, VkImageView view)
{
    if (!view)
        return;
    DeviceCore& core = *texture.impl().core;
    VkDevice device = core.device;
    core.defer([device, view] { vkDestroyImageView(device, view, nullptr); });
}

} // namespace

ShaderView::Impl::~Impl() { deferView(*texture, view); }
TargetView::Impl::~Impl() { deferView(*texture, view); }
DepthView::Impl::~Impl() { deferView(*texture, view); }

Sampler::Impl::~Impl()
{
    VkDevice device = core->device;
    VkSampler a = sampler, b = nearest;
    core->defer([device, a, b] {
        vkDestroySampler(device, a, nullptr);
        vkDestroySampler(device, b, nullptr);
    });
}

// `pointShader` is null for many shaders; Vulkan ignores the destruction of a null handle, so no
// test is needed.
Shader::Impl::~Impl()
{
    VkDevice device = core->device;
    VkShaderModule a = shader, b = pointShader;
    core->defer([device, a, b] {
        vkDestroyShaderModule(device, a, nullptr);
        vkDestroyShaderModule(device, b, nullptr);
    });
}

// A query may be dropped between its begin and its end. The context keeps a raw pointer to the
// active query, so that pointer must be cleared, and an open query ended in the command buffer,
// before the pools are given up.
Query::Impl::~Impl()
{
    if (active && core->context) {
        Context::Impl& c = core->context->impl();
        std::lock_guard guard(c.mutex);
        // Tested under the context's lock: if another query is the active one, its state must stay
        // as it is.
        if (c.activeQuery == this) {
            if (c.queryOpen)
                vkCmdEndQuery(c.frame.commands, segments.back(), 0);
            c.queryOpen = false;
            c.activeQuery = nullptr;
        }
    }
    VkDevice device = core->device;
    // The pools in use and the spare ones go in one deferred call, since a spare pool may also
    // belong to a frame the device has not finished.
    std::vector<VkQueryPool> pools = segments;
    for (auto& [serial, pool] : spare)
        pools.push_back(pool);
    core->defer([device, pools] {
        for (VkQueryPool pool : pools)
            vkDestroyQueryPool(device, pool, nullptr);
    });
}

// Hands out a pool holding one occlusion query, reset and ready to begin. It reuses the first
// spare pool whose serial has completed, and creates a new one if there is none. With spares of
// serials 5 and 7 and 6 completed, the pool of serial 5 is taken.
VkQueryPool Query::Impl::take()
{
    const uint64_t done = core->completed();
    for (size_t i = 0; i < spare.size(); ++i)
        if (spare[i].first <= done) {
            VkQueryPool pool = spare[i].second;
            spare.erase(spare.begin() + long(i));
            // Resetting from the host is allowed only when the device no longer uses the query,
            // which the serial test above ensures. The erase before it does not disturb the loop,
            // as the function returns here.
            vkResetQueryPool(core->device, pool, 0, 1);
            return pool;
        }
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_OCCLUSION;
    info.queryCount = 1;
    VkQueryPool pool = VK_NULL_HANDLE;
    vkCheck(vkCreateQueryPool(core->device, &info, nullptr, &pool), "vkCreateQueryPool");
    // A new query is in an undefined state and must be reset before its first use too.
    vkResetQueryPool(core->device, pool, 0, 1);
    return pool;
}

// ---- public wrappers ------------------------------------------------------------------------------------

Buffer::Buffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Buffer::~Buffer() = default;
const BufferDesc& Buffer::desc() const { return impl_->desc; }

Texture::Texture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Texture::~Texture() = default;
const TextureDesc& Texture::desc() const { return impl_->desc; }
// Each level halves the side, rounding down, and never falls below 1: a width of 5 gives 5, 2, 1,
// and at level 3 the shift yields 0, which becomes 1.
uint32_t Texture::levelWidth(uint32_t level) const { return std::max(1u, impl_->desc.width >> level); }
uint32_t Texture::levelHeight(uint32_t level) const { return std::max(1u, impl_->desc.height >> level); }
// Only a volume shrinks in depth from level to level. A volume of depth 8 has depth 2 at level 2,
// while an array of 8 slices reports 1 at each level and its 8 through slices().
uint32_t Texture::levelDepth(uint32_t level) const
{
    return impl_->desc.kind == TextureKind::Volume ? std::max(1u, impl_->desc.depthOrSlices >> level) : 1u;
}
uint32_t Texture::slices() const { return impl_->slices; }

VkExtent3D Texture::Impl::extent(uint32_t level) const
{
    return {std::max(1u, desc.width >> level), std::max(1u, desc.height >> level),
            desc.kind == TextureKind::Volume ? std::max(1u, desc.depthOrSlices >> level) : 1u};
}

size_t Texture::Impl::subresourceBytes(uint32_t level) const
{
    const VkExtent3D e = extent(level);
    return sliceBytes(desc.format, e.width, e.height) * e.depth;
}

uint64_t Texture::Impl::bytes() const
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < desc.levels; ++level)
        total += subresourceBytes(level);
    // For a volume `slices` is 1, since its depth is already counted within each level.
    return total * slices;
}

template <ViewUse Use>
TextureView<Use>::TextureView(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
template <ViewUse Use>
TextureView<Use>::~TextureView() = default;
template <ViewUse Use>
const std::shared_ptr<Texture>& TextureView<Use>::texture() const { return impl_->texture; }
// The size of level 0 is the right one here, because target and depth views are made on level 0
// only.
template <ViewUse Use>
uint32_t TextureView<Use>::width() const
    requires(Use != ViewUse::Sample)
{
    return impl_->texture->desc().width;
}
template <ViewUse Use>
uint32_t TextureView<Use>::height() const
    requires(Use != ViewUse::Sample)
{
    return impl_->texture->desc().height;
}

// The template's members are defined in this file, so the three uses are instantiated here for
// other files to link against.
template class TextureView<ViewUse::Sample>;
template class TextureView<ViewUse::Target>;
template class TextureView<ViewUse::Depth>;

Sampler::Sampler(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sampler::~Sampler() = default;
const SamplerDesc& Sampler::desc() const { return impl_->desc; }

Shader::Shader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shader::~Shader() = default;
Stage Shader::stage() const { return impl_->stage; }

Query::Query(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Query::~Query() = default;

// ---- buffers --------------------------------------------------------------------------------------------

std::shared_ptr<Buffer> Device::createBuffer(const BufferDesc& desc, const void* initial)
{
    if (desc.size == 0)
        throw GpuError("buffer of 0 bytes");
    // A uniform buffer descriptor cannot cover more than this range; buffers without the constant
    // flag are not held to it.
    if ((desc.bind & Bind::Constant) && desc.size > core_->properties.limits.maxUniformBufferRange)
        throw GpuError("constant buffer of " + std::to_string(desc.size) + " bytes is too large");
    if (desc.usage == Usage::Immutable && !initial)
        throw GpuError("immutable buffer without data");
    auto impl = std::make_unique<Buffer::Impl>();
    impl->core = core_;
    impl->desc = desc;
    impl->slot = core_->pool.acquire(desc.size);
    // The slot is written directly by the CPU, so no upload command is needed. Without data the
    // buffer reads as zeros, not as whatever the memory held.
    if (initial)
        std::memcpy(impl->slot.data(), initial, desc.size);
    else
        std::memset(impl->slot.data(), 0, desc.size);
    return std::make_shared<Buffer>(std::move(impl));
}

// ---- textures -------------------------------------------------------------------------------------------

namespace {

// The number of levels down to a largest side of 1. A 256 x 64 texture gives log2(256) + 1 = 9; a
// side of 100 gives 6 + 1 = 7 (100, 50, 25, 12, 6, 3, 1). The sides must not be 0, so this runs
// after the size checks.
uint32_t fullChain(const TextureDesc& desc)
{
    uint32_t largest = std::max(desc.width, desc.height);
    if (desc.kind == TextureKind::Volume)
        largest = std::max(largest, desc.depthOrSlices);
    return uint32_t(std::floor(std::log2(double(largest)))) + 1;
}

/// Packed bytes of every level and slice.
uint64_t textureBytes(const TextureDesc& desc)
{
    const bool volume = desc.kind == TextureKind::Volume;
    uint64_t total = 0;
    for (uint32_t level = 0; level < desc.levels; ++level) {
        const uint32_t depth = volume ? std::max(1u, desc.depthOrSlices >> level) : 1u;
        total += uint64_t(sliceBytes(desc.format, std::max(1u, desc.width >> level),
                                     std::max(1u, desc.height >> level))) *
                 depth;
    }
    // Array slices and cube faces each repeat the whole chain, whereas a volume's depth was
    // counted level by level. `levels` and `depthOrSlices` must hold their final values by now.
    return total * (volume ? 1u : desc.depthOrSlices);
}

// Looks at every heap, device-local or not, so it serves as an upper bound for images and staging
// memory alike.
uint64_t largestHeap(const DeviceCore& core)
{
    uint64_t largest = 0;
    for (uint32_t i = 0; i < core.memory.memoryHeapCount; ++i)
        largest = std::max(largest, uint64_t(core.memory.memoryHeaps[i].size));
    return largest;
}

// Settles the description in place and throws GpuError for what cannot be made. The order matters:
// slices are fixed first, then the level count that depends on them, then the byte size that
// depends on both. Device format features come last and concern real images only.
void checkTextureDesc(const DeviceCore& core, TextureDesc& desc)
{
    const auto& limits = core.properties.limits;
    const uint32_t maxSide = desc.kind == TextureKind::Volume ? limits.maxImageDimension3D
                             : desc.kind == TextureKind::Cube ? limits.maxImageDimensionCube
                                                              : limits.maxImageDimension2D;
    // Reads `desc` when called, so a message shows the slice count as it stands after the
    // corrections below.
    auto size = [&] {
        return std::to_string(desc.width) + " x " + std::to_string(desc.height) + " x " +
               std::to_string(desc.depthOrSlices);
    };
    // Must come first, as the format later indexes the core's format table.
    if (desc.format == Format::Unknown || desc.format >= Format::Count)
        throw GpuError("texture of unknown format " + std::to_string(int(desc.format)));
    if (desc.width == 0 || desc.height == 0 || desc.width > maxSide || desc.height > maxSide)
        throw GpuError("impossible texture size " + size());
    if (desc.kind == TextureKind::Cube) {
        // Whatever the caller gave is replaced: a cube has six faces, and below, a plain 2D
        // texture has one slice.
        desc.depthOrSlices = 6;
        if (desc.width != desc.height)
            throw GpuError("cube texture of unequal sides " + size());
    }
    if (desc.kind == TextureKind::Tex2D)
        desc.depthOrSlices = 1;
    const uint32_t limit = desc.kind == TextureKind::Volume ? limits.maxImageDimension3D : limits.maxImageArrayLayers;
    if (desc.depthOrSlices == 0 || desc.depthOrSlices > limit)
        throw GpuError("impossible texture size " + size());
    // A count of 0 asks for the full chain and a larger one is cut to it: 20 levels for a 256 x
    // 256 texture become 9.
    const uint32_t chain = fullChain(desc);
    desc.levels = desc.levels == 0 ? chain : std::min(desc.levels, chain);
    // One texture's memory comes from a single heap, so a size above the largest heap is refused
    // before anything is allocated.
    if (textureBytes(desc) > largestHeap(core))
        throw GpuError("impossible texture size " + size());
    const FormatInfo& info = formatInfo(desc.format);
    // `blockSize` above 1 marks block-compressed formats. A staging volume passes, because it is
    // plain memory and never becomes a 3D image.
    if (desc.kind == TextureKind::Volume && (info.depth || info.blockSize > 1) && desc.usage != Usage::Staging)
        throw GpuError(std::string("volume texture of format ") + info.name);
    // A staging texture has no image, so what the device can do with the format does not matter.
    if (desc.usage == Usage::Staging)
        return;
    const VkFormatFeatureFlags features = core.formats[size_t(desc.format)].features;
    auto need = [&](bool wanted, VkFormatFeatureFlags bit, const char* what) {
        if (wanted && !(features & bit))
            throw GpuError(std::string("format ") + info.name + " cannot be " + what + " on this device");
    };
    // Asked for whatever the bind flags are, because createImage gives each image the transfer
    // destination use.
    need(true, VK_FORMAT_FEATURE_TRANSFER_DST_BIT, "uploaded");
    need(desc.bind & Bind::ShaderResource, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT, "sampled");
    need(desc.bind & Bind::RenderTarget, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT, "a render target");
    need(desc.bind & Bind::DepthStencil, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT, "a depth target");
    // The feature bits describe the device; these two tests hold the bind flag to the matching
    // sort of format.
    if ((desc.bind & Bind::RenderTarget) && info.depth)
        throw GpuError(std::string("depth format ") + info.name + " as a colour target");
    if ((desc.bind & Bind::DepthStencil) && !info.depth)
        throw GpuError(std::string("colour format ") + info.name + " as a depth target");
}

// Describes the image, asks the device whether that exact combination is possible, then creates it
// and binds its memory. It needs a checked description, with `slices` and `vkFormat` already set
// in `t`.
void createImage(DeviceCore& core, Texture::Impl& t)
{
    const TextureDesc& desc = t.desc;
    const VkFormatFeatureFlags features = core.formats[size_t(desc.format)].features;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = desc.kind == TextureKind::Volume ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = t.vkFormat;
    info.extent = {desc.width, desc.height, desc.kind == TextureKind::Volume ? desc.depthOrSlices : 1u};
    info.mipLevels = desc.levels;
    info.arrayLayers = t.slices;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Follows the format and not the bind flags, so an image may have this use although
    // createShaderViewOn refuses a view of it.
    if (features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
        info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.bind & Bind::RenderTarget)
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.bind & Bind::DepthStencil)
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (desc.kind == TextureKind::Cube)
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // Lets createTargetView address the depth slices of a volume as the layers of a 2D array.
    if (desc.kind == TextureKind::Volume && (desc.bind & Bind::RenderTarget))
        info.flags |= VK_IMAGE_CREATE_2D_ARRAY_COMPATIBLE_BIT;
    // Needed for createShaderViewOn to read the image in its sRGB or linear counterpart. Formats
    // without such a pair are left immutable in format.
    if (srgbOf(desc.format) != linearOf(desc.format))
        info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // The limits for this format, use and set of flags can be tighter than the general ones tested
    // in checkTextureDesc, so the size is compared once more below.
    VkImageFormatProperties limits;
    if (vkGetPhysicalDeviceImageFormatProperties(core.physical, info.format, info.imageType, info.tiling, info.usage,
                                                 info.flags, &limits) != VK_SUCCESS)
        throw GpuError(std::string("texture of format ") + formatInfo(desc.format).name +
                       " is not supported with these uses");
    if (textureBytes(desc) > limits.maxResourceSize || desc.levels > limits.maxMipLevels ||
        t.slices > limits.maxArrayLayers || info.extent.width > limits.maxExtent.width ||
        info.extent.height > limits.maxExtent.height || info.extent.depth > limits.maxExtent.depth)
        throw GpuError("impossible texture size " + std::to_string(desc.width) + " x " + std::to_string(desc.height) +
                       " x " + std::to_string(desc.depthOrSlices) + " for format " + formatInfo(desc.format).name);
    // The handle is stored in `t` at once, so if the allocation throws, the destructor of `t`
    // still destroys the image.
    vkCheck(vkCreateImage(core.device, &info, nullptr, &t.image), "vkCreateImage");
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(core.device, t.image, &needs);
    t.memory = core.allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    vkBindImageMemory(core.device, t.image, t.memory, 0);
}

// Gives a staging texture one block of pool memory and records where each subresource starts. The
// offsets run through all levels of slice 0, then slice 1, and so on, so subresource (slice,
// level) is at index slice * levels + level.
void layoutStaging(DeviceCore& core, Texture::Impl& t)
{
    size_t total = 0;
    for (uint32_t slice = 0; slice < t.slices; ++slice)
        for (uint32_t level = 0; level < t.desc.levels; ++level) {
            t.offsets.push_back(total);
            // Rounds up to a multiple of 16, so each subresource starts at such an offset: 20
            // bytes take 32.
            total += (t.subresourceBytes(level) + 15) & ~size_t(15);
        }
    if (t.desc.format == Format::D24S8) // room for the stencil bytes the device hands back apart
        total = ((total + 15) & ~size_t(15)) + size_t(t.desc.width) * t.desc.height;
    t.staging = core.pool.acquire(total);
    std::memset(t.staging.data(), 0, total);
}

} // namespace

std::shared_ptr<Texture> Device::createTexture(const TextureDesc& desc, std::span<const SubresourceData> initial)
{
    return createTextureOn(core_, desc, initial);
}

// Works on a copy of the description, which checkTextureDesc rewrites, so desc() later reports the
// real level and slice counts. A staging texture is filled here by the CPU; the others get an
// image and leave their contents to the context.
std::shared_ptr<Texture> createTextureOn(const std::shared_ptr<DeviceCore>& core_, const TextureDesc& asked,
                                         std::span<const SubresourceData> initial)
{
    TextureDesc desc = asked;
    checkTextureDesc(*core_, desc);
    auto impl = std::make_unique<Texture::Impl>();
    impl->core = core_;
    impl->desc = desc;
    // A volume is one slice with a depth of its own; extent() supplies that depth.
    impl->slices = desc.kind == TextureKind::Volume ? 1 : desc.depthOrSlices;
    impl->vkFormat = core_->formats[size_t(desc.format)].vk;
    impl->aspect = aspectOf(desc.format);
    // Initial data is all or nothing, with one item for each level of each slice: a cube with 9
    // levels needs 54. The count is compared with the settled level number, not the one asked for.
    if (!initial.empty() && initial.size() != size_t(impl->slices) * desc.levels)
        throw GpuError("texture data for " + std::to_string(initial.size()) + " subresources, the texture has " +
                       std::to_string(impl->slices * desc.levels));
    if (desc.usage == Usage::Immutable && initial.empty())
        throw GpuError("immutable texture without data");
    if (desc.usage == Usage::Staging) {
        layoutStaging(*core_, *impl);
        for (size_t i = 0; i < initial.size(); ++i) {
            // Levels run fastest, in the same order as the offsets. With 3 levels, item 4 is level
            // 1 of slice 1.
            const uint32_t level = uint32_t(i % desc.levels);
            const VkExtent3D e = impl->extent(level);
            // For block-compressed formats these count bytes and rows of blocks, not of texels.
            const size_t row = rowBytes(desc.format, e.width), rows = blockRows(desc.format, e.height);
            const auto* source = static_cast<const uint8_t*>(initial[i].data);
            uint8_t* dest = impl->staging.data() + impl->offsets[i];
            // Copying row by row drops the caller's padding, as staging rows lie packed. A pitch
            // of 0 stands for a packed source. With rows of 16 bytes and a row pitch of 256, rows
            // are read at 0, 256, 512 and written at 0, 16, 32.
            for (uint32_t z = 0; z < e.depth; ++z)
                for (size_t y = 0; y < rows; ++y)
                    std::memcpy(dest + (z * rows + y) * row,
                                source + z * (initial[i].slicePitch ? initial[i].slicePitch : row * rows) +
                                    y * (initial[i].rowPitch ? initial[i].rowPitch : row),
                                row);
        }
        return std::make_shared<Texture>(std::move(impl));
    }
    createImage(*core_, *impl);
    auto texture = std::make_shared<Texture>(std::move(impl));
    // The context must exist before the first texture with an image is created, since it prepares
    // the contents.
    core_->context->impl().prepare(*texture, initial);
    return texture;
}

namespace {

VkImageView makeView(DeviceCore& core, const Texture::Impl& t, VkImageViewType type, VkFormat format,
                     VkImageAspectFlags aspect, uint32_t firstLevel, uint32_t levels, uint32_t firstSlice,
                     uint32_t slices, bool swizzleAlpha)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = t.image;
    info.viewType = type;
    info.format = format;
    // Used for A8, whose value is taken from the red channel: a stored 0.5 is read by a shader as
    // (0, 0, 0, 0.5).
    if (swizzleAlpha)
        info.components = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                           VK_COMPONENT_SWIZZLE_R};
    info.subresourceRange = {aspect, firstLevel, levels, firstSlice, slices};
    VkImageView view = VK_NULL_HANDLE;
    vkCheck(vkCreateImageView(core.device, &info, nullptr, &view), "vkCreateImageView");
    return view;
}

// Run before a view touches the texture: the null test has to precede impl(), and a staging
// texture has no image to look at.
void checkHasImage(const std::shared_ptr<Texture>& texture, const char* what)
{
    if (!texture)
        throw GpuError(std::string(what) + " of no texture");
    if (texture->impl().isStaging())
        throw GpuError(std::string(what) + " of a staging texture");
}

} // namespace

std::shared_ptr<ShaderView> Device::createShaderView(const std::shared_ptr<Texture>& texture,
                                                     const ShaderViewDesc& desc)
{
    return createShaderViewOn(*core_, texture, desc);
}

// Turns a description with defaults into an exact range of levels and a format, always over all
// slices. It takes the core directly, so code without a Device can call it too.
std::shared_ptr<ShaderView> createShaderViewOn(DeviceCore& core, const std::shared_ptr<Texture>& texture,
                                               const ShaderViewDesc& desc)
{
    DeviceCore* core_ = &core;
    checkHasImage(texture, "shader view");
    const Texture::Impl& t = texture->impl();
    if (!(t.desc.bind & Bind::ShaderResource))
        throw GpuError("shader view of a texture not made for sampling");
    if (desc.firstLevel >= t.desc.levels)
        throw GpuError("shader view from level " + std::to_string(desc.firstLevel) + " of " +
                       std::to_string(t.desc.levels));
    // A count of 0 means all remaining levels, and a larger one is cut: from level 8 of 10, asking
    // for 5 gives 2. The check above keeps the subtraction from wrapping.
    const uint32_t levels = desc.levelCount ? std::min(desc.levelCount, t.desc.levels - desc.firstLevel)
                                            : t.desc.levels - desc.firstLevel;
    Format format = desc.format == Format::Unknown ? t.desc.format : desc.format;
    // A different format is accepted only if both have the same linear form, which is the case
    // createImage marks the image as mutable for.
    if (format != t.desc.format && linearOf(format) != linearOf(t.desc.format))
        throw GpuError(std::string("shader view as ") + formatInfo(format).name + " of a texture of " +
                       formatInfo(t.desc.format).name);
    auto impl = std::make_unique<ShaderView::Impl>();
    impl->texture = texture;
    VkImageViewType type = VK_IMAGE_VIEW_TYPE_2D;
    // `dim` and the Vulkan view type have to name the same shape; the plain 2D view type is the
    // default set above.
    switch (t.desc.kind) {
    case TextureKind::Tex2D: impl->dim = spirv::ImageDim::Tex2D; break;
    case TextureKind::Cube:
        type = VK_IMAGE_VIEW_TYPE_CUBE;
        impl->dim = spirv::ImageDim::Cube;
        break;
    case TextureKind::Array:
        type = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        impl->dim = spirv::ImageDim::Tex2DArray;
        break;
    case TextureKind::Volume:
        type = VK_IMAGE_VIEW_TYPE_3D;
        impl->dim = spirv::ImageDim::Tex3D;
        break;
    }
    // Taken from the view's format, not the texture's, since the two may differ.
    impl->filterable = core_->formats[size_t(format)].features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    // A sampled view may name only one of depth and stencil, so a depth format is read through its
    // depth alone. createDepthView uses the texture's full aspect instead.
    const VkImageAspectFlags aspect = isDepth(format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    impl->view = makeView(*core_, t, type, core_->formats[size_t(format)].vk, aspect, desc.firstLevel, levels, 0, t.slices,
                          format == Format::A8);
    return std::make_shared<ShaderView>(std::move(impl));
}

std::shared_ptr<TargetView> Device::createTargetView(const std::shared_ptr<Texture>& texture,
                                                     const TargetViewDesc& desc)
{
    checkHasImage(texture, "target view");
    const Texture::Impl& t = texture->impl();
    if (!(t.desc.bind & Bind::RenderTarget))
        throw GpuError("target view of a texture not made as a render target");
    // The depth slices of a volume count as layers here. Level 0 has all of them, and the view is
    // made on that level.
    const uint32_t layers = t.desc.kind == TextureKind::Volume ? t.desc.depthOrSlices : t.slices;
    // A count of 0 takes the remaining layers. std::min keeps the subtraction from wrapping: slice
    // 9 of 6 gives a count of 0, and the next test then throws.
    const uint32_t count = desc.sliceCount ? desc.sliceCount : layers - std::min(desc.firstSlice, layers);
    if (desc.firstSlice >= layers || desc.firstSlice + count > layers)
        throw GpuError("target view of slices " + std::to_string(desc.firstSlice) + "+" + std::to_string(count) +
                       " of " + std::to_string(layers));
    auto impl = std::make_unique<TargetView::Impl>();
    impl->texture = texture;
    impl->firstSlice = desc.firstSlice;
    impl->sliceCount = count;
    // A volume is viewed as an array even for a single slice; other textures get a plain 2D view
    // when one slice is chosen.
    const VkImageViewType type = count == 1 && t.desc.kind != TextureKind::Volume ? VK_IMAGE_VIEW_TYPE_2D
                                                                                  : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    // Level 0 only and no swizzle, because Vulkan requires attachments to keep their components in
    // place.
    impl->view = makeView(*core_, t, type, t.vkFormat, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, desc.firstSlice, count, false);
    return std::make_shared<TargetView>(std::move(impl));
}

// Covers exactly one slice of level 0, with the stencil part included where the format has one.
std::shared_ptr<DepthView> Device::createDepthView(const std::shared_ptr<Texture>& texture, uint32_t slice)
{
    checkHasImage(texture, "depth view");
    const Texture::Impl& t = texture->impl();
    if (!(t.desc.bind & Bind::DepthStencil))
        throw GpuError("depth view of a texture not made as a depth target");
    if (slice >= t.slices)
        throw GpuError("depth view of slice " + std::to_string(slice) + " of " + std::to_string(t.slices));
    auto impl = std::make_unique<DepthView::Impl>();
    impl->texture = texture;
    impl->slice = slice;
    impl->view = makeView(*core_, t, VK_IMAGE_VIEW_TYPE_2D, t.vkFormat, t.aspect, 0, 1, slice, 1, false);
    return std::make_shared<DepthView>(std::move(impl));
}

// ---- samplers and states --------------------------------------------------------------------------------

namespace {

VkSamplerAddressMode addressMode(Address a)
{
    switch (a) {
    case Address::Wrap: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case Address::Mirror: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case Address::Clamp: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case Address::Border: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case Address::MirrorOnce: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    }
    // Reached only by a value outside the enumeration, which is possible because samplerDescOf
    // casts from plain integers.
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// With `point` set, makes the nearest-filtering twin of the same sampler: all three filters become
// nearest and anisotropy is off, while addressing, comparison, level range and border stay the
// same.
VkSampler makeSampler(DeviceCore& core, const SamplerDesc& d, bool point)
{
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    auto filter = [&](Filter f) { return f == Filter::Linear && !point ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
    info.magFilter = filter(d.magFilter);
    info.minFilter = filter(d.minFilter);
    info.mipmapMode = d.mipFilter == Filter::Linear && !point ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                              : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = addressMode(d.addressU);
    info.addressModeV = addressMode(d.addressV);
    info.addressModeW = addressMode(d.addressW);
    info.mipLodBias = d.mipLodBias;
    const uint32_t anisotropy = samplerAnisotropy(d.maxAnisotropy, core.kind(),
                                                  core.properties.limits.maxSamplerAnisotropy);
    // An anisotropy of 1 has no effect, so the feature is switched on only above it; Vulkan
    // ignores the maximum when it is off.
    info.anisotropyEnable = !point && anisotropy > 1;
    info.maxAnisotropy = float(anisotropy);
    info.compareEnable = d.comparison;
    // The cast relies on `Compare` listing its values in Vulkan's order; reordering it would
    // change comparisons without an error.
    info.compareOp = VkCompareOp(d.compare);
    info.minLod = d.minLod;
    // Large values that stand for no limit are brought down to Vulkan's own constant for that,
    // which is 1000.
    info.maxLod = std::min(d.maxLod, VK_LOD_CLAMP_NONE);
    // Declared outside the branch that fills it, because `pNext` points at it until
    // vkCreateSampler returns.
    VkSamplerCustomBorderColorCreateInfoEXT custom{VK_STRUCTURE_TYPE_SAMPLER_CUSTOM_BORDER_COLOR_CREATE_INFO_EXT};
    const auto& b = d.border;
    const bool black = b[0] == 0 && b[1] == 0 && b[2] == 0, white = b[0] == 1 && b[1] == 1 && b[2] == 1;
    // The three fixed colours are tried first, as they need no extension. Another colour is passed
    // exactly if the device takes custom ones, and otherwise becomes a fixed one: alpha below 0.5
    // gives transparent black, then the sum of the channels decides. (1, 0.2, 0.1, 1) sums to 1.3,
    // below 1.5, and becomes opaque black.
    if (black && b[3] == 0)
        info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    else if (black && b[3] == 1)
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    else if (white && b[3] == 1)
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    else if (core.customBorder) {
        info.borderColor = VK_BORDER_COLOR_FLOAT_CUSTOM_EXT;
        std::memcpy(custom.customBorderColor.float32, b.data(), sizeof(float) * 4);
        // Left undefined because a sampler is not tied to the format of one texture.
        custom.format = VK_FORMAT_UNDEFINED;
        info.pNext = &custom;
    } else
        info.borderColor = b[3] < 0.5f ? VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK
                           : b[0] + b[1] + b[2] < 1.5f ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK
                                                       : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    VkSampler sampler = VK_NULL_HANDLE;
    vkCheck(vkCreateSampler(core.device, &info, nullptr, &sampler), "vkCreateSampler");
    return sampler;
}

// Returns the existing state object for an equal description, or adds one with a new id. The
// search is linear and runs under the lock together with the insertion, so two threads asking for
// the same state get the same object. The cache keeps a reference, so states outlive their
// callers.
template <class State, class Desc>
std::shared_ptr<State> cached(DeviceCore& core, std::vector<std::shared_ptr<State>>& cache, const Desc& desc)
{
    std::lock_guard guard(core.cacheMutex);
    for (const auto& state : cache)
        if (state->desc() == desc)
            return state;
    cache.push_back(std::make_shared<State>(desc, core.nextId++));
    return cache.back();
}

} // namespace

std::shared_ptr<Sampler> Device::createSampler(const SamplerDesc& desc) { return createSamplerOn(core_, desc); }

// Looks for an equal description first, then makes the pair of samplers. The lock is not held
// while Vulkan works, only for the search and for the insertion.
std::shared_ptr<Sampler> createSamplerOn(const std::shared_ptr<DeviceCore>& core_, const SamplerDesc& desc)
{
    {
        std::lock_guard guard(core_->cacheMutex);
        for (const auto& sampler : core_->samplers)
            if (sampler->desc() == desc)
                return sampler;
    }
    auto impl = std::make_unique<Sampler::Impl>();
    impl->core = core_;
    impl->desc = desc;
    impl->sampler = makeSampler(*core_, desc, false);
    impl->nearest = makeSampler(*core_, desc, true);
    // Counts Vulkan samplers, two for each object: the filtering one and its nearest twin.
    core_->samplersMade += 2;
    auto sampler = std::make_shared<Sampler>(std::move(impl));
    std::lock_guard guard(core_->cacheMutex);
    core_->samplers.push_back(sampler);
    return sampler;
}

SamplerDesc samplerDescOf(const shader::SamplerDescription& d)
{
    SamplerDesc s;
    auto filter = [](shader::FilterMode f) { return f == shader::FilterMode::Point ? Filter::Point : Filter::Linear; };
    s.minFilter = filter(d.minFilter);
    s.magFilter = filter(d.magFilter);
    s.mipFilter = filter(d.mipFilter);
    // Anisotropic filtering replaces whatever separate filters were given.
    if (d.anisotropic)
        s.minFilter = s.magFilter = s.mipFilter = Filter::Linear;
    // Kept between 2 and 16: 1 becomes 2, so that the flag has an effect, and 64 becomes 16.
    // Without the flag it is 1, which makeSampler treats as off.
    s.maxAnisotropy = d.anisotropic ? std::max(2u, std::min(d.maxAnisotropy, 16u)) : 1;
    s.comparison = d.comparison;
    // This and the address modes below are converted by number, so the enumerations on both sides
    // must keep the same order.
    s.compare = Compare(int(d.compare));
    s.addressU = Address(int(d.addressU));
    s.addressV = Address(int(d.addressV));
    s.addressW = Address(int(d.addressW));
    s.border = {d.borderColor[0], d.borderColor[1], d.borderColor[2], d.borderColor[3]};
    s.mipLodBias = d.mipLodBias;
    s.minLod = std::max(d.minLod, 0.0f);
    s.maxLod = d.maxLod;
    return s;
}

std::shared_ptr<RasterizerState> Device::createRasterizerState(const RasterizerDesc& desc)
{
    return cached(*core_, core_->rasterizerStates, desc);
}

std::shared_ptr<DepthStencilState> Device::createDepthStencilState(const DepthStencilDesc& desc)
{
    return cached(*core_, core_->depthStencilStates, desc);
}

std::shared_ptr<BlendState> Device::createBlendState(const BlendDesc& desc)
{
    return cached(*core_, core_->blendStates, desc);
}

// ---- shaders, layouts, queries --------------------------------------------------------------------------

namespace {

VkShaderModule makeModule(DeviceCore& core, const std::vector<uint32_t>& words)
{
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes, while the vector counts 32-bit words.
    info.codeSize = words.size() * sizeof(uint32_t);
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCheck(vkCreateShaderModule(core.device, &info, nullptr, &module), "vkCreateShaderModule");
    return module;
}

// Splits the trailing digits off a semantic name and puts the rest in capitals: "TexCoord3"
// becomes "TEXCOORD" with index 3, and "Position" becomes "POSITION" with index 0.
VertexInput splitSemantic(const spirv::Input& input)
{
    VertexInput result;
    result.location = input.location;
    std::string name = input.semantic;
    size_t digits = name.size();
    // The cast matters: the character functions are undefined for negative values, which a plain
    // char may hold.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    result.semanticIndex = digits < name.size() ? uint32_t(std::stoul(name.substr(digits))) : 0;
    name.resize(digits);
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    result.semantic = name;
    return result;
}

// With `dynamicUniforms` each uniform buffer takes its offset when the set is bound. The type also
// enters the set layout key, so it must be the same for all shaders of a device.
VkDescriptorType descriptorType(const spirv::Resource& r, bool dynamicUniforms)
{
    switch (r.kind) {
    case spirv::ResourceKind::UniformBuffer:
        return dynamicUniforms ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case spirv::ResourceKind::Sampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case spirv::ResourceKind::SampledImage: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case spirv::ResourceKind::CombinedImageSampler: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    default: throw GpuError("shader resource '" + r.name + "' is of a kind the device does not bind");
    }
}

/// Registers from bindings: buffers from 0, samplers from 16, textures from 32.
uint32_t slotOf(VkDescriptorType type, uint32_t binding)
{
    // Sampler binding 18 is register 2 and texture binding 35 is register 3. A binding below its
    // base gets 99 instead of a wrapped subtraction. Combined image samplers accept all three
    // ranges: 33 gives 1, 17 gives 1 and 5 gives 5.
    constexpr uint32_t kSamplerBase = 16, kTextureBase = 32;
    switch (type) {
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC: return binding;
    case VK_DESCRIPTOR_TYPE_SAMPLER: return binding >= kSamplerBase ? binding - kSamplerBase : 99;
    case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE: return binding >= kTextureBase ? binding - kTextureBase : 99;
    default:
        return binding >= kTextureBase ? binding - kTextureBase : binding >= kSamplerBase ? binding - kSamplerBase : binding;
    }
}

} // namespace

// Reflects the SPIR-V, moves its resources to the stage's descriptor set, then derives the vertex
// inputs, the binding list, the set layout and the module. The module is built from the rewritten
// words, not from the ones passed in.
std::shared_ptr<Shader> Device::createShader(Stage stage, std::span<const uint32_t> spirv,
                                             std::vector<VertexInput> inputs)
{
    auto impl = std::make_unique<Shader::Impl>();
    impl->core = core_;
    impl->stage = stage;
    impl->id = core_->nextId++;
    impl->module = spirv::reflect(spirv);
    // Each graphics stage has a set of its own, numbered by its enumeration value, so stages can
    // use equal binding numbers without clashing. Compute runs without other stages and uses set
    // 0.
    const uint32_t set = stage == Stage::Compute ? 0 : uint32_t(stage);
    impl->words = spirv::withDescriptorSet(spirv, set);
    // Inputs from the caller take precedence; only without them are the semantics read from the
    // shader itself, skipping inputs that have none.
    if (inputs.empty())
        for (const auto& input : impl->module.inputs)
            if (!input.semantic.empty())
                inputs.push_back(splitSemantic(input));
    // createInputLayout puts its names in capitals as well, so the two sides agree whatever case
    // was written.
    for (auto& input : inputs)
        for (char& c : input.semantic)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    impl->inputs = std::move(inputs);
    std::vector<uint32_t> key;
    for (const auto& r : impl->module.resources) {
        // Two variables of one binding (a texture read both plainly and by comparison) share its descriptor.
        bool seen = false;
        for (const auto& earlier : impl->bindings)
            seen = seen || earlier.binding == r.binding;
        if (seen)
            continue;
        Shader::Impl::Binding b;
        b.binding = r.binding;
        b.count = r.count;
        b.type = descriptorType(r, core_->dynamicUniforms);
        b.dim = r.dim;
        b.integer = r.integerImage;
        b.depth = r.depthImage;
        b.slot = slotOf(b.type, r.binding);
        // The same register serves for both at first; the overload taking ShaderCode may set them
        // apart for combined image samplers.
        b.samplerSlot = b.slot;
        const bool buffer = b.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || b.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        const uint32_t limit = buffer ? kConstantSlots
                               : b.type == VK_DESCRIPTOR_TYPE_SAMPLER      ? kSamplerSlots
                                                                           : kTextureSlots;
        // The whole range counts: a texture array of 4 at slot 2 takes slots 2 to 5. A combined
        // image sampler uses its number as a sampler register too, so it must also stay below that
        // limit.
        if (b.slot + b.count > limit || (b.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER && b.slot >= kSamplerSlots))
            throw GpuError("shader resource '" + r.name + "' at binding " + std::to_string(r.binding) +
                           " is beyond the stage's registers");
        impl->bindings.push_back(b);
    }
    // In binding order: dynamic offsets are given in that order.
    std::sort(impl->bindings.begin(), impl->bindings.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    // Three words for each binding, taken after the sort, so shaders that declare the same
    // bindings in a different order produce the same key.
    for (const auto& b : impl->bindings)
        key.insert(key.end(), {b.binding, uint32_t(b.type), b.count});
    impl->setLayout = core_->setLayout(key);
    impl->shader = makeModule(*core_, impl->words);
    // A vertex shader that leaves the point size unwritten gets a second module with it added.
    // Failure there is tolerated, while a failure of the main module above ends the creation.
    if (stage == Stage::Vertex && !impl->module.writesPointSize) {
        try {
            impl->pointShader = makeModule(*core_, spirv::withPointSize(impl->words));
        } catch (const GpuError&) {
            impl->pointShader = VK_NULL_HANDLE; // points then draw with the driver's size
        }
    }
    return std::make_shared<Shader>(std::move(impl));
}

// Builds the shader through the other overload with inputs from the compiler's reflection, then
// corrects the registers of combined image samplers.
std::shared_ptr<Shader> Device::createShader(const shader::ShaderCode& code)
{
    std::vector<VertexInput> inputs;
    // An input that spans several locations, such as a matrix, becomes one entry for each:
    // location 2 with 4 locations gives 2 to 5, with semantic indices counting up alongside. A
    // negative location is skipped.
    if (code.stage == shader::Stage::Vertex)
        for (const auto& input : code.reflection.inputs)
            if (input.location >= 0)
                for (uint32_t i = 0; i < input.locations; ++i)
                    inputs.push_back({input.semantic, input.semanticIndex + i, uint32_t(input.location) + i});
    auto result = createShader(Stage(int(code.stage)), code.words, std::move(inputs));
    // A combined image sampler has a single binding number, which cannot tell two registers apart,
    // so both come from the reflection. Changing them after creation is possible because the set
    // layout depends on binding, type and count, not on slots.
    for (auto& b : result->impl().bindings)
        for (const auto& r : code.reflection.bindings)
            if (r.binding == b.binding && b.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER) {
                b.slot = r.textureSlot;
                b.samplerSlot = r.samplerSlot;
            }
    return result;
}

// Takes the elements by value so their names can be put in capitals, as createShader does with its
// inputs, and gives the layout an id of its own. A stream number at or above the limit throws.
std::shared_ptr<InputLayout> Device::createInputLayout(std::vector<InputElement> elements)
{
    for (auto& e : elements) {
        if (e.stream >= kMaxStreams)
            throw GpuError("vertex element '" + e.semantic + "' on stream " + std::to_string(e.stream));
        for (char& c : e.semantic)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return std::make_shared<InputLayout>(std::move(elements), core_->nextId++);
}

// No Vulkan pool is created here; take() supplies one when it is called.
std::shared_ptr<Query> Device::createQuery()
{
    auto impl = std::make_unique<Query::Impl>();
    impl->core = core_;
    return std::make_shared<Query>(std::move(impl));
}

// ---- questions ------------------------------------------------------------------------------------------

bool Device::supports(Format format, uint32_t bind) const
{
    // Tested before the format is used as an index into the table.
    if (format == Format::Unknown || format >= Format::Count)
        return false;
    const VkFormatFeatureFlags f = core_->formats[size_t(format)].features;
    if ((bind & Bind::ShaderResource) && !(f & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
        return false;
    if ((bind & Bind::RenderTarget) && !(f & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
        return false;
    if ((bind & Bind::DepthStencil) && !(f & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
        return false;
    // Without bind flags the question becomes whether the device can do anything at all with the
    // format.
    return f != 0;
}

uint32_t Device::multisampleQualityLevels(Format format, uint32_t samples) const
{
    // Only powers of two are sample counts: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails. Zero
    // needs its own test, as it would pass this one.
    if (format == Format::Unknown || format >= Format::Count || samples == 0 || (samples & (samples - 1)))
        return 0;
    const bool depth = isDepth(format);
    VkImageFormatProperties props;
    const VkImageUsageFlags usage =
        depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (vkGetPhysicalDeviceImageFormatProperties(core_->physical, core_->formats[size_t(format)].vk, VK_IMAGE_TYPE_2D,
                                                 VK_IMAGE_TILING_OPTIMAL, usage, 0, &props) != VK_SUCCESS)
        return 0;
    // Vulkan's sample count bits equal the numbers they stand for, so `samples` serves directly as
    // a mask. The answer is one quality level or none.
    return (props.sampleCounts & samples) ? 1 : 0;
}

// The largest device-local heap, not the sum of them; 0 if no heap has that flag.
uint64_t Device::adapterMemoryBytes() const
{
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < core_->memory.memoryHeapCount; ++i)
        if (core_->memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            bytes = std::max(bytes, uint64_t(core_->memory.memoryHeaps[i].size));
    return bytes;
}

std::string Device::adapterName() const { return core_->properties.deviceName; }

DeviceKind Device::kind() const { return core_->kind(); }

// The smallest of the request, 16 and the device's limit, cut to a whole number and at least 1:
// asking for 8 with a limit of 4 gives 4, and asking for 0 gives 1. A processor device always gets
// 1, which turns anisotropy off in makeSampler.
uint32_t samplerAnisotropy(uint32_t asked, DeviceKind kind, float limit)
{
    if (kind == DeviceKind::Processor)
        return 1;
    const float anisotropy = std::min({float(asked), 16.0f, limit});
    return anisotropy > 1.0f ? uint32_t(anisotropy) : 1;
}

uint64_t transferHandOverBytes(DeviceKind kind)
{
    // 16 shifted by 20 bits is 16 MiB, or 16777216 bytes; every other kind of device gets 0.
    constexpr uint64_t kProcessorHandOver = 16ull << 20;
    return kind == DeviceKind::Processor ? kProcessorHandOver : 0;
}

bool handsOverAtPassEnds(DeviceKind kind) { return kind == DeviceKind::Processor; }

uint32_t frameLatency(DeviceKind kind)
{
    return kind == DeviceKind::Processor ? 1 : 3;
}

// Starts from the context's own counters and overwrites the two that are kept in the core and its
// pool.
DeviceStats Device::stats() const
{
    DeviceStats s = core_->context->impl().stats();
    s.samplers = core_->samplersMade;
    s.bufferSlabs = core_->pool.slabsMade();
    return s;
}

} // namespace dornel::platform::gpu
