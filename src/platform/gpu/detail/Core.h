#pragma once
/// Inside of the device: Vulkan handles, the submission serials, deferred destruction, the buffer memory pool
/// and the caches of immutable objects. Serials: every command buffer gets the next serial when recording
/// starts; a timeline semaphore reaches it when the device has done it. An object released while serial s
/// records is destroyed once s is complete.
#include "platform/gpu/Descriptions.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/detail/BufferPool.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dornel::platform::gpu {

class Context;
class Sampler;

/// Throws GpuError naming the call and the result when `result` is a failure.
void vkCheck(VkResult result, const char* what);

struct FormatSupport {
    VkFormat vk = VK_FORMAT_UNDEFINED;
    VkFormatFeatureFlags features = 0; ///< optimal tiling
};

struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory{};
    bool customBorder = false;
    bool dynamicUniforms = false; ///< constant buffers bound with dynamic offsets (the limit allows every stage's)
    bool instanceDivisor = false; ///< instance streams may step every n instances
    bool swapchainExtension = false;
    PFN_vkCmdSetVertexInputEXT cmdSetVertexInput = nullptr;

    VkSemaphore timeline = VK_NULL_HANDLE;
    std::atomic<uint64_t> recording{1}; ///< serial of the command buffer being recorded
    std::array<FormatSupport, size_t(Format::Count)> formats{};

    BufferPool pool;
    std::unique_ptr<Context> context;

    DeviceCore();
    ~DeviceCore();

    DeviceKind kind() const;
    uint64_t completed() const;
    void wait(uint64_t serial) const;
    /// Runs `destroy` once everything recorded so far is done.
    void defer(std::function<void()> destroy);
    /// Destroys what is done with (everything with `all`, once the device is idle), returns pool memory.
    void collect(bool all = false);

    uint32_t memoryType(uint32_t typeBits, VkMemoryPropertyFlags wanted) const;
    VkDeviceMemory allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted);

    // caches, each under cacheMutex
    std::mutex cacheMutex;
    std::vector<std::shared_ptr<Sampler>> samplers;
    std::vector<std::shared_ptr<RasterizerState>> rasterizerStates;
    std::vector<std::shared_ptr<DepthStencilState>> depthStencilStates;
    std::vector<std::shared_ptr<BlendState>> blendStates;
    std::map<std::vector<uint32_t>, VkDescriptorSetLayout> setLayouts;
    std::map<std::array<VkDescriptorSetLayout, kGraphicsStages>, VkPipelineLayout> pipelineLayouts;
    std::atomic<uint32_t> nextId{1};
    std::atomic<uint64_t> samplersMade{0};

    VkDescriptorSetLayout setLayout(const std::vector<uint32_t>& key); ///< (binding, type) pairs
    VkPipelineLayout pipelineLayout(const std::array<VkDescriptorSetLayout, kGraphicsStages>& sets);

private:
    std::mutex deferMutex_;
    std::vector<std::pair<uint64_t, std::function<void()>>> deferred_;
    /// The storage of the destructions `collect` runs, kept so that a frame's collection allocates nothing.
    std::vector<std::function<void()>> readyStore_;
};

} // namespace dornel::platform::gpu
