/*
 * Turns Vulkan failures into GpuError and runs the device-wide bookkeeping: timeline progress,
 * delayed destruction, memory allocation and layout caches. A released object is tagged by defer
 * with the serial being recorded, and collect destroys it once the timeline semaphore has reached
 * that serial. The deferral list has a mutex of its own, and destructions run after it is
 * released, so they may defer more work. Handles such as device and timeline are filled in after
 * construction, so the methods that call Vulkan need them set first.
 */
#include "platform/gpu/detail/Core.h"

#include "platform/gpu/Context.h"
#include "platform/gpu/GpuError.h"
#include "platform/gpu/StateObjects.h"

#include <algorithm>
#include <cstring>

namespace dornel::platform::gpu {

void vkCheck(VkResult result, const char* what)
{
    // Positive codes such as VK_TIMEOUT throw too, since only VK_SUCCESS returns; a caller that
    // accepts one must test it before coming here.
    if (result == VK_SUCCESS)
        return;
    const bool memory = result == VK_ERROR_OUT_OF_HOST_MEMORY || result == VK_ERROR_OUT_OF_DEVICE_MEMORY ||
                        result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_FRAGMENTED_POOL;
    const GpuFailure failure = memory                           ? GpuFailure::OutOfMemory
                               : result == VK_ERROR_DEVICE_LOST ? GpuFailure::DeviceLost
                                                                : GpuFailure::Refused;
    throw GpuError(std::string(what) + " failed with Vulkan result " + std::to_string(int(result)), failure);
}

namespace {

std::atomic<int> g_liveCores{0};

} // namespace

DeviceCore::DeviceCore()
{
    pool.init(*this);
    ++g_liveCores;
}

DeviceCore::~DeviceCore() { --g_liveCores; } // Device::create's teardown destroys the handles

// Counts cores rather than Device objects: a core that something else still shares stays counted
// after its Device is gone.
int Device::liveDevices() { return g_liveCores.load(); }

DeviceKind DeviceCore::kind() const
{
    switch (properties.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceKind::DiscreteCard;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceKind::IntegratedCard;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceKind::VirtualCard;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceKind::Processor;
    default: return DeviceKind::Other;
    }
}

uint64_t DeviceCore::completed() const
{
    uint64_t value = 0;
    vkGetSemaphoreCounterValue(device, timeline, &value);
    return value;
}

void DeviceCore::wait(uint64_t serial) const
{
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &timeline;
    info.pValues = &serial;
    vkCheck(vkWaitSemaphores(device, &info, UINT64_MAX), "vkWaitSemaphores");
}

void DeviceCore::defer(std::function<void()> destroy)
{
    std::lock_guard guard(deferMutex_);
    deferred_.emplace_back(recording.load(), std::move(destroy));
}

void DeviceCore::collect(bool all)
{
    // With all, done is UINT64_MAX, which no tag exceeds, so everything is let go, in the pool
    // too; the caller must have made the device idle.
    const uint64_t done = all ? UINT64_MAX : completed();
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard guard(deferMutex_);
        ready.swap(readyStore_); // a destruction that collects again meets an empty store, not this one
        // The entries still waiting keep their order, and the ready ones run in theirs.
        auto kept = deferred_.begin();
        // Compacts in place: with tags 3, 5, 4 and done 4, entry 5 moves to the front, the
        // destructions of 3 and 4 go to ready in that order, and the tail is erased.
        for (auto& entry : deferred_) {
            if (entry.first > done) {
                // Skips moving an entry onto itself, which could leave its function empty.
                if (&*kept != &entry)
                    *kept = std::move(entry);
                ++kept;
            } else
                ready.push_back(std::move(entry.second));
        }
        deferred_.erase(kept, deferred_.end());
    }
    for (auto& destroy : ready)
        destroy();
    ready.clear();
    {
        // Hands the larger storage back for the next call; a nested collect may have left its own
        // there meanwhile.
        std::lock_guard guard(deferMutex_);
        if (ready.capacity() > readyStore_.capacity())
            ready.swap(readyStore_);
    }
    pool.reclaim(done);
}

// Bit i of typeBits is set when type i is allowed: with 0b1010 only types 1 and 3 are tried, and
// the first that has all wanted flags wins. UINT32_MAX means none.
uint32_t DeviceCore::memoryType(uint32_t typeBits, VkMemoryPropertyFlags wanted) const
{
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
        if ((typeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    return UINT32_MAX;
}

VkDeviceMemory DeviceCore::allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted)
{
    uint32_t type = memoryType(needs.memoryTypeBits, wanted);
    // Device-local is a preference: if no allowed type matches, the search is repeated with no
    // flags at all, so other wanted flags are dropped as well.
    if (type == UINT32_MAX && (wanted & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT))
        type = memoryType(needs.memoryTypeBits, 0);
    if (type == UINT32_MAX)
        throw GpuError("no memory type for " + std::to_string(needs.size) + " bytes");
    if (needs.size > memory.memoryHeaps[memory.memoryTypes[type].heapIndex].size)
        throw GpuError("out of device memory: " + std::to_string(needs.size) + " bytes asked for",
                       GpuFailure::OutOfMemory);
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = needs.size;
    info.memoryTypeIndex = type;
    VkDeviceMemory result = VK_NULL_HANDLE;
    vkCheck(vkAllocateMemory(device, &info, nullptr, &result), "vkAllocateMemory");
    return result;
}

// The key holds triples of binding, descriptor type and count: {0, t, 1, 4, t, 2} gives binding 0
// with one descriptor and binding 4 with two. An empty key gives a layout without bindings, used
// for stages without a shader. The lock is held through creation, so equal keys share one handle.
VkDescriptorSetLayout DeviceCore::setLayout(const std::vector<uint32_t>& key)
{
    std::lock_guard guard(cacheMutex);
    auto found = setLayouts.find(key);
    if (found != setLayouts.end())
        return found->second;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (size_t i = 0; i + 2 < key.size(); i += 3) {
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = key[i];
        binding.descriptorType = VkDescriptorType(key[i + 1]);
        binding.descriptorCount = key[i + 2];
        binding.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS | VK_SHADER_STAGE_COMPUTE_BIT;
        bindings.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = uint32_t(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    vkCheck(vkCreateDescriptorSetLayout(device, &info, nullptr, &layout), "vkCreateDescriptorSetLayout");
    setLayouts.emplace(key, layout);
    return layout;
}

// Handles can serve as the key because setLayout returns one handle for equal bindings. The array
// index is the set number, which is also the stage index.
VkPipelineLayout DeviceCore::pipelineLayout(const std::array<VkDescriptorSetLayout, kGraphicsStages>& sets)
{
    {
        std::lock_guard guard(cacheMutex);
        auto found = pipelineLayouts.find(sets);
        if (found != pipelineLayouts.end())
            return found->second;
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = kGraphicsStages;
    info.pSetLayouts = sets.data();
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCheck(vkCreatePipelineLayout(device, &info, nullptr, &layout), "vkCreatePipelineLayout");
    std::lock_guard guard(cacheMutex);
    pipelineLayouts.emplace(sets, layout);
    return layout;
}

} // namespace dornel::platform::gpu
