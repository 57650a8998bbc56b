#pragma once
/// The Vulkan side of each device object. Destructors hand their handles to DeviceCore::defer, so an object
/// released while the device may still use it lives until that work is done.
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Query.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/StateObjects.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/detail/Core.h"
#include "platform/gpu/detail/Spirv.h"

#include <map>
#include <optional>

namespace dornel::platform::gpu {

struct Buffer::Impl {
    std::shared_ptr<DeviceCore> core;
    BufferDesc desc;
    Slot slot;             ///< current contents
    uint64_t lastUse = 0;  ///< serial of the last command that read or wrote the slot (0: none)
    uint64_t lastWrite = 0; ///< serial of the last device write into the slot
    ~Impl();
};

struct Texture::Impl {
    std::shared_ptr<DeviceCore> core;
    TextureDesc desc;
    uint32_t slices = 1;
    VkFormat vkFormat = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    /// Staging textures: packed subresources in one buffer slot, at these offsets (slice-major).
    Slot staging;
    std::vector<size_t> offsets;
    uint64_t lastWrite = 0;
    /// Staging D24S8: the device wrote the stencil bytes of level 0 apart, to be merged into the depth words.
    bool stencilApart = false;
    bool stencilFromFloat = false; ///< the device keeps this format's depth as floats
    void mergeStencil();
    size_t stencilOffset() const;
    /// Dynamic textures: the upload slots of mapped subresources.
    std::map<uint32_t, Slot> pendingMaps;
    bool isStaging() const { return desc.usage == Usage::Staging; }
    uint32_t subresource(uint32_t level, uint32_t slice) const { return slice * desc.levels + level; }
    VkExtent3D extent(uint32_t level) const;
    size_t subresourceBytes(uint32_t level) const; ///< packed bytes of one slice of a level (a whole volume level)
    uint64_t bytes() const; ///< packed bytes of every level and slice
    ~Impl();
};

template <>
struct ShaderView::Impl {
    std::shared_ptr<Texture> texture;
    VkImageView view = VK_NULL_HANDLE;
    spirv::ImageDim dim = spirv::ImageDim::Tex2D;
    bool filterable = true;
    ~Impl();
};

template <>
struct TargetView::Impl {
    std::shared_ptr<Texture> texture;
    VkImageView view = VK_NULL_HANDLE;
    uint32_t firstSlice = 0, sliceCount = 1;
    ~Impl();
};

template <>
struct DepthView::Impl {
    std::shared_ptr<Texture> texture;
    VkImageView view = VK_NULL_HANDLE;
    uint32_t slice = 0;
    ~Impl();
};

struct Sampler::Impl {
    std::shared_ptr<DeviceCore> core;
    SamplerDesc desc;
    VkSampler sampler = VK_NULL_HANDLE;
    VkSampler nearest = VK_NULL_HANDLE; ///< the same with point filtering, for formats that cannot filter
    ~Impl();
};

struct Shader::Impl {
    std::shared_ptr<DeviceCore> core;
    Stage stage = Stage::Vertex;
    uint32_t id = 0;
    std::vector<uint32_t> words; ///< with the stage's descriptor set
    spirv::Module module;
    std::vector<VertexInput> inputs;
    VkShaderModule shader = VK_NULL_HANDLE;
    VkShaderModule pointShader = VK_NULL_HANDLE; ///< vertex shaders: the variant that writes a point size
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    struct Binding {
        uint32_t binding = 0;
        uint32_t count = 1;
        VkDescriptorType type = VK_DESCRIPTOR_TYPE_SAMPLER;
        uint32_t slot = 0;        ///< register b, t or s by type (t for a combined sampler)
        uint32_t samplerSlot = 0; ///< combined samplers: register s
        spirv::ImageDim dim = spirv::ImageDim::None;
        bool integer = false;
        bool depth = false; ///< read by comparison
    };
    std::vector<Binding> bindings;
    ~Impl();
};

struct Query::Impl {
    std::shared_ptr<DeviceCore> core;
    std::vector<VkQueryPool> segments; ///< one query each, used since the last begin
    std::vector<std::pair<uint64_t, VkQueryPool>> spare;
    uint64_t endSerial = 0;
    bool active = false;
    bool begun = false;
    std::optional<uint64_t> result;
    Query* self = nullptr;
    VkQueryPool take();
    ~Impl();
};

/// Object creation behind the Device's calls, also used by the context for its own objects.
std::shared_ptr<Texture> createTextureOn(const std::shared_ptr<DeviceCore>& core, const TextureDesc& desc,
                                         std::span<const SubresourceData> initial);
std::shared_ptr<ShaderView> createShaderViewOn(DeviceCore& core, const std::shared_ptr<Texture>& texture,
                                               const ShaderViewDesc& desc);
std::shared_ptr<Sampler> createSamplerOn(const std::shared_ptr<DeviceCore>& core, const SamplerDesc& desc);

VkImageAspectFlags aspectOf(Format format);

} // namespace dornel::platform::gpu
