#pragma once
/// Host-visible buffer memory in size classes (powers of two from 256 bytes). Every buffer's contents live in
/// one slot; a discard or an update of a buffer the device may still read takes a fresh slot and returns the
/// old one once the serial that last used it is complete. Slabs are kept, so a steady frame allocates none.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dornel::platform::gpu {

struct DeviceCore;

struct Slab {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    VkDeviceSize size = 0;
};

struct Slot {
    Slab* slab = nullptr;
    VkDeviceSize offset = 0;
    uint32_t sizeClass = 0;
    uint8_t* data() const { return slab->mapped + offset; }
    VkBuffer buffer() const { return slab->buffer; }
    explicit operator bool() const { return slab != nullptr; }
};

class BufferPool {
public:
    void init(DeviceCore& core);
    Slot acquire(VkDeviceSize bytes);
    void release(Slot slot, uint64_t serial);
    void reclaim(uint64_t completed);
    void destroy();
    uint64_t slabsMade() const { return slabsMade_; }

private:
    static constexpr uint32_t kMinClassBits = 8;
    static constexpr uint32_t kClasses = 24; // 256 B .. 2 GiB
    Slab* newSlab(VkDeviceSize bytes);

    DeviceCore* core_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Slab>> slabs_;
    std::vector<Slot> free_[kClasses];
    /// Released slots waiting for the device, oldest from `pendingHead_`; a vector used as a queue, so that
    /// the steady traffic of a frame reuses its storage.
    std::vector<std::pair<uint64_t, Slot>> pending_;
    size_t pendingHead_ = 0;
    uint64_t slabsMade_ = 0;
};

} // namespace dornel::platform::gpu
