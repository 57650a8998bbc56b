/*
 * Cuts persistently mapped Vulkan buffers into power-of-two slots. acquire takes a slot from the
 * free list of its class and makes a slab only when that list is empty; release queues the slot
 * under a serial, and reclaim puts it back on its list once that serial has completed. One mutex
 * guards the lists, the queue and slab creation. init must run before the first acquire, and slots
 * still held after destroy are dangling.
 */
#include "platform/gpu/detail/BufferPool.h"

#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/Core.h"

#include <bit>

namespace dornel::platform::gpu {

namespace {

constexpr VkDeviceSize kSlabBytes = VkDeviceSize(1) << 20;
constexpr VkBufferUsageFlags kSlabUsage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                          VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                                          VK_BUFFER_USAGE_TRANSFER_DST_BIT;

} // namespace

void BufferPool::init(DeviceCore& core) { core_ = &core; }

Slab* BufferPool::newSlab(VkDeviceSize bytes)
{
    auto slab = std::make_unique<Slab>();
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = bytes;
    info.usage = kSlabUsage;
    vkCheck(vkCreateBuffer(core_->device, &info, nullptr, &slab->buffer), "vkCreateBuffer");
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(core_->device, slab->buffer, &needs);
    // The slab is not in slabs_ yet, so destroy would not find this buffer if the allocation
    // throws.
    try {
        // Coherent memory lets the device see writes through the mapped pointer without explicit
        // flushes.
        slab->memory = core_->allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    } catch (...) {
        vkDestroyBuffer(core_->device, slab->buffer, nullptr);
        throw;
    }
    vkBindBufferMemory(core_->device, slab->buffer, slab->memory, 0);
    void* mapped = nullptr;
    vkCheck(vkMapMemory(core_->device, slab->memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    slab->mapped = static_cast<uint8_t*>(mapped);
    slab->size = bytes;
    // Slots keep raw Slab pointers, which survive growth of the vector because it holds
    // unique_ptrs.
    slabs_.push_back(std::move(slab));
    ++slabsMade_;
    return slabs_.back().get();
}

Slot BufferPool::acquire(VkDeviceSize bytes)
{
    // 300 bytes become 512, which is bit 9 and so class 1; zero bytes still take a 256-byte slot
    // of class 0.
    const VkDeviceSize rounded = std::bit_ceil(std::max<VkDeviceSize>(bytes, VkDeviceSize(1) << kMinClassBits));
    const uint32_t sizeClass = uint32_t(std::countr_zero(rounded)) - kMinClassBits;
    if (sizeClass >= kClasses)
        throw GpuError("buffer of " + std::to_string(bytes) + " bytes is too large");
    std::lock_guard guard(mutex_);
    auto& list = free_[sizeClass];
    if (list.empty()) {
        // Class 1 gets 2048 slots from a 1 MiB slab; 3 MiB is rounded to 4 MiB and gets a slab
        // with a single slot.
        const VkDeviceSize slabBytes = std::max(kSlabBytes, rounded);
        Slab* slab = newSlab(slabBytes);
        for (VkDeviceSize offset = 0; offset + rounded <= slabBytes; offset += rounded)
            list.push_back(Slot{slab, offset, sizeClass});
    }
    Slot slot = list.back();
    list.pop_back();
    return slot;
}

void BufferPool::release(Slot slot, uint64_t serial)
{
    if (!slot)
        return;
    std::lock_guard guard(mutex_);
    pending_.emplace_back(serial, slot);
}

void BufferPool::reclaim(uint64_t completed)
{
    std::lock_guard guard(mutex_);
    while (pendingHead_ < pending_.size() && pending_[pendingHead_].first <= completed) {
        free_[pending_[pendingHead_].second.sizeClass].push_back(pending_[pendingHead_].second);
        ++pendingHead_;
    }
    // Later releases may carry earlier serials (released from other threads): sweep the rest once in a while.
    if (pending_.size() - pendingHead_ > 4096) {
        // Compacts in place: kept never passes i, so waiting entries move down over reclaimed ones
        // in their old order.
        size_t kept = pendingHead_;
        for (size_t i = pendingHead_; i < pending_.size(); ++i) {
            if (pending_[i].first <= completed)
                free_[pending_[i].second.sizeClass].push_back(pending_[i].second);
            else
                pending_[kept++] = pending_[i];
        }
        pending_.resize(kept);
    }
    // Drop the reclaimed front once it is half the queue; erasing keeps the capacity.
    if (pendingHead_ * 2 >= pending_.size()) {
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingHead_));
        pendingHead_ = 0;
    }
}

// Pending serials are not looked at, so the device must have finished with every slab before this
// call. Freeing the memory also ends its mapping.
void BufferPool::destroy()
{
    std::lock_guard guard(mutex_);
    for (auto& slab : slabs_) {
        vkDestroyBuffer(core_->device, slab->buffer, nullptr);
        vkFreeMemory(core_->device, slab->memory, nullptr);
    }
    slabs_.clear();
    for (auto& list : free_)
        list.clear();
    pending_.clear();
    pendingHead_ = 0;
}

} // namespace dornel::platform::gpu
